// The radix complex FFT of the middle orders and the real split and merge steps, SSE builds. SSE2
// instructions only, so the SSE3 build's copy runs on SSE2-only processors.
// Needs: FftSseBuild.h included, <emmintrin.h>.
//
// Decimation in time over bit-reversed order. Working layout between the passes: blocks of four
// positions, their four real parts, then their four imaginary parts (the same 32 bytes as the four
// values interleaved). A pass of radix r and input span s finds the sub-transform c of each group of r
// s positions in slot rev (c) (radix 4: slots 0, 2, 1, 3; radix 8: 0, 4, 2, 6, 1, 5, 3, 7), twiddled
// by table block c of its run of four positions. The first pass gathers the bit-reversed input itself;
// the last writes interleaved values to the destination. The inverse conjugates every twiddle and
// reverses every rotation by i; it reads the same tables.

namespace tavrin::kernels
{
namespace
{
#if defined(_MSC_VER)
#define FFT_SSE_INLINE __forceinline
#else
#define FFT_SSE_INLINE inline __attribute__ ((always_inline))
#endif

    using V = __m128;

    struct Cx
    {
        V re, im;
    };

    FFT_SSE_INLINE V signOf (int lane0, int lane1, int lane2, int lane3)
    {
        const int s = int (0x80000000);
        return _mm_castsi128_ps (_mm_set_epi32 (lane3 * s, lane2 * s, lane1 * s, lane0 * s));
    }

    FFT_SSE_INLINE V negate (V a) { return _mm_xor_ps (a, signOf (1, 1, 1, 1)); }
    // Interleaved complex values: conjugate, and exchange the two values of a vector.
    FFT_SSE_INLINE V conjugatePairs (V a) { return _mm_xor_ps (a, signOf (0, 1, 0, 1)); }
    FFT_SSE_INLINE V exchangePairs (V a) { return _mm_shuffle_ps (a, a, _MM_SHUFFLE (1, 0, 3, 2)); }
    FFT_SSE_INLINE V exchangeParts (V a) { return _mm_shuffle_ps (a, a, _MM_SHUFFLE (2, 3, 0, 1)); }

    FFT_SSE_INLINE Cx operator+ (Cx a, Cx b) { return { _mm_add_ps (a.re, b.re), _mm_add_ps (a.im, b.im) }; }
    FFT_SSE_INLINE Cx operator- (Cx a, Cx b) { return { _mm_sub_ps (a.re, b.re), _mm_sub_ps (a.im, b.im) }; }

    // a times the twiddle w (w.im holds -sin), or times its conjugate for the inverse.
    template <bool inverse>
    FFT_SSE_INLINE Cx twiddle (Cx a, Cx w)
    {
        if (inverse)
            return { _mm_add_ps (_mm_mul_ps (a.re, w.re), _mm_mul_ps (a.im, w.im)),
                     _mm_sub_ps (_mm_mul_ps (a.im, w.re), _mm_mul_ps (a.re, w.im)) };
        return { _mm_sub_ps (_mm_mul_ps (a.re, w.re), _mm_mul_ps (a.im, w.im)),
                 _mm_add_ps (_mm_mul_ps (a.re, w.im), _mm_mul_ps (a.im, w.re)) };
    }

    FFT_SSE_INLINE Cx loadBlock (const float* p) { return { _mm_load_ps (p), _mm_load_ps (p + 4) }; }
    FFT_SSE_INLINE void storeBlock (float* p, Cx a)
    {
        _mm_store_ps (p, a.re);
        _mm_store_ps (p + 4, a.im);
    }

    template <bool aligned>
    FFT_SSE_INLINE V load (const float* p)
    {
        return aligned ? _mm_load_ps (p) : _mm_loadu_ps (p);
    }

    template <bool aligned>
    FFT_SSE_INLINE void store (float* p, V a)
    {
        if (aligned)
            _mm_store_ps (p, a);
        else
            _mm_storeu_ps (p, a);
    }

