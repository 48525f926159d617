#pragma once

#include "CtvrfFFTRoad.h"
#include "CtvrfFFTSimd.h"
#include "foundation/fft/RfftSSE3.h"

// The real FFT on the SSE3 kernels (SSE2 code), which compute orders 0 to 29.
struct SSE3RfftBuild
{
    static constexpr int alignment = 16, firstOrder = 0, lastOrder = 29;
    static constexpr auto getSize = tavrin::kernels::rfftGetSize_SSE3;
    static constexpr auto init = tavrin::kernels::rfftInit_SSE3;
    static constexpr auto forward = tavrin::kernels::rfftForward_SSE3;
    static constexpr auto inverse = tavrin::kernels::rfftInverse_SSE3;
};

using SSE3RfftKernels = RoadRfftKernels<SSE3RfftBuild>;

class CtvrfFFTSSE3 final : public CtvrfFFTSimd<SSE3RfftKernels>
{
public:
    using CtvrfFFTSimd::CtvrfFFTSimd;
};
