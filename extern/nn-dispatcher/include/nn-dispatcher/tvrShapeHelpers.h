#pragma once

#include "Algorithms/VectorView.h"
#include "nn-dispatcher/tvrExport.h"

#include <cstdint>

// Free functions over shapes (views of unsigned 64-bit dimensions) and positions, shared by the
// tensors and the prediction engine. Shapes are row-major, the last dimension varying fastest.
namespace tavrin::NNPredictionDispatcher::v2::_onnx
{
using Dims = VectorView<const std::uint64_t>;

// Not empty and no dimension of 0.
TVR_NN_API bool isValidShape (Dims dims);

// The product of the dimensions; 1 for an empty shape.
TVR_NN_API std::uint64_t getNumElements (Dims dims);

// Same length and every entry below its dimension.
TVR_NN_API bool isIndexInBounds (Dims position, Dims dims);

// Row-major offset of a position; no checks.
TVR_NN_API std::uint64_t getFlatIndex (Dims position, Dims dims);

// [d0, d1, ..., dn-1] (channels last) -> [d0, dn-1, d1, ..., dn-2]; ranks below 3 are copied.
TVR_NN_API void channelsLastToFirstDims (Dims source, VectorView<std::uint64_t> destination);

// [d0, d1, ..., dn-1] (channels first) -> [d0, d2, ..., dn-1, d1]; ranks below 3 are copied.
TVR_NN_API void channelsFirstToLastDims (Dims source, VectorView<std::uint64_t> destination);

// Permutes row-major data in place so that new dimension i is dims[dimPositions[i]]; returns the new
// dimensions.
TVR_NN_API Vector<std::uint64_t> transposeTensorData (Dims dimPositions, Dims dims, VectorView<float> data);
} // namespace tavrin::NNPredictionDispatcher::v2::_onnx
