#pragma once

#include "nn-dispatcher/tvrExport.h"

#include <onnxruntime_cxx_api.h>

namespace tavrin::NNPredictionDispatcher::v2::_onnx
{
// The runtime's API table for version 22, the newest the shipped library provides. The installed
// headers are newer: nothing past version 22 may be called.
constexpr uint32_t ortApiVersion = 22;

// Fetched once (first when the library is loaded) and handed to the C++ wrapper as well. Throws
// Ort::Exception when the loaded runtime does not provide version 22.
TVR_NN_INTERNAL const OrtApi& ortApi();

// Turns a failed status into Ort::Exception with the runtime's message and code; the status is
// released first.
TVR_NN_INTERNAL void throwOnError (OrtStatus* status);
} // namespace tavrin::NNPredictionDispatcher::v2::_onnx
