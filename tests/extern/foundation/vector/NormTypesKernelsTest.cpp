// Norms, distances, the complex product and the dot products of further element types. Integer
// results against exact 64-bit models; float and double ones against long double within a bound
// derived per kernel; bit for bit where every operation is fixed (maxima, the complex product,
// small-integer data whose sums are exact).
#include "KernelTestSupport.h"
#include "TypedKernelTestSupport.h"

#include "foundation/vector/TypedKernels.h"

#include <xmmintrin.h>

#include <cmath>
#include <limits>
#include <string>

using namespace tavrin::kernels;

namespace
{
const char* const buildNames[] = { "AVX", "SSE4", "SSE3" };

template <typename F>
struct Builds
{
    F avx, sse4, sse3;
    F operator[] (int b) const { return b == 0 ? avx : (b == 1 ? sse4 : sse3); }
};

#define ALL_BUILDS(name) Builds<decltype (&name##_SSE4)> { &name##_AVX, &name##_SSE4, &name##_SSE3 }

std::vector<int16_t> randomI16 (size_t n, std::mt19937& rng)
{
    std::uniform_int_distribution<int> d (-32768, 32767);
    std::vector<int16_t> v (n);
    for (auto& x : v)
        x = int16_t (rng() % 5 == 0 ? (rng() % 2 ? -32768 : 32767) : d (rng));
    return v;
}

template <typename T>
std::vector<T> randomReal (size_t n, std::mt19937& rng, T lo, T hi)
{
    std::uniform_real_distribution<T> d (lo, hi);
    std::vector<T> v (n);
    for (auto& x : v)
        x = d (rng);
    return v;
}

int64_t absDiff (int16_t a, int16_t b) { return a > b ? int64_t (a) - b : int64_t (b) - a; }

constexpr size_t byteOffsets[] = { 0, 1, 2, 4, 6, 8, 14 };
} // namespace

TEST (NormTypesKernels, Int16NormsAndDistancesExact)
{
    const auto normInf = ALL_BUILDS (vecNormInfI16);
    const auto normL1 = ALL_BUILDS (vecNormL1I16);
    const auto sumSquares = ALL_BUILDS (vecSumSquaresI16);
    const auto diffInf = ALL_BUILDS (vecDiffNormInfI16);
    const auto diffL1 = ALL_BUILDS (vecDiffNormL1I16);
    const auto diffSquares = ALL_BUILDS (vecDiffSumSquaresI16);
    std::mt19937 rng (110);
    for (int b = 0; b < 3; ++b)
        for (const int len : kerneltest::typedLengths)
            for (const size_t o1 : byteOffsets)
                for (const size_t o2 : { size_t (0), size_t (2), size_t (5) })
                {
                    const auto x = randomI16 (size_t (len), rng), y = randomI16 (size_t (len), rng);
                    kerneltest::GuardedBuffer<int16_t> a (x.size(), o1), c (y.size(), o2);
                    a.fill (x);
                    c.fill (y);
                    int64_t inf = 0, squares = 0, dInf = 0, dL1 = 0, dSquares = 0;
                    uint32_t l1 = 0;
                    for (int i = 0; i < len; ++i)
                    {
                        const int64_t m = x[size_t (i)] < 0 ? -int64_t (x[size_t (i)]) : x[size_t (i)];
                        inf = m > inf ? m : inf;
                        l1 += uint32_t (m);
                        squares += m * m;
                        const int64_t d = absDiff (x[size_t (i)], y[size_t (i)]);
                        dInf = d > dInf ? d : dInf;
                        dL1 += d;
                        dSquares += d * d;
                    }
                    const auto where = std::string (buildNames[b]) + " len " + std::to_string (len) + " +" + std::to_string (o1) + " +" + std::to_string (o2);
                    uint32_t gotInf = 7;
                    int32_t gotL1 = 7;
                    int64_t got = 7;
                    normInf[b](a.data(), len, &gotInf);
                    EXPECT_EQ (gotInf, uint32_t (inf)) << where;
                    normL1[b](a.data(), len, &gotL1);
                    EXPECT_EQ (uint32_t (gotL1), l1) << where;
                    sumSquares[b](a.data(), len, &got);
                    EXPECT_EQ (got, squares) << where;
                    diffInf[b](a.data(), c.data(), len, &got);
                    EXPECT_EQ (got, dInf) << where;
                    diffL1[b](a.data(), c.data(), len, &got);
                    EXPECT_EQ (got, dL1) << where;
                    diffSquares[b](a.data(), c.data(), len, &got);
                    EXPECT_EQ (got, dSquares) << where;
                    EXPECT_TRUE (a.canariesIntact() && c.canariesIntact()) << where;
                }
}

