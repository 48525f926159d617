/*
 * Compiles the code of ReductionSSE.inl under names ending in _SSE3.
 */
#include "foundation/vector/ExtremumKernels.h"
#include "foundation/vector/SpectrumKernelsSSE3.h"

#include <immintrin.h>

#define SSE_NAME(name) name##_SSE3
#include "ReductionSSE.inl"
