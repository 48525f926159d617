/*
 * Compiles NormTypesSSE.inl with SSE_NAME appending _SSE4 to the wrapped names.
 */
#include "foundation/vector/TypedKernels.h"

#include <immintrin.h>

#define SSE_NAME(name) name##_SSE4

#include "NormTypesSSE.inl"
