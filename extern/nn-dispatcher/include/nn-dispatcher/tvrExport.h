#pragma once

#include <cstdint>

// The inference wrapper's classes are part of each deliverable's exported interface, whatever
// symbol visibility the deliverable compiles with.
// Helpers of the implementation stay out of the export table.
#if defined(_WIN32)
 #define TVR_NN_API __declspec (dllexport)
 #define TVR_NN_INTERNAL
#else
 #define TVR_NN_API __attribute__ ((visibility ("default")))
 #define TVR_NN_INTERNAL __attribute__ ((visibility ("hidden")))
#endif

namespace tavrin::NNPredictionDispatcher::v2::_onnx
{
using int64 = std::int64_t;
} // namespace tavrin::NNPredictionDispatcher::v2::_onnx
