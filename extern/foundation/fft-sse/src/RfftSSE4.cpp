// The real FFT, SSE4.2 build: the SSE builds' one source with this build's thresholds and plans.
#define FFT_SSE_BUILD 4
#include "FftSseBuild.h"

#include <emmintrin.h>
#include <tmmintrin.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstring>

#include "FftTablesSSE.inl"
#include "FftRadixSSE.inl"
#include "FftBlocksSSE.inl"
#include "FftStride8SSE.inl"
#include "CopyBytesSSE.inl"
#include "FftLargeSSE.inl"
#include "RfftSSE.inl"
