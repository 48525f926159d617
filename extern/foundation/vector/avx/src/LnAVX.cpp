/*
 * Compiles LnSSE.inl under _AVX names, with _mm256_zeroupper as the SSE_BODY_END step.
 */
#include "foundation/vector/LnKernels.h"
#include "foundation/vector/VectorKernelsAVX.h"

#include <immintrin.h>

#define SSE_NAME(name) name##_AVX
#define SSE_BODY_END() _mm256_zeroupper()
#define SSE_LN_FURTHER
#define SSE_LN_NO_F32
#include "LnSSE.inl"
