// The block kernels (input already bit-reversed), the bit-reversal permutations and the transforms
// over separate real and imaginary arrays, SSE builds. They run the radix kernels' later passes and
// differ only in their first pass and where the last one writes.
// Needs: FftSseBuild.h included, FftRadixSSE.inl before it.

namespace tavrin::kernels
{
namespace
{
    FFT_SSE_INLINE bool isAligned16 (const void* p) { return (reinterpret_cast<uintptr_t> (p) & 15) == 0; }

    // Four quad-split blocks out of the lanes of four vectors: lane l of y[k] is value k of block l.
    FFT_SSE_INLINE void blocksFromLanes (Cx y0, Cx y1, Cx y2, Cx y3, Cx* blocks)
    {
        _MM_TRANSPOSE4_PS (y0.re, y1.re, y2.re, y3.re);
        _MM_TRANSPOSE4_PS (y0.im, y1.im, y2.im, y3.im);
        blocks[0] = { y0.re, y0.im };
        blocks[1] = { y1.re, y1.im };
        blocks[2] = { y2.re, y2.im };
        blocks[3] = { y3.re, y3.im };
    }

    // The first pass on bit-reversed storage: the stored points s[4g + q] of each run of four become
    // w[4g + k] = sum over q of W_4^(k rev (q)) s[4g + q], four runs per step with run g in lane g.
    // The same arithmetic as the radix kernels' first pass, so the same working array.
    template <bool inverse>
    FFT_SSE_INLINE void reversedRuns (Cx z0, Cx z1, Cx z2, Cx z3, Cx* blocks)
    {
        radix4<inverse> (z0, z2, z1, z3); // z0 + z1, z0 - z1, z2 + z3, z2 - z3; outputs in natural order
        blocksFromLanes (z0, z2, z1, z3, blocks);
    }

    // Interleaved data: four runs (16 values, 128 bytes) from p, any alignment.
    template <bool inverse>
    void blockFirstPass (const float* data, float* buf, int64_t n)
    {
        for (int64_t g = 0; g < n; g += 16)
        {
            const float* p = data + 2 * g;
            if constexpr (sse4Build)
                _mm_prefetch (reinterpret_cast<const char*> (p + 64), _MM_HINT_T0);
            // v[r][h]: run r's values 2h, 2h + 1; a transpose gives the parts of value 2h, 2h+1 by run.
            V a0 = _mm_loadu_ps (p), a1 = _mm_loadu_ps (p + 8), a2 = _mm_loadu_ps (p + 16), a3 = _mm_loadu_ps (p + 24);
            V b0 = _mm_loadu_ps (p + 4), b1 = _mm_loadu_ps (p + 12), b2 = _mm_loadu_ps (p + 20), b3 = _mm_loadu_ps (p + 28);
            _MM_TRANSPOSE4_PS (a0, a1, a2, a3); // re z0, im z0, re z1, im z1
            _MM_TRANSPOSE4_PS (b0, b1, b2, b3); // re z2, im z2, re z3, im z3
            Cx blocks[4];
            reversedRuns<inverse> ({ a0, a1 }, { a2, a3 }, { b0, b1 }, { b2, b3 }, blocks);
            for (int r = 0; r < 4; ++r)
                storeBlock (buf + 2 * g + 8 * r, blocks[r]);
        }
    }

    template <bool inverse>
    void blockTransform (float* data, int64_t n, const float* twiddles, float* work, bool interleavedOut)
    {
        const bool aligned = isAligned16 (data);
        float* buf = aligned ? data : work;
        blockFirstPass<inverse> (data, buf, n);
        if (interleavedOut)
        {
            if (aligned)
                laterPasses<inverse> (buf, ToInterleaved<true> { data }, n, twiddles);
            else
                laterPasses<inverse> (buf, ToInterleaved<false> { data }, n, twiddles);
        }
        else if (aligned)
            laterPasses<inverse> (buf, ToWorking { data }, n, twiddles);
        else
            laterPasses<inverse> (buf, ToQuadSplit<false> { data }, n, twiddles);
    }

    // --- bit reversal ------------------------------------------------------------------------------

    // Complex values as 8-byte units; memcpy keeps the moves free of alignment and aliasing rules.
    FFT_SSE_INLINE uint64_t unitAt (const float* p, int64_t i)
    {
        uint64_t v;
        std::memcpy (&v, p + 2 * i, 8);
        return v;
    }

    FFT_SSE_INLINE void putUnit (float* p, int64_t i, uint64_t v) { std::memcpy (p + 2 * i, &v, 8); }

