#pragma once

#include "CtvrfFFTSimd.h"

#include <cstdint>

// The real FFT on the AVX kernels. The AVX build computes orders 8 to 19 so far; the other orders run
// the portable transform behind the same four functions until the build covers them. The set-up
// memory starts with a small record of which transform the object runs.
struct AVXRfftKernels
{
    struct Spec;
    static constexpr int alignment = 32;
    static int getSize (int order, int flag, int hint, int* specSize, int* initSize, int* workSize);
    static int init (Spec** spec, int order, int flag, int hint, uint8_t* specMemory, uint8_t* initBuffer);
    static int forward (const float* src, float* dst, const Spec* spec, uint8_t* workBuffer);
    static int inverse (const float* src, float* dst, const Spec* spec, uint8_t* workBuffer);
};

class CtvrfFFTAVX final : public CtvrfFFTSimd<AVXRfftKernels>
{
public:
    using CtvrfFFTSimd::CtvrfFFTSimd;
};
