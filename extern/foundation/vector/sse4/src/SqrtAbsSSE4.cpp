#include "foundation/vector/VectorKernelsSSE4.h"

#include <immintrin.h>

#define SSE_NAME(name) name##_SSE4
// One SSE4.1 vector test of the comparison mask.
#define SSE_ANY_LANE(mask) (_mm_testz_si128 (_mm_castps_si128 (mask), _mm_castps_si128 (mask)) == 0)
#define SSE_PREFETCH_ALIGNED false
#include "SqrtAbsSSE.inl"
