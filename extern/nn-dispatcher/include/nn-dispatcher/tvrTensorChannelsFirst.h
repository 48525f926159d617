#pragma once

#include "nn-dispatcher/tvrTensorBase.h"

namespace tavrin::NNPredictionDispatcher::v2::_onnx
{
// Addressed channels-last (the channels are the last logical dimension), stored channels-first, the
// layout the runtime expects: logical [1, 1, 2048, 4] lies in memory as [1, 4, 1, 2048].
class TVR_NN_API tvrTensorChannelsFirst : public tvrTensorBase
{
public:
    tvrTensorChannelsFirst();
    tvrTensorChannelsFirst (tvrTensorChannelsFirst&& other) noexcept;
    ~tvrTensorChannelsFirst() override;

    using tvrTensorBase::operator[];
    float operator[] (Dims position) const override;
    float& operator[] (Dims position) override;

protected:
    void setDims (Dims dims) override;
};
} // namespace tavrin::NNPredictionDispatcher::v2::_onnx