    // One block as four interleaved values.
    template <bool aligned>
    FFT_SSE_INLINE void storeInterleaved (float* p, Cx a)
    {
        store<aligned> (p, _mm_unpacklo_ps (a.re, a.im));
        store<aligned> (p + 4, _mm_unpackhi_ps (a.re, a.im));
    }

    // Length-4 DFT of the sub-transforms x0 .. x3 in natural order, in place (forward rotation -i).
    template <bool inverse>
    FFT_SSE_INLINE void radix4 (Cx& x0, Cx& x1, Cx& x2, Cx& x3)
    {
        const Cx a = x0 + x2, b = x0 - x2, c = x1 + x3, d = x1 - x3;
        x0 = a + c;
        x2 = a - c;
        const Cx bMinusId = { _mm_add_ps (b.re, d.im), _mm_sub_ps (b.im, d.re) };
        const Cx bPlusId = { _mm_sub_ps (b.re, d.im), _mm_add_ps (b.im, d.re) };
        x1 = inverse ? bPlusId : bMinusId;
        x3 = inverse ? bMinusId : bPlusId;
    }

    // The odd half of a length-8 DFT times W_8^p, p = 1, 2, 3, with sqrt (1/2) one unit in the last
    // place above its nearest float.
    template <bool inverse>
    FFT_SSE_INLINE void rotateOdd (Cx& o1, Cx& o2, Cx& o3)
    {
        const V h = _mm_castsi128_ps (_mm_set1_epi32 (0x3F3504F4));
        const V sum1 = _mm_add_ps (o1.re, o1.im), sum3 = _mm_add_ps (o3.re, o3.im);
        if (inverse)
        {
            o1 = { _mm_mul_ps (h, _mm_sub_ps (o1.re, o1.im)), _mm_mul_ps (h, sum1) };
            o2 = { negate (o2.im), o2.re };
            o3 = { negate (_mm_mul_ps (h, sum3)), _mm_mul_ps (h, _mm_sub_ps (o3.re, o3.im)) };
        }
        else
        {
            o1 = { _mm_mul_ps (h, sum1), _mm_mul_ps (h, _mm_sub_ps (o1.im, o1.re)) };
            o2 = { o2.im, negate (o2.re) };
            o3 = { _mm_mul_ps (h, _mm_sub_ps (o3.im, o3.re)), negate (_mm_mul_ps (h, sum3)) };
        }
    }

    // Length-4 DFT over four vectors of two interleaved values each (two DFTs side by side).
    template <bool inverse>
    FFT_SSE_INLINE void radix4Pairs (V& y0, V& y1, V& y2, V& y3)
    {
        const V s02 = _mm_add_ps (y0, y2), d02 = _mm_sub_ps (y0, y2);
        const V s13 = _mm_add_ps (y1, y3), d13 = _mm_sub_ps (y1, y3);
        // -i d (forward) or +i d (inverse)
        const V rotated = _mm_xor_ps (exchangeParts (d13), inverse ? signOf (1, 0, 1, 0) : signOf (0, 1, 0, 1));
        y0 = _mm_add_ps (s02, s13);
        y2 = _mm_sub_ps (s02, s13);
        y1 = _mm_add_ps (d02, rotated);
        y3 = _mm_sub_ps (d02, rotated);
    }

