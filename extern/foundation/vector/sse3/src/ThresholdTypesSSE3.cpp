/*
 * Compiles ThresholdTypesSSE.inl under _SSE3 names, with SSE_THRESHOLD_SSE_ONLY defined first.
 */
#include "foundation/vector/TypedKernels.h"

#include <immintrin.h>

#define SSE_NAME(name) name##_SSE3
#define SSE_THRESHOLD_SSE_ONLY
#include "ThresholdTypesSSE.inl"
