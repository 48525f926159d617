#pragma once

#include "foundation/fft/RealFftSpec.h"

// The orders 0 to 7 of the AVX real FFT, reached through the kernel table. The entry points check
// the arguments and the record first.
namespace tavrin::kernels
{
constexpr int maxSmallFftOrder = 7;

// Orders 5 to 7: the split and merge tables behind the header; every small order: no work buffer.
void rfftInitSmallOrder_AVX (RealFftSpec* spec);
void rfftForwardSmallOrder_AVX (const float* src, float* dst, const RealFftSpec* spec);
void rfftInverseSmallOrder_AVX (const float* src, float* dst, const RealFftSpec* spec);
} // namespace tavrin::kernels
