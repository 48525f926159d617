/*
 * Plans and runs complex transforms too large for one leaf kernel. Setup writes, one after the
 * other, the tile permutation tables, the leaf twiddles and a twiddle table per level, and records
 * pointers and work size in the spec. A run first permutes the input into bit-reversed order in 64
 * x 64 tiles, then transforms leaf blocks and joins them column tile by column tile, recursing
 * when a block still exceeds the leaf limit. The combining loop reads its twiddles with a moving
 * cursor, so its order of stages must match that of the table writer. One work buffer serves the
 * permutation, the leaves and the tiles in turn.
 */
#include "foundation/fft/FftLargeAVX.h"
#include "foundation/fft/RfftAVX.h"
#include "foundation/vector/VectorKernelsAVX.h"

#include <immintrin.h>

#include <cstdint>
#include <cstring>

// The large-order plan and its passes. Values in the 8-wide split layout: each run of 8 complex
// values holds 8 real parts, then 8 imaginary parts. The inverse kernels run the forward arithmetic on
// values whose parts are exchanged on load and store, which conjugates every rotation.
namespace tavrin::kernels
{
namespace
{
    // A tile fixes 6 index bits at the top and 6 at the bottom, so it has 4096 values, or 32768
    // bytes.
    constexpr int tileBits = 6, tileSide = 1 << tileBits, tileValues = tileSide * tileSide;
    constexpr int maxLeafOrder = 18;
    // copyBytes_AVX takes its size as an int, so large arrays are copied in 64 MB chunks. Copies
    // start at order 23, which is exactly one chunk, so larger arrays are whole multiples of it.
    constexpr int64_t copyChunkBytes = int64_t (1) << 26;

    // Bits taken off by the combining stages of a level. Order 20 splits into 16 blocks of order
    // 16; order 27 into 256 blocks of order 19, which splits once more into 16 of order 15.
    int largeSplit (int k) { return k <= 18 ? 0 : k <= 22 ? 4 : 8; }
    // The split bits plus the 6 column bits: 16 rows of 64 values are order 10, 256 rows are order
    // 14.
    int largeTile (int k) { return k <= 18 ? 0 : k <= 22 ? 10 : 14; }

    int64_t align32 (int64_t v) { return (v + 31) & ~int64_t (31); }

    template <typename T>
    T* alignUp (T* p)
    {
        return reinterpret_cast<T*> ((reinterpret_cast<uintptr_t> (p) + 31) & ~uintptr_t (31));
    }

    // Reverses the low `bits` bits of v.
    int64_t reverseBits (int64_t v, int bits)
    {
        int64_t r = 0;
        for (int i = 0; i < bits; ++i, v >>= 1)
            r = (r << 1) | (v & 1);
        return r;
    }

    // The stages that combine 2^s blocks: radix 4 when 2, 4 or 6 bits remain, else radix 8.
    int combineRadix (int remaining) { return remaining == 2 || remaining == 4 || remaining == 6 ? 4 : 8; }

    // cos and -sin of 2 pi a / N from the quarter-wave table s, q = N / 4; negation as 0 - x.
    void rootAt (const float* s, int64_t q, int64_t a, float& re, float& im)
    {
        if (a <= q)
            re = s[q - a], im = 0.0f - s[a];
        else if (a <= 2 * q)
            re = 0.0f - s[a - q], im = 0.0f - s[2 * q - a];
        else if (a <= 3 * q)
            re = 0.0f - s[3 * q - a], im = s[a - 2 * q];
        else
            re = s[a - 3 * q], im = s[4 * q - a];
    }

