#include "RadixPlanAVX.h"
#include "foundation/fft/FftLargeAVX.h"
#include "foundation/fft/RfftAVX.h"

#include <immintrin.h>

#include <cstdint>

// The radix complex FFT of the middle orders and the real split and merge steps.
//
// Decimation in time over bit-reversed order: after the stage that forms transforms of length L,
// block b of L positions holds, in natural order, the transform of the inputs b' + i n / L, where b'
// reverses the bits of b. A stage of radix r therefore finds its sub-transform c in slot rev (c)
// (radix 4: slots 0, 2, 1, 3; radix 8: 0, 4, 2, 6, 1, 5, 3, 7).
//
// Layout between the passes: blocks of 8 positions (8 real parts, then 8 imaginary parts); the first
// two stages run in one pass from the interleaved input, the last stage writes interleaved values. The
// inverse runs the same passes on data whose real and imaginary parts are exchanged on the way in and
// out, which conjugates every rotation.
namespace tavrin::kernels
{
#if defined(_MSC_VER)
#define FFT_INLINE __forceinline
#else
#define FFT_INLINE inline __attribute__ ((always_inline))
#endif

namespace
{
    using V = __m256;

    struct Cx
    {
        V re, im;
    };

    FFT_INLINE Cx operator+ (Cx a, Cx b) { return { _mm256_add_ps (a.re, b.re), _mm256_add_ps (a.im, b.im) }; }
    FFT_INLINE Cx operator- (Cx a, Cx b) { return { _mm256_sub_ps (a.re, b.re), _mm256_sub_ps (a.im, b.im) }; }

    // a times the twiddle w (w.im holds -sin).
    FFT_INLINE Cx twiddle (Cx a, Cx w)
    {
        return { _mm256_sub_ps (_mm256_mul_ps (a.re, w.re), _mm256_mul_ps (a.im, w.im)),
                 _mm256_add_ps (_mm256_mul_ps (a.re, w.im), _mm256_mul_ps (a.im, w.re)) };
    }

    // The sign bit of the odd lanes: xor negates the imaginary parts of interleaved values.
    FFT_INLINE V negateOddLanes()
    {
        const int sign = int (0x80000000);
        return _mm256_castsi256_ps (_mm256_set_epi32 (sign, 0, sign, 0, sign, 0, sign, 0));
    }

    FFT_INLINE Cx loadCx (const float* p) { return { _mm256_load_ps (p), _mm256_load_ps (p + 8) }; }
    FFT_INLINE void storeCx (float* p, Cx a)
    {
        _mm256_store_ps (p, a.re);
        _mm256_store_ps (p + 8, a.im);
    }

    // Eight positions as interleaved complex values; the inverse exchanges the parts back.
    template <bool inverse>
    FFT_INLINE void storeInterleaved (float* p, Cx a)
    {
        const V re = inverse ? a.im : a.re, im = inverse ? a.re : a.im;
        const V lo = _mm256_unpacklo_ps (re, im), hi = _mm256_unpackhi_ps (re, im);
        _mm256_storeu_ps (p, _mm256_permute2f128_ps (lo, hi, 0x20));
        _mm256_storeu_ps (p + 8, _mm256_permute2f128_ps (lo, hi, 0x31));
    }

    // Length-4 DFT of x0..x3 (forward rotation -i), in place.
    FFT_INLINE void radix4 (Cx& x0, Cx& x1, Cx& x2, Cx& x3)
    {
        const Cx a = x0 + x2, b = x0 - x2, c = x1 + x3, d = x1 - x3;
        x0 = a + c;
        x2 = a - c;
        x1 = { _mm256_add_ps (b.re, d.im), _mm256_sub_ps (b.im, d.re) }; // b - i d
        x3 = { _mm256_sub_ps (b.re, d.im), _mm256_add_ps (b.im, d.re) }; // b + i d
    }

