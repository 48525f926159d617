// The large-order plan and its passes, SSE builds. SSE2 instructions only.
// Needs: FftSseBuild.h, FftRadixSSE.inl (the vector helpers) and FftBlocksSSE.inl (the leaves, the
// bit reversal by table) included.

namespace tavrin::kernels
{
namespace
{
    constexpr int tileHalfBits = 6, tileSide = 1 << tileHalfBits, tilePoints = tileSide * tileSide;
    constexpr int tileBufferBytes = 2 * tilePoints * 8;

    int64_t reverseBits (int64_t v, int bits)
    {
        int64_t r = 0;
        for (int i = 0; i < bits; ++i, v >>= 1)
            r = (r << 1) | (v & 1);
        return r;
    }

    // The radix of the next combining pass with `remaining` stages left: the last pass is radix 4.
    int combineRadix (int remaining) { return remaining == 2 || remaining == 4 || remaining == 6 ? 4 : 8; }

    // cos and -sin of 2 pi r / g from the quarter-wave table of order sineOrder (stride f).
    void levelRoot (const float* sine, int64_t f, int64_t g, int64_t r, float& c, float& s)
    {
        const int64_t q = g / 4;
        if (r <= q)
            c = sine[(q - r) * f], s = -sine[r * f];
        else if (r <= 2 * q)
            c = -sine[(r - q) * f], s = -sine[(2 * q - r) * f];
        else if (r <= 3 * q)
            c = -sine[(3 * q - r) * f], s = sine[(r - 2 * q) * f];
        else
            c = sine[(r - 3 * q) * f], s = sine[(g - r) * f];
    }