    // The first pass: bit reversal and the radix-4 butterflies of span 1. Iteration t gathers the
    // points v + delta + c n/8 (delta 0, 1; c = 0 .. 7; v = bitrev_m (8t), table entry 4t), the inputs
    // of the groups 2t and 2t + 1 (even and odd c, delta 0) and n/8 + 2t, n/8 + 2t + 1 (delta 1),
    // whose blocks it writes. The table's terminator ends the loop.
    template <bool inverse, bool srcAligned>
    void firstPass (const float* src, float* buf, int64_t n, const int32_t* bitReverseTable)
    {
        const int64_t eighth = 2 * (n / 8); // in floats
        int64_t v = 0;
        for (int64_t t = 0;;)
        {
            // The SSE3 build reads the base of the odd groups from the table (entry 4t + 2 = v + n/8).
            const float* even = src + 2 * v;
            const float* odd = sse4Build ? even + eighth : src + 2 * int64_t (bitReverseTable[4 * t + 2]);
            V e0 = load<srcAligned> (even), e1 = load<srcAligned> (even + 2 * eighth);
            V e2 = load<srcAligned> (even + 4 * eighth), e3 = load<srcAligned> (even + 6 * eighth);
            V o0 = load<srcAligned> (odd), o1 = load<srcAligned> (odd + 2 * eighth);
            V o2 = load<srcAligned> (odd + 4 * eighth), o3 = load<srcAligned> (odd + 6 * eighth);
            radix4Pairs<inverse> (e0, e1, e2, e3);
            radix4Pairs<inverse> (o0, o1, o2, o3);
            // Rows: real parts of delta 0, their imaginary parts, then the same for delta 1.
            _MM_TRANSPOSE4_PS (e0, e1, e2, e3);
            _MM_TRANSPOSE4_PS (o0, o1, o2, o3);
            float* low = buf + 16 * t;
            float* high = low + n;
            storeBlock (low, { e0, e1 });
            storeBlock (low + 8, { o0, o1 });
            storeBlock (high, { e2, e3 });
            storeBlock (high + 8, { o2, o3 });

            ++t;
            v = bitReverseTable[4 * t];
            if (v == 0)
                break;
        }
    }

    // Where a pass puts its results, block by block (pos: the block's first position). The later
    // passes keep them in the working array; the last one of a transform writes them out.
    struct ToWorking
    {
        float* buf;
        FFT_SSE_INLINE void put (int64_t pos, Cx v) const { storeBlock (buf + 2 * pos, v); }
    };

    template <bool aligned>
    struct ToInterleaved
    {
        float* dst;
        FFT_SSE_INLINE void put (int64_t pos, Cx v) const { storeInterleaved<aligned> (dst + 2 * pos, v); }
    };

    // Blocks of four real parts and four imaginary parts, to an array that need not be aligned.
    template <bool aligned>
    struct ToQuadSplit
    {
        float* dst;
        FFT_SSE_INLINE void put (int64_t pos, Cx v) const
        {
            store<aligned> (dst + 2 * pos, v.re);
            store<aligned> (dst + 2 * pos + 4, v.im);
        }
    };

    // Real parts to one array, imaginary parts to another.
    template <bool aligned>
    struct ToSplit
    {
        float* re;
        float* im;
        FFT_SSE_INLINE void put (int64_t pos, Cx v) const
        {
            store<aligned> (re + pos, v.re);
            store<aligned> (im + pos, v.im);
        }
    };

    // A radix-4 pass of input span s over the working array, its results to out (which may be the
    // working array itself). Twiddle runs: blocks 1, 2, 3 of 8 floats each.
    template <bool inverse, typename Out>
    void radix4Pass (const float* buf, Out out, int64_t n, int64_t s, const float* twiddles)
    {
        for (int64_t group = 0; group < n; group += 4 * s)
        {
            const float* w = twiddles;
            for (int64_t j = 0; j < s; j += 4, w += 24)
            {
                const float* p = buf + 2 * (group + j);
                Cx x0 = loadBlock (p);
                Cx x2 = twiddle<inverse> (loadBlock (p + 2 * s), loadBlock (w + 8)); // sub 2 in slot 1
                Cx x1 = twiddle<inverse> (loadBlock (p + 4 * s), loadBlock (w));     // sub 1 in slot 2
                Cx x3 = twiddle<inverse> (loadBlock (p + 6 * s), loadBlock (w + 16));
                radix4<inverse> (x0, x1, x2, x3);
                out.put (group + j, x0);
                out.put (group + j + s, x1);
                out.put (group + j + 2 * s, x2);
                out.put (group + j + 3 * s, x3);
            }
        }
    }