    // Length-8 DFT from the length-4 DFTs e of the even and o of the odd inputs: out (p) = e (p) +
    // W_8^p o (p), out (p + 4) = e (p) - W_8^p o (p); o is rotated in place.
    FFT_INLINE void rotateOdd (Cx& o1, Cx& o2, Cx& o3)
    {
        // One unit in the last place above the float nearest sqrt (1/2).
        const V h = _mm256_castsi256_ps (_mm256_set1_epi32 (0x3F3504F4));
        const V zero = _mm256_setzero_ps();
        o1 = { _mm256_mul_ps (h, _mm256_add_ps (o1.re, o1.im)), _mm256_mul_ps (h, _mm256_sub_ps (o1.im, o1.re)) };
        o2 = { o2.im, _mm256_sub_ps (zero, o2.re) };
        o3 = { _mm256_mul_ps (h, _mm256_sub_ps (o3.im, o3.re)), _mm256_sub_ps (zero, _mm256_mul_ps (h, _mm256_add_ps (o3.re, o3.im))) };
    }

    // Bit reversal and the first radix-4 stage for the inputs r .. r+3 of each quarter. The transform
    // of r + t belongs to block rev (r + t); a returns those of t = 0 and 1 (lanes 0-3 and 4-7, one
    // output position per lane), b those of t = 2 and 3.
    template <bool inverse>
    FFT_INLINE void firstStage (const float* src, int n, int r, Cx& a, Cx& b)
    {
        const int quarter = n / 4;
        V y0 = _mm256_loadu_ps (src + 2 * r);
        V y1 = _mm256_loadu_ps (src + 2 * (r + quarter));
        V y2 = _mm256_loadu_ps (src + 2 * (r + 2 * quarter));
        V y3 = _mm256_loadu_ps (src + 2 * (r + 3 * quarter));
        if (inverse)
        {
            y0 = _mm256_permute_ps (y0, 0xB1);
            y1 = _mm256_permute_ps (y1, 0xB1);
            y2 = _mm256_permute_ps (y2, 0xB1);
            y3 = _mm256_permute_ps (y3, 0xB1);
        }
        // Interleaved arithmetic: each lane pair is one r.
        const V c0 = _mm256_add_ps (y0, y2), c1 = _mm256_sub_ps (y0, y2);
        const V c2 = _mm256_add_ps (y1, y3), c3 = _mm256_sub_ps (y1, y3);
        const V minusId = _mm256_xor_ps (_mm256_permute_ps (c3, 0xB1), negateOddLanes()); // -i (y1 - y3)
        const V v0 = _mm256_add_ps (c0, c2), v2 = _mm256_sub_ps (c0, c2);
        const V v1 = _mm256_add_ps (c1, minusId), v3 = _mm256_sub_ps (c1, minusId);

        // Transpose: per r, the real parts of v0..v3, then their imaginary parts.
        const V l01 = _mm256_unpacklo_ps (v0, v1), h01 = _mm256_unpackhi_ps (v0, v1);
        const V l23 = _mm256_unpacklo_ps (v2, v3), h23 = _mm256_unpackhi_ps (v2, v3);
        const V re02 = _mm256_shuffle_ps (l01, l23, _MM_SHUFFLE (1, 0, 1, 0)); // t = 0 | t = 2
        const V im02 = _mm256_shuffle_ps (l01, l23, _MM_SHUFFLE (3, 2, 3, 2));
        const V re13 = _mm256_shuffle_ps (h01, h23, _MM_SHUFFLE (1, 0, 1, 0)); // t = 1 | t = 3
        const V im13 = _mm256_shuffle_ps (h01, h23, _MM_SHUFFLE (3, 2, 3, 2));
        a = { _mm256_permute2f128_ps (re02, re13, 0x20), _mm256_permute2f128_ps (im02, im13, 0x20) };
        b = { _mm256_permute2f128_ps (re02, re13, 0x31), _mm256_permute2f128_ps (im02, im13, 0x31) };
    }

