// The exponential and logarithm of the three builds against long double references: accuracy over
// ranges, special values and warnings, the MXCSR flags, lengths and offsets with canaries.
#include "KernelTestSupport.h"

#include "foundation/tvrfDispatch.h"

#include <cmath>
#include <random>

using namespace kerneltest;
namespace k = tavrin::kernels;

namespace
{
struct ExpLnBuild
{
    const char* name;
    k::KernelStatus (*exp) (float*, int);
    k::KernelStatus (*ln) (float*, int);
    void (*expKernel) (const float*, float*, int);
    int (*lnKernel) (float*, int64_t, void*);
};

const ExpLnBuild expLnBuilds[] = {
    { "AVX", k::vecExp_AVX, k::vecLn_AVX, k::vecExpKernel_AVX, k::vecLnKernel_AVX },
    { "SSE4", k::vecExp_SSE4, k::vecLn_SSE4, k::vecExpKernel_SSE4, k::vecLnKernel_SSE4 },
    { "SSE3", k::vecExp_SSE3, k::vecLn_SSE3, k::vecExpKernel_SSE3, k::vecLnKernel_SSE3 },
};

float expReference (float x) { return float (expl ((long double) x)); }
float lnReference (float x) { return float (logl ((long double) x)); }

// Tolerances. exp: the [3/3] Pade quotient is good to ~5e-9 relative on |r| <= ln2/2, but the
// reciprocal comes from the estimate (1.5 x 2^-12) with one Newton step, (1.5 x 2^-12)^2 = 2.25
// units, and the products are rounded twice more: 4 units (exp 0 itself is one unit below 1). ln: series cut after s^9 (~1e-8), the quotient, the
// polynomial and the final sum each rounded, the block path's shared division one more: 4 units
// (seen next to 1, where the result is small and the float series carries it alone).
constexpr int64_t expUlps = 4, lnUlps = 4;

struct Range
{
    const char* name;
    float low, high;
};

// Uniform samples of [low, high] plus both ends.
std::vector<float> samples (const Range& r, int count, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> d (r.low, r.high);
    std::vector<float> v { r.low, r.high };
    for (int i = 0; i < count; ++i)
        v.push_back (float (d (rng)));
    return v;
}

// Log-uniform positive samples of [low, high].
std::vector<float> logSamples (const Range& r, int count, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> d (std::log (double (r.low)), std::log (double (r.high)));
    std::vector<float> v { r.low, r.high };
    for (int i = 0; i < count; ++i)
        v.push_back (float (std::exp (d (rng))));
    return v;
}

int64_t maxUlps (const std::vector<float>& in, const std::vector<float>& out, float (*reference) (float), float* worst)
{
    int64_t m = 0;
    for (size_t i = 0; i < in.size(); ++i)
    {
        const auto d = ulpDistance (out[i], reference (in[i]));
        if (d > m)
        {
            m = d;
            *worst = in[i];
        }
    }
    return m;
}
} // namespace

TEST (ExpKernel, MaximumErrorOverRanges)
{
    const float ln2 = 0.693147182f;
    const Range ranges[] = {
        { "tiny", -1e-6f, 1e-6f },
        { "around one", -1.0f, 1.0f },
        { "large", -87.3f, 87.09f },
        { "reduction boundary (n + 0.5) ln2", 10.5f * ln2 - 1e-4f, 10.5f * ln2 + 1e-4f },
        { "reduction boundary, negative", -20.5f * ln2 - 1e-4f, -20.5f * ln2 + 1e-4f },
        { "near overflow", 80.0f, 88.7228317f },
        { "near underflow", -87.336f, -80.0f },
    };
    for (const auto& b : expLnBuilds)
        for (const auto& r : ranges)
        {
            auto in = samples (r, 20000, 7);
            auto out = in;
            ASSERT_EQ (b.exp (out.data(), int (out.size())), 0);
            float worst = 0;
            EXPECT_LE (maxUlps (in, out, expReference, &worst), expUlps) << b.name << " " << r.name << ", at " << worst;
        }
}

