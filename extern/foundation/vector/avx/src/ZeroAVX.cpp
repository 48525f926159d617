#include "foundation/vector/CpuFeatures.h"
#include "foundation/vector/VectorKernelsAVX.h"

#include <immintrin.h>

// Zero-fills of the AVX build. Byte counts are 64-bit, so a fill of 2^29 floats or more is one call.
namespace tavrin::kernels
{
namespace
{
    typedef uint64_t __attribute__ ((may_alias, aligned (1))) Bytes8;
    typedef uint32_t __attribute__ ((may_alias, aligned (1))) Bytes4;
    typedef uint16_t __attribute__ ((may_alias, aligned (1))) Bytes2;

    constexpr int64_t ordinaryLimit = 0x200000; // 2 MiB: above, the streaming body is asked
    constexpr int64_t backwardsFrom = 0x8000;   // 32 KiB

    // Fewer than 256 bytes: one store per set bit of the count, largest first. v repeats the fill
    // value every element; the lower stores take its first bytes.
    inline void fillSmall (char* p, int64_t n, __m256 v)
    {
        const auto v4 = _mm256_castps256_ps128 (v);
        if (n & 128)
        {
            for (int i = 0; i < 4; ++i)
                _mm256_storeu_ps (reinterpret_cast<float*> (p + 32 * i), v);
            p += 128;
        }
        if (n & 64)
        {
            _mm256_storeu_ps (reinterpret_cast<float*> (p), v);
            _mm256_storeu_ps (reinterpret_cast<float*> (p + 32), v);
            p += 64;
        }
        if (n & 32)
        {
            _mm256_storeu_ps (reinterpret_cast<float*> (p), v);
            p += 32;
        }
        if (n & 16)
        {
            _mm_storeu_ps (reinterpret_cast<float*> (p), v4);
            p += 16;
        }
        const auto low = uint64_t (_mm_cvtsi128_si64 (_mm_castps_si128 (v4)));
        if (n & 8)
        {
            *reinterpret_cast<Bytes8*> (p) = low;
            p += 8;
        }
        if (n & 4)
        {
            *reinterpret_cast<Bytes4*> (p) = uint32_t (low);
            p += 4;
        }
        if (n & 2)
        {
            *reinterpret_cast<Bytes2*> (p) = uint16_t (low);
            p += 2;
        }
        if (n & 1)
            *p = char (low);
    }

    // The block scheme of every AVX fill, over n bytes from p (p aligned to the element size of v).
    void fillBlocks (char* p, int64_t n, __m256 v)
    {
        if (n < 256)
        {
            fillSmall (p, n, v);
            return;
        }

        if (const auto misalignment = int64_t (reinterpret_cast<uintptr_t> (p) & 31))
        {
            _mm256_storeu_ps (reinterpret_cast<float*> (p), v);
            p += 32 - misalignment;
            n -= 32 - misalignment;
        }

        if (n < backwardsFrom)
        {
            for (; n >= 256; n -= 256, p += 256)
                for (int i = 0; i < 8; ++i)
                    _mm256_store_ps (reinterpret_cast<float*> (p + 32 * i), v);
            fillSmall (p, n, v);
            return;
        }

        // Long fills: the ragged end first, then whole 64-byte blocks from the end towards p.
        if (const auto rest = n & 63)
        {
            _mm256_storeu_ps (reinterpret_cast<float*> (p + n - 64), v);
            _mm256_storeu_ps (reinterpret_cast<float*> (p + n - 32), v);
            n -= rest;
        }
        const auto v4 = _mm256_castps256_ps128 (v);
        for (char* q = p + n; q > p; q -= 64)
        {
            _mm_store_ps (reinterpret_cast<float*> (q - 64), v4);
            _mm_store_ps (reinterpret_cast<float*> (q - 48), v4);
            _mm_store_ps (reinterpret_cast<float*> (q - 32), v4);
            _mm_store_ps (reinterpret_cast<float*> (q - 16), v4);
        }
    }

    inline void zeroSmall (char* p, int64_t n) { fillSmall (p, n, _mm256_setzero_ps()); }
} // namespace

void* zeroBytes_AVX (void* dst, int64_t bytes)
{
    fillBlocks (static_cast<char*> (dst), bytes, _mm256_setzero_ps());
    return dst;
}

// Fills of count copies of a 32-, 16- or 8-bit value; element by element when dst is not aligned to
// the element size. Nothing in this product calls them.
void* fill32_AVX (uint32_t value, void* dst, int64_t count)
{
    if ((reinterpret_cast<uintptr_t> (dst) & 3) != 0)
    {
        for (int64_t i = 0; i < count; ++i)
            reinterpret_cast<Bytes4*> (dst)[i] = value;
        return dst;
    }
    fillBlocks (static_cast<char*> (dst), count * 4, _mm256_castsi256_ps (_mm256_set1_epi32 (int32_t (value))));
    return dst;
}

void* fill16_AVX (uint16_t value, void* dst, int64_t count)
{
    if ((reinterpret_cast<uintptr_t> (dst) & 1) != 0)
    {
        for (int64_t i = 0; i < count; ++i)
            reinterpret_cast<Bytes2*> (dst)[i] = value;
        return dst;
    }
    fillBlocks (static_cast<char*> (dst), count * 2, _mm256_castsi256_ps (_mm256_set1_epi16 (int16_t (value))));
    return dst;
}

void* fill8_AVX (uint8_t value, void* dst, int64_t count)
{
    fillBlocks (static_cast<char*> (dst), count, _mm256_castsi256_ps (_mm256_set1_epi8 (char (value))));
    return dst;
}

void* zeroBytesStreaming_AVX (void* dst, int64_t bytes)
{
    int cacheSize = 0;
    if (! (bytes > ordinaryLimit && cpuGetMaxCacheSize (&cacheSize) == status::ok && cacheSize > 0 && bytes > cacheSize))
        return zeroBytes_AVX (dst, bytes);

    auto* p = static_cast<char*> (dst);
    int64_t n = bytes;
    const auto zero = _mm256_setzero_ps();
    if (const auto a = int64_t ((64 - (reinterpret_cast<uintptr_t> (p) & 63)) & 63))
    {
        _mm256_storeu_ps (reinterpret_cast<float*> (p), zero);
        _mm256_storeu_ps (reinterpret_cast<float*> (p + 32), zero);
        p += a;
        n -= a;
    }
    for (; n >= 64; n -= 64, p += 64)
    {
        _mm256_stream_ps (reinterpret_cast<float*> (p), zero);
        _mm256_stream_ps (reinterpret_cast<float*> (p + 32), zero);
    }
    if (n & 32)
    {
        _mm256_stream_ps (reinterpret_cast<float*> (p), zero);
        p += 32;
    }
    if (n & 16)
    {
        _mm_stream_ps (reinterpret_cast<float*> (p), _mm_setzero_ps());
        p += 16;
    }
    zeroSmall (p, n & 15);
    _mm_sfence(); // the streamed stores are ordered before whatever the caller does next
    return dst;
}

KernelStatus vecZero_AVX (float* dst, int len)
{
    if (dst == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    const auto bytes = int64_t (len) * 4;
    if (bytes <= ordinaryLimit)
        zeroBytes_AVX (dst, bytes);
    else
        zeroBytesStreaming_AVX (dst, bytes);
    return status::ok;
}
} // namespace tavrin::kernels
