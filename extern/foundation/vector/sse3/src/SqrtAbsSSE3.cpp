#include "foundation/vector/VectorKernelsSSE3.h"

#include <immintrin.h>

#define SSE_NAME(name) name##_SSE3
// The comparison mask's sign bits as an integer.
#define SSE_ANY_LANE(mask) (_mm_movemask_ps (mask) != 0)
#define SSE_PREFETCH_ALIGNED true
#include "SqrtAbsSSE.inl"
