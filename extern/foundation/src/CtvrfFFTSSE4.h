/*
 * Binds the SSE4.2 kernels to the shared FFT code: the build struct names their entry points,
 * RoadRfftKernels wraps them, and the final class adds nothing to CtvrfFFTSimd but a distinct type
 * for this level.
 */
#pragma once

#include "CtvrfFFTRoad.h"
#include "CtvrfFFTSimd.h"
#include "foundation/fft/RfftSSE4.h"

// The real FFT on the SSE4.2 kernels, which compute orders 0 to 29.
struct SSE4RfftBuild
{
    static constexpr int alignment = 16, firstOrder = 0, lastOrder = 29;
    static constexpr auto getSize = tavrin::kernels::rfftGetSize_SSE4;
    static constexpr auto init = tavrin::kernels::rfftInit_SSE4;
    static constexpr auto forward = tavrin::kernels::rfftForward_SSE4;
    static constexpr auto inverse = tavrin::kernels::rfftInverse_SSE4;
};

using SSE4RfftKernels = RoadRfftKernels<SSE4RfftBuild>;

class CtvrfFFTSSE4 final : public CtvrfFFTSimd<SSE4RfftKernels>
{
public:
    using CtvrfFFTSimd::CtvrfFFTSimd;
};