TEST (NormTypesKernels, Int16Extremes)
{
    const auto normInf = ALL_BUILDS (vecNormInfI16);
    const auto normL1 = ALL_BUILDS (vecNormL1I16);
    const auto diffInf = ALL_BUILDS (vecDiffNormInfI16);
    const auto diffL1 = ALL_BUILDS (vecDiffNormL1I16);
    const auto diffSquares = ALL_BUILDS (vecDiffSumSquaresI16);
    const auto sumSquares = ALL_BUILDS (vecSumSquaresI16);
    for (int b = 0; b < 3; ++b)
    {
        SCOPED_TRACE (buildNames[b]);
        const int16_t a[] = { -32768, 5 }, both[] = { -32768, -32768 }, hi[] = { 32767 }, lo[] = { -32768 };
        uint32_t inf = 0;
        normInf[b](a, 2, &inf);
        EXPECT_EQ (inf, 32768u);
        int32_t l1 = 0;
        normL1[b](both, 2, &l1);
        EXPECT_EQ (l1, 65536);
        int64_t d = 0;
        diffInf[b](hi, lo, 1, &d);
        EXPECT_EQ (d, 65535);

        // Long arrays of the largest differences: the sums pass 2^32 and stay exact.
        const int len = 600001;
        const std::vector<int16_t> top (size_t (len), 32767), bottom (size_t (len), -32768);
        diffL1[b](top.data(), bottom.data(), len, &d);
        EXPECT_EQ (d, int64_t (len) * 65535);
        diffSquares[b](bottom.data(), top.data(), len, &d);
        EXPECT_EQ (d, int64_t (len) * 65535 * 65535);
        sumSquares[b](bottom.data(), len, &d);
        EXPECT_EQ (d, int64_t (len) << 30);
        diffInf[b](bottom.data(), top.data(), len, &d);
        EXPECT_EQ (d, 65535);
        // The L1 total is kept in 32 bits and wraps: 65537 x 32768 = 2^31 + 32768.
        normL1[b](bottom.data(), 65537, &l1);
        EXPECT_EQ (uint32_t (l1), 0x80008000u);
    }
}