    // The twiddles of one level of order k, tile after tile, stage after stage, run after run.
    float* writeLevelTable (float* w, int k, const float* sine, int sineOrder)
    {
        const int s = largeSplit (k);
        const int64_t d = int64_t (1) << (k - s), n = int64_t (1) << sineOrder, q = n / 4;
        for (int64_t g = 0; g < d; g += tileSide)
        {
            int64_t span = tileSide, length = d;
            for (int consumed = 0; consumed < s;)
            {
                const int r = combineRadix (s - consumed);
                const int bits = r == 4 ? 2 : 3;
                length *= r;
                const bool last = consumed + bits == s;
                // The last stage stores powers 1 and 2 for half the span; combine4 derives the
                // third power and the second half from them.
                const int powers = last ? 2 : r - 1;
                const int64_t runs = last ? span / 2 : span, stride = n / length;
                for (int64_t p0 = 0; p0 < runs; p0 += 8)
                    for (int power = 1; power <= powers; ++power, w += 16)
                        for (int64_t i = 0; i < 8; ++i)
                        {
                            // Value p of a tile lies in row p / 64, and rows are d apart. With d =
                            // 65536 and g = 128, p = 70 is row 1, column 6, so j = 65670.
                            const int64_t p = p0 + i, j = (p / tileSide) * d + g + p % tileSide;
                            // Up to seven times j can exceed a full turn, so the remainder brings
                            // the angle back into the range rootAt accepts.
                            rootAt (sine, q, (power * j * stride) % n, w[i], w[8 + i]);
                        }
                span *= r;
                consumed += bits;
            }
        }
        return w;
    }
} // namespace

// Builds the list for 2^a elements: pairs from the front, self-reversed indices from the back.
// Pair entries and self entries together number slots - 1, so the 0 written at out[pairs] fills
// the one gap left between them. For a = 4 the result is 4, 8, 0, 12, 0. Uses slots + 1 entries
// and returns the next 32-byte boundary after them; for a below 2 nothing is written.
int32_t* fftBuildSwapPairs_AVX (int a, int32_t* out)
{
    if (a < 2)
        return out;
    const int bits = a - 2, slots = 1 << bits;
    int pairs = 0, self = slots - 1;
    for (int k = 1; k < slots; ++k)
    {
        const int c = int (reverseBits (k, bits));
        if (k < c)
        {
            out[pairs++] = 4 * k;
            out[pairs++] = 4 * c;
        }
        else if (k == c)
            out[self--] = 4 * k;
    }
    out[pairs] = 0;
    out[slots] = 0;
    return alignUp (out + slots + 1);
}

// Writes, for each 64-column tile j, the first column of its partner, then the swap list for one
// tile. With m = 20 and bits = 6 there are 256 tiles, and j = 1 gets 128 << 6 = 8192. m must be at
// least 2 * bits.
int32_t* fftBuildLargeBitReverseTables_AVX (int m, int bits, int32_t* out)
{
    const int partnerBits = m - 2 * bits;
    const int64_t count = int64_t (1) << partnerBits;
    // A reversed counter: add one with the carry running from the top bit down.
    int64_t c = 0;
    out[0] = 0;
    for (int64_t j = 1; j < count; ++j)
    {
        int64_t h = count / 2;
        // j stays below count, so the carry finds a clear bit before h runs out.
        while (h > 0 && (c & h) != 0)
            c -= h, h /= 2;
        c += h;
        out[j] = int32_t (c << bits);
    }
    return fftBuildSwapPairs_AVX (2 * bits, out + count);
}

// Lays out the leaf twiddles first, then the level tables from the deepest outwards, so the table
// of depth 0 comes last. Returns the end of the space used.
void* fftLargeLevelTwiddles_AVX (RealFftSpec* spec, int k, const float* sineTable, int sineOrder, int depth, void* area, void* initFree)
{
    const int sub = k - largeSplit (k);
    float* level = nullptr;
    if (sub <= maxLeafOrder)
    {
        auto* leaf = static_cast<float*> (area);
        spec->twiddles = leaf;
        level = cfftTwiddles_AVX (sub, sineTable, sineOrder, leaf);
        // This assigns rather than raises workBytes, so the leaf must be planned before the levels
        // compare their tile sizes with it, as the recursion ensures.
        spec->workBytes = int32_t (align32 (8 * (int64_t (1) << sub)));
    }
    else
        level = static_cast<float*> (fftLargeLevelTwiddles_AVX (spec, sub, sineTable, sineOrder, depth + 1, area, initFree));
    spec->levelTwiddles[depth] = level;
    writeLevelTable (level, k, sineTable, sineOrder);
    const int64_t tileBytes = 8 * (int64_t (1) << largeTile (k));
    if (spec->workBytes < tileBytes)
        spec->workBytes = int32_t (tileBytes);
    // One float per value of the level is reserved. That is enough: with a split of 4 a tile
    // column writes 384 + 512 = 896 of its 1024 floats, with 8 it writes 16256 of 16384.
    return reinterpret_cast<uint8_t*> (level) + 4 * (int64_t (1) << k);
}

// The twiddle area starts where the swap list ends, already aligned. permute later reads the
// tables through spec->bitReverseTable, which is not set here and must point to tableArea.
void* rfftInitLarge_AVX (RealFftSpec* spec, int m, const float* sineTable, int sineOrder, void* tableArea, void* initFree)
{
    int32_t* end = fftBuildLargeBitReverseTables_AVX (m, tileBits, static_cast<int32_t*> (tableArea));
    void* planEnd = fftLargeLevelTwiddles_AVX (spec, m, sineTable, sineOrder, 0, end, initFree);
    // permute holds two tiles at once, which takes 65536 bytes.
    if (spec->workBytes < 2 * tileValues * 8)
        spec->workBytes = 2 * tileValues * 8;
    return planEnd;
}

// --- passes --------------------------------------------------------------------------------------

void fftGatherTile_AVX (const float* src, float* tile, int stride, int rows, int cols)
{
    for (int r = 0; r < rows; ++r)
    {
        const float* from = src + 2 * int64_t (r) * stride;
        float* to = tile + 2 * int64_t (r) * cols;
        for (int i = 0; i < 2 * cols; i += 32)
        {
            const __m256 a = _mm256_loadu_ps (from + i), b = _mm256_loadu_ps (from + i + 8);
            const __m256 c = _mm256_loadu_ps (from + i + 16), d = _mm256_loadu_ps (from + i + 24);
            _mm256_storeu_ps (to + i, a);
            _mm256_storeu_ps (to + i + 8, b);
            _mm256_storeu_ps (to + i + 16, c);
            _mm256_storeu_ps (to + i + 24, d);
        }
    }
}

// The reverse of the gather, in groups of 8 values. With interleave set, split runs become pairs
// of real and imaginary part; otherwise the layout is kept.
void fftScatterTile_AVX (float* dst, const float* tile, int stride, int rows, int cols, int interleave)
{
    for (int r = 0; r < rows; ++r)
    {
        const float* from = tile + 2 * int64_t (r) * cols;
        float* to = dst + 2 * int64_t (r) * stride;
        for (int i = 0; i < 2 * cols; i += 16)
        {
            const __m256 re = _mm256_loadu_ps (from + i), im = _mm256_loadu_ps (from + i + 8);
            if (interleave != 0)
            {
                // Unpacking works within 128-bit halves: lo holds values 0, 1 and 4, 5, hi holds
                // 2, 3 and 6, 7. The permutes join the lower halves to 0..3 and the upper ones to
                // 4..7.
                const __m256 lo = _mm256_unpacklo_ps (re, im), hi = _mm256_unpackhi_ps (re, im);
                _mm256_storeu_ps (to + i, _mm256_permute2f128_ps (lo, hi, 0x20));
                _mm256_storeu_ps (to + i + 8, _mm256_permute2f128_ps (lo, hi, 0x31));
            }
            else
            {
                _mm256_storeu_ps (to + i, re);
                _mm256_storeu_ps (to + i + 8, im);
            }
        }
    }
}

// Exchanges whole 8-byte complex values, so the data must be interleaved at this point and not in
// split runs. The list has the format written by fftBuildSwapPairs_AVX.
void bitReverseSwap8_AVX (void* data, int count, const int32_t* swapList)
{
    if (count < 4)
        return;
    auto* bytes = static_cast<uint8_t*> (data);
    const int64_t h = count / 2;
    const auto exchange = [bytes] (int64_t a, int64_t b) {
        uint64_t x, y;
        std::memcpy (&x, bytes + 8 * a, 8);
        std::memcpy (&y, bytes + 8 * b, 8);
        std::memcpy (bytes + 8 * a, &y, 8);
        std::memcpy (bytes + 8 * b, &x, 8);
    };
    const int32_t* p = swapList;
    for (; *p != 0; p += 2)
    {
        const int64_t k = p[0] / 4, c = p[1] / 4;
        exchange (2 * k, 2 * c);
        exchange (2 * k + 1, h + 2 * c);
        exchange (h + 2 * k, 2 * c + 1);
        exchange (h + 2 * k + 1, h + 2 * c + 1);
    }
    // k = 0 from the terminator itself, then the self-reversed entries until the final 0.
    for (int64_t k = 0;;)
    {
        exchange (2 * k + 1, h + 2 * k);
        if (*++p == 0)
            break;
        k = *p / 4;
    }
}

namespace
{
    using V = __m256;

