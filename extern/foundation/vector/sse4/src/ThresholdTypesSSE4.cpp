/*
 * Compiles ThresholdTypesSSE.inl with SSE_THRESHOLD_SSE_ONLY defined and an _SSE4 name suffix.
 */
#include "foundation/vector/TypedKernels.h"

#include <immintrin.h>

#define SSE_NAME(name) name##_SSE4
#define SSE_THRESHOLD_SSE_ONLY
#include "ThresholdTypesSSE.inl"
