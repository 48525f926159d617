#pragma once

#include "CtvrfFFTSimd.h"
#include "foundation/fft/RfftSSE3.h"

// The real FFT on the SSE3 kernels.
struct SSE3RfftKernels
{
    using Spec = tavrin::kernels::RfftSpec_SSE3;
    static constexpr int alignment = 16;
    static constexpr auto getSize = tavrin::kernels::rfftGetSize_SSE3;
    static constexpr auto init = tavrin::kernels::rfftInit_SSE3;
    static constexpr auto forward = tavrin::kernels::rfftForward_SSE3;
    static constexpr auto inverse = tavrin::kernels::rfftInverse_SSE3;
};

class CtvrfFFTSSE3 final : public CtvrfFFTSimd<SSE3RfftKernels>
{
public:
    using CtvrfFFTSimd::CtvrfFFTSimd;
};