    // Eight complex values with their parts in separate registers.
    struct Cx
    {
        V re, im;
    };

    inline Cx operator+ (Cx a, Cx b) { return { _mm256_add_ps (a.re, b.re), _mm256_add_ps (a.im, b.im) }; }
    inline Cx operator- (Cx a, Cx b) { return { _mm256_sub_ps (a.re, b.re), _mm256_sub_ps (a.im, b.im) }; }
    inline Cx timesMinusI (Cx a) { return { a.im, _mm256_sub_ps (_mm256_setzero_ps(), a.re) }; }
    inline Cx timesI (Cx a) { return { _mm256_sub_ps (_mm256_setzero_ps(), a.im), a.re }; }

    inline Cx mul (Cx a, Cx w)
    {
        return { _mm256_sub_ps (_mm256_mul_ps (a.re, w.re), _mm256_mul_ps (a.im, w.im)),
                 _mm256_add_ps (_mm256_mul_ps (a.re, w.im), _mm256_mul_ps (a.im, w.re)) };
    }

    template <bool inverse>
    inline Cx load (const float* p)
    {
        const V a = _mm256_load_ps (p), b = _mm256_load_ps (p + 8);
        return inverse ? Cx { b, a } : Cx { a, b };
    }

    template <bool inverse>
    inline void store (float* p, Cx a)
    {
        _mm256_store_ps (p, inverse ? a.im : a.re);
        _mm256_store_ps (p + 8, inverse ? a.re : a.im);
    }

