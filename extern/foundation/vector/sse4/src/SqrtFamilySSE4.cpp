/*
 * Compiles SqrtFamilySSE.inl with SSE_BUILD_SSE4 set and an _SSE4 name suffix.
 */
#include "foundation/vector/DivSqrtFamilySSE4.h"

#include <immintrin.h>

#define SSE_NAME(name) name##_SSE4
#define SSE_BUILD_SSE4 1
#include "SqrtFamilySSE.inl"