namespace
{
// Float and double norms against long double: the maxima bit for bit, the sums within
// (n + 2) eps sum|terms| (n roundings of the additions, one of each term).
template <typename T, typename Inf, typename L1, typename Sq, typename DInf, typename DL1, typename DSq>
void checkRealNorms (Inf inf, L1 l1, Sq sq, DInf dInf, DL1 dL1, DSq dSq, bool hasSquares)
{
    std::mt19937 rng (111);
    const long double eps = std::numeric_limits<T>::epsilon() / 2;
    for (int b = 0; b < 3; ++b)
        for (const int len : kerneltest::typedLengths)
            for (size_t o1 = 0; o1 < 16; o1 += sizeof (T))
                for (const size_t o2 : { size_t (0), sizeof (T) })
                {
                    const auto x = randomReal<T> (size_t (len), rng, T (-3), T (3)), y = randomReal<T> (size_t (len), rng, T (-3), T (3));
                    kerneltest::GuardedBuffer<T> a (x.size(), o1), c (y.size(), o2);
                    a.fill (x);
                    c.fill (y);
                    T mInf = 0, mDInf = 0;
                    long double sL1 = 0, sSq = 0, sDL1 = 0, sDSq = 0;
                    for (size_t i = 0; i < x.size(); ++i)
                    {
                        const T ax = std::fabs (x[i]), d = std::fabs (T (x[i] - y[i]));
                        mInf = ax > mInf ? ax : mInf;
                        mDInf = d > mDInf ? d : mDInf;
                        sL1 += ax;
                        sSq += (long double) x[i] * x[i];
                        sDL1 += std::fabs ((long double) x[i] - y[i]);
                        sDSq += ((long double) x[i] - y[i]) * ((long double) x[i] - y[i]);
                    }
                    const auto where = std::string (buildNames[b]) + " len " + std::to_string (len) + " +" + std::to_string (o1) + " +" + std::to_string (o2);
                    const long double bound = (len + 2) * eps;
                    T r;
                    inf[b](a.data(), len, &r);
                    EXPECT_TRUE (kerneltest::sameBits (r, mInf)) << where << " normInf " << r << " vs " << mInf;
                    dInf[b](a.data(), c.data(), len, &r);
                    EXPECT_TRUE (kerneltest::sameBits (r, mDInf)) << where << " diffNormInf " << r << " vs " << mDInf;
                    l1[b](a.data(), len, &r);
                    EXPECT_LE (std::fabs (r - sL1), bound * sL1) << where << " normL1";
                    dL1[b](a.data(), c.data(), len, &r);
                    EXPECT_LE (std::fabs (r - sDL1), (bound + eps) * sDL1) << where << " diffNormL1";
                    dSq[b](a.data(), c.data(), len, &r);
                    EXPECT_LE (std::fabs (r - sDSq), (bound + 3 * eps) * sDSq) << where << " diffSumSquares";
                    if (hasSquares)
                    {
                        sq[b](a.data(), len, &r);
                        EXPECT_LE (std::fabs (r - sSq), (bound + eps) * sSq) << where << " sumSquares";
                    }
                    EXPECT_TRUE (a.canariesIntact() && c.canariesIntact()) << where;
                }
}

template <typename T, typename Inf, typename L1, typename DInf, typename DL1, typename DSq>
void checkSpecials (Inf inf, L1 l1, DInf dInf, DL1 dL1, DSq dSq)
{
    const T nan = std::numeric_limits<T>::quiet_NaN(), infinity = std::numeric_limits<T>::infinity();
    for (int b = 0; b < 3; ++b)
        for (const int len : { 1, 3, 9, 20 })
            for (int at = 0; at < len; ++at)
            {
                std::vector<T> x (size_t (len), T (1)), y (size_t (len), T (0));
                T r;
                const auto where = std::string (buildNames[b]) + " len " + std::to_string (len) + " at " + std::to_string (at);
                x[size_t (at)] = nan;
                inf[b](x.data(), len, &r);
                EXPECT_TRUE (std::isnan (r)) << where;
                l1[b](x.data(), len, &r);
                EXPECT_TRUE (std::isnan (r)) << where;
                dInf[b](x.data(), y.data(), len, &r);
                EXPECT_TRUE (std::isnan (r)) << where;
                x[size_t (at)] = -infinity;
                inf[b](x.data(), len, &r);
                EXPECT_EQ (r, infinity) << where;
                l1[b](x.data(), len, &r);
                EXPECT_EQ (r, infinity) << where;
                dL1[b](x.data(), y.data(), len, &r);
                EXPECT_EQ (r, infinity) << where;
                dSq[b](x.data(), y.data(), len, &r);
                EXPECT_EQ (r, infinity) << where;
                // Zeros: the maxima start at 0, so all-negative-zero data gives +0.
                std::vector<T> z (size_t (len), T (-0.0));
                inf[b](z.data(), len, &r);
                EXPECT_TRUE (kerneltest::sameBits (r, T (0))) << where;
            }
}
} // namespace

TEST (NormTypesKernels, FloatNormsAgainstLongDouble)
{
    checkRealNorms<float> (ALL_BUILDS (vecNormInfF32), ALL_BUILDS (vecNormL1F32), ALL_BUILDS (vecNormL1F32), ALL_BUILDS (vecDiffNormInfF32),
                           ALL_BUILDS (vecDiffNormL1F32), ALL_BUILDS (vecDiffSumSquaresF32), false);
    checkSpecials<float> (ALL_BUILDS (vecNormInfF32), ALL_BUILDS (vecNormL1F32), ALL_BUILDS (vecDiffNormInfF32), ALL_BUILDS (vecDiffNormL1F32),
                          ALL_BUILDS (vecDiffSumSquaresF32));
}

