#pragma once

#include <cstdint>

// Division and square-root bodies of the SSE3 build for doubles, complex values and scaled integers.
// They check nothing: valid arrays, len >= 1. The destination may be a source of the same element
// size (the square roots: the source itself, or no overlap). Division bodies return nonzero when a
// divisor was zero, the signed square roots when an element was below zero. scale / scaleFactor:
// the result is the exact value times 2^-scale, rounded under the current rounding mode (nearest,
// ties to even by default) and saturated to the result type.
namespace tavrin::kernels
{
extern "C"
{
int vecDivDouble_SSE3 (const double* divisors, const double* dividends, double* dst, int len);
int cplxDiv_SSE3 (const float* divisors, const float* dividends, float* dst, int len);          // complex elements
int cplxDivDouble_SSE3 (const double* divisors, const double* dividends, double* dst, int len); // complex elements

// scale: -1023..1022 (32-bit and complex), -127..16 (16-bit).
int vecDivInt32Scaled_SSE3 (const int32_t* divisors, const int32_t* dividends, int32_t* dst, int len, int scale);
int vecDivInt16Scaled_SSE3 (const int16_t* divisors, const int16_t* dividends, int16_t* dst, int len, int scale);
int cplxDivInt16Scaled_SSE3 (const int16_t* divisors, const int16_t* dividends, int16_t* dst, int len, int scale);

// By a nonzero constant; the complex constant packed as re | im << 16.
void vecDivByConstInt16Scaled_SSE3 (const int16_t* src, int16_t value, int16_t* dst, int len, int scale); // -127..126
void cplxDivByConstInt16Scaled_SSE3 (const int16_t* src, uint32_t value, int16_t* dst, int len, int scale); // -15..1022
void vecDivByConstUInt8Scaled_SSE3 (const uint8_t* src, uint8_t value, uint8_t* dst, int len, int scale); // -23..126
int vecDivUInt8Scaled_SSE3 (const uint8_t* divisors, const uint8_t* dividends, uint8_t* dst, int len, int scale); // -23 and up
int vecDivInt32ByInt16Scaled_SSE3 (const int16_t* divisors, const int32_t* dividends, int16_t* dst, int len, int scale); // -1023..1022
int vecDivConstByVecUInt16_SSE3 (const uint16_t* divisors, uint16_t value, uint16_t* dst, int len);

int vecSqrtF64Kernel_SSE3 (const double* src, double* dst, int len);
void cplxSqrtKernel_SSE3 (const float* src, float* dst, int len);     // principal roots, complex elements
void cplxSqrtF64Kernel_SSE3 (const double* src, double* dst, int len);

int vecSqrtS16Kernel_SSE3 (const int16_t* src, int16_t* dst, int len, int scaleFactor);
void vecSqrtU16Kernel_SSE3 (const uint16_t* src, uint16_t* dst, int len, int scaleFactor);
int vecSqrtS32S16Kernel_SSE3 (const int32_t* src, int16_t* dst, int len, int scaleFactor);
int vecSqrtS64S16Kernel_SSE3 (const int64_t* src, int16_t* dst, int len, int scaleFactor);
void byteTableMap_SSE3 (const uint8_t* src, uint8_t* dst, int len, const uint8_t* table); // 256 entries

void cplxSqrtS16Kernel_SSE3 (const int16_t* src, int16_t* dst, int len);
void cplxSqrtS16ScaledKernel_SSE3 (const int16_t* src, int16_t* dst, int len, int scaleFactor);
void cplxSqrtS16QuotientKernel_SSE3 (const int16_t* src, int16_t* dst, int len, int scaleFactor);
}
} // namespace tavrin::kernels
