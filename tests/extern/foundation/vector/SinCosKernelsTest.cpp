// Sine and cosine of the three builds against long double references (an exact reduction modulo
// pi/2 of the test's own, then sinl and cosl within +-pi/4): accuracy per method over ranges, special values and the warning, the MXCSR,
// blocking, lengths and offsets with canaries, the large-argument reduction and the error hook.
#include "KernelTestSupport.h"

#include "foundation/tvrfDispatch.h"

#include <cfenv>
#include <cmath>
#include <random>

using namespace kerneltest;
namespace k = tavrin::kernels;

namespace
{
struct SinCosBuild
{
    const char* name;
    k::KernelStatus (*sinCos) (const float*, float*, float*, int);
    int (*reduce) (double, double*);
    void (*hook) (int, int, const float*, const float*, float*, float*, const void*);
    bool sse;
};

const SinCosBuild sinCosBuilds[] = {
    { "AVX", k::vecSinCos_AVX, k::sinCosReduce_AVX, k::mathErrorHook_AVX, false },
    { "SSE4", k::vecSinCos_SSE4, k::sinCosReduce_SSE4, k::mathErrorHook_SSE4, true },
    { "SSE3", k::vecSinCos_SSE3, k::sinCosReduce_SSE3, k::mathErrorHook_SSE3, true },
};

// floor (2/pi 2^512), 32 bits a word (mpmath, 700 bits).
constexpr uint32_t twoOverPi[16] = { 0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0, 0xdb629599, 0x3c439041, 0xfe5163ab, 0xdebbc561,
                                     0xb7246e3a, 0x424dd2e0, 0x06492eea, 0x09d1921c, 0xfe1deb1c, 0xb129a73e, 0xe88235f5, 0x2ebb4484 };

// |x| = (4k + q) pi/2 + r, |r| <= pi/4, with r to long double precision for any finite double:
// the product of the mantissa with 512 bits of 2/pi, exact in integers. Not every C library's sinl
// reduces large arguments exactly (x87 fsin's pi has 66 bits), so the references reduce first.
long double reduceExactly (double x, int& q)
{
    int exponent = 0;
    const double m = std::frexp (std::fabs (x), &exponent); // |x| = m 2^exponent, m in [0.5, 1)
    const auto mantissa = uint64_t (std::ldexp (m, 53));    // |x| = mantissa 2^(exponent - 53)

    // The product's limbs, least significant first: mantissa x twoOverPi, 53 + 512 bits.
    uint32_t product[19] = {};
    for (int i = 0; i < 16; ++i)
    {
        unsigned __int128 carry = (unsigned __int128) mantissa * twoOverPi[15 - i];
        for (int j = i; carry != 0; ++j)
        {
            carry += product[j];
            product[j] = uint32_t (carry);
            carry >>= 32;
        }
    }
    // |x| 2/pi = product 2^(exponent - 565): bit b of the product has weight 2^(b + exponent - 565).
    const auto bitsAt = [&product] (int lowest, int count) {
        uint64_t value = 0;
        for (int b = lowest + count - 1; b >= lowest; --b)
            value = (value << 1) | (b >= 0 && b < 19 * 32 ? (product[b / 32] >> (b % 32)) & 1u : 0u);
        return value;
    };
    const int point = 565 - exponent;
    const auto high = bitsAt (point - 64, 64), low = bitsAt (point - 128, 64);
    q = int ((bitsAt (point, 2) + (high >> 63)) & 3);
    // The fraction rounded to the nearest quadrant, in [-1/2, 1/2).
    const long double fraction = std::ldexp ((long double) int64_t (high), -64) + std::ldexp ((long double) low, -128);
    return fraction * 1.5707963267948966192313216916397514L;
}

long double sinExact (double x)
{
    if (! std::isfinite (x) || std::fabs (x) < 1.0)
        return sinl ((long double) x);
    int q = 0;
    const auto r = reduceExactly (x, q);
    const long double value[4] = { sinl (r), cosl (r), -sinl (r), -cosl (r) };
    return x < 0 ? -value[q] : value[q];
}

long double cosExact (double x)
{
    if (! std::isfinite (x) || std::fabs (x) < 1.0)
        return cosl ((long double) x);
    int q = 0;
    const auto r = reduceExactly (x, q);
    const long double value[4] = { cosl (r), -sinl (r), -cosl (r), sinl (r) };
    return value[q];
}

float sinReference (float x) { return float (sinExact (x)); }
float cosReference (float x) { return float (cosExact (x)); }

// Tolerances: the accurate methods give the nearest float or its neighbour (1 unit). The fast
// paths reduce in double and evaluate polynomials of about 2^-28 (AVX, degree 9 for sine and
// cosine alike) and 2^-26 (SSE, degree 7 and 8) relative error before the one rounding to float:
// 1 unit, and near the zeros of the result, where the polynomial's absolute error is what counts,
// an absolute bound of 2^-27.
constexpr int64_t accurateUlps = 1, fastUlps = 1;
constexpr double fastAbsolute = 0x1p-27;

struct Range
{
    const char* name;
    float low, high;
    bool logScale;
};

std::vector<float> samples (const Range& r, int count, unsigned seed)
{
    std::mt19937 rng (seed);
    std::vector<float> v;
    if (r.logScale)
    {
        std::uniform_real_distribution<double> d (std::log (double (r.low)), std::log (double (r.high)));
        for (int i = 0; i < count; ++i)
            v.push_back (float (std::exp (d (rng))) * (i % 2 ? -1.0f : 1.0f));
    }
    else
    {
        std::uniform_real_distribution<double> d (r.low, r.high);
        for (int i = 0; i < count; ++i)
            v.push_back (float (d (rng)));
    }
    return v;
}

// Worst error over the samples, in units of the last place, counting a result within `absolute`
// of the reference as exact.
int64_t worstUlps (const std::vector<float>& in, const std::vector<float>& out, float (*reference) (float), double absolute,
                   float* worst)
{
    int64_t m = 0;
    for (size_t i = 0; i < in.size(); ++i)
    {
        const float ref = reference (in[i]);
        if (std::fabs (double (out[i]) - double (ref)) <= absolute)
            continue;
        const auto d = ulpDistance (out[i], ref);
        if (d > m)
        {
            m = d;
            *worst = in[i];
        }
    }
    return m;
}

// Runs x through the build; with `accurate`, every block of 8 (and the tail) carries a large
// neighbour so that the accurate method computes all of it.
void run (const SinCosBuild& b, const std::vector<float>& x, bool accurate, std::vector<float>& s, std::vector<float>& c)
{
    std::vector<float> in;
    for (size_t i = 0; i < x.size(); ++i)
    {
        if (accurate && in.size() % 8 == 0)
            in.push_back (1e6f);
        in.push_back (x[i]);
    }
    std::vector<float> sa (in.size()), ca (in.size());
    ASSERT_EQ (b.sinCos (in.data(), sa.data(), ca.data(), int (in.size())), 0);
    s.clear();
    c.clear();
    for (size_t i = 0; i < in.size(); ++i)
        if (! accurate || i % 8 != 0)
        {
            s.push_back (sa[i]);
            c.push_back (ca[i]);
        }
}
} // namespace

