#pragma once

#include "CtvrfFFTSimd.h"
#include "foundation/fft/RfftSSE4.h"

// The real FFT on the SSE4.2 kernels.
struct SSE4RfftKernels
{
    using Spec = tavrin::kernels::RfftSpec_SSE4;
    static constexpr int alignment = 16;
    static constexpr auto getSize = tavrin::kernels::rfftGetSize_SSE4;
    static constexpr auto init = tavrin::kernels::rfftInit_SSE4;
    static constexpr auto forward = tavrin::kernels::rfftForward_SSE4;
    static constexpr auto inverse = tavrin::kernels::rfftInverse_SSE4;
};

class CtvrfFFTSSE4 final : public CtvrfFFTSimd<SSE4RfftKernels>
{
public:
    using CtvrfFFTSimd::CtvrfFFTSimd;
};