    // The radix-4 stage to length 16 on two groups (lanes 0-3 and 4-7) from their four slots; each
    // group's 16 values go to g0 and g1 in the 8-wide layout.
    FFT_INLINE void secondStage (Cx s0, Cx s1, Cx s2, Cx s3, const Cx& w1, const Cx& w2, const Cx& w3, float* g0, float* g1)
    {
        Cx x0 = s0, x1 = twiddle (s2, w1), x2 = twiddle (s1, w2), x3 = twiddle (s3, w3);
        radix4 (x0, x1, x2, x3);
        _mm256_store_ps (g0, _mm256_permute2f128_ps (x0.re, x1.re, 0x20));
        _mm256_store_ps (g0 + 8, _mm256_permute2f128_ps (x0.im, x1.im, 0x20));
        _mm256_store_ps (g0 + 16, _mm256_permute2f128_ps (x2.re, x3.re, 0x20));
        _mm256_store_ps (g0 + 24, _mm256_permute2f128_ps (x2.im, x3.im, 0x20));
        _mm256_store_ps (g1, _mm256_permute2f128_ps (x0.re, x1.re, 0x31));
        _mm256_store_ps (g1 + 8, _mm256_permute2f128_ps (x0.im, x1.im, 0x31));
        _mm256_store_ps (g1 + 16, _mm256_permute2f128_ps (x2.re, x3.re, 0x31));
        _mm256_store_ps (g1 + 24, _mm256_permute2f128_ps (x2.im, x3.im, 0x31));
    }

    // The first two stages in one pass. Group g of 16 (blocks 4g .. 4g+3) transforms the inputs
    // rev (4g) + {0, n/8, n/16, 3n/16} of each quarter, so four runs of inputs r, r + n/8, r + n/16,
    // r + 3n/16 fill the four slots of the groups of r + t, t = 0..3, which lie n, n/2 and 3n/2 floats
    // from that of r. twiddles: W_16^(p j) for p = 1..3, j = 0..3.
    template <bool inverse>
    void firstTwoStages (const float* src, float* buf, int n, const int32_t* bitReverseTable, const float* twiddles)
    {
        const auto broadcast = [] (const float* p) { return _mm256_broadcast_ps (reinterpret_cast<const __m128*> (p)); };
        const Cx w1 = { broadcast (twiddles), broadcast (twiddles + 4) };
        const Cx w2 = { broadcast (twiddles + 8), broadcast (twiddles + 12) };
        const Cx w3 = { broadcast (twiddles + 16), broadcast (twiddles + 20) };
        for (int r = 0; r < n / 16; r += 4)
        {
            Cx a0, b0, a1, b1, a2, b2, a3, b3;
            firstStage<inverse> (src, n, r, a0, b0);
            firstStage<inverse> (src, n, r + n / 8, a1, b1);
            firstStage<inverse> (src, n, r + n / 16, a2, b2);
            firstStage<inverse> (src, n, r + 3 * n / 16, a3, b3);
            float* g = buf + 4 * int64_t (bitReverseTable[r]);
            secondStage (a0, a1, a2, a3, w1, w2, w3, g, g + n);
            secondStage (b0, b1, b2, b3, w1, w2, w3, g + n / 2, g + 3 * n / 2);
        }
    }

    // One radix-4 stage forming transforms of length L over the 8-wide layout; the last stage writes
    // interleaved values to out instead (out may be buf).
    template <bool last, bool inverse>
    void radix4Stage (float* buf, float* out, int n, int64_t length, const float* twiddles)
    {
        const int64_t span = length / 4;
        for (int64_t base = 0; base < n; base += length)
        {
            const float* w = twiddles;
            for (int64_t j = 0; j < span; j += 8, w += 48)
            {
                float* p = buf + 2 * (base + j);
                Cx x0 = loadCx (p);
                Cx x1 = twiddle (loadCx (p + 4 * span), loadCx (w));      // sub 1 in slot 2
                Cx x2 = twiddle (loadCx (p + 2 * span), loadCx (w + 16)); // sub 2 in slot 1
                Cx x3 = twiddle (loadCx (p + 6 * span), loadCx (w + 32));
                radix4 (x0, x1, x2, x3);
                if (last)
                {
                    float* o = out + 2 * (base + j);
                    storeInterleaved<inverse> (o, x0);
                    storeInterleaved<inverse> (o + 2 * span, x1);
                    storeInterleaved<inverse> (o + 4 * span, x2);
                    storeInterleaved<inverse> (o + 6 * span, x3);
                }
                else
                {
                    storeCx (p, x0);
                    storeCx (p + 2 * span, x1);
                    storeCx (p + 4 * span, x2);
                    storeCx (p + 6 * span, x3);
                }
            }
        }
    }

