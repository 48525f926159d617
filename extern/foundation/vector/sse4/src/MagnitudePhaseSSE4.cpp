/*
 * Compiles MagnitudePhaseSSE.inl with SSE_NAME appending _SSE4 to the wrapped names.
 */
#include "foundation/vector/SpectrumKernelsSSE4.h"
#include "foundation/vector/SplitComplexKernels.h"

#include <immintrin.h>

#define SSE_NAME(name) name##_SSE4
#include "MagnitudePhaseSSE.inl"