    // The twiddles of the level of order n: batch after batch, pass after pass, row group after row
    // group, run of four columns after run, power after power.
    float* writeLevelTable (float* w, int n, const float* sine, int sineOrder)
    {
        const int v = splitExponent (n);
        const int64_t s = int64_t (1) << (n - v), cols = int64_t (1) << (blockExponent (n) - v);
        for (int64_t d = 0; d < s; d += cols)
        {
            int64_t p = 1;
            for (int stages = 0; stages < v;)
            {
                const int r = combineRadix (v - stages), bits = r == 4 ? 2 : 3;
                const bool last = stages + bits == v;
                const int64_t g = s * p * r, f = (int64_t (1) << sineOrder) / g;
                const int64_t rowGroups = last ? p / 2 : p;
                const int powers = last ? 2 : r - 1;
                for (int64_t i = 0; i < rowGroups; ++i)
                    for (int64_t j = 0; j < cols; j += 4)
                        for (int t = 1; t <= powers; ++t, w += 8)
                            for (int q = 0; q < 4; ++q)
                                levelRoot (sine, f, g, t * (i * s + d + j + q), w[q], w[4 + q]);
                stages += bits;
                p *= r;
            }
        }
        return w;
    }
} // namespace

// --- plan ----------------------------------------------------------------------------------------

int32_t* SSE_NAME (fftBuildSwapPairs) (int bits, int32_t* out)
{
    if (bits < 2)
        return out;
    const int b = bits - 2, slots = 1 << b;
    int pairs = 0, self = slots - 1;
    for (int k = 1; k < slots; ++k)
    {
        const int c = int (reverseBits (k, b));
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
    return alignUp32 (out + slots + 1);
}

int32_t* SSE_NAME (fftBuildLargeBitReverseTables) (int m, int halfBits, int32_t* out)
{
    const int64_t count = int64_t (1) << (m - 2 * halfBits);
    // A reversed counter: add one at the top bit, the carry running downwards.
    int64_t c = 0;
    out[0] = 0;
    for (int64_t t = 1; t < count; ++t)
    {
        int64_t h = count / 2;
        while (h > 0 && (c & h) != 0)
            c -= h, h /= 2;
        c += h;
        out[t] = int32_t (c << halfBits);
    }
    return SSE_NAME (fftBuildSwapPairs) (2 * halfBits, out + count);
}

void* SSE_NAME (rfftBuildLevel) (RealFftSpec* spec, int n, const float* sine, int sineOrder, int depth, void* cursor, void* initFree)
{
    const int leaf = n - splitExponent (n);
    auto* at = static_cast<float*> (cursor);
    if (leaf < leafLimit)
    {
        spec->twiddles = at;
        at = SSE_NAME (cfftTwiddles) (leaf, sine, sineOrder, at);
        spec->workBytes = int32_t (align32 (8 * (int64_t (1) << leaf)));
    }
    else
        at = static_cast<float*> (SSE_NAME (rfftBuildLevel) (spec, leaf, sine, sineOrder, depth + 1, at, initFree));
    spec->levelTwiddles[depth] = at;
    writeLevelTable (at, n, sine, sineOrder);
    const int64_t batchBytes = 8 * (int64_t (1) << blockExponent (n));
    if (spec->workBytes < batchBytes)
        spec->workBytes = int32_t (batchBytes);
    return reinterpret_cast<uint8_t*> (at) + 8 * (int64_t (1) << (n - 1));
}

void* SSE_NAME (rfftInitLarge) (RealFftSpec* spec, int m, const float* sine, int sineOrder, void* tablesStart, void* initFree)
{
    auto* start = static_cast<int32_t*> (tablesStart);
    int32_t* cursor = m < tileBitsFrom ? fftBuildBitReverseTable (m, start)
                                       : SSE_NAME (fftBuildLargeBitReverseTables) (m, tileHalfBits, start);
    void* end = SSE_NAME (rfftBuildLevel) (spec, m, sine, sineOrder, 0, cursor, initFree);
    if (m >= tileBitsFrom && spec->workBytes < tileBufferBytes)
        spec->workBytes = tileBufferBytes;
    return end;
}

// --- gather, scatter, bit reversal ---------------------------------------------------------------

void SSE_NAME (fftGatherBlock) (const float* from, float* block, int64_t stride, int rows, int cols)
{
    for (int r = 0; r < rows; ++r)
    {
        const float* s = from + 2 * int64_t (r) * stride;
        float* d = block + 2 * int64_t (r) * cols;
        for (int i = 0; i < 2 * cols; i += 16)
        {
            const V a = _mm_loadu_ps (s + i), b = _mm_loadu_ps (s + i + 4);
            const V c = _mm_loadu_ps (s + i + 8), e = _mm_loadu_ps (s + i + 12);
            _mm_storeu_ps (d + i, a);
            _mm_storeu_ps (d + i + 4, b);
            _mm_storeu_ps (d + i + 8, c);
            _mm_storeu_ps (d + i + 12, e);
        }
    }
}

void SSE_NAME (fftScatterBlock) (float* to, const float* block, int64_t stride, int rows, int cols, int final)
{
    for (int r = 0; r < rows; ++r)
    {
        const float* s = block + 2 * int64_t (r) * cols;
        float* d = to + 2 * int64_t (r) * stride;
        for (int i = 0; i < 2 * cols; i += 8)
        {
            const V re = _mm_loadu_ps (s + i), im = _mm_loadu_ps (s + i + 4);
            if (final == 1)
            {
                _mm_storeu_ps (d + i, _mm_unpacklo_ps (re, im));
                _mm_storeu_ps (d + i + 4, _mm_unpackhi_ps (re, im));
            }
            else
            {
                _mm_storeu_ps (d + i, re);
                _mm_storeu_ps (d + i + 4, im);
            }
        }
    }
}

namespace
{
    // The 2 x 2 exchanges of a swap list over points of `Point` bytes, any alignment: the pairs
    // until the 0, then point group 0 and the self-reversed entries until the final 0.
    template <typename Point>
    void reverseBySwapList (Point* data, int64_t n, int32_t first, int32_t second, const int32_t* rest)
    {
        if (n < 4)
            return;
        const int64_t half = n / 2;
        const auto load = [data] (int64_t i) {
            Point v;
            std::memcpy (&v, data + i, sizeof (Point));
            return v;
        };
        const auto put = [data] (int64_t i, const Point& v) { std::memcpy (data + i, &v, sizeof (Point)); };
        // Entry e of the list: first, second, then rest[e - 2].
        const auto entry = [first, second, rest] (int64_t e) { return e == 0 ? first : e == 1 ? second : rest[e - 2]; };
        const auto exchange = [&] (int64_t k, int64_t c) {
            const Point a0 = load (2 * k), a1 = load (2 * k + 1), a2 = load (half + 2 * k), a3 = load (half + 2 * k + 1);
            const Point b0 = load (2 * c), b1 = load (2 * c + 1), b2 = load (half + 2 * c), b3 = load (half + 2 * c + 1);
            put (2 * k, b0), put (2 * k + 1, b2), put (half + 2 * k, b1), put (half + 2 * k + 1, b3);
            put (2 * c, a0), put (2 * c + 1, a2), put (half + 2 * c, a1), put (half + 2 * c + 1, a3);
        };
        int64_t e = 0;
        for (; entry (e) != 0; e += 2)
            exchange (entry (e) / 4, entry (e + 1) / 4);
        for (int64_t k = 0;;)
        {
            const Point a = load (2 * k + 1), b = load (half + 2 * k);
            put (2 * k + 1, b), put (half + 2 * k, a);
            const int32_t next = entry (++e);
            if (next == 0)
                break;
            k = next / 4;
        }
    }

    struct Bytes8
    {
        uint32_t w[2];
    };
    struct Bytes16
    {
        uint64_t w[2];
    };
} // namespace

// 16-byte moves: points 2k, 2k + 1 are one vector.
void SSE_NAME (fftBitReverseTile) (float* block, int n, const int32_t* swapList)
{
    if (n < 4)
        return;
    const int64_t half = 2 * int64_t (n / 2); // in floats
    const auto exchange = [block, half] (int64_t k, int64_t c) {
        float* pk = block + 4 * k;
        float* pc = block + 4 * c;
        const V a = _mm_loadu_ps (pk), b = _mm_loadu_ps (pk + half);
        const V x = _mm_loadu_ps (pc), y = _mm_loadu_ps (pc + half);
        _mm_storeu_ps (pk, _mm_movelh_ps (x, y));
        _mm_storeu_ps (pk + half, _mm_movehl_ps (y, x));
        _mm_storeu_ps (pc, _mm_movelh_ps (a, b));
        _mm_storeu_ps (pc + half, _mm_movehl_ps (b, a));
    };
    const int32_t* p = swapList;
    for (; *p != 0; p += 2)
        exchange (p[0] / 4, p[1] / 4);
    for (int64_t k = 0;;)
    {
        float* pk = block + 4 * k;
        const V a = _mm_loadu_ps (pk), b = _mm_loadu_ps (pk + half);
        _mm_storeu_ps (pk, _mm_movelh_ps (a, b));
        _mm_storeu_ps (pk + half, _mm_movehl_ps (b, a));
        if (*++p == 0)
            break;
        k = *p / 4;
    }
}

namespace
{
    // The bit reversal of n = 2^m points by a BitReverseTable: 4 x 4 transpositions between the
    // groups g and g' = bitrev (g) of 16 points (four from each quarter); n = 8 directly. `walkSource`
    // visits the source groups from the last down, else the destination groups in order.
    template <typename Point>
    void reverseByTable (const Point* src, Point* dst, int64_t n, const int32_t* table, bool walkSource)
    {
        const auto load = [] (const Point* p, int64_t i) {
            Point v;
            std::memcpy (&v, p + i, sizeof (Point));
            return v;
        };
        const auto put = [] (Point* p, int64_t i, const Point& v) { std::memcpy (p + i, &v, sizeof (Point)); };
        if (n == 8)
        {
            Point x[8];
            for (int i = 0; i < 8; ++i)
                x[i] = load (src, i);
            for (int i = 0; i < 8; ++i)
                put (dst, reverseBits (i, 3), x[i]);
            return;
        }
        const int64_t quarter = n / 4, groups = n / 16;
        // Group g's points (a, b) go to group g', point (bitrev2 (b), bitrev2 (a)).
        const auto move = [&] (int64_t from, int64_t to, Point (&out)[16]) {
            for (int a = 0; a < 4; ++a)
                for (int b = 0; b < 4; ++b)
                    out[4 * reverseBits (b, 2) + reverseBits (a, 2)] = load (src, a * quarter + 4 * from + b);
            (void) to;
        };
        const auto write = [&] (int64_t to, const Point (&in)[16]) {
            for (int a = 0; a < 4; ++a)
                for (int b = 0; b < 4; ++b)
                    put (dst, a * quarter + 4 * to + b, in[4 * a + b]);
        };
        if (src == dst)
        {
            for (int64_t g = groups - 1; g >= 0; --g)
            {
                const int64_t partner = table[g] / 8;
                if (partner < g)
                    continue;
                Point x[16], y[16];
                move (g, partner, x);
                move (partner, g, y);
                write (partner, x);
                write (g, y);
            }
            return;
        }
        for (int64_t i = 0; i < groups; ++i)
        {
            const int64_t g = walkSource ? groups - 1 - i : i;
            Point x[16];
            if (walkSource)
            {
                move (g, table[g] / 8, x);
                write (table[g] / 8, x);
            }
            else
            {
                move (table[g] / 8, g, x);
                write (g, x);
            }
        }
    }
} // namespace

void SSE_NAME (fftBitReverseInPlaceReal) (float* data, int64_t n, const int32_t* table) { reverseByTable (data, data, n, table, true); }
void SSE_NAME (fftBitReverseCopyReal) (const float* src, float* dst, int64_t n, const int32_t* table)
{
    reverseByTable (src, dst, n, table, n < 131073);
}
void SSE_NAME (fftBitReverseInPlace64) (double* data, int64_t n, const int32_t* table) { reverseByTable (data, data, n, table, true); }
void SSE_NAME (fftBitReverseCopy64) (const double* src, double* dst, int64_t n, const int32_t* table)
{
    reverseByTable (src, dst, n, table, n <= 65536);
}
void SSE_NAME (fftBitReverseInPlace128) (double* data, int64_t n, const int32_t* table)
{
    reverseByTable (reinterpret_cast<Bytes16*> (data), reinterpret_cast<Bytes16*> (data), n, table, true);
}
void SSE_NAME (fftBitReverseCopy128) (const double* src, double* dst, int64_t n, const int32_t* table)
{
    reverseByTable (reinterpret_cast<const Bytes16*> (src), reinterpret_cast<Bytes16*> (dst), n, table, n < 65537);
}

void SSE_NAME (fftBitReverseTileReal) (float* block, int n, const SwapListRecord* list)
{
    reverseBySwapList (block, n, list->first, list->second, list->rest);
}
void SSE_NAME (fftBitReverseTileScalar) (float* block, int n, const SwapListRecord* list)
{
    reverseBySwapList (reinterpret_cast<Bytes8*> (block), n, list->first, list->second, list->rest);
}
void SSE_NAME (fftBitReverseTileRec) (float* block, int n, const SwapListRecord* list)
{
    reverseBySwapList (reinterpret_cast<Bytes8*> (block), n, list->first, list->second, list->rest);
}
void SSE_NAME (fftBitReverseTile128) (double* block, int n, const SwapListRecord* list)
{
    reverseBySwapList (reinterpret_cast<Bytes16*> (block), n, list->first, list->second, list->rest);
}

namespace
{
    template <typename Point>
    void reverseCopyBySwapList (const Point* src, Point* dst, int n, const SwapListRecord* list)
    {
        if (n < 8)
        {
            int bits = 0;
            while ((1 << bits) < n)
                ++bits;
            for (int i = 0; i < n; ++i)
                std::memcpy (dst + reverseBits (i, bits), src + i, sizeof (Point));
            return;
        }
        std::memcpy (dst, src, size_t (n) * sizeof (Point));
        reverseBySwapList (dst, n, list->first, list->second, list->rest);
    }
} // namespace

void SSE_NAME (fftBitReverseTileCopyReal) (const float* src, float* dst, int n, const SwapListRecord* list)
{
    reverseCopyBySwapList (src, dst, n, list);
}
void SSE_NAME (fftBitReverseTileCopy) (const float* src, float* dst, int n, const SwapListRecord* list)
{
    reverseCopyBySwapList (reinterpret_cast<const Bytes8*> (src), reinterpret_cast<Bytes8*> (dst), n, list);
}

void SSE_NAME (fftGatherBlockSplit) (const float* re, const float* im, float* block, int64_t stride, int rows, int cols)
{
    for (int r = 0; r < rows; ++r)
    {
        const float* sr = re + int64_t (r) * stride;
        const float* si = im + int64_t (r) * stride;
        float* d = block + 2 * int64_t (r) * cols;
        for (int i = 0; i < cols; i += 4)
        {
            _mm_storeu_ps (d + 2 * i, _mm_loadu_ps (sr + i));
            _mm_storeu_ps (d + 2 * i + 4, _mm_loadu_ps (si + i));
        }
    }
}

void SSE_NAME (fftScatterBlockSplit) (float* re, float* im, const float* block, int64_t stride, int rows, int cols)
{
    for (int r = 0; r < rows; ++r)
    {
        float* dr = re + int64_t (r) * stride;
        float* di = im + int64_t (r) * stride;
        const float* s = block + 2 * int64_t (r) * cols;
        for (int i = 0; i < cols; i += 4)
        {
            _mm_storeu_ps (dr + i, _mm_loadu_ps (s + 2 * i));
            _mm_storeu_ps (di + i, _mm_loadu_ps (s + 2 * i + 4));
        }
    }
}

namespace
{
    template <bool inverse>
    void combineRadix2 (float* data, int64_t total, int64_t block, const float* table)
    {
        for (int64_t span = block; span < total; span *= 2)
        {
            const int64_t stride = total / (2 * span);
            for (int64_t base = 0; base < total; base += 2 * span)
                for (int64_t j = 0; j < span; ++j)
                {
                    // W_(2 span)^j; the second half of the span turned by a quarter period (-i).
                    const bool turned = j >= span / 2 && span > 1;
                    const int64_t at = (turned ? j - span / 2 : j) * stride;
                    float c = table[2 * at], s = table[2 * at + 1];
                    if (turned)
                    {
                        const float t = c;
                        c = s, s = -t;
                    }
                    if (inverse)
                        s = -s;
                    float* a = data + 2 * (base + j);
                    float* b = a + 2 * span;
                    const float br = b[0] * c - b[1] * s, bi = b[1] * c + b[0] * s;
                    b[0] = a[0] - br, b[1] = a[1] - bi;
                    a[0] += br, a[1] += bi;
                }
        }
    }
} // namespace

void SSE_NAME (fftCombineRadix2Fwd) (float* data, int64_t total, int64_t block, const float* table, int, int)
{
    combineRadix2<false> (data, total, block, table);
}
void SSE_NAME (fftCombineRadix2Inv) (float* data, int64_t total, int64_t block, const float* table, int, int)
{
    combineRadix2<true> (data, total, block, table);
}

// --- column passes -------------------------------------------------------------------------------

namespace
{
    // The inverse passes run the forward arithmetic on values whose parts are exchanged on load and
    // store, which conjugates every twiddle and rotation.
    template <bool inverse>
    FFT_SSE_INLINE Cx loadColumn (const float* p)
    {
        const V a = _mm_load_ps (p), b = _mm_load_ps (p + 4);
        return inverse ? Cx { b, a } : Cx { a, b };
    }

    template <bool inverse>
    FFT_SSE_INLINE void storeColumn (float* p, Cx a)
    {
        _mm_store_ps (p, inverse ? a.im : a.re);
        _mm_store_ps (p + 4, inverse ? a.re : a.im);
    }

    FFT_SSE_INLINE Cx timesMinusI (Cx a) { return { a.im, negate (a.re) }; }
    FFT_SSE_INLINE Cx timesI (Cx a) { return { negate (a.im), a.re }; }

    template <bool inverse>
    void columnRadix4 (float* block, int64_t w, int64_t groups, const float* tw)
    {
        if (groups == 1)
        {
            // The table covers the first half of the positions with T1, T2; the second half uses
            // T1 (1 - i) / sqrt 2 and -i T2.
            const V h = _mm_set1_ps (0.70710677f);
            const auto butterfly = [block, w] (int64_t c, Cx t1, Cx t2) {
                float* p = block + 2 * c;
                const Cx a = loadColumn<inverse> (p), y1 = loadColumn<inverse> (p + 2 * w);
                const Cx y2 = loadColumn<inverse> (p + 4 * w), y3 = loadColumn<inverse> (p + 6 * w);
                const Cx b = twiddle<false> (y1, t2), e = twiddle<false> (y3, t2);
                const Cx u = twiddle<false> (y2 + e, t1), v = twiddle<false> (y2 - e, t1);
                const Cx sum = a + b, diff = a - b;
                storeColumn<inverse> (p, sum + u);
                storeColumn<inverse> (p + 2 * w, diff + timesMinusI (v));
                storeColumn<inverse> (p + 4 * w, sum - u);
                storeColumn<inverse> (p + 6 * w, diff + timesI (v));
            };
            for (int64_t c = 0; c < w / 2; c += 4, tw += 16)
            {
                const Cx t1 = loadBlock (tw), t2 = loadBlock (tw + 8);
                butterfly (c, t1, t2);
                const Cx t1b = { _mm_mul_ps (_mm_add_ps (t1.re, t1.im), h), _mm_mul_ps (_mm_sub_ps (t1.im, t1.re), h) };
                butterfly (c + w / 2, t1b, timesMinusI (t2));
            }
            return;
        }
        for (int64_t g = 0; g < groups; ++g)
        {
            const float* t = tw;
            for (int64_t c = 0; c < w; c += 4, t += 24)
            {
                float* p = block + 2 * (g * 4 * w + c);
                const Cx a = loadColumn<inverse> (p);
                const Cx b = twiddle<false> (loadColumn<inverse> (p + 2 * w), loadBlock (t + 8));
                const Cx q = twiddle<false> (loadColumn<inverse> (p + 4 * w), loadBlock (t));
                const Cx d = twiddle<false> (loadColumn<inverse> (p + 6 * w), loadBlock (t + 16));
                const Cx sum = a + b, diff = a - b, qd = q + d, qmd = q - d;
                storeColumn<inverse> (p, sum + qd);
                storeColumn<inverse> (p + 2 * w, diff + timesMinusI (qmd));
                storeColumn<inverse> (p + 4 * w, sum - qd);
                storeColumn<inverse> (p + 6 * w, diff + timesI (qmd));
            }
        }
    }

    template <bool inverse>
    void columnRadix8 (float* block, int64_t w, int64_t groups, const float* tw)
    {
        const V h = _mm_set1_ps (0.70710677f);
        for (int64_t g = 0; g < groups; ++g)
        {
            const float* t = tw;
            for (int64_t c = 0; c < w; c += 4, t += 56)
            {
                float* p = block + 2 * (g * 8 * w + c);
                const auto row = [p, w] (int r) { return loadColumn<inverse> (p + 2 * r * w); };
                const auto power = [t] (int e) { return loadBlock (t + 8 * (e - 1)); };
                // Row r holds the sample bitrev3 (r).
                Cx e0 = row (0), e2 = twiddle<false> (row (1), power (4));
                Cx e1 = twiddle<false> (row (2), power (2)), e3 = twiddle<false> (row (3), power (6));
                radix4<false> (e0, e1, e2, e3);
                Cx o0 = twiddle<false> (row (4), power (1)), o2 = twiddle<false> (row (5), power (5));
                Cx o1 = twiddle<false> (row (6), power (3)), o3 = twiddle<false> (row (7), power (7));
                radix4<false> (o0, o1, o2, o3);
                o1 = { _mm_mul_ps (h, _mm_add_ps (o1.re, o1.im)), _mm_mul_ps (h, _mm_sub_ps (o1.im, o1.re)) };
                o2 = timesMinusI (o2);
                o3 = { _mm_mul_ps (h, _mm_sub_ps (o3.im, o3.re)), negate (_mm_mul_ps (h, _mm_add_ps (o3.re, o3.im))) };
                const Cx y[8] = { e0 + o0, e1 + o1, e2 + o2, e3 + o3, e0 - o0, e1 - o1, e2 - o2, e3 - o3 };
                for (int k = 0; k < 8; ++k)
                    storeColumn<inverse> (p + 2 * k * w, y[k]);
            }
        }
    }
} // namespace

void SSE_NAME (fftColumnRadix4Fwd) (float* block, int width, int groups, const float* twiddles) { columnRadix4<false> (block, width, groups, twiddles); }
void SSE_NAME (fftColumnRadix8Fwd) (float* block, int width, int groups, const float* twiddles) { columnRadix8<false> (block, width, groups, twiddles); }
void SSE_NAME (fftColumnRadix4Inv) (float* block, int width, int groups, const float* twiddles) { columnRadix4<true> (block, width, groups, twiddles); }
void SSE_NAME (fftColumnRadix8Inv) (float* block, int width, int groups, const float* twiddles) { columnRadix8<true> (block, width, groups, twiddles); }

// --- execution -----------------------------------------------------------------------------------

namespace
{
    template <bool inverse>
    void runLevel (const RealFftSpec* spec, float* data, int n, int depth, float* work)
    {
        const int v = splitExponent (n), leaf = n - v;
        const int64_t s = int64_t (1) << leaf, rows = int64_t (1) << v;
        const bool scaled = (inverse ? spec->scaleInverse : spec->scaleForward) != 0;
        for (int64_t r = 0; r < rows; ++r)
        {
            float* row = data + 2 * r * s;
            if (leaf >= leafLimit)
                runLevel<inverse> (spec, row, leaf, depth + 1, work);
            else
            {
                (inverse ? SSE_NAME (cfftInverseBlock) : SSE_NAME (cfftForwardBlock)) (row, s, spec->twiddles, work, 0);
                if (scaled)
                    SSE_NAME (vecMulConst) (spec->scale, row, int (2 * s));
            }
        }

        const int64_t cols = int64_t (1) << (blockExponent (n) - v);
        const float* cursor = spec->levelTwiddles[depth];
        for (int64_t h = 0; h < s; h += cols)
        {
            SSE_NAME (fftGatherBlock) (data + 2 * h, work, s, int (rows), int (cols));
            int64_t width = cols, groups = rows;
            for (int stages = 0; stages < v;)
            {
                const int r = combineRadix (v - stages);
                groups /= r;
                if (r == 8)
                {
                    (inverse ? SSE_NAME (fftColumnRadix8Inv) : SSE_NAME (fftColumnRadix8Fwd)) (work, int (width), int (groups), cursor);
                    cursor += 14 * width;
                    stages += 3;
                }
                else
                {
                    (inverse ? SSE_NAME (fftColumnRadix4Inv) : SSE_NAME (fftColumnRadix4Fwd)) (work, int (width), int (groups), cursor);
                    cursor += (groups > 1 ? 6 : 2) * width;
                    stages += 2;
                }
                width *= r;
            }
            SSE_NAME (fftScatterBlock) (data + 2 * h, work, s, int (rows), int (cols), depth == 0 ? 1 : 0);
        }
    }

    void copyInPieces (const float* src, float* dst, int m, int64_t pieceBytes)
    {
        const int64_t bytes = 8 * (int64_t (1) << m);
        for (int64_t at = 0; at < bytes; at += pieceBytes)
            SSE_NAME (copyBytes) (reinterpret_cast<const uint8_t*> (src) + at, reinterpret_cast<uint8_t*> (dst) + at,
                                  int (bytes - at < pieceBytes ? bytes - at : pieceBytes));
    }

    // Gathers a tile (its first point at `first`) into a tile buffer and reverses it.
    void fetchTile (const float* from, int64_t first, int64_t rowStride, float* tile, const int32_t* swapList)
    {
        SSE_NAME (fftGatherBlock) (from + 2 * first, tile, rowStride, tileSide, tileSide);
        SSE_NAME (fftBitReverseTile) (tile, tilePoints, swapList);
    }

    void tilesInPlace (const RealFftSpec* spec, float* data, int m, float* work)
    {
        const int64_t rowStride = int64_t (1) << (m - tileHalfBits), tiles = int64_t (1) << (m - 2 * tileHalfBits);
        const int32_t* partners = spec->bitReverseTable;
        const int32_t* swapList = partners + tiles;
        float* a = work;
        float* b = work + 2 * tilePoints;
        for (int64_t t = 0; t < tiles; ++t)
        {
            const int64_t own = t * tileSide, partner = partners[t];
            if (own < partner)
            {
                fetchTile (data, own, rowStride, a, swapList);
                fetchTile (data, partner, rowStride, b, swapList);
                SSE_NAME (fftScatterBlock) (data + 2 * partner, a, rowStride, tileSide, tileSide, 0);
                SSE_NAME (fftScatterBlock) (data + 2 * own, b, rowStride, tileSide, tileSide, 0);
            }
            else if (own == partner)
            {
                fetchTile (data, own, rowStride, a, swapList);
                SSE_NAME (fftScatterBlock) (data + 2 * own, a, rowStride, tileSide, tileSide, 0);
            }
        }
    }

    // dst[bitrev_m (i)] = src[i], by the build's stage.
    void bitReverseStage (const RealFftSpec* spec, const float* src, float* dst, int m, float* work)
    {
        const int64_t n = int64_t (1) << m;
        if (m < tileBitsFrom)
        {
            if (src != dst && (sse4Build || m == 17))
                SSE_NAME (fftBitReverseCopy) (src, dst, n, spec->bitReverseTable);
            else
            {
                if (src != dst)
                    copyInPieces (src, dst, m, 8 * n);
                SSE_NAME (fftBitReverseInPlace) (dst, n, spec->bitReverseTable);
            }
            return;
        }
        if (src == dst)
            return tilesInPlace (spec, dst, m, work);
        if (sse4Build && m < 23)
        {
            const int64_t rowStride = int64_t (1) << (m - tileHalfBits), tiles = int64_t (1) << (m - 2 * tileHalfBits);
            const int32_t* partners = spec->bitReverseTable;
            for (int64_t t = 0; t < tiles; ++t)
            {
                fetchTile (src, partners[t], rowStride, work, partners + tiles);
                SSE_NAME (fftScatterBlock) (dst + 2 * t * tileSide, work, rowStride, tileSide, tileSide, 0);
            }
            return;
        }
        copyInPieces (src, dst, m, sse4Build ? int64_t (1) << 26 : int64_t (1) << 23);
        tilesInPlace (spec, dst, m, work);
    }
} // namespace

void SSE_NAME (rfftForwardLevel) (const RealFftSpec* spec, float* data, int n, int depth, void* work)
{
    runLevel<false> (spec, data, n, depth, static_cast<float*> (work));
}

void SSE_NAME (rfftInverseLevel) (const RealFftSpec* spec, float* data, int n, int depth, void* work)
{
    runLevel<true> (spec, data, n, depth, static_cast<float*> (work));
}

void SSE_NAME (rfftForwardLarge) (const RealFftSpec* spec, const float* src, float* dst, int m, void* work)
{
    bitReverseStage (spec, src, dst, m, static_cast<float*> (work));
    runLevel<false> (spec, dst, m, 0, static_cast<float*> (work));
}

void SSE_NAME (rfftInverseLarge) (const RealFftSpec* spec, const float* src, float* dst, int m, void* work)
{
    bitReverseStage (spec, src, dst, m, static_cast<float*> (work));
    runLevel<true> (spec, dst, m, 0, static_cast<float*> (work));
}
} // namespace tavrin::kernels