TEST (SinCosKernel, MaximumErrorOverRangesForEachMethod)
{
    const Range moderate[] = {
        { "tiny", 1e-30f, 1e-6f, true },
        { "around one", -4.0f, 4.0f, false },
        { "moderate", -10000.0f, 10000.0f, false },
        { "near pi/2 multiples", 1e-3f, 10000.0f, true },
    };
    const Range large[] = {
        { "just above 10000", 10000.001f, 20000.0f, false },
        { "below 2^17", 1e5f, 131071.0f, false },
        { "2^17 to 2^23", 131072.0f, 8388607.0f, false },
        { "2^23 to 2^30", 8388608.0f, 1073741823.0f, true },
        { "2^30 and up", 1073741824.0f, 3.4028235e38f, true },
    };
    for (const auto& b : sinCosBuilds)
    {
        std::vector<float> s, c;
        for (const auto& r : moderate)
            for (bool accurate : { false, true })
            {
                const auto x = samples (r, 16000, 17);
                run (b, x, accurate, s, c);
                const double absolute = accurate ? 0.0 : fastAbsolute;
                const auto bound = accurate ? accurateUlps : fastUlps;
                float worst = 0;
                EXPECT_LE (worstUlps (x, s, sinReference, absolute, &worst), bound) << b.name << " sine " << r.name << (accurate ? " accurate" : " fast") << ", at " << worst;
                EXPECT_LE (worstUlps (x, c, cosReference, absolute, &worst), bound) << b.name << " cosine " << r.name << (accurate ? " accurate" : " fast") << ", at " << worst;
            }
        for (const auto& r : large)
        {
            auto x = samples (r, 16000, 19);
            for (float edge : { 10001.0f, 1.0e6f, 16777216.0f, 0x1p30f, 0x1p31f, 1.0e20f, 0x1p100f, 3.4028235e38f, 0x1p17f,
                                std::nextafter (0x1p17f, 0.0f), 0x1p23f, std::nextafter (0x1p23f, 0.0f), std::nextafter (0x1p30f, 0.0f) })
            {
                x.push_back (edge);
                x.push_back (-edge);
            }
            run (b, x, false, s, c);
            float worst = 0;
            EXPECT_LE (worstUlps (x, s, sinReference, 0.0, &worst), accurateUlps) << b.name << " sine " << r.name << ", at " << worst;
            EXPECT_LE (worstUlps (x, c, cosReference, 0.0, &worst), accurateUlps) << b.name << " cosine " << r.name << ", at " << worst;
        }
    }
}

