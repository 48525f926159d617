#include "nn-dispatcher/NNVector.h"

// The exported instances: the tensor and shape vectors and the views they rest on. The library compiles
// with default visibility, so the view instances are exported like the wrapper's own classes.
template class tavrin::VectorView<tavrin::NNPredictionDispatcher::v2::_onnx::int64>;
template class tavrin::VectorView<tavrin::NNPredictionDispatcher::v2::_onnx::NNVector<tavrin::NNPredictionDispatcher::v2::_onnx::int64>>;
template class tavrin::VectorView<tavrin::NNPredictionDispatcher::v2::_onnx::tvrTensorChannelsFirst>;

namespace tavrin::NNPredictionDispatcher::v2::_onnx
{
template class NNVector<int64>;
template class NNVector<NNVector<int64>>;
template class NNVector<tvrTensorChannelsFirst>;
} // namespace tavrin::NNPredictionDispatcher::v2::_onnx