    // Sub c of a radix-8 stage sits in slot rev (c): slots 0-3 hold the even subs 0, 4, 2, 6 and
    // slots 4-7 the odd subs 1, 5, 3, 7, so each half of the slots gives one length-4 DFT.
    template <bool last, bool inverse>
    void radix8Stage (float* buf, float* out, int n, int64_t length, const float* twiddles)
    {
        const int64_t span = length / 8, step = 2 * span;
        for (int64_t base = 0; base < n; base += length)
        {
            const float* w = twiddles; // per group of 8 positions: W^(c j) for c = 1..7, 16 floats each
            for (int64_t j = 0; j < span; j += 8, w += 112)
            {
                float* p = buf + 2 * (base + j);
                Cx e0 = loadCx (p);
                Cx e2 = twiddle (loadCx (p + step), loadCx (w + 48));      // sub 4
                Cx e1 = twiddle (loadCx (p + 2 * step), loadCx (w + 16));  // sub 2
                Cx e3 = twiddle (loadCx (p + 3 * step), loadCx (w + 80));  // sub 6
                radix4 (e0, e1, e2, e3);
                Cx o0 = twiddle (loadCx (p + 4 * step), loadCx (w));       // sub 1
                Cx o2 = twiddle (loadCx (p + 5 * step), loadCx (w + 64));  // sub 5
                Cx o1 = twiddle (loadCx (p + 6 * step), loadCx (w + 32));  // sub 3
                Cx o3 = twiddle (loadCx (p + 7 * step), loadCx (w + 96));  // sub 7
                radix4 (o0, o1, o2, o3);
                rotateOdd (o1, o2, o3);
                const Cx y[8] = { e0 + o0, e1 + o1, e2 + o2, e3 + o3, e0 - o0, e1 - o1, e2 - o2, e3 - o3 };
                if (last)
                {
                    float* o = out + 2 * (base + j);
                    storeInterleaved<inverse> (o, y[0]);
                    storeInterleaved<inverse> (o + step, y[1]);
                    storeInterleaved<inverse> (o + 2 * step, y[2]);
                    storeInterleaved<inverse> (o + 3 * step, y[3]);
                    storeInterleaved<inverse> (o + 4 * step, y[4]);
                    storeInterleaved<inverse> (o + 5 * step, y[5]);
                    storeInterleaved<inverse> (o + 6 * step, y[6]);
                    storeInterleaved<inverse> (o + 7 * step, y[7]);
                }
                else
                {
                    storeCx (p, y[0]);
                    storeCx (p + step, y[1]);
                    storeCx (p + 2 * step, y[2]);
                    storeCx (p + 3 * step, y[3]);
                    storeCx (p + 4 * step, y[4]);
                    storeCx (p + 5 * step, y[5]);
                    storeCx (p + 6 * step, y[6]);
                    storeCx (p + 7 * step, y[7]);
                }
            }
        }
    }

