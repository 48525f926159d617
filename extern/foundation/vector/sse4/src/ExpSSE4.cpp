/*
 * Compiles the code of ExpSSE.inl under names ending in _SSE4.
 */
#include "foundation/vector/VectorKernelsSSE4.h"

#include <immintrin.h>

#define SSE_NAME(name) name##_SSE4

#include "ExpSSE.inl"