    inline Cx twiddleAt (const float* w) { return { _mm256_load_ps (w), _mm256_load_ps (w + 8) }; }

    // Length-4 DFT of subs x0..x3 in natural order, in place.
    inline void radix4 (Cx& x0, Cx& x1, Cx& x2, Cx& x3)
    {
        const Cx a = x0 + x2, b = x0 - x2, c = x1 + x3, d = x1 - x3;
        x0 = a + c;
        x2 = a - c;
        x1 = b + timesMinusI (d);
        x3 = b + timesI (d);
    }

    // Positions G 4l + q l + p hold the partial transforms of residues 0, 2, 1, 3.
    template <bool inverse>
    void combine4 (float* tile, int span, int groups, const float* w)
    {
        const int64_t l = span;
        if (groups == 1)
        {
            // Last stage: omega and omega^2 of the first half; the second half's are omega (1 - i) c
            // and -i omega^2.
            const V c = _mm256_set1_ps (0.70710677f);
            const auto butterfly = [tile, l] (int64_t p, Cx w1, Cx w2) {
                float* at = tile + 2 * p;
                const Cx x0 = load<inverse> (at), x1 = load<inverse> (at + 2 * l);
                const Cx x2 = load<inverse> (at + 4 * l), x3 = load<inverse> (at + 6 * l);
                // Multiplying x3 by omega^2 and then, within the sum and difference, by omega
                // gives it omega^3, so that power needs no table entry.
                const Cx t1 = mul (x1, w2), u = mul (x3, w2);
                const Cx sum = mul (x2 + u, w1), diff = mul (x2 - u, w1);
                const Cx a = x0 + t1, b = x0 - t1;
                store<inverse> (at, a + sum);
                store<inverse> (at + 2 * l, b + timesMinusI (diff));
                store<inverse> (at + 4 * l, a - sum);
                store<inverse> (at + 6 * l, b + timesI (diff));
            };
            for (int64_t p = 0; p < l / 2; p += 8, w += 32)
            {
                const Cx w1 = twiddleAt (w), w2 = twiddleAt (w + 16);
                butterfly (p, w1, w2);
                // Half a span further on, the angle has grown by an eighth of a turn and its
                // square by a quarter, which gives the factors named above.
                const Cx w1b = { _mm256_mul_ps (_mm256_add_ps (w1.re, w1.im), c), _mm256_mul_ps (_mm256_sub_ps (w1.im, w1.re), c) };
                butterfly (p + l / 2, w1b, timesMinusI (w2));
            }
            return;
        }
        for (int64_t group = 0; group < groups; ++group)
        {
            const float* tw = w;
            for (int64_t p = 0; p < l; p += 8, tw += 48)
            {
                float* at = tile + 2 * (group * 4 * l + p);
                Cx t0 = load<inverse> (at);
                Cx t2 = mul (load<inverse> (at + 2 * l), twiddleAt (tw + 16)); // residue 2: omega^2
                Cx t1 = mul (load<inverse> (at + 4 * l), twiddleAt (tw));      // residue 1: omega
                Cx t3 = mul (load<inverse> (at + 6 * l), twiddleAt (tw + 32));
                radix4 (t0, t1, t2, t3);
                store<inverse> (at, t0);
                store<inverse> (at + 2 * l, t1);
                store<inverse> (at + 4 * l, t2);
                store<inverse> (at + 6 * l, t3);
            }
        }
    }