    // Sizes below 16: the few exchanges written out (rev_3 swaps 1, 4 and 3, 6; rev_2 swaps 1, 2).
    void reverseFew (const float* src, float* dst, int64_t n)
    {
        uint64_t v[8];
        for (int64_t i = 0; i < n; ++i)
            v[i] = unitAt (src, i);
        for (int64_t i = 0; i < n; ++i)
        {
            const int64_t r = n == 8 ? ((i & 1) << 2) | (i & 2) | (i >> 2) : n == 4 ? ((i & 1) << 1) | (i >> 1) : i;
            putUnit (dst, r, v[i]);
        }
    }

    // Group g: the points 4g .. 4g+3 of each quarter. Point (quarter a, group g, b) goes to
    // (quarter rev_2 (b), group g' = entry g / 8, rev_2 (a)): a 4 x 4 transposition between g and g'.
    struct Groups
    {
        int64_t quarter;
        FFT_SSE_INLINE int64_t at (int64_t a, int64_t g, int64_t b) const { return a * quarter + 4 * g + b; }
        static FFT_SSE_INLINE int64_t rev2 (int64_t v) { return ((v & 1) << 1) | (v >> 1); }

        void load (const float* p, int64_t g, uint64_t (&v)[4][4]) const
        {
            for (int64_t a = 0; a < 4; ++a)
                for (int64_t b = 0; b < 4; ++b)
                    v[a][b] = unitAt (p, at (a, g, b));
        }

        void storeMoved (float* p, int64_t partner, const uint64_t (&v)[4][4]) const
        {
            for (int64_t a = 0; a < 4; ++a)
                for (int64_t b = 0; b < 4; ++b)
                    putUnit (p, at (rev2 (b), partner, rev2 (a)), v[a][b]);
        }
    };
} // namespace

void SSE_NAME (fftBitReverseInPlace) (float* data, int64_t n, const int32_t* bitReverseTable)
{
    if (n < 16)
        return reverseFew (data, data, n);
    const Groups groups { n / 4 };
    // From the last group down; a pair is exchanged once, at its smaller group.
    for (int64_t g = n / 16 - 1; g >= 0; --g)
    {
        const int64_t partner = bitReverseTable[g] / 8;
        if (partner < g)
            continue;
        uint64_t mine[4][4], theirs[4][4];
        groups.load (data, g, mine);
        groups.load (data, partner, theirs);
        groups.storeMoved (data, partner, mine);
        if (partner != g)
            groups.storeMoved (data, g, theirs);
    }
}

void SSE_NAME (fftBitReverseCopy) (const float* src, float* dst, int64_t n, const int32_t* bitReverseTable)
{
    if (n < 16)
        return reverseFew (src, dst, n);
    const Groups groups { n / 4 };
    uint64_t v[4][4];
    if (n <= 65536)
    {
        // Source groups from the last down, each to its partner group.
        for (int64_t g = n / 16 - 1; g >= 0; --g)
        {
            groups.load (src, g, v);
            groups.storeMoved (dst, bitReverseTable[g] / 8, v);
        }
    }
    else
    {
        // Destination groups in order, each from its partner group (the pairing is symmetric).
        for (int64_t g = 0; g < n / 16; ++g)
        {
            groups.load (src, bitReverseTable[g] / 8, v);
            groups.storeMoved (dst, g, v);
        }
    }
}

void SSE_NAME (cfftForwardBlock) (float* data, int64_t n, const float* twiddles, float* work, int32_t final)
{
    blockTransform<false> (data, n, twiddles, work, final == 1);
}

void SSE_NAME (cfftInverseBlock) (float* data, int64_t n, const float* twiddles, float* work, int32_t final)
{
    blockTransform<true> (data, n, twiddles, work, final == 1);
}

// --- split arrays ----------------------------------------------------------------------------------

namespace
{
    // Out of place, natural order: iteration t reads, at the quarter points 2v + c n/4 (v = table
    // entry 4t), four consecutive points (lanes d = 0 .. 3); lane d of the length-4 DFT over c is the
    // group of base 2v + d, whose block goes to 4t, n/2 + 4t, n/4 + 4t or 3n/4 + 4t.
    template <bool inverse, bool aligned>
    void splitFirstPass (const float* re, const float* im, float* buf, int64_t n, const int32_t* bitReverseTable)
    {
        const int64_t quarter = n / 4;
        const int64_t slot[4] = { 0, n / 2, n / 4, 3 * n / 4 };
        int64_t v = 0;
        for (int64_t t = 0;;)
        {
            const int64_t base = 2 * v;
            Cx x[4];
            for (int c = 0; c < 4; ++c)
                x[c] = { load<aligned> (re + base + c * quarter), load<aligned> (im + base + c * quarter) };
            radix4<inverse> (x[0], x[1], x[2], x[3]);
            Cx blocks[4];
            blocksFromLanes (x[0], x[1], x[2], x[3], blocks);
            for (int d = 0; d < 4; ++d)
                storeBlock (buf + 2 * (slot[d] + 4 * t), blocks[d]);
            ++t;
            v = bitReverseTable[4 * t];
            if (v == 0)
                break;
        }
    }

