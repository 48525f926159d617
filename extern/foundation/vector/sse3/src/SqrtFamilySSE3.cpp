/*
 * Compiles SqrtFamilySSE.inl under _SSE3 names, with SSE_BUILD_SSE4 set to 0.
 */
#include "foundation/vector/DivSqrtFamilySSE3.h"

#include <immintrin.h>

#define SSE_NAME(name) name##_SSE3
#define SSE_BUILD_SSE4 0
#include "SqrtFamilySSE.inl"