    template <bool inverse>
    void radixTransform (const float* src, float* dst, int n, const float* twiddles, const int32_t* bitReverseTable, float* work)
    {
        const bool dstAligned = (reinterpret_cast<uintptr_t> (dst) & 31) == 0;
        float* buf = src != dst && dstAligned ? dst : work;
        int m = 0;
        while ((1 << m) < n)
            ++m;
        int radices[maxRadixStages];
        const int stages = radixPlan (m, radices);

        firstTwoStages<inverse> (src, buf, n, bitReverseTable, twiddles);
        const float* w = twiddles + 24;
        int64_t length = 16;
        for (int stage = 1; stage < stages; ++stage)
        {
            const int r = radices[stage];
            length *= r;
            const bool last = stage == stages - 1;
            if (r == 4)
            {
                if (last)
                    radix4Stage<true, inverse> (buf, dst, n, length, w);
                else
                    radix4Stage<false, inverse> (buf, dst, n, length, w);
            }
            else if (last)
                radix8Stage<true, inverse> (buf, dst, n, length, w);
            else
                radix8Stage<false, inverse> (buf, dst, n, length, w);
            w += 2 * (r - 1) * (length / r);
        }
    }


    // The first two stages on input that is already in bit-reversed order: each run of 16 values is
    // one length-16 transform, its quartet q holding the inputs of slot q (elements 0, 2, 1, 3 of the
    // quartet are its subs 0..3). Two runs per step fill the lanes 0-3 and 4-7; reads come before
    // writes, so buf may be data.
    template <bool inverse>
    void firstTwoStagesFromReversed (const float* data, float* buf, int64_t n, const float* twiddles)
    {
        const auto broadcast = [] (const float* p) { return _mm256_broadcast_ps (reinterpret_cast<const __m128*> (p)); };
        const Cx w1 = { broadcast (twiddles), broadcast (twiddles + 4) };
        const Cx w2 = { broadcast (twiddles + 8), broadcast (twiddles + 12) };
        const Cx w3 = { broadcast (twiddles + 16), broadcast (twiddles + 20) };
        alignas (32) float slots[4][16];
        for (int64_t g = 0; g < n; g += 32)
        {
            for (int run = 0; run < 2; ++run)
                for (int q = 0; q < 4; ++q)
                {
                    const float* e = data + 2 * (g + 16 * run + 4 * q);
                    const int re = inverse ? 1 : 0, im = 1 - re;
                    const float y0r = e[re], y0i = e[im], y1r = e[4 + re], y1i = e[4 + im];
                    const float y2r = e[2 + re], y2i = e[2 + im], y3r = e[6 + re], y3i = e[6 + im];
                    const float ar = y0r + y2r, ai = y0i + y2i, br = y0r - y2r, bi = y0i - y2i;
                    const float cr = y1r + y3r, ci = y1i + y3i, dr = y1r - y3r, di = y1i - y3i;
                    float* re8 = slots[q] + 4 * run;
                    float* im8 = slots[q] + 8 + 4 * run;
                    re8[0] = ar + cr, im8[0] = ai + ci;
                    re8[1] = br + di, im8[1] = bi - dr; // b - i d
                    re8[2] = ar - cr, im8[2] = ai - ci;
                    re8[3] = br - di, im8[3] = bi + dr; // b + i d
                }
            secondStage (loadCx (slots[0]), loadCx (slots[1]), loadCx (slots[2]), loadCx (slots[3]), w1, w2, w3, buf + 2 * g,
                         buf + 2 * g + 32);
        }
    }

