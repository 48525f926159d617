// The small-order kernels and the kernel table of the real FFT, SSE3 build, compiled as SSE2 code.
#define FFT_SSE_BUILD 3
#define SSE_NAME(name) name##_SSE3
#include "foundation/fft/FftKernelsSSE3.h"

#include <cstring>

#include "FftSmallSSE.inl"