    // Length-8 DFT of the twiddled sub-transforms sub[0 .. 7] in natural order, into y: two length-4
    // DFTs over the even and the odd subs, W_8^p on the odd ones, then the sums and differences.
    template <bool inverse>
    FFT_SSE_INLINE void radix8 (const Cx* sub, Cx* y)
    {
        Cx e0 = sub[0], e1 = sub[2], e2 = sub[4], e3 = sub[6];
        Cx o0 = sub[1], o1 = sub[3], o2 = sub[5], o3 = sub[7];
        radix4<inverse> (e0, e1, e2, e3);
        radix4<inverse> (o0, o1, o2, o3);
        rotateOdd<inverse> (o1, o2, o3);
        y[0] = e0 + o0, y[1] = e1 + o1, y[2] = e2 + o2, y[3] = e3 + o3;
        y[4] = e0 - o0, y[5] = e1 - o1, y[6] = e2 - o2, y[7] = e3 - o3;
    }

    // A radix-8 pass: slot p holds sub rev (p), twiddled by block rev (p) of the run (blocks 1 .. 7).
    template <bool inverse, typename Out>
    void radix8Pass (const float* buf, Out out, int64_t n, int64_t s, const float* twiddles)
    {
        const int64_t step = 2 * s;
        for (int64_t group = 0; group < n; group += 8 * s)
        {
            const float* w = twiddles;
            for (int64_t j = 0; j < s; j += 4, w += 56)
            {
                const float* p = buf + 2 * (group + j);
                Cx sub[8];
                sub[0] = loadBlock (p);
                sub[4] = twiddle<inverse> (loadBlock (p + step), loadBlock (w + 24));
                sub[2] = twiddle<inverse> (loadBlock (p + 2 * step), loadBlock (w + 8));
                sub[6] = twiddle<inverse> (loadBlock (p + 3 * step), loadBlock (w + 40));
                sub[1] = twiddle<inverse> (loadBlock (p + 4 * step), loadBlock (w));
                sub[5] = twiddle<inverse> (loadBlock (p + 5 * step), loadBlock (w + 32));
                sub[3] = twiddle<inverse> (loadBlock (p + 6 * step), loadBlock (w + 16));
                sub[7] = twiddle<inverse> (loadBlock (p + 7 * step), loadBlock (w + 48));
                Cx y[8];
                radix8<inverse> (sub, y);
                for (int k = 0; k < 8; ++k)
                    out.put (group + j + k * s, y[k]);
            }
        }
    }

    template <bool inverse, typename Out>
    void laterPass (int radix, const float* buf, Out out, int64_t n, int64_t s, const float* w)
    {
        if (radix == 4)
            radix4Pass<inverse> (buf, out, n, s, w);
        else
            radix8Pass<inverse> (buf, out, n, s, w);
    }

    int log2Of (int64_t n)
    {
        int m = 0;
        while ((int64_t (1) << m) < n)
            ++m;
        return m;
    }

    // The passes after the first over the working array buf of n points; the last one's results go
    // to last.
    template <bool inverse, typename Last>
    void laterPasses (float* buf, Last last, int64_t n, const float* twiddles)
    {
        int radices[maxRadixPasses];
        const int passes = radixPlan (log2Of (n), radices);
        const float* w = twiddles;
        int64_t span = 4;
        for (int pass = 0; pass < passes; ++pass)
        {
            const int r = radices[pass];
            if (pass == passes - 1)
                laterPass<inverse> (r, buf, last, n, span, w);
            else
                laterPass<inverse> (r, buf, ToWorking { buf }, n, span, w);
            w += 2 * (r - 1) * span;
            span *= r;
        }
    }