    // Positions G 8l + q l + p hold the residues 0, 4, 2, 6, 1, 5, 3, 7.
    template <bool inverse>
    void combine8 (float* tile, int span, int groups, const float* w)
    {
        const int64_t l = span;
        const V c = _mm256_set1_ps (0.70710677f);
        for (int64_t group = 0; group < groups; ++group)
        {
            const float* tw = w;
            for (int64_t p = 0; p < l; p += 8, tw += 112)
            {
                float* at = tile + 2 * (group * 8 * l + p);
                const auto x = [at, l] (int q) { return load<inverse> (at + 2 * q * l); };
                const auto power = [tw] (int e) { return twiddleAt (tw + 16 * (e - 1)); };
                // The third quarter-run holds residue 2 and the second residue 4, so they are
                // passed on as e1 and e2 to put radix4's input in natural order.
                Cx e0 = x (0), e2 = mul (x (1), power (4)), e1 = mul (x (2), power (2)), e3 = mul (x (3), power (6));
                radix4 (e0, e1, e2, e3);
                Cx o0 = mul (x (4), power (1)), o2 = mul (x (5), power (5)), o1 = mul (x (6), power (3)), o3 = mul (x (7), power (7));
                radix4 (o0, o1, o2, o3);
                // o_p times W_8^p.
                o1 = { _mm256_mul_ps (c, _mm256_add_ps (o1.re, o1.im)), _mm256_mul_ps (c, _mm256_sub_ps (o1.im, o1.re)) };
                o2 = timesMinusI (o2);
                o3 = { _mm256_mul_ps (c, _mm256_sub_ps (o3.im, o3.re)), _mm256_sub_ps (_mm256_setzero_ps(), _mm256_mul_ps (c, _mm256_add_ps (o3.re, o3.im))) };
                const Cx y[8] = { e0 + o0, e1 + o1, e2 + o2, e3 + o3, e0 - o0, e1 - o1, e2 - o2, e3 - o3 };
                for (int q = 0; q < 8; ++q)
                    store<inverse> (at + 2 * q * l, y[q]);
            }
        }
    }
} // namespace

// The unnamed second pointer is ignored; the four functions work in place on the tile.
void fftCombineRadix4Forward_AVX (float* tile, float*, int span, int groups, const float* w) { combine4<false> (tile, span, groups, w); }
void fftCombineRadix8Forward_AVX (float* tile, float*, int span, int groups, const float* w) { combine8<false> (tile, span, groups, w); }
void fftCombineRadix4Inverse_AVX (float* tile, float*, int span, int groups, const float* w) { combine4<true> (tile, span, groups, w); }
void fftCombineRadix8Inverse_AVX (float* tile, float*, int span, int groups, const float* w) { combine8<true> (tile, span, groups, w); }

namespace
{
    // dst[rev_m (i)] = src[i] in 64 x 64 tiles: tile j of the 64-row view goes to its partner's place,
    // reversed as a whole.
    void permute (const RealFftSpec* spec, const float* src, float* dst, int m, float* work)
    {
        // An index is read as 6 row bits, m - 12 tile bits and 6 column bits. Reversing the outer
        // 12 bits inside the tile and the middle ones by the partner table reverses the whole
        // index: with m = 20, index 1 becomes tile value 2048, row 32, and so 32 * 16384 = 2^19.
        const int64_t rowLength = int64_t (1) << (m - tileBits), tiles = int64_t (1) << (m - 2 * tileBits);
        const int32_t* partners = spec->bitReverseTable;
        const int32_t* swapList = partners + tiles;
        float* first = work;
        float* second = work + 2 * tileValues;
        const auto fetch = [&] (const float* from, int64_t column, float* tile) {
            fftGatherTile_AVX (from + 2 * column, tile, int (rowLength), tileSide, tileSide);
            bitReverseSwap8_AVX (tile, tileValues, swapList);
        };
        const auto put = [&] (int64_t column, const float* tile) {
            fftScatterTile_AVX (dst + 2 * column, tile, int (rowLength), tileSide, tileSide, 0);
        };

        if (src != dst && m <= 22)
        {
            for (int64_t j = 0; j < tiles; ++j)
            {
                // Partners are mutual, so the tile that belongs at j can be fetched from
                // partners[j] and written in target order.
                fetch (src, partners[j], first);
                put (j * tileSide, first);
            }
            return;
        }
        if (src != dst)
        {
            const int64_t bytes = 8 * (int64_t (1) << m);
            for (int64_t at = 0; at < bytes; at += copyChunkBytes)
                copyBytes_AVX (reinterpret_cast<const uint8_t*> (src) + at, reinterpret_cast<uint8_t*> (dst) + at, int (copyChunkBytes));
        }
        // In place, a pair is exchanged when its lower column comes up and skipped at the higher
        // one. Both tiles are fetched before the first is put back, since each lands on the
        // other's source.
        for (int64_t j = 0; j < tiles; ++j)
        {
            const int64_t column = j * tileSide, partner = partners[j];
            if (column < partner)
            {
                fetch (dst, column, first);
                fetch (dst, partner, second);
                put (partner, first);
                put (column, second);
            }
            else if (column == partner)
            {
                fetch (dst, column, first);
                put (column, first);
            }
        }
    }

