#pragma once

#include "CtvrfFFTSimd.h"
#include "foundation/fft/RfftAVX.h"

// The real FFT on the AVX kernels.
struct AVXRfftKernels
{
    using Spec = tavrin::kernels::RfftSpec_AVX;
    static constexpr int alignment = 32;
    static constexpr auto getSize = tavrin::kernels::rfftGetSize_AVX;
    static constexpr auto init = tavrin::kernels::rfftInit_AVX;
    static constexpr auto forward = tavrin::kernels::rfftForward_AVX;
    static constexpr auto inverse = tavrin::kernels::rfftInverse_AVX;
};

class CtvrfFFTAVX final : public CtvrfFFTSimd<AVXRfftKernels>
{
public:
    using CtvrfFFTSimd::CtvrfFFTSimd;
};
