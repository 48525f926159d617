// The byte copy of the large-order path, SSE builds. The SSE4.2 build may use SSSE3's byte alignment
// for sources that are 4- but not 16-byte aligned; the SSE3 build stays with SSE2.
// Needs: FftSseBuild.h included, <emmintrin.h>.

namespace tavrin::kernels
{
namespace
{
    using Byte = unsigned char;

    // At or above this many bytes a copy may stream past the cache.
    constexpr int64_t streamingThreshold = sse4Build ? int64_t (1) << 20 : int64_t (1) << 19;
    constexpr int64_t streamingPiece = int64_t (256) << 10;
    constexpr int64_t touchStride = sse4Build ? 64 : 128;

    uintptr_t low (const void* p, uintptr_t mask) { return reinterpret_cast<uintptr_t> (p) & mask; }

    FFT_SSE_INLINE __m128i loadU (const Byte* p) { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p)); }
    FFT_SSE_INLINE __m128i loadA (const Byte* p) { return _mm_load_si128 (reinterpret_cast<const __m128i*> (p)); }
    FFT_SSE_INLINE void storeU (Byte* p, __m128i v) { _mm_storeu_si128 (reinterpret_cast<__m128i*> (p), v); }
    FFT_SSE_INLINE void storeA (Byte* p, __m128i v) { _mm_store_si128 (reinterpret_cast<__m128i*> (p), v); }

    template <int bytes>
    FFT_SSE_INLINE void move (const Byte* s, Byte* d)
    {
        if constexpr (bytes == 16)
            storeU (d, loadU (s));
        else
            std::memcpy (d, s, bytes);
    }

    // Fewer than 64 bytes.
    void copySmall (const Byte* s, Byte* d, int64_t n)
    {
        if constexpr (sse4Build)
        {
            // 32, 16, 8 and 4 bytes as the length's bits say, then the last bytes from the end.
            int64_t at = 0;
            if (n & 32)
                move<16> (s, d), move<16> (s + 16, d + 16), at += 32;
            if (n & 16)
                move<16> (s + at, d + at), at += 16;
            if (n & 8)
                move<8> (s + at, d + at), at += 8;
            if (n & 4)
                move<4> (s + at, d + at), at += 4;
            for (int64_t i = n - 1; i >= at; --i)
                d[i] = s[i];
        }
        else if (n >= 8)
        {
            // 8-byte words from the end down; the first word overlaps the others.
            for (int64_t at = n - 8; at > 0; at -= 8)
                move<8> (s + at, d + at);
            move<8> (s, d);
        }
        else
            for (int64_t i = n - 1; i >= 0; --i)
                d[i] = s[i];
    }

    // 64 bytes per step to an aligned destination, then the tail.
    template <bool alignedSource>
    void copyForward (const Byte* s, Byte* d, int64_t n)
    {
        int64_t at = 0;
        for (; at + 64 <= n; at += 64)
        {
            const __m128i a = alignedSource ? loadA (s + at) : loadU (s + at);
            const __m128i b = alignedSource ? loadA (s + at + 16) : loadU (s + at + 16);
            const __m128i c = alignedSource ? loadA (s + at + 32) : loadU (s + at + 32);
            const __m128i e = alignedSource ? loadA (s + at + 48) : loadU (s + at + 48);
            storeA (d + at, a), storeA (d + at + 16, b), storeA (d + at + 32, c), storeA (d + at + 48, e);
        }
        copySmall (s + at, d + at, n - at);
    }

    // Both aligned: the odd tail first, then 64-byte steps from the end down.
    void copyBackward (const Byte* s, Byte* d, int64_t n)
    {
        const int64_t steps = n & ~int64_t (63);
        copySmall (s + steps, d + steps, n - steps);
        for (int64_t at = steps - 64; at >= 0; at -= 64)
        {
            const __m128i e = loadA (s + at + 48), c = loadA (s + at + 32);
            const __m128i b = loadA (s + at + 16), a = loadA (s + at);
            storeA (d + at + 48, e), storeA (d + at + 32, c), storeA (d + at + 16, b), storeA (d + at, a);
        }
    }

#if FFT_SSE_BUILD == 4
    // A source 4, 8 or 12 bytes past a 16-byte boundary: aligned loads, neighbours shifted together.
    template <int shift>
    void copyShifted (const Byte* s, Byte* d, int64_t n)
    {
        const Byte* base = s - shift;
        int64_t at = 0;
        __m128i previous = loadA (base);
        // Every aligned load stays inside the source: a step's last one ends at s + at + 80 - shift.
        for (; at + 80 - shift <= n; at += 64)
        {
            __m128i v[4];
            for (int q = 0; q < 4; ++q)
            {
                const __m128i next = loadA (base + at + 16 * (q + 1));
                v[q] = _mm_alignr_epi8 (next, previous, shift);
                previous = next;
            }
            storeA (d + at, v[0]), storeA (d + at + 16, v[1]), storeA (d + at + 32, v[2]), storeA (d + at + 48, v[3]);
        }
        copyForward<false> (s + at, d + at, n - at);
    }
