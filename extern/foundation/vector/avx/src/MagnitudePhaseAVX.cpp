/*
 * Compiles MagnitudePhaseSSE.inl with _AVX names and SSE_NO_MAGNITUDE_SPLIT defined.
 */
#include "foundation/vector/SpectrumKernelsAVX.h"
#include "foundation/vector/SplitComplexKernels.h"

#include <immintrin.h>

#define SSE_NAME(name) name##_AVX
#define SSE_NO_MAGNITUDE_SPLIT
#include "MagnitudePhaseSSE.inl"
