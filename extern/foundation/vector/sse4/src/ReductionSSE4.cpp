/*
 * Compiles ReductionSSE.inl with REDUCTION_REALIGN defined and an _SSE4 name suffix.
 */
#include "foundation/vector/ExtremumKernels.h"
#include "foundation/vector/SpectrumKernelsSSE4.h"

#include <immintrin.h>

#define SSE_NAME(name) name##_SSE4
#define REDUCTION_REALIGN
#include "ReductionSSE.inl"
