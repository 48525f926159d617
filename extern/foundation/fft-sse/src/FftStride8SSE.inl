// The SSE4.2 build's stride-8 sub-transforms and its radix-8 final passes over sub-transforms in
// natural order. Nothing in the library calls them.
// Needs: FftSseBuild.h included with FFT_SSE_BUILD 4, FftRadixSSE.inl and FftBlocksSSE.inl before it.

namespace tavrin::kernels
{
namespace
{
    // The first pass of the four sub-transforms of length s: for table entry e (4e = 8 rev (i)) the
    // values 4e + l + 2s r, r = 0 .. 3, are the inputs of group i of residue l's first radix-4 pass;
    // the block of residue l goes to quarter l of buf. The interleaved input holds residues 0, 1 and 2,
    // 3 in two vectors, as the radix kernels' first pass holds its two neighbours.
    template <bool inverse>
    void subFirstPass (const float* input, float* buf, int64_t s, const int32_t* bitReverseTable)
    {
        int64_t e = 0;
        for (int64_t i = 0;;)
        {
            const float* p = input + 8 * e;
            V lo[4], hi[4];
            for (int r = 0; r < 4; ++r)
                lo[r] = _mm_loadu_ps (p + 4 * s * r), hi[r] = _mm_loadu_ps (p + 4 * s * r + 4);
            radix4Pairs<inverse> (lo[0], lo[1], lo[2], lo[3]);
            radix4Pairs<inverse> (hi[0], hi[1], hi[2], hi[3]);
            _MM_TRANSPOSE4_PS (lo[0], lo[1], lo[2], lo[3]); // re, im of residue 0, then of residue 1
            _MM_TRANSPOSE4_PS (hi[0], hi[1], hi[2], hi[3]);
            float* block = buf + 8 * i;
            storeBlock (block, { lo[0], lo[1] });
            storeBlock (block + 2 * s, { lo[2], lo[3] });
            storeBlock (block + 4 * s, { hi[0], hi[1] });
            storeBlock (block + 6 * s, { hi[2], hi[3] });
            ++i;
            e = bitReverseTable[i];
            if (e == 0)
                break;
        }
    }

    template <bool inverse>
    void subFirstPassSplit (const float* re, const float* im, float* buf, int64_t s, const int32_t* bitReverseTable)
    {
        int64_t e = 0;
        for (int64_t i = 0;;)
        {
            Cx x[4];
            for (int r = 0; r < 4; ++r)
                x[r] = { _mm_loadu_ps (re + 4 * e + 2 * s * r), _mm_loadu_ps (im + 4 * e + 2 * s * r) };
            radix4<inverse> (x[0], x[1], x[2], x[3]);
            Cx blocks[4];
            blocksFromLanes (x[0], x[1], x[2], x[3], blocks);
            for (int l = 0; l < 4; ++l)
                storeBlock (buf + 8 * i + 2 * s * l, blocks[l]);
            ++i;
            e = bitReverseTable[i];
            if (e == 0)
                break;
        }
    }

    // The later passes of each quarter; buf may be output.
    template <bool inverse>
    void subLaterPasses (float* buf, float* output, int64_t s, const float* twiddles)
    {
        for (int64_t l = 0; l < 4; ++l)
        {
            float* quarter = buf + 2 * s * l;
            float* out = output + 2 * s * l;
            if (quarter == out)
                laterPasses<inverse> (quarter, ToWorking { out }, s, twiddles);
            else if (isAligned16 (out))
                laterPasses<inverse> (quarter, ToQuadSplit<true> { out }, s, twiddles);
            else
                laterPasses<inverse> (quarter, ToQuadSplit<false> { out }, s, twiddles);
        }
    }

    template <bool inverse>
    void subTransforms (const float* input, float* output, int64_t s, const float* twiddles, const int32_t* bitReverseTable,
                        float* work)
    {
        float* buf = isAligned16 (output) ? output : work;
        subFirstPass<inverse> (input, buf, s, bitReverseTable);
        subLaterPasses<inverse> (buf, output, s, twiddles);
    }

