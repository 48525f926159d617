// The loop helper of the element-wise kernels for further element types: shape C counted in 16-byte
// vectors, written once for every element size. Included into each build's own translation unit,
// where it stays local.
// Needs: <immintrin.h>.

namespace tavrin::kernels
{
namespace
{
    inline unsigned addressMod16 (const void* p) { return unsigned (reinterpret_cast<uintptr_t> (p) & 15); }

    inline __m128i loadVector (const unsigned char* p, bool aligned)
    {
        return aligned ? _mm_load_si128 (reinterpret_cast<const __m128i*> (p)) : _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p));
    }

    inline bool sameBits (__m128i a, __m128i b) { return _mm_movemask_epi8 (_mm_cmpeq_epi8 (a, b)) == 0xFFFF; }

    // Fewer elements than a vector holds: through a zeroed 16-byte buffer. The kernels' operations are
    // element-wise (a group of the complex limit sees zero padding, which never counts as selected),
    // so the padding lanes do not touch the stored ones.
    template <typename One>
    inline void partialVector (const unsigned char* src, unsigned char* dst, size_t bytes, One& one)
    {
        alignas (16) unsigned char buffer[16] = {};
        for (size_t b = 0; b < bytes; ++b)
            buffer[b] = src[b];
        const auto x = _mm_load_si128 (reinterpret_cast<const __m128i*> (buffer));
        const auto r = one (x);
        if (src == dst && sameBits (r, x))
            return;
        _mm_store_si128 (reinterpret_cast<__m128i*> (buffer), r);
        for (size_t b = 0; b < bytes; ++b)
            dst[b] = buffer[b];
    }

    // one (v) maps one 16-byte vector of elements; two (a, b) maps two as one group. Single elements
    // until dst is 16-byte aligned (for a dst that is not a multiple of the element size: until its
    // offset within 16 bytes falls below the element size), two vectors a pass, one more, then the
    // rest. Loads are aligned when src is. When src and dst are the same array, a vector that did not
    // change is not written back.
    template <size_t elementBytes, typename One, typename Two>
    inline void shapeC (const void* source, void* destination, int64_t len, One one, Two two)
    {
        const auto* src = static_cast<const unsigned char*> (source);
        auto* dst = static_cast<unsigned char*> (destination);
        constexpr int64_t perVector = int64_t (16 / elementBytes);
        const bool same = src == dst;
        int64_t i = 0;
        for (; i < len && addressMod16 (dst + i * elementBytes) >= elementBytes; ++i)
            partialVector (src + i * elementBytes, dst + i * elementBytes, elementBytes, one);

        const bool dstAligned = addressMod16 (dst + i * elementBytes) == 0;
        const bool srcAligned = addressMod16 (src + i * elementBytes) == 0;
        auto store = [dstAligned] (unsigned char* p, __m128i v)
        {
            if (dstAligned)
                _mm_store_si128 (reinterpret_cast<__m128i*> (p), v);
            else
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (p), v);
        };
        for (; len - i >= 2 * perVector; i += 2 * perVector)
        {
            const auto* s = src + i * elementBytes;
            auto* d = dst + i * elementBytes;
            const auto x0 = loadVector (s, srcAligned), x1 = loadVector (s + 16, srcAligned);
            auto r0 = x0, r1 = x1;
            two (r0, r1);
            if (same && sameBits (r0, x0) && sameBits (r1, x1))
                continue;
            store (d, r0);
            store (d + 16, r1);
        }
        if (len - i >= perVector)
        {
            const auto x = loadVector (src + i * elementBytes, srcAligned);
            const auto r = one (x);
            if (! (same && sameBits (r, x)))
                store (dst + i * elementBytes, r);
            i += perVector;
        }
        if (i < len)
            partialVector (src + i * elementBytes, dst + i * elementBytes, size_t (len - i) * elementBytes, one);
    }

    template <size_t elementBytes, typename One>
    inline void shapeC (const void* source, void* destination, int64_t len, One one)
    {
        shapeC<elementBytes> (source, destination, len, one, [&one] (__m128i& a, __m128i& b)
                              {
                                  a = one (a);
                                  b = one (b);
                              });
    }

    inline __m128 asFloats (__m128i v) { return _mm_castsi128_ps (v); }
    inline __m128d asDoubles (__m128i v) { return _mm_castsi128_pd (v); }
    inline __m128i asBits (__m128 v) { return _mm_castps_si128 (v); }
    inline __m128i asBits (__m128d v) { return _mm_castpd_si128 (v); }

    // mask ? a : b
    inline __m128i select (__m128i mask, __m128i a, __m128i b) { return _mm_or_si128 (_mm_and_si128 (mask, a), _mm_andnot_si128 (mask, b)); }

    // Signed 32-bit lanes compared as unsigned.
    inline __m128i greaterUnsigned32 (__m128i a, __m128i b)
    {
        const auto bias = _mm_set1_epi32 (int (0x80000000u));
        return _mm_cmpgt_epi32 (_mm_xor_si128 (a, bias), _mm_xor_si128 (b, bias));
    }

    inline double sqrtDouble (double x) { return _mm_cvtsd_f64 (_mm_sqrt_sd (_mm_setzero_pd(), _mm_set_sd (x))); }
} // namespace
} // namespace tavrin::kernels
