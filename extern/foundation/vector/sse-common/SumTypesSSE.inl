// Sums and standard deviations of doubles, int16 and complex values, and the scaled int32 helpers:
// one 128-bit code for the SSE4 and SSE3 builds, compiled with SSE_NAME giving the build's suffix.
// Bodies without entries: they check nothing (counts >= 1, >= 2 for the standard deviations).
// Needs: SSE_NAME (name), <immintrin.h>, the build's declarations; compiled with -frounding-math.

#include "ScaledRoundingSSE.inl"
#include "SumFloatBlockSSE.inl"
#include "UnalignedAccess.h"

namespace tavrin::kernels
{
namespace
{
    inline unsigned offset16 (const void* p) { return unsigned (reinterpret_cast<uintptr_t> (p) & 15); }
    inline double lowOf (__m128d x) { return _mm_cvtsd_f64 (x); }
    inline double highOf (__m128d x) { return _mm_cvtsd_f64 (_mm_unpackhi_pd (x, x)); }

    // Sums of int16 lanes over blocks of at most 65536 elements in 32-bit lanes (which cannot
    // overflow), each block's total added to a double. even/odd: lanes at even and odd positions.
    inline void sumI16Blocks (const int16_t* src, int64_t n, double& even, double& odd)
    {
        int64_t i = 0;
        while (i < n)
        {
            const int64_t end = n - i > 65536 ? i + 65536 : n;
            auto e = _mm_setzero_si128(), o = e;
            for (; end - i >= 8; i += 8)
            {
                const auto x = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (src + i));
                e = _mm_add_epi32 (e, _mm_srai_epi32 (_mm_slli_epi32 (x, 16), 16));
                o = _mm_add_epi32 (o, _mm_srai_epi32 (x, 16));
            }
            alignas (16) int32_t le[4], lo[4];
            _mm_store_si128 (reinterpret_cast<__m128i*> (le), e);
            _mm_store_si128 (reinterpret_cast<__m128i*> (lo), o);
            int64_t blockEven = int64_t (le[0]) + le[1] + le[2] + le[3];
            int64_t blockOdd = int64_t (lo[0]) + lo[1] + lo[2] + lo[3];
            for (; i < end; ++i)
                ((i & 1) == 0 ? blockEven : blockOdd) += loadAny (src + i);
            even += double (blockEven);
            odd += double (blockOdd);
        }
    }

    // Head of the blocked float sum: to the 16-byte boundary (for an address not a multiple of 4:
    // while its offset in the 16 bytes is 4 or more).
    inline int64_t floatHead (const float* src, int64_t len)
    {
        int64_t h = 0;
        const bool multipleOf4 = (reinterpret_cast<uintptr_t> (src) & 3) == 0;
        while (h < len && (multipleOf4 ? offset16 (src + h) != 0 : offset16 (src + h) >= 4))
            ++h;
        return h;
    }

    __attribute__ ((noinline)) int32_t stdDevI16Scaled (const int16_t* src, int len, int scaleFactor)
    {
        // S exact through 32-bit block sums; Q from pair sums of squares taken as unsigned 32-bit
        // values, added in 64 bits.
        double evenSum = 0, oddSum = 0;
        sumI16Blocks (src, len, evenSum, oddSum);
        const int64_t sum = int64_t (evenSum) + int64_t (oddSum);
        auto q = _mm_setzero_si128();
        int i = 0;
        for (; len - i >= 8; i += 8)
        {
            const auto x = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (src + i));
            const auto p = _mm_madd_epi16 (x, x);
            q = _mm_add_epi64 (q, _mm_add_epi64 (_mm_unpacklo_epi32 (p, _mm_setzero_si128()), _mm_unpackhi_epi32 (p, _mm_setzero_si128())));
        }
        alignas (16) uint64_t lq[2];
        _mm_store_si128 (reinterpret_cast<__m128i*> (lq), q);
        uint64_t squares = lq[0] + lq[1];
        for (; i < len; ++i)
            squares += uint64_t (int64_t (loadAny (src + i)) * loadAny (src + i));

        const double n = len, sd = double (sum), qd = double (squares);
        double v = n * qd - sd * sd;
        if (! (v >= 0))
            v = 0;
        v = v / (n * (n - 1));
        double r = _mm_cvtsd_f64 (_mm_sqrt_sd (_mm_setzero_pd(), _mm_set_sd (v))) * scaleOfFactor (scaleFactor);
        if (! (r < 2147483647.0))
            r = 2147483647.0;
        return _mm_cvtsd_si32 (_mm_set_sd (r));
    }

    __attribute__ ((noinline)) void scaleParts (const double* value, int32_t* out, int count, int scaleFactor)
    {
        const double scale = scaleOfFactor (scaleFactor);
        for (int p = 0; p < count; ++p)
            out[p] = saturateToInt32 (value[p] * scale);
    }
} // namespace

