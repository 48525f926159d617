/*
 * Compiles MagnitudePhaseSSE.inl under _Mid names, with SSE_MAGNITUDE_PHASE_ONLY defined before
 * the include.
 */
#include "foundation/vector/SpectrumKernelsMid.h"
#include "foundation/vector/SplitComplexKernels.h"

#include <immintrin.h>

#define SSE_NAME(name) name##_Mid
#define SSE_MAGNITUDE_PHASE_ONLY
#include "MagnitudePhaseSSE.inl"
