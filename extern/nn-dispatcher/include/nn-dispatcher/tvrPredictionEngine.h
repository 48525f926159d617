#pragma once

#include "nn-dispatcher/NNVector.h"
#include "nn-dispatcher/tvrModel.h"
#include "nn-dispatcher/tvrTensorChannelsFirst.h"

#include <cstdint>
#include <string>

namespace tavrin::NNPredictionDispatcher::v2::_onnx
{
using ShapeList = NNVector<NNVector<int64>>;

// One ONNX Runtime session on the CPU with a fixed binding of caller-owned tensors: the engine
// creates and binds one tensor per model input and output (by name, in model order) and each
// prediction reads and writes their storage directly, passing no names, shapes or buffers.
// Runtime failures throw Ort::Exception with the runtime's message and code. One thread at a time.
class TVR_NN_API tvrPredictionEngine
{
public:
    struct Options
    {
        int numThreads = 1;
        // "XNNPACK" asks for that provider; anything else runs on the CPU provider.
        std::string executionProvider;
        // Kept with the options, never interpreted.
        std::string userText;
        // One shape per model input (output) in model order, read during construction only; null uses
        // the model's shapes.
        const ShapeList* inputShapes = nullptr;
        const ShapeList* outputShapes = nullptr;
    };

    tvrPredictionEngine (const tvrModel& model, const Options& options);
    tvrPredictionEngine (const tvrModel& model, int numThreads, std::string executionProvider, std::string userText);
    tvrPredictionEngine (const tvrModel& model,
                         int numThreads,
                         std::string executionProvider,
                         const ShapeList& inputShapes,
                         const ShapeList& outputShapes,
                         std::string userText);
    tvrPredictionEngine (const char* modelPath, const Options& options);
    tvrPredictionEngine (const char* modelPath, int numThreads, std::string executionProvider, std::string userText);
    tvrPredictionEngine (const char* modelPath,
                         int numThreads,
                         std::string executionProvider,
                         const ShapeList& inputShapes,
                         const ShapeList& outputShapes,
                         std::string userText);
    ~tvrPredictionEngine();

    tvrPredictionEngine (const tvrPredictionEngine&) = delete;
    tvrPredictionEngine& operator= (const tvrPredictionEngine&) = delete;

    // The shape of an input (output) channels-last: [1, 4, 1, 2048] reads [1, 1, 2048, 4]. A free
    // dimension reads as the largest unsigned value. std::out_of_range for an index past the count.
    VectorView<const std::uint64_t> getModelInputShapeAtIndex (size_t index) const;
    VectorView<const std::uint64_t> getModelOutputShapeAtIndex (size_t index) const;

    // Sizes the vector to the input (output) count, allocates every tensor channels-last, zero-filled,
    // and binds it by the model's name. A shape with a free or zero dimension throws
    // std::invalid_argument before anything changes.
    void initModelInputTensors (NNVector<tvrTensorChannelsFirst>& tensors);
    void initModelOutputTensors (NNVector<tvrTensorChannelsFirst>& tensors);

    // Runs the model once on the bound inputs into the bound outputs.
    void predict();

private:
    class Impl;
    Impl* impl;
};
} // namespace tavrin::NNPredictionDispatcher::v2::_onnx