    template <bool inverse>
    void fromReversedTransform (float* data, int n, const float* twiddles, float* work, bool interleavedOutput)
    {
        const bool aligned = (reinterpret_cast<uintptr_t> (data) & 31) == 0;
        float* buf = aligned ? data : work;
        int m = 0;
        while ((1 << m) < n)
            ++m;
        int radices[maxRadixStages];
        const int stages = radixPlan (m, radices);
        const float* stageTwiddles[maxRadixStages];
        int64_t lengths[maxRadixStages];
        const float* w = twiddles + 24;
        int64_t length = 16;
        for (int stage = 1; stage < stages; ++stage)
        {
            length *= radices[stage];
            stageTwiddles[stage] = w;
            lengths[stage] = length;
            w += 2 * (radices[stage] - 1) * (length / radices[stage]);
        }
        const auto runStage = [&] (int stage, float* at, int count, bool last) {
            const bool four = radices[stage] == 4;
            if (last && four)
                radix4Stage<true, inverse> (at, data, count, lengths[stage], stageTwiddles[stage]);
            else if (last)
                radix8Stage<true, inverse> (at, data, count, lengths[stage], stageTwiddles[stage]);
            else if (four)
                radix4Stage<false, inverse> (at, data, count, lengths[stage], stageTwiddles[stage]);
            else
                radix8Stage<false, inverse> (at, data, count, lengths[stage], stageTwiddles[stage]);
        };

        // The early stages block by block while their transforms fit 2048 values, the rest over all.
        constexpr int block = 2048;
        int early = 1;
        while (early < stages - 1 && lengths[early] <= block)
            ++early;
        for (int64_t b = 0; b < n; b += block)
        {
            firstTwoStagesFromReversed<inverse> (data + 2 * b, buf + 2 * b, block, twiddles);
            for (int stage = 1; stage < early; ++stage)
                runStage (stage, buf + 2 * b, block, false);
        }
        for (int stage = early; stage < stages; ++stage)
            runStage (stage, buf, n, interleavedOutput && stage == stages - 1);
        if (interleavedOutput || (aligned && ! inverse))
            return;
        // The split layout back into data; the inverse exchanges the parts back.
        for (int64_t i = 0; i < 2 * int64_t (n); i += 16)
        {
            const V re = _mm256_load_ps (buf + i), im = _mm256_load_ps (buf + i + 8);
            _mm256_storeu_ps (data + i, inverse ? im : re);
            _mm256_storeu_ps (data + i + 8, inverse ? re : im);
        }
    }
} // namespace

void cfftForwardRadix_AVX (const float* src, float* dst, int n, const float* twiddles, const int32_t* bitReverseTable, float* work)
{
    radixTransform<false> (src, dst, n, twiddles, bitReverseTable, work);
}

void cfftInverseRadix_AVX (const float* src, float* dst, int n, const float* twiddles, const int32_t* bitReverseTable, float* work)
{
    radixTransform<true> (src, dst, n, twiddles, bitReverseTable, work);
}

void cfftForwardFromReversed_AVX (float* data, int n, const float* twiddles, float* work, int interleavedOutput)
{
    fromReversedTransform<false> (data, n, twiddles, work, interleavedOutput != 0);
}

void cfftInverseFromReversed_AVX (float* data, int n, const float* twiddles, float* work, int interleavedOutput)
{
    fromReversedTransform<true> (data, n, twiddles, work, interleavedOutput != 0);
}

// Both steps take bins k .. k+3 from the front and their mirrors n-k .. n-k-3 from the back. The front
// is loaded with its pairs exchanged (k+1, k, k+3, k+2) and the back with its halves exchanged
// (n-k-1, n-k, n-k-3, n-k-2), so that lane i of both holds a mirror pair, in the order of the tables.
// All inputs of a step are read before its outputs are written, so both run in place; the last step
// meets bin n/2 from both sides and writes it twice with the same value.
namespace
{
    constexpr int twoLevelBins = 1 << 18; // from here on the tables are two-level

    struct MirrorPair
    {
        V front, back; // back as conj
    };

    FFT_INLINE MirrorPair loadMirrors (const float* data, int n, int k)
    {
        const V f = _mm256_permute_ps (_mm256_loadu_ps (data + 2 * k), 0x4E);
        const V b = _mm256_loadu_ps (data + 2 * (n - k - 3));
        return { f, _mm256_xor_ps (_mm256_permute2f128_ps (b, b, 0x01), negateOddLanes()) };
    }