TEST (SinCosKernel, SpecialValuesAndTheWarning)
{
    const float halfPi = 1.5707963705062866f;
    for (const auto& b : sinCosBuilds)
        for (bool accurate : { false, true })
            for (int len : { 2, 8, 9, 16 })
            {
                struct Case
                {
                    float x;
                    uint32_t sine, cosine; // expected bits; 1: NaN of any kind
                    int status;
                };
                const Case cases[] = {
                    { INFINITY, 0xFFC00000, 0xFFC00000, 19 },
                    { -INFINITY, 0xFFC00000, 0xFFC00000, 19 },
                    { NAN, 1, 1, 0 },
                    { 0.0f, 0x00000000, 0x3F800000, 0 },
                    { -0.0f, b.sse ? 0x80000000u : 0x00000000u, 0x3F800000, 0 },
                    { fromBits (0x00000005), 0x00000005, 0x3F800000, 0 },
                    { fromBits (0x80400000), 0x80400000, 0x3F800000, 0 },
                    { halfPi, 0x3F800000, bitsOf (-4.371138828673793e-08f), 0 },
                };
                for (const auto& c : cases)
                {
                    std::vector<float> x (size_t (len), 1.0f), s (size_t (len), 5.0f), co (size_t (len), 5.0f);
                    const size_t at = size_t (len) - 1;
                    x[at] = c.x;
                    if (accurate)
                        x[0] = 1e7f; // the block (or the tail element's block-mates) via the accurate method
                    const auto status = b.sinCos (x.data(), s.data(), co.data(), len);
                    EXPECT_EQ (status, c.status) << b.name << " x=" << c.x;
                    if (c.sine == 1)
                    {
                        EXPECT_TRUE (std::isnan (s[at]) && std::isnan (co[at])) << b.name;
                    }
                    else
                    {
                        EXPECT_EQ (bitsOf (s[at]), c.sine) << b.name << " x=" << c.x << " len " << len << (accurate ? " accurate" : "");
                        EXPECT_EQ (bitsOf (co[at]), c.cosine) << b.name << " x=" << c.x << " len " << len << (accurate ? " accurate" : "");
                    }
                    EXPECT_LE (ulpDistance (s[1], sinReference (x[1])), accurateUlps) << b.name;
                    EXPECT_LE (ulpDistance (co[1], cosReference (x[1])), accurateUlps) << b.name;
                }
            }
}

TEST (SinCosKernel, NearPiTheAccurateMethodKeepsItsDigits)
{
    const float pi = 3.1415927f;
    for (const auto& b : sinCosBuilds)
    {
        float x[8] = { pi, 20000.0f, -pi, 2 * pi, 3 * pi, 100 * pi, 1000 * pi, 3000 * pi };
        float s[8], c[8];
        ASSERT_EQ (b.sinCos (x, s, c, 8), 0);
        for (int i = 0; i < 8; ++i)
            EXPECT_LE (ulpDistance (s[i], sinReference (x[i])), accurateUlps) << b.name << " x=" << x[i];
        EXPECT_NEAR (s[0], -8.742278e-08f, 1e-14f) << b.name;
    }
}

