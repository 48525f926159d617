#include "foundation/vector/TypedKernels.h"

#include <immintrin.h>

#define SSE_NAME(name) name##_AVX
#define SSE_BODY_END() _mm256_zeroupper()
#include "ThresholdTypesSSE.inl"
