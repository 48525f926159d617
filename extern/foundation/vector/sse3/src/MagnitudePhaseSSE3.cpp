/*
 * Compiles MagnitudePhaseSSE.inl under _SSE3 names, without defining SSE_MAGNITUDE_PHASE_ONLY.
 */
#include "foundation/vector/SpectrumKernelsSSE3.h"
#include "foundation/vector/SplitComplexKernels.h"

#include <immintrin.h>

#define SSE_NAME(name) name##_SSE3
#include "MagnitudePhaseSSE.inl"