    // low goes to bins k.., high (conjugated here) to n-k..
    FFT_INLINE void storeMirrors (float* data, int n, int k, V low, V high)
    {
        const V conjHigh = _mm256_xor_ps (high, negateOddLanes());
        _mm256_storeu_ps (data + 2 * k, _mm256_permute_ps (low, 0x4E));
        _mm256_storeu_ps (data + 2 * (n - k - 3), _mm256_permute2f128_ps (conjHigh, conjHigh, 0x01));
    }

    // W^k = coarse[q] fine[r] for the four bins k = 1024 q + r .. (pairs exchanged like fine).
    FFT_INLINE V twoLevelRoot (const float* table, int k)
    {
        const int q = (k - 1) >> 10, r = k - (q << 10);
        const float* coarse = table + 2048 + 2 * q;
        const V f = _mm256_load_ps (table + 2 * (r - 1));
        return _mm256_addsub_ps (_mm256_mul_ps (_mm256_set1_ps (coarse[0]), f),
                                 _mm256_mul_ps (_mm256_set1_ps (coarse[1]), _mm256_permute_ps (f, 0xB1)));
    }
} // namespace

void rfftSplitForward_AVX (float* data, int n, const float* splitTable)
{
    const V negateAll = _mm256_set1_ps (-0.0f);
    if (n < twoLevelBins)
    {
        for (int k = 1; k <= n / 2 - 3; k += 4)
        {
            const auto [f, conjB] = loadMirrors (data, n, k);
            const V t = _mm256_load_ps (splitTable + 2 * (k - 1)); // (a, b) = (cos / 2, (1 - sin) / 2)
            const V d = _mm256_sub_ps (f, conjB);
            // p = (b - i a) d: (b d.re + a d.im, b d.im - a d.re)
            const V p = _mm256_addsub_ps (_mm256_mul_ps (_mm256_movehdup_ps (t), d),
                                          _mm256_mul_ps (_mm256_xor_ps (_mm256_moveldup_ps (t), negateAll), _mm256_permute_ps (d, 0xB1)));
            storeMirrors (data, n, k, _mm256_add_ps (conjB, p), _mm256_sub_ps (f, p));
        }
        return;
    }
    const V half = _mm256_set1_ps (0.5f);
    for (int k = 1; k <= n / 2 - 3; k += 4)
    {
        const auto [f, conjB] = loadMirrors (data, n, k);
        const V w = twoLevelRoot (splitTable, k);
        const V hf = _mm256_mul_ps (half, f), hb = _mm256_mul_ps (half, conjB);
        const V s = _mm256_add_ps (hf, hb), d = _mm256_sub_ps (hf, hb);
        // q = -i w d: (w.im d.re + w.re d.im, w.im d.im - w.re d.re)
        const V q = _mm256_addsub_ps (_mm256_mul_ps (_mm256_movehdup_ps (w), d),
                                      _mm256_mul_ps (_mm256_xor_ps (_mm256_moveldup_ps (w), negateAll), _mm256_permute_ps (d, 0xB1)));
        storeMirrors (data, n, k, _mm256_add_ps (s, q), _mm256_sub_ps (s, q));
    }
}

void rfftMergeInverse_AVX (const float* src, float* dst, int n, const float* mergeTable)
{
    for (int k = 1; k <= n / 2 - 3; k += 4)
    {
        const auto [f, conjB] = loadMirrors (src, n, k);
        const V t = n < twoLevelBins ? _mm256_load_ps (mergeTable + 2 * (k - 1)) : twoLevelRoot (mergeTable, k); // W^k
        const V s = _mm256_add_ps (f, conjB), d = _mm256_sub_ps (f, conjB);
        // y = i conj (t) d: (t.im d.re - t.re d.im, t.im d.im + t.re d.re)
        const V y = _mm256_addsub_ps (_mm256_mul_ps (_mm256_movehdup_ps (t), d), _mm256_mul_ps (_mm256_moveldup_ps (t), _mm256_permute_ps (d, 0xB1)));
        storeMirrors (dst, n, k, _mm256_add_ps (s, y), _mm256_sub_ps (s, y));
    }
}
} // namespace tavrin::kernels
