/*
 * Declares the float tensor whose elements lie in memory in the same order as callers address
 * them, so that a logical position needs no reordering before element access.
 */
#pragma once

#include "nn-dispatcher/tvrTensorBase.h"

namespace tavrin::NNPredictionDispatcher::v2::_onnx
{
// Memory order equals the logical order.
class TVR_NN_API tvrTensorChannelsLast : public tvrTensorBase
{
public:
    tvrTensorChannelsLast();
    tvrTensorChannelsLast (tvrTensorChannelsLast&& other) noexcept;
    ~tvrTensorChannelsLast() override;

    using tvrTensorBase::operator[];
    float operator[] (Dims position) const override;
    float& operator[] (Dims position) override;

protected:
    void setDims (Dims dims) override;
};
} // namespace tavrin::NNPredictionDispatcher::v2::_onnx