    // 8 points in registers: a radix-2 step, W_8^p on the differences, two length-4 DFTs. The inverse
    // runs the forward on values with their parts exchanged.
    template <bool inverse>
    void direct8 (const float* src, float* dst)
    {
        const auto in = [] (V a) { return inverse ? exchangeParts (a) : a; };
        const V v0 = in (_mm_loadu_ps (src)), v1 = in (_mm_loadu_ps (src + 4));
        const V v2 = in (_mm_loadu_ps (src + 8)), v3 = in (_mm_loadu_ps (src + 12));
        const V h = _mm_castsi128_ps (_mm_set1_epi32 (0x3F3504F3)); // the float nearest sqrt (1/2)

        V a01 = _mm_add_ps (v0, v2), a23 = _mm_add_ps (v1, v3);
        const V b01 = _mm_sub_ps (v0, v2), b23 = _mm_sub_ps (v1, v3);
        // b1 W_8 = h (re + im, im - re); b2 W_8^2 = (im, -re); b3 W_8^3 = h (im - re, -re - im).
        const V t1 = _mm_mul_ps (h, _mm_add_ps (b01, conjugatePairs (exchangeParts (b01))));
        V c01 = _mm_shuffle_ps (b01, t1, _MM_SHUFFLE (3, 2, 1, 0));
        const V u = conjugatePairs (exchangeParts (b23));
        const V t3 = _mm_mul_ps (h, _mm_sub_ps (u, b23));
        V c23 = _mm_shuffle_ps (u, t3, _MM_SHUFFLE (3, 2, 1, 0));

        // Length-4 DFT of (p0, p1 | p2, p3): returns (Y0, Y2) in p01 and (Y1, Y3) in p23.
        const auto dft4 = [] (V& p01, V& p23) {
            const V s = _mm_add_ps (p01, p23), d = _mm_sub_ps (p01, p23);
            const V y02 = _mm_add_ps (_mm_shuffle_ps (s, s, _MM_SHUFFLE (1, 0, 1, 0)),
                                      _mm_xor_ps (_mm_shuffle_ps (s, s, _MM_SHUFFLE (3, 2, 3, 2)), signOf (0, 0, 1, 1)));
            const V y13 = _mm_add_ps (_mm_shuffle_ps (d, d, _MM_SHUFFLE (1, 0, 1, 0)),
                                      _mm_xor_ps (_mm_shuffle_ps (d, d, _MM_SHUFFLE (2, 3, 2, 3)), signOf (0, 1, 1, 0)));
            p01 = y02;
            p23 = y13;
        };
        dft4 (a01, a23); // (X0, X4), (X2, X6)
        dft4 (c01, c23); // (X1, X5), (X3, X7)
        const auto out = [] (V a) { return inverse ? exchangeParts (a) : a; };
        _mm_storeu_ps (dst, out (_mm_movelh_ps (a01, c01)));
        _mm_storeu_ps (dst + 4, out (_mm_movelh_ps (a23, c23)));
        _mm_storeu_ps (dst + 8, out (_mm_movehl_ps (c01, a01)));
        _mm_storeu_ps (dst + 12, out (_mm_movehl_ps (c23, a23)));
    }

    // 16 points in registers (SSE3 build): block c holds the points 4c .. 4c+3, lane q of it the
    // subsequence q. A length-4 DFT across the blocks, the table's blocks W_16^(q k), a transpose,
    // and a length-4 DFT across the blocks again give block l = X (4l .. 4l+3).
    template <bool inverse>
    void direct16 (const float* src, float* dst, const float* twiddles)
    {
        Cx x[4];
        for (int c = 0; c < 4; ++c)
        {
            const V lo = _mm_loadu_ps (src + 8 * c), hi = _mm_loadu_ps (src + 8 * c + 4);
            x[c] = { _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0)), _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1)) };
        }
        radix4<inverse> (x[0], x[1], x[2], x[3]);
        x[1] = twiddle<inverse> (x[1], loadBlock (twiddles));
        x[2] = twiddle<inverse> (x[2], loadBlock (twiddles + 8));
        x[3] = twiddle<inverse> (x[3], loadBlock (twiddles + 16));
        _MM_TRANSPOSE4_PS (x[0].re, x[1].re, x[2].re, x[3].re);
        _MM_TRANSPOSE4_PS (x[0].im, x[1].im, x[2].im, x[3].im);
        radix4<inverse> (x[0], x[1], x[2], x[3]);
        for (int l = 0; l < 4; ++l)
            storeInterleaved<false> (dst + 8 * l, x[l]);
    }

    template <bool inverse>
    void radixTransform (const float* src, float* dst, int64_t n, const float* twiddles, const int32_t* bitReverseTable, float* work)
    {
        if (n == 8)
            return direct8<inverse> (src, dst);
        if (! sse4Build && n == 16)
            return direct16<inverse> (src, dst, twiddles);

        const bool dstAligned = (reinterpret_cast<uintptr_t> (dst) & 15) == 0;
        float* buf = src != dst && dstAligned ? dst : work;
        if ((reinterpret_cast<uintptr_t> (src) & 15) == 0)
            firstPass<inverse, true> (src, buf, n, bitReverseTable);
        else
            firstPass<inverse, false> (src, buf, n, bitReverseTable);
        if (dstAligned)
            laterPasses<inverse> (buf, ToInterleaved<true> { dst }, n, twiddles);
        else
            laterPasses<inverse> (buf, ToInterleaved<false> { dst }, n, twiddles);
    }
} // namespace

