/*
 * Keeps the floats in the order of the logical dimensions, so the internal shape equals the
 * logical one. Positions therefore go to elementAt unconverted, without the shared scratch, and a
 * wrong rank is caught there as std::out_of_range.
 */
#include "nn-dispatcher/tvrTensorChannelsLast.h"

#include "tvrTensorRecord.h"

namespace tavrin::NNPredictionDispatcher::v2::_onnx
{
tvrTensorChannelsLast::tvrTensorChannelsLast() = default;
tvrTensorChannelsLast::tvrTensorChannelsLast (tvrTensorChannelsLast&& other) noexcept : tvrTensorBase (std::move (other)) {}
tvrTensorChannelsLast::~tvrTensorChannelsLast() = default;

void tvrTensorChannelsLast::setDims (Dims dims)
{
    checkDims (dims);
    setLogicalAndInternalDims (dims, dims);
}

float tvrTensorChannelsLast::operator[] (Dims position) const
{
    return elementAt (position);
}

float& tvrTensorChannelsLast::operator[] (Dims position)
{
    return elementAt (position);
}
} // namespace tavrin::NNPredictionDispatcher::v2::_onnx