TEST (NormTypesKernels, DoubleNormsAgainstLongDouble)
{
    checkRealNorms<double> (ALL_BUILDS (vecNormInfF64), ALL_BUILDS (vecNormL1F64), ALL_BUILDS (vecSumSquaresF64), ALL_BUILDS (vecDiffNormInfF64),
                            ALL_BUILDS (vecDiffNormL1F64), ALL_BUILDS (vecDiffSumSquaresF64), true);
    checkSpecials<double> (ALL_BUILDS (vecNormInfF64), ALL_BUILDS (vecNormL1F64), ALL_BUILDS (vecDiffNormInfF64), ALL_BUILDS (vecDiffNormL1F64),
                           ALL_BUILDS (vecDiffSumSquaresF64));
}

TEST (NormTypesKernels, ComplexProductBitForBit)
{
    const auto mul = ALL_BUILDS (cplxMul);
    std::mt19937 rng (112);
    for (int b = 0; b < 3; ++b)
        for (const int len : kerneltest::typedLengths)
            for (const size_t o : { size_t (0), size_t (4), size_t (8), size_t (12) })
            {
                const auto x = randomReal<float> (2 * size_t (len), rng, -4, 4), y = randomReal<float> (2 * size_t (len), rng, -4, 4);
                kerneltest::GuardedBuffer<float> a (x.size(), o), c (y.size(), (o + 4) & 15), d (x.size(), (o + 8) & 15);
                a.fill (x);
                c.fill (y);
                d.fill (randomReal<float> (x.size(), rng, -1, 1));
                mul[b](a.data(), c.data(), d.data(), len);
                for (size_t k = 0; k < size_t (len); ++k)
                {
                    const float re = x[2 * k] * y[2 * k] - x[2 * k + 1] * y[2 * k + 1];
                    const float im = x[2 * k] * y[2 * k + 1] + x[2 * k + 1] * y[2 * k];
                    ASSERT_TRUE (kerneltest::sameBits (d.get (2 * k), re) && kerneltest::sameBits (d.get (2 * k + 1), im))
                        << buildNames[b] << " len " << len << " +" << o << " element " << k;
                }
                EXPECT_TRUE (d.canariesIntact()) << buildNames[b] << " len " << len << " +" << o;
            }
    const float p[] = { 1, 2 }, q[] = { 3, 4 };
    float r[2];
    for (int b = 0; b < 3; ++b)
    {
        mul[b](p, q, r, 1);
        EXPECT_EQ (r[0], -5.0f);
        EXPECT_EQ (r[1], 10.0f);
    }
}

// ---- dot products (SSE3 build) ------------------------------------------------------------------

namespace
{
struct ComplexLD
{
    long double re = 0, im = 0;
};

template <typename A, typename B>
ComplexLD complexDot (const std::vector<A>& a, const std::vector<B>& b, bool aComplex)
{
    ComplexLD s;
    const size_t n = b.size() / 2;
    for (size_t k = 0; k < n; ++k)
    {
        const long double ar = aComplex ? a[2 * k] : a[k], ai = aComplex ? a[2 * k + 1] : 0;
        const long double br = b[2 * k], bi = b[2 * k + 1];
        s.re += ar * br - ai * bi;
        s.im += ar * bi + ai * br;
    }
    return s;
}

int32_t roundSaturated (long double x)
{
    if (x >= 2147483647.0L)
        return INT32_MAX;
    if (x <= -2147483648.0L)
        return INT32_MIN;
    return int32_t (std::nearbyint (double (x)));
}
} // namespace

