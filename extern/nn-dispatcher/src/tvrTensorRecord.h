#pragma once

#include "nn-dispatcher/tvrTensorBase.h"

namespace tavrin::NNPredictionDispatcher::v2::_onnx
{
// A tensor's dimensions and its storage: owned floats, or (while owned is empty) borrowed ones.
struct tvrTensorBase::Record
{
    Vector<std::uint64_t> internalDims;
    Vector<std::uint64_t> logicalDims;
    Vector<std::uint64_t> positionScratch;
    Vector<float> owned;
    VectorView<float> borrowed;

    VectorView<float> storage() const { return owned.ownsStorage() ? VectorView<float> (owned) : borrowed; }

    // The same owned count keeps the buffer and its contents; otherwise new owned storage.
    void resizeOwned (size_t count)
    {
        if (! owned.ownsStorage())
            borrowed = {};
        owned.resize (count);
    }
};
} // namespace tavrin::NNPredictionDispatcher::v2::_onnx