void SSE_NAME (cfftForwardRadix) (const float* src, float* dst, uint64_t n, const float* twiddles, const int32_t* bitReverseTable, float* work)
{
    radixTransform<false> (src, dst, int64_t (n), twiddles, bitReverseTable, work);
}

void SSE_NAME (cfftInverseRadix) (const float* src, float* dst, uint64_t n, const float* twiddles, const int32_t* bitReverseTable, float* work)
{
    radixTransform<true> (src, dst, int64_t (n), twiddles, bitReverseTable, work);
}

// Both steps take the bins k .. k+3 (k = 1, 5, 9, ...) from the front and their mirrors n-k-3 .. n-k
// from the back, and work on them in the table's order: k+1, k, k+3, k+2 against n-k-1, n-k, n-k-3,
// n-k-2. The SSE4 build keeps the values interleaved (pairs, as its table), the SSE3 build splits them
// into real and imaginary parts (blocks, as its table). All inputs of a step are read before its
// outputs are written, so both steps run in place; the last step meets bin n/2 from both sides and
// writes it twice with the same value. The back bins are 16-byte aligned when the data is.
namespace
{
    // The four front values, the four back values, in the table's order.
    struct Mirrors
    {
        Cx front, back; // as stored; the SSE4 build holds two interleaved pairs in re and im
    };

    template <bool aligned>
    FFT_SSE_INLINE Mirrors loadMirrors (const float* data, int n, int k)
    {
        const V f0 = _mm_loadu_ps (data + 2 * k), f1 = _mm_loadu_ps (data + 2 * k + 4);
        const V b0 = load<aligned> (data + 2 * (n - k - 3)), b1 = load<aligned> (data + 2 * (n - k - 1));
        if constexpr (sse4Build)
            return { { exchangePairs (f0), exchangePairs (f1) }, { b1, b0 } };
        else
            return { { _mm_shuffle_ps (f0, f1, _MM_SHUFFLE (0, 2, 0, 2)), _mm_shuffle_ps (f0, f1, _MM_SHUFFLE (1, 3, 1, 3)) },
                     { _mm_shuffle_ps (b1, b0, _MM_SHUFFLE (2, 0, 2, 0)), _mm_shuffle_ps (b1, b0, _MM_SHUFFLE (3, 1, 3, 1)) } };
    }

    // front: the results of bins k.., back: those of n-k.. (already conjugated where they belong).
    template <bool aligned>
    FFT_SSE_INLINE void storeMirrors (float* data, int n, int k, Cx front, Cx back)
    {
        if constexpr (sse4Build)
        {
            _mm_storeu_ps (data + 2 * k, exchangePairs (front.re));
            _mm_storeu_ps (data + 2 * k + 4, exchangePairs (front.im));
            store<aligned> (data + 2 * (n - k - 1), back.re);
            store<aligned> (data + 2 * (n - k - 3), back.im);
        }
        else
        {
            _mm_storeu_ps (data + 2 * k, exchangePairs (_mm_unpacklo_ps (front.re, front.im)));
            _mm_storeu_ps (data + 2 * k + 4, exchangePairs (_mm_unpackhi_ps (front.re, front.im)));
            store<aligned> (data + 2 * (n - k - 1), _mm_unpacklo_ps (back.re, back.im));
            store<aligned> (data + 2 * (n - k - 3), _mm_unpackhi_ps (back.re, back.im));
        }
    }