// 10000 takes the fast path; the next float sends its block of 8 (or itself, in the tail) to the
// accurate method. SSE builds: a block's results then equal those of sinCosElement one by one.
TEST (SinCosKernel, TheMethodIsChosenPerBlockOfEight)
{
    std::mt19937 rng (23);
    std::uniform_real_distribution<float> d (-3.0f, 3.0f);
    struct SseBuild
    {
        const char* name;
        k::KernelStatus (*sinCos) (const float*, float*, float*, int);
        void (*element) (int, const float*, float*, float*, int*);
    };
    const SseBuild sseBuilds[] = { { "SSE4", k::vecSinCos_SSE4, k::sinCosElement_SSE4 }, { "SSE3", k::vecSinCos_SSE3, k::sinCosElement_SSE3 } };
    for (const auto& [name, sinCos, element] : sseBuilds)
        for (float trigger : { 10000.0f, std::nextafter (10000.0f, 20000.0f), NAN, INFINITY })
        {
            float x[11], s[11], c[11], es[11], ec[11];
            for (auto& v : x)
                v = d (rng);
            x[5] = trigger;
            x[9] = std::nextafter (10000.0f, 20000.0f); // a tail element: only itself
            const int expected = std::isinf (trigger) ? 19 : 0;
            EXPECT_EQ (sinCos (x, s, c, 11), expected);
            int status = 0;
            for (int i = 0; i < 11; ++i)
                element (i, x, es, ec, &status);
            EXPECT_EQ (status, expected);
            // With 10000 itself the block stays on the fast path, whose bits may differ.
            const bool blockAccurate = trigger != 10000.0f;
            for (int i = 0; i < 8 && blockAccurate; ++i)
            {
                EXPECT_EQ (bitsOf (s[i]), bitsOf (es[i])) << name << " trigger " << trigger << " i " << i;
                EXPECT_EQ (bitsOf (c[i]), bitsOf (ec[i])) << name << " trigger " << trigger << " i " << i;
            }
            EXPECT_EQ (bitsOf (s[9]), bitsOf (es[9])) << name;
            EXPECT_EQ (bitsOf (c[9]), bitsOf (ec[9])) << name;
        }
}

// The AVX table method in 8 lanes gives the bits of the one-lane method that tail elements take.
TEST (SinCosKernel, TheAvxTableMethodInEightLanesMatchesOneLane)
{
    std::mt19937 rng (29);
    std::uniform_real_distribution<float> exponent (-25.0f, 127.0f);
    for (int block = 0; block < 400; ++block)
    {
        float x[8], s[8], c[8];
        for (auto& v : x)
            v = (rng() & 1 ? -1.0f : 1.0f) * std::exp2 (exponent (rng)) * (1.0f + float (rng() % 1000) / 1000.0f);
        x[block % 8] = (block & 1 ? -1.0f : 1.0f) * (10000.0f + float (block)); // the block takes the table method
        if (block % 50 == 7)
            x[3] = 1e-7f; // below 2^-20: r = x
        if (block % 50 == 9)
            x[6] = -0.0f;
        ASSERT_EQ (k::vecSinCos_AVX (x, s, c, 8), 0);
        for (int i = 0; i < 8; ++i)
        {
            // Behind a moderate block x[i] is a tail element, which takes the one-lane method when it is
            // above 10000: compare those, and every element against the references.
            float one[9], os[9], oc[9];
            std::fill (one, one + 8, 0.5f);
            one[8] = x[i];
            ASSERT_EQ (k::vecSinCos_AVX (one, os, oc, 9), 0);
            if (std::fabs (x[i]) > 10000.0f)
            {
                EXPECT_EQ (bitsOf (s[i]), bitsOf (os[8])) << x[i];
                EXPECT_EQ (bitsOf (c[i]), bitsOf (oc[8])) << x[i];
            }
            EXPECT_LE (ulpDistance (s[i], sinReference (x[i])), accurateUlps) << x[i];
            EXPECT_LE (ulpDistance (c[i], cosReference (x[i])), accurateUlps) << x[i];
        }
    }
}

