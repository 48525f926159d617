/*
 * Compiles LnSSE.inl with SSE_NAME appending _SSE4 to the wrapped names.
 */
#include "foundation/vector/LnKernels.h"
#include "foundation/vector/VectorKernelsSSE4.h"

#include <immintrin.h>

#define SSE_NAME(name) name##_SSE4

#define SSE_LN_FURTHER
#include "LnSSE.inl"
