/*
 * Compiles the shared ComplexTypesSSE.inl under _SSE3 names, without defining SSE_WITH_SSE4.
 */
#include "foundation/vector/ComplexTypeKernels.h"

#include <immintrin.h>

#include <cmath>
#include <cstring>

#define SSE_NAME(name) name##_SSE3

#include "ComplexTypesSSE.inl"