    // In place on bit-reversed storage: four runs of four stored points per step, read eight bytes
    // at a time (no alignment needed).
    template <bool inverse>
    void splitReversedFirstPass (const float* re, const float* im, float* buf, int64_t n)
    {
        const auto loadHalves = [] (const float* p) {
            return _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (p)),
                                 reinterpret_cast<const __m64*> (p + 2));
        };
        for (int64_t g = 0; g < n; g += 16)
        {
            if constexpr (sse4Build)
            {
                _mm_prefetch (reinterpret_cast<const char*> (re + g + 64), _MM_HINT_T0);
                _mm_prefetch (reinterpret_cast<const char*> (im + g + 64), _MM_HINT_T0);
            }
            // Rows: runs; columns: the stored points of a run. The transposes give point q by run.
            V r0 = loadHalves (re + g), r1 = loadHalves (re + g + 4), r2 = loadHalves (re + g + 8), r3 = loadHalves (re + g + 12);
            V i0 = loadHalves (im + g), i1 = loadHalves (im + g + 4), i2 = loadHalves (im + g + 8), i3 = loadHalves (im + g + 12);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            _MM_TRANSPOSE4_PS (i0, i1, i2, i3);
            Cx blocks[4];
            reversedRuns<inverse> ({ r0, i0 }, { r1, i1 }, { r2, i2 }, { r3, i3 }, blocks);
            for (int r = 0; r < 4; ++r)
                storeBlock (buf + 2 * g + 8 * r, blocks[r]);
        }
    }

    template <bool inverse>
    void splitLaterPasses (float* buf, float* re, float* im, int64_t n, const float* twiddles)
    {
        if (isAligned16 (re) && isAligned16 (im))
            laterPasses<inverse> (buf, ToSplit<true> { re, im }, n, twiddles);
        else
            laterPasses<inverse> (buf, ToSplit<false> { re, im }, n, twiddles);
    }

    // 8 points: the radix kernels' own code on the values interleaved.
    template <bool inverse>
    void splitDirect8 (const float* srcRe, const float* srcIm, float* dstRe, float* dstIm)
    {
        float in[16], out[16];
        for (int k = 0; k < 8; ++k)
            in[2 * k] = srcRe[k], in[2 * k + 1] = srcIm[k];
        direct8<inverse> (in, out);
        for (int k = 0; k < 8; ++k)
            dstRe[k] = out[2 * k], dstIm[k] = out[2 * k + 1];
    }

    template <bool inverse>
    void splitTransform (const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int64_t n,
                         const float* twiddles, const int32_t* bitReverseTable, float* work)
    {
        if (n == 8)
            return splitDirect8<inverse> (srcRe, srcIm, dstRe, dstIm);
        if (isAligned16 (srcRe) && isAligned16 (srcIm))
            splitFirstPass<inverse, true> (srcRe, srcIm, work, n, bitReverseTable);
        else
            splitFirstPass<inverse, false> (srcRe, srcIm, work, n, bitReverseTable);
        splitLaterPasses<inverse> (work, dstRe, dstIm, n, twiddles);
    }
} // namespace

void SSE_NAME (cfftForwardSplit) (const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int32_t n,
                                  const float* twiddles, const int32_t* bitReverseTable, float* work)
{
    splitTransform<false> (srcRe, srcIm, dstRe, dstIm, n, twiddles, bitReverseTable, work);
}

void SSE_NAME (cfftInverseSplit) (const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int32_t n,
                                  const float* twiddles, const int32_t* bitReverseTable, float* work)
{
    splitTransform<true> (srcRe, srcIm, dstRe, dstIm, n, twiddles, bitReverseTable, work);
}

void SSE_NAME (cfftForwardSplitInPlace) (float* re, float* im, int64_t n, const float* twiddles, float* work)
{
    splitReversedFirstPass<false> (re, im, work, n);
    splitLaterPasses<false> (work, re, im, n, twiddles);
}

void SSE_NAME (cfftInverseSplitInPlace) (float* re, float* im, int64_t n, const float* twiddles, float* work)
{
    splitReversedFirstPass<true> (re, im, work, n);
    splitLaterPasses<true> (work, re, im, n, twiddles);
}
} // namespace tavrin::kernels
