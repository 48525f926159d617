/*
 * Compiles LnSSE.inl under _SSE3 names, with SSE_LN_FURTHER defined before the include.
 */
#include "foundation/vector/LnKernels.h"
#include "foundation/vector/VectorKernelsSSE3.h"

#include <immintrin.h>

#define SSE_NAME(name) name##_SSE3

#define SSE_LN_FURTHER
#include "LnSSE.inl"