extern "C"
{
// A0..A3 (pairs); element 0 alone into A0's low half when the source is 8 or more bytes past a
// 16-byte boundary; groups of 8 by pairs into A0..A3; A0 = (A0 + A1) + (A2 + A3); then 4 (as two
// pairs), 2 into A0, 1 into A0's low half; high + low.
void SSE_NAME (vecSumF64) (const double* src, int count, double* sum)
{
    auto a0 = _mm_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
    int i = 0;
    if (offset16 (src) >= 8)
    {
        a0 = _mm_set_sd (loadAny (src));
        i = 1;
    }
    for (; count - i >= 8; i += 8)
    {
        a0 = _mm_add_pd (a0, _mm_loadu_pd (src + i));
        a1 = _mm_add_pd (a1, _mm_loadu_pd (src + i + 2));
        a2 = _mm_add_pd (a2, _mm_loadu_pd (src + i + 4));
        a3 = _mm_add_pd (a3, _mm_loadu_pd (src + i + 6));
    }
    a0 = _mm_add_pd (_mm_add_pd (a0, a1), _mm_add_pd (a2, a3));
    if (count - i >= 4)
    {
        a0 = _mm_add_pd (a0, _mm_loadu_pd (src + i));
        a0 = _mm_add_pd (a0, _mm_loadu_pd (src + i + 2));
        i += 4;
    }
    if (count - i >= 2)
    {
        a0 = _mm_add_pd (a0, _mm_loadu_pd (src + i));
        i += 2;
    }
    if (i < count)
        a0 = _mm_add_sd (a0, _mm_set_sd (loadAny (src + i)));
    *sum = highOf (a0) + lowOf (a0);
}

void SSE_NAME (vecSumI16) (const int16_t* src, double* sum, int count)
{
    double even = 0, odd = 0;
    sumI16Blocks (src, count, even, odd);
    *sum = double (int64_t (even) + int64_t (odd));
}

// Real parts at even positions, imaginary at odd ones, at any address (unaligned loads keep the
// pairing of each value).
void SSE_NAME (cplxSumI16) (const int16_t* src, double* sum, int64_t count)
{
    double re = 0, im = 0;
    sumI16Blocks (src, 2 * count, re, im);
    sum[0] = re;
    sum[1] = im;
}

// The 2 count floats as the blocked float sum: a head to 16-byte alignment in double, blocks of
// 32768 floats in single precision, each block's even- and odd-position results added in double to
// the part they hold.
void SSE_NAME (cplxSumBlocked) (const float* src, int count, double* sum)
{
    const int64_t n = 2 * int64_t (count);
    double parts[2] = { 0, 0 };
    const int64_t h = floatHead (src, n);
    for (int64_t j = 0; j < h; ++j)
        parts[j & 1] += double (loadAny (src + j));
    const bool alignedLoads = (reinterpret_cast<uintptr_t> (src) & 3) == 0;
    const int evenPart = int (h & 1);
    for (int64_t i = h; i < n;)
    {
        const int64_t block = n - i > 32768 ? 32768 : n - i;
        float even, odd;
        if (alignedLoads)
            sumFloatBlock<true> (src + i, block, even, odd);
        else
            sumFloatBlock<false> (src + i, block, even, odd);
        parts[evenPart] += double (even);
        parts[1 - evenPart] += double (odd);
        i += block;
    }
    sum[0] = parts[0];
    sum[1] = parts[1];
}

// P0..P3 (re, im): value j of each group of 4 widened into Pj; after any group P0 += P2, P1 += P3;
// a pair of values into P0, P1; a last value into P0; P0 + P1.
void SSE_NAME (cplxSumDouble) (const float* src, int64_t count, double* sum)
{
    auto p0 = _mm_setzero_pd(), p1 = p0, p2 = p0, p3 = p0;
    auto value = [src] (int64_t k) { return _mm_cvtps_pd (_mm_castpd_ps (loadAnySd (reinterpret_cast<const double*> (src + 2 * k)))); };
    int64_t k = 0;
    if (count >= 4)
    {
        for (; count - k >= 4; k += 4)
        {
            p0 = _mm_add_pd (p0, value (k));
            p1 = _mm_add_pd (p1, value (k + 1));
            p2 = _mm_add_pd (p2, value (k + 2));
            p3 = _mm_add_pd (p3, value (k + 3));
        }
        p0 = _mm_add_pd (p0, p2);
        p1 = _mm_add_pd (p1, p3);
    }
    if (count - k >= 2)
    {
        p0 = _mm_add_pd (p0, value (k));
        p1 = _mm_add_pd (p1, value (k + 1));
        k += 2;
    }
    if (k < count)
        p0 = _mm_add_pd (p0, value (k));
    _mm_storeu_pd (sum, _mm_add_pd (p0, p1));
}

// At 8 or more bytes past a 16-byte boundary the first real part starts the real total alone and
// the last imaginary part is added alone at the end; the doubles between are (im, next re) pairs.
// From a 16-byte boundary: A0..A3 take pair j of each group of 4, A0 = (A0 + A2) + (A1 + A3), then
// up to three pairs into A0; from any other address pair by pair into A0.
void SSE_NAME (cplxSumF64) (const double* src, int count, double* sum)
{
    const bool shifted = offset16 (src) >= 8;
    const double* pairs = shifted ? src + 1 : src;
    const int64_t n = shifted ? int64_t (count) - 1 : count;
    auto a0 = shifted ? _mm_setr_pd (0.0, loadAny (src)) : _mm_setzero_pd();
    int64_t k = 0;
    if (offset16 (pairs) == 0)
    {
        auto a1 = _mm_setzero_pd(), a2 = a1, a3 = a1;
        if (n >= 4)
        {
            for (; n - k >= 4; k += 4)
            {
                a0 = _mm_add_pd (a0, _mm_load_pd (pairs + 2 * k));
                a1 = _mm_add_pd (a1, _mm_load_pd (pairs + 2 * k + 2));
                a2 = _mm_add_pd (a2, _mm_load_pd (pairs + 2 * k + 4));
                a3 = _mm_add_pd (a3, _mm_load_pd (pairs + 2 * k + 6));
            }
            a0 = _mm_add_pd (_mm_add_pd (a0, a2), _mm_add_pd (a1, a3));
        }
    }
    for (; k < n; ++k)
        a0 = _mm_add_pd (a0, _mm_loadu_pd (pairs + 2 * k));
    if (shifted)
    {
        sum[0] = highOf (a0);
        sum[1] = lowOf (a0) + loadAny (src + (2 * int64_t (count) - 1));
    }
    else
    {
        sum[0] = lowOf (a0);
        sum[1] = highOf (a0);
    }
}

void SSE_NAME (vecStdDevF64) (const double* src, int count, double* result)
{
    auto s0 = _mm_setzero_pd(), s1 = s0, q0 = s0, q1 = s0;
    int i = 0;
    if (offset16 (src) >= 8)
    {
        const auto x = _mm_set_sd (loadAny (src));
        s0 = x;
        q0 = _mm_mul_sd (x, x);
        i = 1;
    }
    for (; count - i >= 8; i += 8)
    {
        const auto p0 = _mm_loadu_pd (src + i), p1 = _mm_loadu_pd (src + i + 2);
        const auto p2 = _mm_loadu_pd (src + i + 4), p3 = _mm_loadu_pd (src + i + 6);
        s0 = _mm_add_pd (s0, p0);
        s1 = _mm_add_pd (s1, p1);
        s0 = _mm_add_pd (s0, p2);
        s1 = _mm_add_pd (s1, p3);
        q0 = _mm_add_pd (q0, _mm_add_pd (_mm_mul_pd (p0, p0), _mm_mul_pd (p1, p1)));
        q1 = _mm_add_pd (q1, _mm_add_pd (_mm_mul_pd (p2, p2), _mm_mul_pd (p3, p3)));
    }
    if (count - i >= 4)
    {
        const auto p0 = _mm_loadu_pd (src + i), p1 = _mm_loadu_pd (src + i + 2);
        s0 = _mm_add_pd (s0, p0);
        s1 = _mm_add_pd (s1, p1);
        q0 = _mm_add_pd (q0, _mm_mul_pd (p0, p0));
        q1 = _mm_add_pd (q1, _mm_mul_pd (p1, p1));
        i += 4;
    }
    if (count - i >= 2)
    {
        const auto p = _mm_loadu_pd (src + i);
        s0 = _mm_add_pd (s0, p);
        q0 = _mm_add_pd (q0, _mm_mul_pd (p, p));
        i += 2;
    }
    if (i < count)
    {
        const auto x = _mm_set_sd (loadAny (src + i));
        s0 = _mm_add_sd (s0, x);
        q0 = _mm_add_sd (q0, _mm_mul_sd (x, x));
    }
    const auto s = _mm_add_pd (s0, s1), q = _mm_add_pd (q0, q1);
    const double n = count, sum = lowOf (s) + highOf (s), squares = lowOf (q) + highOf (q);
    double v = n * squares - sum * sum;
    if (! (v > 0))
        v = 0;
    v = v / (n * (n - 1));
    *result = _mm_cvtsd_f64 (_mm_sqrt_sd (_mm_setzero_pd(), _mm_set_sd (v)));
}

void SSE_NAME (vecStdDevI16Scaled) (const int16_t* src, int count, int32_t* result, int scaleFactor)
{
    const unsigned int rounding = enterNearestRounding();
    *result = stdDevI16Scaled (src, count, scaleFactor);
    leaveNearestRounding (rounding);
}

int32_t SSE_NAME (scaleToInt32) (const double* value, int scaleFactor)
{
    const unsigned int rounding = enterNearestRounding();
    int32_t r;
    scaleParts (value, &r, 1, scaleFactor);
    leaveNearestRounding (rounding);
    return r;
}

void SSE_NAME (cplxScaleToInt32) (const double* value, int32_t* out, int scaleFactor)
{
    const unsigned int rounding = enterNearestRounding();
    scaleParts (value, out, 2, scaleFactor);
    leaveNearestRounding (rounding);
}
}
} // namespace tavrin::kernels