TEST (NormTypesKernels, FloatAndDoubleDotProducts)
{
    std::mt19937 rng (113);
    for (const int len : kerneltest::typedLengths)
        for (const size_t o : { size_t (0), size_t (4), size_t (8) })
        {
            const auto where = "len " + std::to_string (len) + " +" + std::to_string (o);
            const size_t n = size_t (len);
            // Random data: within (n + 1) eps sum|products| of long double.
            const auto x = randomReal<float> (2 * n, rng, -2, 2), y = randomReal<float> (2 * n, rng, -2, 2);
            kerneltest::GuardedBuffer<float> a (2 * n, o), c (2 * n, (o + 4) & 15);
            a.fill (x);
            c.fill (y);
            long double dot = 0, absDot = 0;
            for (size_t i = 0; i < n; ++i)
            {
                dot += (long double) x[i] * y[i];
                absDot += std::fabs ((long double) x[i] * y[i]);
            }
            double wide = 0;
            vecDotProductF32Wide_SSE3 (a.data(), c.data(), len, &wide);
            EXPECT_LE (std::fabs (wide - dot), (len + 1) * 1.2e-16L * absDot) << where;

            const auto xr = std::vector<float> (x.begin(), x.begin() + long (n));
            const auto cd = complexDot (x, y, true), rd = complexDot (xr, y, false);
            long double bound = 0;
            for (size_t k = 0; k < 2 * n; ++k)
                bound += std::fabs ((long double) x[k] * y[k]) + std::fabs ((long double) x[k] * y[k ^ 1]);
            double w2[2];
            cplxDotProductF32Wide_SSE3 (a.data(), c.data(), len, w2);
            EXPECT_LE (std::fabs (w2[0] - cd.re) + std::fabs (w2[1] - cd.im), (len + 2) * 2.3e-16L * bound) << where;
            vecCplxDotProductF32Wide_SSE3 (a.data(), c.data(), len, w2);
            EXPECT_LE (std::fabs (w2[0] - rd.re) + std::fabs (w2[1] - rd.im), (len + 2) * 2.3e-16L * bound) << where;
            float f2[2];
            cplxDotProductF32_SSE3 (a.data(), c.data(), len, f2);
            EXPECT_LE (std::fabs (f2[0] - cd.re) + std::fabs (f2[1] - cd.im), (len + 2) * 1.2e-7L * bound) << where;
            vecCplxDotProductF32_SSE3 (a.data(), c.data(), len, f2);
            EXPECT_LE (std::fabs (f2[0] - rd.re) + std::fabs (f2[1] - rd.im), (len + 2) * 1.2e-7L * bound) << where;

            // Doubles.
            const auto u = randomReal<double> (2 * n, rng, -2, 2), v = randomReal<double> (2 * n, rng, -2, 2);
            kerneltest::GuardedBuffer<double> p (2 * n, o & 8), q (2 * n, (o + 8) & 8);
            p.fill (u);
            q.fill (v);
            long double ddot = 0, dabs = 0, dbound = 0;
            for (size_t i = 0; i < n; ++i)
            {
                ddot += (long double) u[i] * v[i];
                dabs += std::fabs ((long double) u[i] * v[i]);
            }
            for (size_t k = 0; k < 2 * n; ++k)
                dbound += std::fabs ((long double) u[k] * v[k]) + std::fabs ((long double) u[k] * v[k ^ 1]);
            double d1;
            vecDotProductF64_SSE3 (p.data(), q.data(), len, &d1);
            EXPECT_LE (std::fabs (d1 - ddot), (len + 1) * 1.2e-16L * dabs) << where;
            const auto ucd = complexDot (u, v, true), urd = complexDot (std::vector<double> (u.begin(), u.begin() + long (n)), v, false);
            cplxDotProductF64_SSE3 (p.data(), q.data(), len, w2);
            EXPECT_LE (std::fabs (w2[0] - ucd.re) + std::fabs (w2[1] - ucd.im), (len + 2) * 2.3e-16L * dbound) << where;
            vecCplxDotProductF64_SSE3 (p.data(), q.data(), len, w2);
            EXPECT_LE (std::fabs (w2[0] - urd.re) + std::fabs (w2[1] - urd.im), (len + 2) * 2.3e-16L * dbound) << where;
            EXPECT_TRUE (a.canariesIntact() && c.canariesIntact() && p.canariesIntact() && q.canariesIntact()) << where;

            // Small integers: every product and sum is exact, so every kernel gives the exact result.
            std::vector<float> si (2 * n), sj (2 * n);
            for (size_t k = 0; k < 2 * n; ++k)
            {
                si[k] = float (int (rng() % 64) - 32);
                sj[k] = float (int (rng() % 64) - 32);
            }
            a.fill (si);
            c.fill (sj);
            const auto scd = complexDot (si, sj, true);
            cplxDotProductF32_SSE3 (a.data(), c.data(), len, f2);
            EXPECT_EQ (f2[0], float (scd.re)) << where;
            EXPECT_EQ (f2[1], float (scd.im)) << where;
            cplxDotProductF32Wide_SSE3 (a.data(), c.data(), len, w2);
            EXPECT_EQ (w2[0], double (scd.re)) << where;
            EXPECT_EQ (w2[1], double (scd.im)) << where;
        }
    const float p[] = { 1, 2 }, q[] = { 3, 4 };
    double r[2];
    cplxDotProductF32Wide_SSE3 (p, q, 1, r);
    EXPECT_EQ (r[0], -5.0);
    EXPECT_EQ (r[1], 10.0);
}

