// The small-order kernels and the kernel table of the real FFT, SSE4.2 build, compiled as SSE2 code.
#define FFT_SSE_BUILD 4
#define SSE_NAME(name) name##_SSE4
#include "foundation/fft/FftKernelsSSE4.h"

#include <cstring>

#include "FftSmallSSE.inl"