TEST (ExpKernel, SpecialValues)
{
    const float qnanPayload = fromBits (0x7FC12345), negativeNan = fromBits (0xFFC00000);
    for (const auto& b : expLnBuilds)
    {
        struct Case
        {
            float x;
            uint32_t bits; // 0: compare with the reference instead
        };
        const Case cases[] = {
            { -87.3365020751953125f, 0x00000000 },
            { std::nextafter (-87.3365020751953125f, 0.0f), 0 }, // normal, about 1.1755e-38
            { 87.0999985f, 0 },
            // Finite results, though above the quick test's upper limit.
            { std::nextafter (87.0999985f, 100.0f), 0 },
            { 88.0f, 0 },
            { 88.7228317f, 0 },
            { 88.7228394f, 0x7F800000 },
            { 100.0f, 0x7F800000 },
            { -100.0f, 0x00000000 },
            { -INFINITY, 0x00000000 },
            { INFINITY, 0x7F800000 },
            { qnanPayload, 0x7FC00000 },
            { 0.0f, 0 },
            { -0.0f, 0 },
            { fromBits (0x00000001), 0 },
            { fromBits (0x80400000), 0 },
        };
        // Every position of a group of four and of a tail, the special element among ordinary ones.
        for (const auto& c : cases)
            for (int len : { 1, 3, 4, 5, 8 })
                for (int at = 0; at < len; ++at)
                {
                    std::vector<float> v (size_t (len), 0.5f);
                    v[size_t (at)] = c.x;
                    ASSERT_EQ (b.exp (v.data(), len), 0);
                    const float y = v[size_t (at)];
                    if (c.bits != 0 || c.x <= -87.3365020751953125f)
                        EXPECT_EQ (bitsOf (y), c.bits) << b.name << " x=" << c.x << " len " << len << " at " << at;
                    else
                    {
                        EXPECT_TRUE (std::isfinite (y)) << b.name << " x=" << c.x;
                        EXPECT_LE (ulpDistance (y, expReference (c.x)), expUlps) << b.name << " x=" << c.x;
                    }
                    for (int i = 0; i < len; ++i)
                    {
                        if (i != at)
                            {
                                EXPECT_LE (ulpDistance (v[size_t (i)], expReference (0.5f)), expUlps);
                            }
                    }
                }
        float n[2] = { negativeNan, 1.0f };
        b.exp (n, 2);
        EXPECT_TRUE (std::isnan (n[0])) << b.name;
    }
}

// The five exception flags are clear afterwards, also when set before; the precision flag, the
// masks, rounding, flush-to-zero and denormals-are-zero stay.
TEST (ExpKernel, ClearsTheFiveExceptionFlagsAndKeepsTheRest)
{
    for (const auto& b : expLnBuilds)
        for (unsigned int controls : { defaultMxcsr, defaultMxcsr | flushToZero | denormalsAreZero, 0x1F80u | 0x2000u })
            for (unsigned int before : { 0x00u, 0x3Fu, 0x20u })
            {
                unsigned int after;
                {
                    ScopedMxcsr scope (controls | before);
                    float v[7] = { 100.0f, -100.0f, NAN, INFINITY, 1e-40f, 0.0f, 88.5f };
                    b.exp (v, 7);
                    after = _mm_getcsr();
                }
                EXPECT_EQ (after & 0x1F, 0u) << b.name;
                EXPECT_EQ (after & mxcsrControls, controls) << b.name;
                if (before & 0x20)
                {
                    EXPECT_NE (after & 0x20, 0u) << b.name << ": the precision flag stays";
                }
            }
}

TEST (LnKernel, MaximumErrorOverRanges)
{
    const Range ranges[] = {
        { "tiny", 1.2e-38f, 1e-30f },
        { "around one", 0.5f, 2.0f },
        { "close to one", 0.999f, 1.001f },
        { "the mantissa split", 1.4142f, 1.41422f },
        { "large", 1e30f, 3.4e38f },
        { "everything normal", 1.2e-38f, 3.4e38f },
        { "denormals", 1.5e-45f, 1.1e-38f },
    };
    for (const auto& b : expLnBuilds)
        for (const auto& r : ranges)
        {
            auto in = logSamples (r, 20000, 11);
            auto out = in;
            ASSERT_EQ (b.ln (out.data(), int (out.size())), 0);
            float worst = 0;
            EXPECT_LE (maxUlps (in, out, lnReference, &worst), lnUlps) << b.name << " " << r.name << ", at " << worst;
        }
}