    // One vector of two interleaved bins against its mirrors z and the pairs (a, b) = (cos / 2,
    // (1 - sin) / 2): X = conj (zBack) + p, conj (X (mirror)) = zFront - p with p = (b - i a) d.
    FFT_SSE_INLINE void splitPairs (V f, V b, V t, V& low, V& high)
    {
        const V conjB = conjugatePairs (b), d = _mm_sub_ps (f, conjB);
        const V bb = _mm_shuffle_ps (t, t, _MM_SHUFFLE (3, 3, 1, 1)), aa = _mm_shuffle_ps (t, t, _MM_SHUFFLE (2, 2, 0, 0));
        // (b d.re + a d.im, b d.im - a d.re)
        const V p = _mm_add_ps (_mm_mul_ps (bb, d), conjugatePairs (_mm_mul_ps (aa, exchangeParts (d))));
        low = _mm_add_ps (conjB, p);
        high = conjugatePairs (_mm_sub_ps (f, p));
    }

    // The merge with t = W^k = (cos, -sin): s = f + conj (b), d = f - conj (b), y = i conj (t) d;
    // front s + y, back conj (s - y).
    FFT_SSE_INLINE void mergePairs (V f, V b, V t, V& low, V& high)
    {
        const V conjB = conjugatePairs (b), s = _mm_add_ps (f, conjB), d = _mm_sub_ps (f, conjB);
        const V tIm = _mm_shuffle_ps (t, t, _MM_SHUFFLE (3, 3, 1, 1)), tRe = _mm_shuffle_ps (t, t, _MM_SHUFFLE (2, 2, 0, 0));
        // (t.im d.re - t.re d.im, t.im d.im + t.re d.re)
        const V y = _mm_add_ps (_mm_mul_ps (tIm, d), _mm_xor_ps (_mm_mul_ps (tRe, exchangeParts (d)), signOf (1, 0, 1, 0)));
        low = _mm_add_ps (s, y);
        high = conjugatePairs (_mm_sub_ps (s, y));
    }

    // Bins first .. last (steps of four from first) with the table entries of bin first on.
    template <bool aligned>
    void splitForward (float* data, int n, const float* table, int first, int last)
    {
        for (int k = first; k <= last; k += 4)
        {
            const Mirrors z = loadMirrors<aligned> (data, n, k);
            const float* t = table + 2 * (k - first);
            Cx front, back;
            if constexpr (sse4Build)
            {
                splitPairs (z.front.re, z.back.re, _mm_load_ps (t), front.re, back.re);
                splitPairs (z.front.im, z.back.im, _mm_load_ps (t + 4), front.im, back.im);
            }
            else
            {
                const V a = _mm_load_ps (t), b = _mm_load_ps (t + 4);
                const V dRe = _mm_sub_ps (z.front.re, z.back.re), dIm = _mm_add_ps (z.front.im, z.back.im);
                const V pRe = _mm_add_ps (_mm_mul_ps (b, dRe), _mm_mul_ps (a, dIm));
                const V pIm = _mm_sub_ps (_mm_mul_ps (b, dIm), _mm_mul_ps (a, dRe));
                front = { _mm_add_ps (z.back.re, pRe), _mm_sub_ps (pIm, z.back.im) };
                back = { _mm_sub_ps (z.front.re, pRe), _mm_sub_ps (pIm, z.front.im) };
            }
            storeMirrors<aligned> (data, n, k, front, back);
        }
    }