#endif

    // dst 16-byte aligned.
    void copyOrdinary (const Byte* s, Byte* d, int64_t n)
    {
        if (low (s, 15) == 0)
        {
            if constexpr (sse4Build)
            {
                // Distances of the two addresses within a 4 KiB page at which a forward copy's loads
                // would wait on its own stores.
                const int64_t distance = int64_t (low (s, 4095)) - int64_t (low (d, 4095));
                if (distance == 0 || distance > 160 || (distance >= -3936 && distance < 0))
                    return copyBackward (s, d, n);
            }
            return copyForward<true> (s, d, n);
        }
#if FFT_SSE_BUILD == 4
        switch (low (s, 15))
        {
            case 4: return copyShifted<4> (s, d, n);
            case 8: return copyShifted<8> (s, d, n);
            case 12: return copyShifted<12> (s, d, n);
            default: break;
        }
#endif
        copyForward<false> (s, d, n);
    }

    // Reads one byte of every cache line of [s, s + n), front to back or back to front.
    FFT_SSE_INLINE Byte touch (const Byte* s, int64_t n, bool fromTheEnd)
    {
        Byte sum = 0;
        if (fromTheEnd)
            for (int64_t at = n - 1; at >= 0; at -= touchStride)
                sum = Byte (sum + static_cast<const volatile Byte*> (s)[at]);
        else
            for (int64_t at = 0; at < n; at += touchStride)
                sum = Byte (sum + static_cast<const volatile Byte*> (s)[at]);
        return sum;
    }

    template <bool alignedSource>
    void streamBlocks (const Byte* s, Byte* d, int64_t n)
    {
        for (int64_t at = 0; at + 16 <= n; at += 16)
            _mm_stream_si128 (reinterpret_cast<__m128i*> (d + at), alignedSource ? loadA (s + at) : loadU (s + at));
    }

    // dst 16-byte aligned: past the cache, 256 KiB at a time, each piece's source touched first.
    void copyStreaming (const Byte* s, Byte* d, int64_t n)
    {
        const bool alignedSource = low (s, 15) == 0;
        while (n >= streamingPiece)
        {
            touch (s, streamingPiece, false);
            alignedSource ? streamBlocks<true> (s, d, streamingPiece) : streamBlocks<false> (s, d, streamingPiece);
            s += streamingPiece, d += streamingPiece, n -= streamingPiece;
        }
        touch (s, n, true);
        alignedSource ? streamBlocks<true> (s, d, n) : streamBlocks<false> (s, d, n);
        _mm_sfence();
        const int64_t done = n & ~int64_t (15);
        copySmall (s + done, d + done, n - done);
    }

    // The cache the copy may stream past: the leaf-2 size (the SSE3 build's divided among the
    // threads that share it), asked once per process.
    int64_t streamingCacheSize() { return sse4Build ? cpuLeaf2CacheSize() : cpuLeaf2CacheShare(); }

    void copyLarge (const Byte* s, Byte* d, int64_t n)
    {
        if (const int64_t cache = streamingCacheSize(); cache > 0 && n >= cache / 2)
            copyStreaming (s, d, n);
        else
            copyOrdinary (s, d, n);
    }
} // namespace

void* SSE_NAME (copyBytesKernel) (const void* src, void* dst, int64_t bytes)
{
    const auto* s = static_cast<const Byte*> (src);
    auto* d = static_cast<Byte*> (dst);
    int64_t n = bytes;
    if (n < 64)
    {
        copySmall (s, d, n);
        return dst;
    }
    if (const auto misalignment = int64_t (low (d, 15)); misalignment != 0)
    {
        const int64_t step = 16 - misalignment;
        move<16> (s, d);
        s += step, d += step, n -= step;
        if (n < 64)
        {
            copySmall (s, d, n);
            return dst;
        }
        if (low (s, 15) == 0)
        {
            copyOrdinary (s, d, n);
            return dst;
        }
    }
    if (n >= streamingThreshold)
        copyLarge (s, d, n);
    else
        copyOrdinary (s, d, n);
    return dst;
}

KernelStatus SSE_NAME (copyBytes) (const void* src, void* dst, int bytes)
{
    if (src == nullptr || dst == nullptr)
        return status::nullPointer;
    if (bytes < 1)
        return status::badSize;
    SSE_NAME (copyBytesKernel) (src, dst, bytes);
    return status::ok;
}
} // namespace tavrin::kernels