TEST (LnKernel, SpecialValuesAndTheirWarnings)
{
    struct Case
    {
        float x;
        uint32_t bits;
        int status;
    };
    const Case cases[] = {
        { 1.0f, 0x00000000, 0 },
        { 2.0f, 0x3F317218, 0 },
        { 0.0f, 0xFF800000, 7 },
        { -0.0f, 0xFFC00000, 8 },
        { -1.0f, 0xFFC00000, 8 },
        { -INFINITY, 0xFFC00000, 8 },
        { fromBits (0xFFC01234), 0xFFC00000, 8 },
        { fromBits (0x7FC01234), 0x7FC01234, 0 },
        { INFINITY, 0x7F800000, 0 },
    };
    for (const auto& b : expLnBuilds)
        for (const auto& c : cases)
            for (int len : { 1, 5, 40, 64 })
                for (int at : { 0, len / 2, len - 1 })
                {
                    GuardedArray a (len, 4 * size_t (at % 4));
                    a.fill (std::vector<float> (size_t (len), 3.0f));
                    a.set (size_t (at), c.x);
                    EXPECT_EQ (b.ln (a.data(), len), c.status) << b.name << " x=" << c.x;
                    EXPECT_EQ (bitsOf (a.get (size_t (at))), c.bits) << b.name << " x=" << c.x << " len " << len;
                    for (int i = 0; i < len; ++i)
                    {
                        if (i != at)
                            {
                                EXPECT_LE (ulpDistance (a.get (size_t (i)), lnReference (3.0f)), lnUlps);
                            }
                    }
                    EXPECT_TRUE (a.canariesIntact());
                }
}

// The warning belongs to the first zero or negative element of the whole vector, across chunks of
// 256, and every element is written.
TEST (LnKernel, TheFirstZeroOrNegativeElementDecides)
{
    struct Case
    {
        std::vector<std::pair<int, float>> specials;
        int len, status;
    };
    const Case cases[] = {
        { { { 1, 0.0f }, { 2, -3.0f } }, 3, 7 },
        { { { 1, -3.0f }, { 2, 0.0f } }, 3, 8 },
        { { { 10, -1.0f }, { 300, 0.0f } }, 600, 8 },
        { { { 10, 0.0f }, { 300, -1.0f } }, 600, 7 },
        { { { 599, 0.0f } }, 600, 7 },
        { { { 255, -0.0f }, { 256, 0.0f } }, 600, 8 },
    };
    for (const auto& b : expLnBuilds)
        for (const auto& c : cases)
        {
            std::vector<float> v (size_t (c.len), 5.0f);
            for (const auto& [at, x] : c.specials)
                v[size_t (at)] = x;
            EXPECT_EQ (b.ln (v.data(), c.len), c.status) << b.name << " len " << c.len;
            size_t written = 0;
            for (float y : v)
                written += y != 5.0f;
            EXPECT_EQ (written, size_t (c.len)) << b.name;
        }
}

// Below 32 elements, or at an address that is not a multiple of 4, every element goes through the
// group path (true division): its result is that of a call of length 1. The block path shares one
// division per pair of elements and may differ in the last bit.
TEST (LnKernel, GroupAndBlockPaths)
{
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> d (0.01f, 100.0f);
    for (const auto& b : expLnBuilds)
        for (const auto& [len, offset] : { std::pair<int, size_t> { 31, 0 }, { 64, 1 }, { 100, 2 }, { 64, 0 }, { 77, 4 }, { 256, 8 } })
        {
            GuardedArray a (len, offset);
            std::vector<float> in (static_cast<size_t> (len));
            for (auto& x : in)
                x = d (rng);
            a.fill (in);
            alignas (16) char scratch[2048];
            EXPECT_EQ (b.lnKernel (a.data(), len, scratch), 0);
            const bool groupOnly = len < 32 || offset % 4 != 0;
            for (int i = 0; i < len; ++i)
            {
                float single = in[size_t (i)];
                b.ln (&single, 1);
                if (groupOnly)
                    EXPECT_EQ (bitsOf (a.get (size_t (i))), bitsOf (single)) << b.name << " len " << len << " offset " << offset << " i " << i;
                else
                    EXPECT_LE (ulpDistance (a.get (size_t (i)), single), 1) << b.name << " i " << i;
            }
            EXPECT_TRUE (a.canariesIntact());
        }
}

