/*
 * Compiles the shared ComplexTypesSSE.inl under _SSE4 names, with SSE_WITH_SSE4 defined.
 */
#include "foundation/vector/ComplexTypeKernels.h"

#include <immintrin.h>

#include <cmath>
#include <cstring>

#define SSE_NAME(name) name##_SSE4
#define SSE_WITH_SSE4
#include "ComplexTypesSSE.inl"
