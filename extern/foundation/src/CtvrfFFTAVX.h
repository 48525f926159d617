/*
 * Binds the AVX kernel functions, their alignment and their inclusive order range into a build
 * description, from which the shared road template makes the kernel set that the AVX level's FFT
 * class runs on.
 */
#pragma once

#include "CtvrfFFTRoad.h"
#include "CtvrfFFTSimd.h"
#include "foundation/fft/RfftAVX.h"

// The real FFT on the AVX kernels, which compute orders 0 to 29.
struct AVXRfftBuild
{
    static constexpr int alignment = 32, firstOrder = 0, lastOrder = 29;
    static constexpr auto getSize = tavrin::kernels::rfftGetSize_AVX;
    static constexpr auto init = tavrin::kernels::rfftInit_AVX;
    static constexpr auto forward = tavrin::kernels::rfftForward_AVX;
    static constexpr auto inverse = tavrin::kernels::rfftInverse_AVX;
};

using AVXRfftKernels = RoadRfftKernels<AVXRfftBuild>;

class CtvrfFFTAVX final : public CtvrfFFTSimd<AVXRfftKernels>
{
public:
    using CtvrfFFTSimd::CtvrfFFTSimd;
};