    // y (j + k s) = sum over q of W_8s^((j + k s) q) a_q (j): block q twiddled by block q of the run,
    // then the length-8 DFT over q.
    template <bool inverse, typename Out>
    void radix8Final (const float* input, Out out, int64_t s, int64_t count, const float* twiddles)
    {
        const float* w = twiddles;
        for (int64_t j = 0; j < count; j += 4, w += 56)
        {
            const float* p = input + 2 * j;
            Cx sub[8];
            sub[0] = loadBlock (p);
            for (int q = 1; q < 8; ++q)
                sub[q] = twiddle<inverse> (loadBlock (p + 2 * s * q), loadBlock (w + 8 * (q - 1)));
            Cx y[8];
            radix8<inverse> (sub, y);
            for (int k = 0; k < 8; ++k)
                out.put (j + k * s, y[k]);
        }
    }
} // namespace

void cfftForwardSubTransforms_SSE4 (const float* input, float* output, uint64_t s, const float* twiddles,
                                    const int32_t* bitReverseTable, float* work)
{
    subTransforms<false> (input, output, int64_t (s), twiddles, bitReverseTable, work);
}

void cfftInverseSubTransforms_SSE4 (const float* input, float* output, uint64_t s, const float* twiddles,
                                    const int32_t* bitReverseTable, float* work)
{
    subTransforms<true> (input, output, int64_t (s), twiddles, bitReverseTable, work);
}

void cfftForwardSubTransformsSplit_SSE4 (const float* inputRe, const float* inputIm, float* output, uint64_t s,
                                         const float* twiddles, const int32_t* bitReverseTable)
{
    subFirstPassSplit<false> (inputRe, inputIm, output, int64_t (s), bitReverseTable);
    subLaterPasses<false> (output, output, int64_t (s), twiddles);
}

void cfftInverseSubTransformsSplit_SSE4 (const float* inputRe, const float* inputIm, float* output, uint64_t s,
                                         const float* twiddles, const int32_t* bitReverseTable)
{
    subFirstPassSplit<true> (inputRe, inputIm, output, int64_t (s), bitReverseTable);
    subLaterPasses<true> (output, output, int64_t (s), twiddles);
}

void cfftForwardRadix8Final_SSE4 (const float* input, float* output, uint64_t s, int64_t count, const float* twiddles)
{
    if (isAligned16 (output))
        radix8Final<false> (input, ToInterleaved<true> { output }, int64_t (s), count, twiddles);
    else
        radix8Final<false> (input, ToInterleaved<false> { output }, int64_t (s), count, twiddles);
}

void cfftInverseRadix8Final_SSE4 (const float* input, float* output, uint64_t s, int64_t count, const float* twiddles)
{
    if (isAligned16 (output))
        radix8Final<true> (input, ToInterleaved<true> { output }, int64_t (s), count, twiddles);
    else
        radix8Final<true> (input, ToInterleaved<false> { output }, int64_t (s), count, twiddles);
}

void cfftForwardRadix8FinalSplit_SSE4 (const float* input, float* outputRe, float* outputIm, uint64_t s, int32_t count,
                                       const float* twiddles)
{
    if (isAligned16 (outputRe) && isAligned16 (outputIm))
        radix8Final<false> (input, ToSplit<true> { outputRe, outputIm }, int64_t (s), count, twiddles);
    else
        radix8Final<false> (input, ToSplit<false> { outputRe, outputIm }, int64_t (s), count, twiddles);
}

void cfftInverseRadix8FinalSplit_SSE4 (const float* input, float* outputRe, float* outputIm, uint64_t s, int32_t count,
                                       const float* twiddles)
{
    if (isAligned16 (outputRe) && isAligned16 (outputIm))
        radix8Final<true> (input, ToSplit<true> { outputRe, outputIm }, int64_t (s), count, twiddles);
    else
        radix8Final<true> (input, ToSplit<false> { outputRe, outputIm }, int64_t (s), count, twiddles);
}
} // namespace tavrin::kernels
