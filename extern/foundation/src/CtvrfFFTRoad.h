#pragma once

#include <cstdint>

// The real FFT on a kernel build that computes some orders so far: those orders run the build's
// kernels, the others the portable transform behind the same four functions, until the build covers
// them. The set-up memory starts with a small record of which transform the object runs.
//
// Build supplies the build's alignment, the orders it computes (firstOrder .. lastOrder) and its
// getSize, init, forward and inverse on a RealFftSpec.
template <typename Build>
struct RoadRfftKernels
{
    struct Spec;
    static constexpr int alignment = Build::alignment;
    static int getSize (int order, int flag, int hint, int* specSize, int* initSize, int* workSize);
    static int init (Spec** spec, int order, int flag, int hint, uint8_t* specMemory, uint8_t* initBuffer);
    static int forward (const float* src, float* dst, const Spec* spec, uint8_t* workBuffer);
    static int inverse (const float* src, float* dst, const Spec* spec, uint8_t* workBuffer);
};
