/*
 * Computes forward and inverse complex transforms whose real and imaginary parts sit in two
 * arrays, by wrapping the interleaved radix kernels. One path takes input in natural order with a
 * ready bit-reversal table. The other works in place on bit-reversed input, undoes that order
 * while it interleaves, and builds the table in the work buffer on each call. The caller sizes
 * that buffer with the byte count function first. The radix-2 passes stand apart: they finish a
 * partly done interleaved transform in place.
 */
#include "foundation/fft/CfftSplitAVX.h"
#include "foundation/fft/RfftAVX.h"

#include <cstdint>

// The split-array transforms run the radix passes on an interleaved copy in the work buffer: one pass
// in that gathers the two arrays (through the bit reversal for the already reversed input), the
// radix transform from that copy into a second aligned area, one pass out that splits the parts.
namespace tavrin::kernels
{
namespace
{
    int64_t align32 (int64_t v) { return (v + 31) & ~int64_t (31); }

    float* alignUp (void* p) { return reinterpret_cast<float*> ((reinterpret_cast<uintptr_t> (p) + 31) & ~uintptr_t (31)); }

    // Smallest m with 2^m at least n: 8 gives 3, and n = 1 gives 0.
    int log2Of (int n)
    {
        int m = 0;
        while ((1 << m) < n)
            ++m;
        return m;
    }

    template <bool inverse>
    void transform (const float* in, float* out, int n, const float* twiddles, const int32_t* bitReverseTable)
    {
        if (inverse)
            cfftInverseRadix_AVX (in, out, n, twiddles, bitReverseTable, nullptr);
        else
            cfftForwardRadix_AVX (in, out, n, twiddles, bitReverseTable, nullptr);
    }

    void splitOut (const float* from, float* re, float* im, int n)
    {
        for (int t = 0; t < n; ++t)
        {
            re[t] = from[2 * t];
            im[t] = from[2 * t + 1];
        }
    }

    // Both sources are copied to the work buffer before anything is written to the destinations,
    // so these may be the source arrays themselves.
    template <bool inverse>
    void radixSplit (const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int n, const float* twiddles,
                     const int32_t* bitReverseTable, void* work)
    {
        float* in = alignUp (work);
        // 2 n floats are 8 n bytes, so out keeps the 32-byte alignment of in when n is a multiple
        // of 4.
        float* out = in + 2 * int64_t (n);
        for (int t = 0; t < n; ++t)
        {
            in[2 * t] = srcRe[t];
            in[2 * t + 1] = srcIm[t];
        }
        transform<inverse> (in, out, n, twiddles, bitReverseTable);
        splitOut (out, dstRe, dstIm, n);
    }

    template <bool inverse>
    void fromReversedSplit (float* re, float* im, int n, const float* twiddles, void* work)
    {
        float* in = alignUp (work);
        float* out = in + 2 * int64_t (n);
        // The table takes the space behind the two areas, which the n + 4 bytes in the size
        // function pay for.
        auto* table = reinterpret_cast<int32_t*> (out + 2 * int64_t (n));
        const int m = log2Of (n);
        fftBuildBitReverseTable (m, table);
        // Element i holds x (rev (i)): put it back at rev (i), counting rev (i) in reversed order.
        int32_t r = 0;
        // r counts with the carry running down from the top bit: for n = 8 it takes 0, 4, 2, 6, 1,
        // 5, 3, 7. The inner loop clears the leading ones and the next bit is set.
        for (int32_t i = 0; i < n; ++i)
        {
            in[2 * int64_t (r)] = re[i];
            in[2 * int64_t (r) + 1] = im[i];
            int32_t bit = n >> 1;
            while (bit != 0 && (r & bit) != 0)
            {
                r ^= bit;
                bit >>= 1;
            }
            r |= bit;
        }
        transform<inverse> (in, out, n, twiddles, table);
        splitOut (out, re, im, n);
    }

    // Each pass joins pairs of finished blocks of `length` values into blocks twice as long.
    // blockLen must be at least 1, as the stride divides by it; with blockLen at or above count
    // nothing is done.
    template <bool inverse>
    void radix2Passes (float* data, int count, int blockLen, const float* twiddles)
    {
        for (int64_t length = blockLen; length < count; length *= 2)
        {
            // The one table serves blocks of 2 * length values by skipping: with count 16 and
            // length 2 the stride is 4, so k = 0, 1 read roots 0 and 4. The index stays below
            // count / 2.
            const int64_t stride = count / (2 * length);
            for (int64_t base = 0; base < count; base += 2 * length)
                for (int64_t k = 0; k < length; ++k)
                {
                    float* a = data + 2 * (base + k);
                    float* b = a + 2 * length;
                    const float wr = twiddles[2 * k * stride], wi = twiddles[2 * k * stride + 1];
                    // The inverse multiplies by the conjugate of the stored root, so both
                    // directions share one table. Nothing is scaled here.
                    const float tr = inverse ? wr * b[0] + wi * b[1] : wr * b[0] - wi * b[1];
                    const float ti = inverse ? wr * b[1] - wi * b[0] : wr * b[1] + wi * b[0];
                    const float ar = a[0], ai = a[1];
                    a[0] = ar + tr;
                    a[1] = ai + ti;
                    b[0] = ar - tr;
                    b[1] = ai - ti;
                }
        }
    }
} // namespace

// Two areas of n complex floats take 16 n bytes, the table gets n + 4 rounded up, and the last 32
// cover the at most 31 bytes that alignUp skips.
int64_t cfftSplitWorkBytes_AVX (int n) { return 16 * int64_t (n) + align32 (int64_t (n) + 4) + 32; }

void cfftForwardRadixSplit_AVX (const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int n,
                                const float* twiddles, const int32_t* bitReverseTable, void* work)
{
    radixSplit<false> (srcRe, srcIm, dstRe, dstIm, n, twiddles, bitReverseTable, work);
}

void cfftInverseRadixSplit_AVX (const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int n,
                                const float* twiddles, const int32_t* bitReverseTable, void* work)
{
    radixSplit<true> (srcRe, srcIm, dstRe, dstIm, n, twiddles, bitReverseTable, work);
}

void cfftForwardFromReversedSplit_AVX (float* re, float* im, int n, const float* twiddles, void* work)
{
    fromReversedSplit<false> (re, im, n, twiddles, work);
}

void cfftInverseFromReversedSplit_AVX (float* re, float* im, int n, const float* twiddles, void* work)
{
    fromReversedSplit<true> (re, im, n, twiddles, work);
}

// The two unnamed ints are ignored; they are there for the signature alone.
void cfftForwardRadix2Passes_AVX (float* data, int count, int blockLen, const float* twiddles, int, int)
{
    radix2Passes<false> (data, count, blockLen, twiddles);
}

void cfftInverseRadix2Passes_AVX (float* data, int count, int blockLen, const float* twiddles, int, int)
{
    radix2Passes<true> (data, count, blockLen, twiddles);
}
} // namespace tavrin::kernels
