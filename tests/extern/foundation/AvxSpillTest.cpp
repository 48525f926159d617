#include "foundation/vector/CpuFeatures.h"

#include <gtest/gtest.h>

#include <immintrin.h>

#include <array>

// Built with the flags of the AVX files. GCC's Win64 code spills 256-bit registers with aligned moves
// to slots of a stack it keeps only 16-byte aligned; without the unaligned-move flag half the calls
// below fault. Elsewhere the test shows nothing wrong and passes.
namespace
{
using namespace tavrin::kernels;

bool hasAvx()
{
    uint64_t mask = 0;
    return cpuGetFeatures (&mask, nullptr) == 0 && (mask & feature::avx) != 0 && (mask & feature::avxOsState) != 0;
}

// A call the compiler cannot see through (through a pointer it must load): every live vector register
// must be kept across it.
__attribute__ ((noinline)) void opaque (float* value)
{
    asm volatile ("" : : "r"(value) : "memory");
}
void (*volatile opaqueCall) (float*) = opaque;

constexpr int numVectors = 8;

// Eight values held in registers (the empty statements pin them there) across the call, which the
// Win64 convention lets clobber: the compiler spills them to the stack around it.
__attribute__ ((noinline, target ("avx"))) float sumAcrossCall (const float* in)
{
    const __m256 two = _mm256_set1_ps (2.0f);
    __m256 a = _mm256_mul_ps (_mm256_loadu_ps (in), two), b = _mm256_mul_ps (_mm256_loadu_ps (in + 8), two),
           c = _mm256_mul_ps (_mm256_loadu_ps (in + 16), two), d = _mm256_mul_ps (_mm256_loadu_ps (in + 24), two),
           e = _mm256_mul_ps (_mm256_loadu_ps (in + 32), two), f = _mm256_mul_ps (_mm256_loadu_ps (in + 40), two),
           g = _mm256_mul_ps (_mm256_loadu_ps (in + 48), two), h = _mm256_mul_ps (_mm256_loadu_ps (in + 56), two);
    asm volatile ("" : "+x"(a), "+x"(b), "+x"(c), "+x"(d), "+x"(e), "+x"(f), "+x"(g), "+x"(h));

    float escaped = 0.0f;
    opaqueCall (&escaped);

    asm volatile ("" : "+x"(a), "+x"(b), "+x"(c), "+x"(d), "+x"(e), "+x"(f), "+x"(g), "+x"(h));
    const __m256 sum = _mm256_add_ps (_mm256_add_ps (_mm256_add_ps (a, b), _mm256_add_ps (c, d)),
                                      _mm256_add_ps (_mm256_add_ps (e, f), _mm256_add_ps (g, h)));
    float lanes[8];
    _mm256_storeu_ps (lanes, sum);
    float total = escaped;
    for (float lane : lanes)
        total += lane;
    return total;
}

// Calls from stacks that differ by 16 bytes, so both alignments of the spill slots occur.
template <int Padding>
__attribute__ ((noinline)) float callWithPadding (const float* in)
{
    volatile char padding[Padding];
    padding[0] = 0;
    return sumAcrossCall (in) + static_cast<float> (padding[0]);
}

TEST (AvxSpill, VectorsKeptAcrossACallSurviveEveryStackAlignment)
{
    if (! hasAvx())
        GTEST_SKIP() << "no AVX on this processor";

    std::array<float, 8 * numVectors> in {};
    double expected = 0.0;
    for (size_t i = 0; i < in.size(); ++i)
    {
        in[i] = static_cast<float> (i % 7) - 3.0f;
        expected += 2.0 * in[i];
    }

    EXPECT_EQ (callWithPadding<16> (in.data()), static_cast<float> (expected));
    EXPECT_EQ (callWithPadding<32> (in.data()), static_cast<float> (expected));
    EXPECT_EQ (callWithPadding<48> (in.data()), static_cast<float> (expected));
    EXPECT_EQ (callWithPadding<64> (in.data()), static_cast<float> (expected));
}
} // namespace
