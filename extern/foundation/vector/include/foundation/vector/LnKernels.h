#pragma once

#include <cstdint>

// The logarithm's further members in every build. No entry leads to them: they check nothing (n >= 1,
// valid arrays) and return the code of the first zero (2) or negative (4) element, else 0; every
// element is written.
// vecLnF32: ln of src into dst (dst may be src), the results of the in-place float body; scratch may
// be null (the body's scratch is its own).
// vecLnF64 / vecLnF64ToF32: table-driven double logarithm; +0 gives -inf, a set sign bit NaN
// (0xFFF8000000000000, as float 0xFFC00000), +inf gives +inf.
// Scaled integer members: ln (x) times the scale (scale, or 2^-scaleFactor), clamped to
// +-2147483520 and rounded in the current rounding mode; 16-bit results saturate. Zero and negative
// elements give the lowest value (0x80000000, 0x8000). work: 32 writable bytes (four copies of the
// scale, four of the scale times ln 2).
// scaleFromFactor: the float with bits 0x3F800000 - k 2^23, that is 2^-k.
namespace tavrin::kernels
{
extern "C"
{
#define TALVO_LN_FURTHER_MEMBERS(B)                                                                         \
    int vecLnF64_##B (const double* src, double* dst, int64_t n);                                          \
    int vecLnF64ToF32_##B (const double* src, float* dst, int64_t n);                                      \
    void scaleFromFactor_##B (int32_t k, float* dst);                                                      \
    int vecLnI32Scaled_##B (const int32_t* src, int32_t* dst, int64_t n, const float* scale, void* work);  \
    int vecLnI32ScaledInPlace_##B (int32_t* srcDst, int64_t n, const float* scale, void* work);            \
    int vecLnI32ToI16Scaled_##B (const int32_t* src, int16_t* dst, int64_t n, int32_t scaleFactor, void* work); \
    int vecLnI16Scaled_##B (const int16_t* src, int16_t* dst, int64_t n, int32_t scaleFactor, void* work); \
    int vecLnI16ScaledInPlace_##B (int16_t* srcDst, int64_t n, int32_t scaleFactor, void* work);

TALVO_LN_FURTHER_MEMBERS (AVX)
TALVO_LN_FURTHER_MEMBERS (SSE4)
TALVO_LN_FURTHER_MEMBERS (SSE3)
#undef TALVO_LN_FURTHER_MEMBERS

int vecLnF32_SSE4 (const float* src, float* dst, int64_t n, void* scratch);
int vecLnF32_SSE3 (const float* src, float* dst, int64_t n, void* scratch);
}
} // namespace tavrin::kernels
