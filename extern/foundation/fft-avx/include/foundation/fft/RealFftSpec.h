#pragma once

#include "foundation/vector/KernelStatus.h"

#include <cstddef>
#include <cstdint>

// What the real-FFT builds share: the set-up record that rfftInit builds in the caller's memory, the
// scaling flags, and the helpers that every build calls. The helpers are compiled without AVX, so a
// build for an older processor may call them; the header holds no code, so no build's copy of an
// inline function can stand in for another's.
namespace tavrin::kernels
{
// The scaling flag of the real FFT; the values are not combined as bits.
namespace FftScaling
{
    constexpr int DivForwardByN = 1;
    constexpr int DivInverseByN = 2;
    constexpr int DivBySqrtN = 4;
    constexpr int NoDivision = 8;
} // namespace FftScaling

// The record starts at the caller's set-up memory rounded up to 32 bytes: a 136-byte header, then the
// tables of the order, addressed by absolute pointers into the record (so it is never copied or
// moved). Read-only once built; the reserved words stay zero.
struct RealFftSpec
{
    static constexpr int32_t validTag = 6;

    int32_t tag;          // validTag once the tables are complete; the transforms refuse anything else
    int32_t order;        // N = 2^order real points
    int32_t scaleForward; // 1: the forward output is multiplied by scale
    int32_t scaleInverse; // 1: the inverse output is multiplied by scale
    float scale;          // 1/N or about 1/sqrt (N); 0 without scaling
    int32_t hint;         // the caller's, stored only
    int32_t workBytes;    // work buffer bytes of one transform, 0 when none
    int32_t reserved0;
    int64_t reserved1;
    const int32_t* bitReverseTable; // the first byte behind the header
    const float* twiddles;          // stage twiddles of the complex transform
    const void* reserved2[2];
    const float* splitTwiddles; // the forward split step
    const float* mergeTwiddles; // the inverse merge step
    const void* reserved3[3];
    const float* levelTwiddles[3]; // the large-order plan, depth 0 first
};

constexpr int realFftSpecHeaderBytes = 136;

static_assert (sizeof (void*) == 8, "the record's layout is that of a 64-bit build");
static_assert (sizeof (RealFftSpec) == realFftSpecHeaderBytes);
static_assert (offsetof (RealFftSpec, tag) == 0);
static_assert (offsetof (RealFftSpec, order) == 4);
static_assert (offsetof (RealFftSpec, scaleForward) == 8);
static_assert (offsetof (RealFftSpec, scaleInverse) == 12);
static_assert (offsetof (RealFftSpec, scale) == 16);
static_assert (offsetof (RealFftSpec, hint) == 20);
static_assert (offsetof (RealFftSpec, workBytes) == 24);
static_assert (offsetof (RealFftSpec, reserved0) == 28);
static_assert (offsetof (RealFftSpec, reserved1) == 32);
static_assert (offsetof (RealFftSpec, bitReverseTable) == 40);
static_assert (offsetof (RealFftSpec, twiddles) == 48);
static_assert (offsetof (RealFftSpec, reserved2) == 56);
static_assert (offsetof (RealFftSpec, splitTwiddles) == 72);
static_assert (offsetof (RealFftSpec, mergeTwiddles) == 80);
static_assert (offsetof (RealFftSpec, reserved3) == 88);
static_assert (offsetof (RealFftSpec, levelTwiddles) == 112);

// The small kernels' shapes: (src, dst) and (src, dst, scale).
using FftKernel = void (*) (const float* src, float* dst);
using FftScaledKernel = void (*) (const float* src, float* dst, float scale);

// 32-byte aligned blocks from the C runtime's malloc, with the raw address in the 8 bytes below the
// block. bytes <= 0 or a failed malloc gives null; kernelFree takes such a block or null.
void* kernelMalloc (int bytes);
void kernelFree (void* block);

// sin (2 pi k / 1024) for k = 0 .. 256, each the nearest float.
extern const float fftSineTable[257];

// For complex order m >= 2: 2^(m-2) ints, entry i = 2 rev (i) over m - 2 bits, then a terminating 0.
// Returns the first 32-byte boundary behind the terminator; m < 2 writes nothing and returns out.
int32_t* fftBuildBitReverseTable (int m, int32_t* out);

// The one-point transforms, forward and inverse alike: dst[0] = src[0], bit for bit.
void rfftKernel1 (const float* src, float* dst);
void cfftKernel1 (const float* src, float* dst); // one complex value: two floats
} // namespace tavrin::kernels
