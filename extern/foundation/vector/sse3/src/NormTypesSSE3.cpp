/*
 * Compiles NormTypesSSE.inl under _SSE3 names, with SSE_WITH_TYPED_DOT_PRODUCTS defined first.
 */
#include "foundation/vector/TypedKernels.h"

#include <immintrin.h>

#define SSE_NAME(name) name##_SSE3
#define SSE_WITH_TYPED_DOT_PRODUCTS
#include "NormTypesSSE.inl"