// Builds x lengths x offsets: exactly len elements written, the builds agree bit for bit (one
// 128-bit code), errors write nothing and the pointer is tested before the length.
TEST (ExpLnKernels, LengthsOffsetsAndArgumentChecks)
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> d (-20.0f, 20.0f);
    for (int len : { 1, 2, 3, 4, 5, 7, 8, 9, 31, 32, 33, 63, 100, 255, 256, 257, 600 })
        for (size_t offset : { size_t (0), size_t (1), size_t (4), size_t (8), size_t (12), size_t (28) })
        {
            std::vector<float> in (static_cast<size_t> (len));
            for (auto& x : in)
                x = d (rng);
            std::vector<float> firstExp, firstLn;
            for (const auto& b : expLnBuilds)
            {
                GuardedArray e (len, offset), l (len, offset);
                e.fill (in);
                auto positive = in;
                for (auto& x : positive)
                    x = std::fabs (x) + 1e-3f;
                l.fill (positive);
                ASSERT_EQ (b.exp (e.data(), len), 0);
                ASSERT_EQ (b.ln (l.data(), len), 0);
                EXPECT_TRUE (e.canariesIntact() && l.canariesIntact()) << b.name << " len " << len << " offset " << offset;
                for (int i = 0; i < len; ++i)
                {
                    EXPECT_LE (ulpDistance (e.get (size_t (i)), expReference (in[size_t (i)])), expUlps);
                    EXPECT_LE (ulpDistance (l.get (size_t (i)), lnReference (positive[size_t (i)])), lnUlps);
                }
                if (firstExp.empty())
                {
                    firstExp = e.values();
                    firstLn = l.values();
                }
                else
                {
                    EXPECT_EQ (std::memcmp (firstExp.data(), e.values().data(), 4 * size_t (len)), 0) << b.name;
                    EXPECT_EQ (std::memcmp (firstLn.data(), l.values().data(), 4 * size_t (len)), 0) << b.name;
                }
                // Out of place equals in place.
                std::vector<float> out (size_t (len), -7.0f);
                b.expKernel (in.data(), out.data(), len);
                EXPECT_EQ (std::memcmp (out.data(), firstExp.data(), 4 * size_t (len)), 0) << b.name;
            }
        }
    for (const auto& b : expLnBuilds)
    {
        float v[2] = { 2.0f, 3.0f };
        EXPECT_EQ (b.exp (nullptr, 0), -8);
        EXPECT_EQ (b.ln (nullptr, 0), -8);
        EXPECT_EQ (b.exp (v, 0), -6);
        EXPECT_EQ (b.ln (v, -1), -6);
        EXPECT_EQ (v[0], 2.0f);
        EXPECT_EQ (v[1], 3.0f);
    }
}

// The table's slots reach the kernels: the logarithm slot floors first, then takes the logarithm
// (a -0 above the floor gives the kernel's NaN and warning 8, where the portable loop gives -inf).
TEST (ExpLnKernels, TheTableSlotsRunTheKernels)
{
    tvrfResetDispatchForTesting();
    tvrfInitDispatch (-1);
    float v[4] = { -5.0f, -0.0f, 1.0f, 0.5f };
    EXPECT_EQ (tvrfDispatchTable.lnWithFloor (v, -1.0f, 1e-3f, 4), 8);
    EXPECT_EQ (v[0], lnReference (1e-3f));
    EXPECT_EQ (bitsOf (v[1]), 0xFFC00000u);
    EXPECT_EQ (v[2], 0.0f);
    float e[2] = { 88.0f, 0.0f };
    EXPECT_EQ (tvrfDispatchTable.exp (e, 2), 0);
    EXPECT_TRUE (std::isfinite (e[0]));
    EXPECT_LE (ulpDistance (e[1], 1.0f), expUlps);
}