    template <bool aligned>
    void mergeInverse (const float* src, float* dst, int n, const float* table, int first, int last)
    {
        for (int k = first; k <= last; k += 4)
        {
            const Mirrors x = loadMirrors<aligned> (src, n, k);
            const float* t = table + 2 * (k - first);
            Cx front, back;
            if constexpr (sse4Build)
            {
                mergePairs (x.front.re, x.back.re, _mm_load_ps (t), front.re, back.re);
                mergePairs (x.front.im, x.back.im, _mm_load_ps (t + 4), front.im, back.im);
            }
            else
            {
                const V tRe = _mm_load_ps (t), tIm = _mm_load_ps (t + 4);
                const V sRe = _mm_add_ps (x.front.re, x.back.re), sIm = _mm_sub_ps (x.front.im, x.back.im);
                const V dRe = _mm_sub_ps (x.front.re, x.back.re), dIm = _mm_add_ps (x.front.im, x.back.im);
                const V yRe = _mm_sub_ps (_mm_mul_ps (tIm, dRe), _mm_mul_ps (tRe, dIm));
                const V yIm = _mm_add_ps (_mm_mul_ps (tIm, dIm), _mm_mul_ps (tRe, dRe));
                front = { _mm_add_ps (sRe, yRe), _mm_add_ps (sIm, yIm) };
                back = { _mm_sub_ps (sRe, yRe), _mm_sub_ps (yIm, sIm) };
            }
            storeMirrors<aligned> (dst, n, k, front, back);
        }
    }

    bool aligned16 (const void* p) { return (reinterpret_cast<uintptr_t> (p) & 15) == 0; }

    // Two-level tables hold W^r for r = 1 .. 1024 in the build's arrangement and W^(1024 t) plainly:
    // block t of 1024 front bins runs on the products W^(1024 t) W^r, as split values (halves
    // applied) or as merge values, in the arrangement of the normal form.
    constexpr int fineEntries = 1024;

    bool isTwoLevel (int n) { return n >= (1 << (twoLevelOrder - 1)); }

    void blockTwiddles (const float* table, int64_t t, bool split, float* out)
    {
        const float cRe = table[2 * fineEntries + 2 * t], cIm = table[2 * fineEntries + 2 * t + 1];
        const auto product = [&] (float& re, float& im) {
            const float fr = re, fi = im;
            re = fr * cRe - fi * cIm;
            im = fr * cIm + fi * cRe;
            if (split)
                re = 0.5f * re, im = 0.5f + 0.5f * im; // (cos / 2, (1 - sin) / 2)
        };
        for (int g = 0; g < fineEntries; g += 4)
        {
            float* e = out + 2 * g;
            for (int q = 0; q < 8; ++q)
                e[q] = table[2 * g + q];
            if constexpr (sse4Build)
                for (int q = 0; q < 4; ++q)
                    product (e[2 * q], e[2 * q + 1]);
            else
                for (int q = 0; q < 4; ++q)
                    product (e[q], e[4 + q]);
        }
    }
} // namespace

void SSE_NAME (rfftSplitForward) (float* data, int n, const float* splitTable)
{
    const bool aligned = aligned16 (data);
    if (! isTwoLevel (n))
        return aligned ? splitForward<true> (data, n, splitTable, 1, n / 2 - 3) : splitForward<false> (data, n, splitTable, 1, n / 2 - 3);
    alignas (16) float block[2 * fineEntries];
    for (int t = 0; t < n / 2 / fineEntries; ++t)
    {
        blockTwiddles (splitTable, t, true, block);
        const int first = fineEntries * t + 1, last = first + fineEntries - 4;
        aligned ? splitForward<true> (data, n, block, first, last) : splitForward<false> (data, n, block, first, last);
    }
}

void SSE_NAME (rfftMergeInverse) (const float* src, float* dst, int n, const float* mergeTable)
{
    const bool aligned = aligned16 (src) && aligned16 (dst);
    if (! isTwoLevel (n))
        return aligned ? mergeInverse<true> (src, dst, n, mergeTable, 1, n / 2 - 3) : mergeInverse<false> (src, dst, n, mergeTable, 1, n / 2 - 3);
    alignas (16) float block[2 * fineEntries];
    for (int t = 0; t < n / 2 / fineEntries; ++t)
    {
        blockTwiddles (mergeTable, t, false, block);
        const int first = fineEntries * t + 1, last = first + fineEntries - 4;
        aligned ? mergeInverse<true> (src, dst, n, block, first, last) : mergeInverse<false> (src, dst, n, block, first, last);
    }
}
} // namespace tavrin::kernels