TEST (NormTypesKernels, Int16DotProductsExact)
{
    std::mt19937 rng (114);
    for (const int len : kerneltest::typedLengths)
        for (const size_t o1 : byteOffsets)
            for (const size_t o2 : { size_t (0), size_t (2), size_t (7) })
            {
                const auto x = randomI16 (2 * size_t (len), rng), y = randomI16 (2 * size_t (len), rng);
                kerneltest::GuardedBuffer<int16_t> a (x.size(), o1), c (y.size(), o2);
                a.fill (x);
                c.fill (y);
                int64_t dot = 0, rre = 0, rim = 0, cre = 0, cim = 0;
                for (size_t i = 0; i < size_t (len); ++i)
                {
                    dot += int64_t (x[i]) * y[i];
                    rre += int64_t (x[i]) * y[2 * i];
                    rim += int64_t (x[i]) * y[2 * i + 1];
                    cre += int64_t (x[2 * i]) * y[2 * i] - int64_t (x[2 * i + 1]) * y[2 * i + 1];
                    cim += int64_t (x[2 * i]) * y[2 * i + 1] + int64_t (x[2 * i + 1]) * y[2 * i];
                }
                const auto where = "len " + std::to_string (len) + " +" + std::to_string (o1) + " +" + std::to_string (o2);
                int64_t r = 0, r2[2] = {};
                vecDotProductI16_SSE3 (a.data(), c.data(), len, &r);
                EXPECT_EQ (r, dot) << where;
                vecDotProductI16Unaligned_SSE3 (a.data(), c.data(), len, &r);
                EXPECT_EQ (r, dot) << where;
                vecCplxDotProductI16_SSE3 (a.data(), c.data(), len, r2);
                EXPECT_EQ (r2[0], rre) << where;
                EXPECT_EQ (r2[1], rim) << where;
                cplxDotProductI16_SSE3 (a.data(), c.data(), len, r2);
                EXPECT_EQ (r2[0], cre) << where;
                EXPECT_EQ (r2[1], cim) << where;
            }
    // Pairs of -32768 x -32768 make the one pair sum beyond 32 bits.
    for (const int len : { 1, 3, 4, 8, 16, 17, 33 })
    {
        const std::vector<int16_t> m (2 * size_t (len), -32768);
        int64_t r = 0, r2[2] = {};
        vecDotProductI16_SSE3 (m.data(), m.data(), len, &r);
        EXPECT_EQ (r, int64_t (len) << 30) << len;
        vecDotProductI16Unaligned_SSE3 (m.data(), m.data(), len, &r);
        EXPECT_EQ (r, int64_t (len) << 30) << len;
        cplxDotProductI16_SSE3 (m.data(), m.data(), len, r2);
        EXPECT_EQ (r2[0], 0) << len;
        EXPECT_EQ (r2[1], int64_t (len) << 31) << len;
        vecCplxDotProductI16_SSE3 (m.data(), m.data(), len, r2);
        EXPECT_EQ (r2[0], int64_t (len) << 30) << len;
        EXPECT_EQ (r2[1], int64_t (len) << 30) << len;
    }
}

