#pragma once

#include "foundation/vector/KernelStatus.h"

#include <cstdint>

// The portable real FFT behind CtvrfFFTGen and, until they get bodies of their own, behind the
// per-ISA kernel builds. A real transform of n = 2^order points runs as a complex transform of n/2
// points (radix-4 decimation in frequency, a radix-2 stage for odd orders, then a bit-reversal
// permutation) and the split step between the complex and the real half spectrum. Everything is in
// place, in single precision, over tables the caller keeps.
//
// Forward: X(k) = sum over n of x[n] e^(-2 pi i k n / N), written as a PackedSpectrum ([0] X(0),
// [1] X(N/2), then re/im of X(1) .. X(N/2 - 1)). Inverse: the unnormalised inverse of that, scaled.
namespace tavrin::portable
{
// Ints of the bit-reversal table and floats of the twiddle tables for order >= 1.
int rfftReversalCount (int order);
int rfftTableCount (int order);
void rfftBuildTables (int order, int* reversal, float* table);

void rfftForwardInPlace (float* data, int order, const int* reversal, const float* table);
// With scale 0.5 the result is N/2 times the signal whose transform `data` holds, with 1.0 N times.
void rfftInverseInPlace (float* data, int order, const int* reversal, const float* table, float scale);

// The kernels' view of the same transform: a set-up record in the caller's set-up memory, followed by
// its tables. Only flag 8 (no scaling) is offered; orders run from 1 up to the largest whose spec
// size fits an int.
struct RfftKernelSpec
{
    int order;
    const int* reversal;
    const float* table;
};

constexpr int rfftNoScaling = 8;

kernels::KernelStatus rfftKernelGetSize (int order, int flag, int* specSize, int* initSize, int* workSize);
kernels::KernelStatus rfftKernelInit (RfftKernelSpec** spec, int order, int flag, uint8_t* specMemory);
kernels::KernelStatus rfftKernelForward (const float* src, float* dst, const RfftKernelSpec* spec);
kernels::KernelStatus rfftKernelInverse (const float* src, float* dst, const RfftKernelSpec* spec);
} // namespace tavrin::portable