TEST (SinCosKernel, ArgumentChecksInEachBuildsOrder)
{
    float x[5] = { 1, 2, 3, 4, 5 }, s[5] = {}, c[5] = {};
    for (const auto& b : sinCosBuilds)
    {
        EXPECT_EQ (b.sinCos (x, s, c, 0), -6) << b.name;
        EXPECT_EQ (b.sinCos (x, s, c, -3), -6) << b.name;
        EXPECT_EQ (b.sinCos (nullptr, s, c, 5), -8) << b.name;
        EXPECT_EQ (b.sinCos (x, nullptr, c, 5), -8) << b.name;
        EXPECT_EQ (b.sinCos (x, s, nullptr, 5), -8) << b.name;
        EXPECT_EQ (b.sinCos (nullptr, s, c, 0), b.sse ? -8 : -6) << b.name;
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE (s[i] == 0.0f && c[i] == 0.0f);
    }
}

// SSE builds: round toward zero, flush-to-zero or denormals-are-zero give the default results and
// the caller's register comes back whole (flags too). Every build leaves the invalid flag raised
// for an infinity under the default register.
TEST (SinCosKernel, FloatingPointControlState)
{
    std::vector<float> x { 1.0f, -2.5f, 1e-40f, 3.0f, 100.0f, 7000.0f, -0.3f, 2.0f, 1e8f, 0.5f, 4e-39f };
    const int n = int (x.size());
    for (const auto& b : sinCosBuilds)
    {
        std::vector<float> s0 (x.size()), c0 (x.size());
        {
            ScopedMxcsr scope (defaultMxcsr);
            ASSERT_EQ (b.sinCos (x.data(), s0.data(), c0.data(), n), 0);
        }
        if (b.sse)
            for (unsigned int csr : { defaultMxcsr | 0x6000u, defaultMxcsr | flushToZero, defaultMxcsr | denormalsAreZero | 0x2000u | 0x01u })
            {
                std::vector<float> s (x.size()), c (x.size());
                unsigned int after;
                {
                    ScopedMxcsr scope (csr);
                    b.sinCos (x.data(), s.data(), c.data(), n);
                    after = _mm_getcsr();
                }
                EXPECT_EQ (after, csr) << b.name;
                EXPECT_EQ (std::memcmp (s.data(), s0.data(), 4 * x.size()), 0) << b.name << " csr " << csr;
                EXPECT_EQ (std::memcmp (c.data(), c0.data(), 4 * x.size()), 0) << b.name << " csr " << csr;
            }
        for (int len : { 1, 8 })
        {
            std::vector<float> v (static_cast<size_t> (len), 0.5f), s (static_cast<size_t> (len)), c (static_cast<size_t> (len));
            v[0] = INFINITY;
            unsigned int after;
            {
                ScopedMxcsr scope (defaultMxcsr);
                EXPECT_EQ (b.sinCos (v.data(), s.data(), c.data(), len), 19);
                after = _mm_getcsr();
            }
            EXPECT_NE (after & 0x01u, 0u) << b.name << ": the invalid flag";
        }
    }
}

