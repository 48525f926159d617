/*
 * Compiles the code of SumTypesSSE.inl under names ending in _SSE3.
 */
#include "foundation/vector/TypedKernels.h"

#include <immintrin.h>

#define SSE_NAME(name) name##_SSE3

#include "SumTypesSSE.inl"