    // The leaves (or the deeper level) of a level of order k, then its combining stages; the
    // scatters interleave at depth 0 only.
    template <bool inverse>
    void runLevel (const RealFftSpec* spec, float* data, int k, int depth, float* work)
    {
        const int s = largeSplit (k);
        const int64_t d = int64_t (1) << (k - s), blocks = int64_t (1) << s;
        // Scaling happens at the leaves alone, so a value is scaled once however deep the
        // recursion goes. As the transform is linear, the result is scaled by the same factor.
        const bool scaled = (inverse ? spec->scaleInverse : spec->scaleForward) != 0;
        for (int64_t b = 0; b < blocks; ++b)
        {
            float* block = data + 2 * b * d;
            if (k - s <= maxLeafOrder)
            {
                if (inverse)
                    cfftInverseFromReversed_AVX (block, int (d), spec->twiddles, work, 0);
                else
                    cfftForwardFromReversed_AVX (block, int (d), spec->twiddles, work, 0);
                if (scaled)
                    vecMulConst_AVX (spec->scale, block, int (2 * d));
            }
            else
                runLevel<inverse> (spec, block, k - s, depth + 1, work);
        }

        // The cursor runs through the table across tiles without a reset. Its steps are the floats
        // writeLevelTable wrote for the same stage, and a change to either side has to be made in
        // both.
        const float* cursor = spec->levelTwiddles[depth];
        for (int64_t g = 0; g < d; g += tileSide)
        {
            // A tile takes the same 64 columns from each block, one block per row. The leaves have
            // finished with the work buffer by now, so it can be reused.
            fftGatherTile_AVX (data + 2 * g, work, int (d), int (blocks), tileSide);
            int groups = int (blocks), span = tileSide;
            for (int consumed = 0; consumed < s;)
            {
                if (combineRadix (s - consumed) == 4)
                {
                    groups /= 4;
                    if (inverse)
                        fftCombineRadix4Inverse_AVX (work, work, span, groups, cursor);
                    else
                        fftCombineRadix4Forward_AVX (work, work, span, groups, cursor);
                    // Two powers over half the span are 2 floats per value, three powers over all
                    // of it 6, and seven in the radix-8 stage 14.
                    cursor += (groups == 1 ? 2 : 6) * int64_t (span);
                    span *= 4;
                    consumed += 2;
                }
                else
                {
                    groups /= 8;
                    if (inverse)
                        fftCombineRadix8Inverse_AVX (work, work, span, groups, cursor);
                    else
                        fftCombineRadix8Forward_AVX (work, work, span, groups, cursor);
                    cursor += 14 * int64_t (span);
                    span *= 8;
                    consumed += 3;
                }
            }
            // A deeper level keeps the split layout because the stages of the level above read it;
            // the outermost one delivers interleaved values.
            fftScatterTile_AVX (data + 2 * g, work, int (d), int (blocks), tileSide, depth == 0 ? 1 : 0);
        }
    }
} // namespace

// Expects data already in bit-reversed order. The result is interleaved only when depth is 0.
void cfftForwardLargeLevel_AVX (const RealFftSpec* spec, float* data, int k, int depth, void* work)
{
    runLevel<false> (spec, data, k, depth, static_cast<float*> (work));
}

void cfftInverseLargeLevel_AVX (const RealFftSpec* spec, float* data, int k, int depth, void* work)
{
    runLevel<true> (spec, data, k, depth, static_cast<float*> (work));
}

// src may equal dst; the permutation then runs in place, and the level always works on dst. work
// must be 32-byte aligned and hold spec->workBytes bytes. m must be the order the spec was planned
// for.
void rfftForwardLarge_AVX (const RealFftSpec* spec, const float* src, float* dst, int m, void* work)
{
    permute (spec, src, dst, m, static_cast<float*> (work));
    runLevel<false> (spec, dst, m, 0, static_cast<float*> (work));
}

// Uses the same tables as the forward run; the direction shows only in the exchanged parts, the
// leaf kernel and the scaling flag.
void rfftInverseLarge_AVX (const RealFftSpec* spec, const float* src, float* dst, int m, void* work)
{
    permute (spec, src, dst, m, static_cast<float*> (work));
    runLevel<true> (spec, dst, m, 0, static_cast<float*> (work));
}
} // namespace tavrin::kernels