TEST (NormTypesKernels, ScaledDotProducts)
{
    std::mt19937 rng (115);
    // Parts below 2^20 and at most 257 elements: every product and sum is exact in double, so the
    // result is the exactly rounded scaled sum.
    for (const int len : kerneltest::typedLengths)
        for (const double scale : { 1.0, 0.5, 1.0 / 3.0, 1e-3, 4096.0 })
        {
            std::vector<int32_t> x (2 * size_t (len)), y (2 * size_t (len));
            std::vector<int16_t> h (static_cast<size_t> (len));
            for (auto& v : x)
                v = int32_t (rng() % (1 << 21)) - (1 << 20);
            for (auto& v : y)
                v = int32_t (rng() % (1 << 21)) - (1 << 20);
            for (auto& v : h)
                v = int16_t (int (rng() % 65536) - 32768);
            long double dot = 0, hdot = 0;
            for (size_t i = 0; i < size_t (len); ++i)
            {
                dot += (long double) x[i] * y[i];
                hdot += (long double) h[i] * y[i];
            }
            const auto cd = complexDot (x, y, true), rd = complexDot (std::vector<int32_t> (x.begin(), x.begin() + len), y, false);
            const auto where = "len " + std::to_string (len) + " scale " + std::to_string (scale);
            int32_t r = 0, r2[2] = {};
            vecDotProductI32Scaled_SSE3 (x.data(), y.data(), len, &r, &scale);
            EXPECT_EQ (r, roundSaturated ((long double) (double (dot) * scale))) << where;
            vecDotProductI16I32Scaled_SSE3 (h.data(), y.data(), len, &r, &scale);
            EXPECT_EQ (r, roundSaturated ((long double) (double (hdot) * scale))) << where;
            cplxDotProductI32Scaled_SSE3 (x.data(), y.data(), len, r2, &scale);
            EXPECT_EQ (r2[0], roundSaturated ((long double) (double (cd.re) * scale))) << where;
            EXPECT_EQ (r2[1], roundSaturated ((long double) (double (cd.im) * scale))) << where;
            vecCplxDotProductI32Scaled_SSE3 (x.data(), y.data(), len, r2, &scale);
            EXPECT_EQ (r2[0], roundSaturated ((long double) (double (rd.re) * scale))) << where;
            EXPECT_EQ (r2[1], roundSaturated ((long double) (double (rd.im) * scale))) << where;
        }

    // Ties go to even, saturation at both ends, under every rounding mode of the caller, whose MXCSR
    // comes back as it was.
    const int32_t five[] = { 5 }, one[] = { 1 }, minusFive[] = { -5 }, seven[] = { 7 }, big[] = { INT32_MAX, INT32_MAX }, small[] = { INT32_MIN, INT32_MIN };
    for (const unsigned rounding : { 0x0000u, 0x2000u, 0x4000u, 0x6000u })
    {
        const kerneltest::ScopedMxcsr csr (0x1F80u | rounding);
        const double half = 0.5;
        int32_t r = 0;
        vecDotProductI32Scaled_SSE3 (five, one, 1, &r, &half);
        EXPECT_EQ (r, 2) << rounding;
        vecDotProductI32Scaled_SSE3 (minusFive, one, 1, &r, &half);
        EXPECT_EQ (r, -2) << rounding;
        vecDotProductI32Scaled_SSE3 (seven, one, 1, &r, &half);
        EXPECT_EQ (r, 4) << rounding;
        const double unit = 1.0;
        vecDotProductI32Scaled_SSE3 (big, big, 2, &r, &unit);
        EXPECT_EQ (r, INT32_MAX) << rounding;
        vecDotProductI32Scaled_SSE3 (small, big, 2, &r, &unit);
        EXPECT_EQ (r, INT32_MIN) << rounding;
        vecDotProductI32Scaled_SSE3 (small, big, 1, &r, &unit);
        EXPECT_EQ (r, INT32_MIN) << rounding;
        EXPECT_EQ (_mm_getcsr() & 0x6000u, rounding);
    }
}
