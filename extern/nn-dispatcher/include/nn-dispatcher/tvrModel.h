#pragma once

#include "nn-dispatcher/tvrExport.h"

#include <cstddef>

namespace tavrin::NNPredictionDispatcher::v2::_onnx
{
// Names a serialised ONNX model held in memory. The bytes are never copied or freed and must outlive
// every engine built from the model.
class TVR_NN_API tvrModel
{
public:
    tvrModel (const char* data, size_t sizeInBytes);
    ~tvrModel();

    tvrModel (const tvrModel&) = delete;
    tvrModel& operator= (const tvrModel&) = delete;

    const char* getData() const;
    size_t getSize() const;

private:
    struct Record;
    Record* record;
};
} // namespace tavrin::NNPredictionDispatcher::v2::_onnx
