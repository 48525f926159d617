/*
 * Stores channels right after the first dimension while callers keep giving shapes and positions
 * with channels last. Both go through the same mapping, so they agree: logical shape {1, 4, 5, 2}
 * is held as {1, 2, 4, 5}, and position {0, 3, 1, 1} becomes {0, 1, 3, 1}, float 36.
 */
#include "nn-dispatcher/tvrTensorChannelsFirst.h"

#include "tvrTensorRecord.h"

namespace tavrin::NNPredictionDispatcher::v2::_onnx
{
tvrTensorChannelsFirst::tvrTensorChannelsFirst() = default;
tvrTensorChannelsFirst::tvrTensorChannelsFirst (tvrTensorChannelsFirst&& other) noexcept : tvrTensorBase (std::move (other)) {}
tvrTensorChannelsFirst::~tvrTensorChannelsFirst() = default;

void tvrTensorChannelsFirst::setDims (Dims dims)
{
    checkDims (dims);
    Vector<std::uint64_t> internal (dims.size());
    channelsLastToFirstDims (dims, internal);
    setLogicalAndInternalDims (dims, internal);
}

float tvrTensorChannelsFirst::operator[] (Dims position) const
{
    // The scratch is rewritten even here, so reads are not thread-safe either.
    const auto scratch = positionScratch();
    // A position whose rank differs from the shape's throws here, before elementAt.
    channelsLastToFirstDims (position, scratch);
    return elementAt (scratch);
}

float& tvrTensorChannelsFirst::operator[] (Dims position)
{
    const auto scratch = positionScratch();
    channelsLastToFirstDims (position, scratch);
    return elementAt (scratch);
}
} // namespace tavrin::NNPredictionDispatcher::v2::_onnx
