/*
 * Copies byte ranges, choosing the method by size and alignment. The checked entry point sends
 * sizes below 32768 bytes to vector moves and larger ones to the processor's string moves. The
 * vector path first aligns the destination, then picks a loop by the length left and the source
 * alignment, and ends with pieces of falling size. The string path picks the widest element at
 * which source and destination can both be aligned. Source and destination must not partly
 * overlap, since some bytes are copied twice and some loops run from the end.
 */
#include "foundation/fft/FftLargeAVX.h"

#include <immintrin.h>
#if defined(_MSC_VER)
#include <intrin.h>
#endif

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tavrin::kernels
{
namespace
{
    using Byte = unsigned char;

    constexpr int bigCopyBytes = 32768;
    // Compared with the count left after the destination was aligned, not with the size asked for.
    constexpr int backwardsFrom = 16384;

    uintptr_t address (const void* p) { return reinterpret_cast<uintptr_t> (p); }

    // Sizes from 32 up are moved in whole 32-byte steps, so they must be multiples of 32.
    template <int bytes>
    inline void moveUnaligned (const Byte* s, Byte* d)
    {
        if constexpr (bytes >= 32)
            for (int i = 0; i < bytes; i += 32)
                _mm256_storeu_ps (reinterpret_cast<float*> (d + i), _mm256_loadu_ps (reinterpret_cast<const float*> (s + i)));
        else if constexpr (bytes == 16)
            _mm_storeu_ps (reinterpret_cast<float*> (d), _mm_loadu_ps (reinterpret_cast<const float*> (s)));
        else
            std::memcpy (d, s, bytes);
    }

    // The pieces of 128 down to 1 bytes that the bits of count (below 256) ask for, front to back.
    void copyPieces (const Byte* s, Byte* d, int count, int largest)
    {
        const auto piece = [&] (auto bytes) {
            constexpr int b = decltype (bytes)::value;
            if (b <= largest && (count & b) != 0)
            {
                moveUnaligned<b> (s, d);
                s += b, d += b;
            }
        };
        piece (std::integral_constant<int, 128> {});
        piece (std::integral_constant<int, 64> {});
        piece (std::integral_constant<int, 32> {});
        piece (std::integral_constant<int, 16> {});
        piece (std::integral_constant<int, 8> {});
        piece (std::integral_constant<int, 4> {});
        piece (std::integral_constant<int, 2> {});
        piece (std::integral_constant<int, 1> {});
    }

    // count must be a multiple of 64 and d 16-byte aligned, and s as well with alignedLoads; the
    // aligned instructions fault otherwise.
    template <bool alignedLoads>
    void copyBackwards64 (const Byte* s, Byte* d, int count)
    {
        for (int i = count - 64; i >= 0; i -= 64)
            for (int q = 48; q >= 0; q -= 16)
            {
                const auto* from = reinterpret_cast<const float*> (s + i + q);
                _mm_store_ps (reinterpret_cast<float*> (d + i + q), alignedLoads ? _mm_load_ps (from) : _mm_loadu_ps (from));
            }
    }

    // Needs d on a 32-byte boundary. Returns the bytes done, a multiple of 256: a count of 1000
    // gives 768 and leaves 232 for copyPieces.
    template <bool alignedLoads>
    int copyBlocks256 (const Byte* s, Byte* d, int count)
    {
        int i = 0;
        for (; i + 256 <= count; i += 256)
            for (int q = 0; q < 256; q += 32)
            {
                const auto* from = reinterpret_cast<const float*> (s + i + q);
                _mm256_store_ps (reinterpret_cast<float*> (d + i + q), alignedLoads ? _mm256_load_ps (from) : _mm256_loadu_ps (from));
            }
        return i;
    }
} // namespace

void copyBytesSmall_AVX (const void* src, void* dst, int bytes)
{
    const auto* s = static_cast<const Byte*> (src);
    auto* d = static_cast<Byte*> (dst);
    int count = bytes;
    if (count < 256)
        return copyPieces (s, d, count, 128);

    // Align dst: the first 32 bytes are copied whole and the overlap written twice.
    if (const int misalign = int (address (d) & 31); misalign != 0)
    {
        // With dst 20 bytes past a boundary, 32 bytes are copied but the pointers move by 12, so
        // the next 20 are written again. At least 256 bytes are left here, so the 32 stay in
        // range.
        moveUnaligned<32> (s, d);
        const int step = 32 - misalign;
        s += step, d += step, count -= step;
    }

    // Tested after the head step, which moved s too. As d is now on a 32-byte boundary, src32
    // holds just when both pointers began with the same offset within 32 bytes.
    const bool src32 = (address (s) & 31) == 0, src16 = (address (s) & 15) == 0;
    if (count >= backwardsFrom)
    {
        if ((count & 63) != 0)
        {
            // The last 64 bytes cover the odd remainder and run into the final whole block, which
            // the backward loop then writes again. For 16400 bytes, 16 are odd and 16384 remain.
            moveUnaligned<64> (s + count - 64, d + count - 64);
            count &= ~63;
        }
        if (src32)
            copyBackwards64<true> (s, d, count);
        else
            copyBackwards64<false> (s, d, count);
        return;
    }
    if (src32 || src16)
    {
        const int done = src32 ? copyBlocks256<true> (s, d, count) : copyBlocks256<false> (s, d, count);
        return copyPieces (s + done, d + done, count - done, 128);
    }
    int i = 0;
    for (; i + 64 <= count; i += 64)
        for (int q = 0; q < 64; q += 16)
            _mm_store_ps (reinterpret_cast<float*> (d + i + q), _mm_loadu_ps (reinterpret_cast<const float*> (s + i + q)));
    // Fewer than 64 bytes are left, so pieces from 32 down are enough.
    copyPieces (s + i, d + i, count - i, 32);
}

namespace
{
    // String moves of `width` bytes each, count elements, forward (the caller cleared the direction flag).
    template <int width>
    inline void stringMove (const Byte*& s, Byte*& d, size_t count)
    {
#if defined(_MSC_VER)
        if constexpr (width == 8)
            __movsq (reinterpret_cast<unsigned long long*> (d), reinterpret_cast<const unsigned long long*> (s), count);
        else if constexpr (width == 4)
            __movsd (reinterpret_cast<unsigned long*> (d), reinterpret_cast<const unsigned long*> (s), count);
        else if constexpr (width == 2)
            __movsw (reinterpret_cast<unsigned short*> (d), reinterpret_cast<const unsigned short*> (s), count);
        else
            __movsb (d, s, count);
        // The intrinsics take the pointers by value, so they are advanced by hand; the assembly
        // branch gets its new pointers back in the registers.
        s += width * count, d += width * count;
#else
        if constexpr (width == 8)
            asm volatile ("rep movsq" : "+D"(d), "+S"(s), "+c"(count) : : "memory");
        else if constexpr (width == 4)
            asm volatile ("rep movsl" : "+D"(d), "+S"(s), "+c"(count) : : "memory");
        else if constexpr (width == 2)
            asm volatile ("rep movsw" : "+D"(d), "+S"(s), "+c"(count) : : "memory");
        else
            asm volatile ("rep movsb" : "+D"(d), "+S"(s), "+c"(count) : : "memory");
#endif
    }

    // While this bit of the flags register is set, string moves run towards lower addresses.
    constexpr uint64_t directionFlag = 0x400;

    inline uint64_t readFlags()
    {
#if defined(_MSC_VER)
        return __readeflags();
#else
        uint64_t flags;
        asm volatile ("pushfq\n\tpopq %0" : "=r"(flags));
        return flags;
#endif
    }

    inline void clearDirection()
    {
#if defined(_MSC_VER)
        __writeeflags (__readeflags() & ~directionFlag);
#else
        asm volatile ("cld" ::: "memory");
#endif
    }

    inline void setDirection()
    {
#if defined(_MSC_VER)
        __writeeflags (__readeflags() | directionFlag);
#else
        asm volatile ("std" ::: "memory");
#endif
    }

    // A head of the pieces 1, 2, 4 (below `width`, smallest first) that aligns dst to `width`, the
    // string moves, then the tail.
    template <int width>
    void stringCopy (const Byte* s, Byte* d, size_t count)
    {
        // The distance to the next multiple of width, a power of two. An address ending in 3 with
        // width 8 gives 5, done as 1 and then 4, so the second piece already starts on a multiple
        // of 4.
        const size_t head = (0 - address (d)) & (width - 1);
        for (size_t piece = 1; piece < size_t (width); piece *= 2)
            if ((head & piece) != 0 && count >= piece)
            {
                std::memcpy (d, s, piece);
                s += piece, d += piece, count -= piece;
            }
        stringMove<width> (s, d, count / width);
        count &= width - 1;
        for (size_t piece = width / 2; piece >= 1; piece /= 2)
            if ((count & piece) != 0)
            {
                std::memcpy (d, s, piece);
                s += piece, d += piece;
            }
    }
} // namespace

void copyBytesBig_AVX (const void* src, void* dst, int bytes)
{
    const uint64_t flags = readFlags();
    clearDirection();
    const auto* s = static_cast<const Byte*> (src);
    auto* d = static_cast<Byte*> (dst);
    const size_t count = size_t (bytes);
    // Equal low bits in both addresses mean one head aligns both. Offsets 3 and 7 differ by 4:
    // after one byte they are 4 and 8, so 4-byte moves are aligned on both sides. An odd
    // difference leaves single bytes.
    switch ((address (s) ^ address (d)) & 7)
    {
        case 0: stringCopy<8> (s, d, count); break;
        case 4: stringCopy<4> (s, d, count); break;
        case 2:
        case 6: stringCopy<2> (s, d, count); break;
        default: stringMove<1> (s, d, count); break;
    }
    // A caller that ran with the flag set gets it back set.
    if ((flags & directionFlag) != 0)
        setDirection();
}

// A null pointer is reported before a bad size, and a size of 0 counts as bad, so the copy
// routines below get at least one byte.
KernelStatus copyBytes_AVX (const void* src, void* dst, int bytes)
{
    if (src == nullptr || dst == nullptr)
        return status::nullPointer;
    if (bytes <= 0)
        return status::badSize;
    if (bytes < bigCopyBytes)
        copyBytesSmall_AVX (src, dst, bytes);
    else
        copyBytesBig_AVX (src, dst, bytes);
    return status::ok;
}
} // namespace tavrin::kernels