// Lengths x offsets with canaries; either destination may be the source.
TEST (SinCosKernel, LengthsOffsetsAndInPlace)
{
    std::mt19937 rng (29);
    std::uniform_real_distribution<float> d (-50.0f, 50.0f);
    for (const auto& b : sinCosBuilds)
        for (int len : { 1, 2, 7, 8, 9, 15, 16, 17, 33, 100 })
            for (size_t offset : { size_t (0), size_t (1), size_t (4), size_t (12), size_t (30) })
            {
                std::vector<float> in (static_cast<size_t> (len));
                for (auto& v : in)
                    v = d (rng);
                if (len > 9)
                    in[3] = 3e5f; // one block via the accurate method
                GuardedArray src (len, offset), s (len, offset + 4), c (len, 2 * offset);
                src.fill (in);
                ASSERT_EQ (b.sinCos (src.data(), s.data(), c.data(), len), 0);
                EXPECT_TRUE (src.canariesIntact() && s.canariesIntact() && c.canariesIntact()) << b.name << " len " << len;
                for (int i = 0; i < len; ++i)
                {
                    EXPECT_LE (ulpDistance (s.get (size_t (i)), sinReference (in[size_t (i)])), 1) << b.name << " i " << i;
                    EXPECT_LE (ulpDistance (c.get (size_t (i)), cosReference (in[size_t (i)])), 1) << b.name << " i " << i;
                }
                for (bool sineInPlace : { true, false })
                {
                    GuardedArray io (len, offset), other (len, 8);
                    io.fill (in);
                    if (sineInPlace)
                        b.sinCos (io.data(), io.data(), other.data(), len);
                    else
                        b.sinCos (io.data(), other.data(), io.data(), len);
                    EXPECT_EQ (std::memcmp (io.data(), (sineInPlace ? s : c).data(), 4 * size_t (len)), 0) << b.name << " len " << len;
                    EXPECT_EQ (std::memcmp (other.data(), (sineInPlace ? c : s).data(), 4 * size_t (len)), 0) << b.name;
                    EXPECT_TRUE (io.canariesIntact() && other.canariesIntact());
                }
            }
}

// The reduction modulo pi/2: x = (4k + q) pi/2 + out[0] + out[1], checked through sinl of the
// reduced argument against the exact reference (to ~2^-62, long double's reach) on both sides of each method's border.
TEST (SinCosKernel, LargeArgumentReduction)
{
    std::vector<double> xs;
    for (double border : { 0x1p17, 0x1p23, 0x1p30, 0x1p31, 0x1p64, 0x1p100, 0x1p127 })
        for (double x : { border, std::nextafter (float (border), 0.0f) * 1.0, border * 1.5, -border })
            xs.push_back (x);
    xs.push_back (double (3.4028235e38f));
    for (const auto& b : sinCosBuilds)
        for (double x : xs)
        {
            double out[2];
            const int q = b.reduce (x, out);
            ASSERT_TRUE (q >= 0 && q <= 3);
            EXPECT_LE (std::fabs (out[0]), 0.7853981634 + 1e-12) << b.name << " x=" << x;
            EXPECT_LE (std::fabs (out[1]), std::fabs (out[0]) * 0x1p-52) << b.name << " x=" << x;
            const long double r = (long double) out[0] + (long double) out[1];
            const long double rotated[4] = { sinl (r), cosl (r), -sinl (r), -cosl (r) };
            EXPECT_NEAR ((double) rotated[q], (double) sinExact (x), 1e-17) << b.name << " x=" << x;
        }
}

// The hook raises the flag its status names, and nothing for any other status.
TEST (SinCosKernel, TheErrorHookRaisesTheMatchingFlag)
{
    struct Case
    {
        int status;
        unsigned int flag;
    };
    for (const auto& b : sinCosBuilds)
        for (const auto c : { Case { 19, 0x01u }, Case { 18, 0x04u }, Case { 12, 0x08u }, Case { 17, 0x10u }, Case { 3, 0u } })
        {
            unsigned int after;
            {
                ScopedMxcsr scope (defaultMxcsr);
                b.hook (c.status, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
                after = _mm_getcsr();
            }
            EXPECT_EQ (after & 0x1Du, c.flag) << b.name << " status " << c.status;
        }
}

// The table's sine-cosine slot takes (sine, cosine, source) and reaches the level's build.
TEST (SinCosKernel, TheTableSlotRunsTheKernel)
{
    tvrfResetDispatchForTesting();
    tvrfInitDispatch (-1);
    float x[3] = { 1.0f, INFINITY, -0.0f }, s[3], c[3];
    EXPECT_EQ (tvrfDispatchTable.sinCos (s, c, x, 3), 19);
    EXPECT_LE (ulpDistance (s[0], sinReference (1.0f)), fastUlps);
    EXPECT_LE (ulpDistance (c[0], cosReference (1.0f)), fastUlps);
    EXPECT_EQ (bitsOf (s[1]), 0xFFC00000u);
    EXPECT_EQ (bitsOf (c[2]), 0x3F800000u);
}
