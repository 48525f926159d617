// The real FFT, SSE3 build: the SSE builds' one source with this build's thresholds and plans,
// compiled as SSE2 code so that SSE2-only processors run it too.
#define FFT_SSE_BUILD 3
#include "FftSseBuild.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstring>

#include "FftTablesSSE.inl"
#include "FftRadixSSE.inl"
#include "FftBlocksSSE.inl"
#include "CopyBytesSSE.inl"
#include "FftLargeSSE.inl"
#include "RfftSSE.inl"
