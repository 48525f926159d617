#include "foundation/vector/SpectrumKernelsAVX.h"

#include <immintrin.h>

#define SSE_NAME(name) name##_AVX
#include "MagnitudePhaseSSE.inl"
