#include "foundation/vector/VectorKernelsSSE3.h"

#include <immintrin.h>

#define SSE_NAME(name) name##_SSE3

#include "LnSSE.inl"
