/*
 * Reorders arrays of 4-, 8- or 16-byte elements so that the element at index i lands at i with its
 * bits reversed. One family follows a list of index pairs and handles four elements per middle
 * index. The other follows a reversal table and moves blocks of 16 through a local buffer. Both
 * have in-place and copying forms, and the exported functions just fix the element width and, for
 * table copies, the size at which the loop order changes. Counts are powers of two, and the list
 * or table must have been built for the same count.
 */
#include "foundation/fft/BitReverseAVX.h"

#include <cstring>

// The bit-reversal permutations by element width. Elements are moved as whole 4-, 8- or 16-byte
// values through memcpy, which the compiler turns into single moves of that width; no access needs
// alignment.
namespace tavrin::kernels
{
namespace
{
    template <int width>
    struct Element
    {
        unsigned char bytes[width];
    };

    // A view of unaligned memory that owns nothing. Its methods are const yet write through p,
    // because the constness covers the pointer and not the bytes.
    template <int width>
    struct Array
    {
        unsigned char* p;

        Element<width> get (int64_t i) const
        {
            Element<width> e;
            std::memcpy (&e, p + i * width, width);
            return e;
        }
        void set (int64_t i, const Element<width>& e) const { std::memcpy (p + i * width, &e, width); }
        void swap (int64_t i, int64_t j) const
        {
            const auto a = get (i), b = get (j);
            set (i, b);
            set (j, a);
        }
    };

    template <int width>
    Array<width> arrayOf (const void* p)
    {
        // Constness is dropped so that sources and targets share one type; the copying functions
        // below only call get on their source view.
        return { static_cast<unsigned char*> (const_cast<void*> (p)) };
    }

    // Element index [top bit, middle k, low bit]: the pairs exchange (0, k, x) with (x, c, 0) and so
    // on; a self-reversed middle index only exchanges (0, k, 1) with (1, k, 0).
    template <int width>
    void swapListInPlace (void* data, int count, const int32_t* list)
    {
        // One or two elements are their own reversal, and the list isn't read.
        if (count < 4)
            return;
        const auto a = arrayOf<width> (data);
        const int64_t h = count / 2;
        const int32_t* entry = list;
        for (; *entry != 0; entry += 2)
        {
            const int64_t k = entry[0] / 4, c = entry[1] / 4;
            a.swap (2 * k, 2 * c);
            a.swap (2 * k + 1, h + 2 * c);
            a.swap (h + 2 * k, 2 * c + 1);
            a.swap (h + 2 * k + 1, h + 2 * c + 1);
        }
        // k = 0 stands for the terminating 0 itself, then the self-reversed entries up to the last 0.
        for (int64_t k = 0;;)
        {
            a.swap (2 * k + 1, h + 2 * k);
            if (*++entry == 0)
                break;
            k = *entry / 4;
        }
    }

    // Unlike the in-place form, this must also write the elements that stay put, so a pair takes
    // eight stores and a self-reversed index four. Source and target must be separate, as the
    // source is still read after the first stores.
    template <int width>
    void swapListCopy (const void* source, void* target, int count, const int32_t* list)
    {
        const auto src = arrayOf<width> (source), dst = arrayOf<width> (target);
        if (count < 8)
        {
            // The first and last index are their own reversals at these sizes; with four elements
            // the middle two change places. The list is not used.
            dst.set (0, src.get (0));
            dst.set (count - 1, src.get (count - 1));
            if (count == 4)
            {
                dst.set (1, src.get (2));
                dst.set (2, src.get (1));
            }
            return;
        }
        const int64_t h = count / 2;
        const int32_t* entry = list;
        for (; *entry != 0; entry += 2)
        {
            const int64_t k = entry[0] / 4, c = entry[1] / 4;
            dst.set (2 * c, src.get (2 * k));
            dst.set (2 * k, src.get (2 * c));
            dst.set (h + 2 * c, src.get (2 * k + 1));
            dst.set (h + 2 * k, src.get (2 * c + 1));
            dst.set (2 * c + 1, src.get (h + 2 * k));
            dst.set (2 * k + 1, src.get (h + 2 * c));
            dst.set (h + 2 * c + 1, src.get (h + 2 * k + 1));
            dst.set (h + 2 * k + 1, src.get (h + 2 * c + 1));
        }
        for (int64_t k = 0;;)
        {
            dst.set (2 * k, src.get (2 * k));
            dst.set (h + 2 * k, src.get (2 * k + 1));
            dst.set (2 * k + 1, src.get (h + 2 * k));
            dst.set (h + 2 * k + 1, src.get (h + 2 * k + 1));
            if (*++entry == 0)
                break;
            k = *entry / 4;
        }
    }

    // The reversal of a 2-bit number: 1 and 2 trade places.
    constexpr int rev2[4] = { 0, 2, 1, 3 };

    // Block u: the 16 elements [high, u, low] (four consecutive ones in each quarter). It goes to
    // block rev (u) transposed, with both 2-bit fields reversed. rev (u) over the middle bits is an
    // eighth of table entry u.
    struct Blocks
    {
        int64_t quarter, count;

        int64_t at (int64_t u, int high, int low) const { return high * quarter + 4 * u + low; }
    };

    template <int width>
    void loadBlock (const Array<width>& a, const Blocks& b, int64_t u, Element<width>* block)
    {
        for (int high = 0; high < 4; ++high)
            for (int low = 0; low < 4; ++low)
                block[4 * high + low] = a.get (b.at (u, high, low));
    }

    // The elements of a block that came from block u, written into block r.
    template <int width>
    void storeTransposed (const Array<width>& a, const Blocks& b, int64_t r, const Element<width>* block)
    {
        for (int high = 0; high < 4; ++high)
            for (int low = 0; low < 4; ++low)
                a.set (b.at (r, rev2[low], rev2[high]), block[4 * high + low]);
    }

    // Eight elements are read before the first is written, so source and target may be the same
    // array. The table routines come here below 16 elements, which must then mean exactly eight.
    template <int width>
    void eightElements (const Array<width>& src, const Array<width>& dst)
    {
        Element<width> e[8];
        for (int i = 0; i < 8; ++i)
            e[i] = src.get (i);
        constexpr int to[8] = { 0, 4, 2, 6, 1, 5, 3, 7 };
        for (int i = 0; i < 8; ++i)
            dst.set (to[i], e[i]);
    }

    template <int width>
    void tableInPlace (void* data, int count, const int32_t* table)
    {
        const auto a = arrayOf<width> (data);
        if (count < 16)
            return eightElements (a, a);
        const Blocks b { count / 4, count };
        Element<width> first[16], second[16];
        // Going down, a pair is handled at its larger index. With 256 elements there are 16
        // blocks: u = 8 has r = 1 and exchanges both, and u = 1 is later skipped because its r is
        // 8.
        for (int64_t u = count / 16 - 1; u >= 0; --u)
        {
            const int64_t r = table[u] / 8;
            if (r > u)
                continue; // exchanged when r came up
            loadBlock (a, b, u, first);
            if (r == u)
            {
                storeTransposed (a, b, u, first);
                continue;
            }
            // Both blocks must be in the local buffers before either store, since each store
            // overwrites the other's source.
            loadBlock (a, b, r, second);
            storeTransposed (a, b, r, first);
            storeTransposed (a, b, u, second);
        }
    }

    // Reversal is its own inverse, so scattering block u to rev (u) and gathering block v from rev
    // (v) give the same result. Up to switchCount the source is walked in sequence, above it the
    // target. The two arrays must not overlap.
    template <int width>
    void tableCopy (const void* source, void* target, int count, const int32_t* table, int switchCount)
    {
        const auto src = arrayOf<width> (source), dst = arrayOf<width> (target);
        if (count < 16)
            return eightElements (src, dst);
        const Blocks b { count / 4, count };
        Element<width> block[16];
        if (count <= switchCount)
        {
            // Source blocks from last to first, scattered.
            for (int64_t u = count / 16 - 1; u >= 0; --u)
            {
                loadBlock (src, b, u, block);
                storeTransposed (dst, b, table[u] / 8, block);
            }
            return;
        }
        // Destination blocks from first to last, each gathered from its source block.
        for (int64_t v = 0; v < count / 16; ++v)
        {
            loadBlock (src, b, table[v] / 8, block);
            storeTransposed (dst, b, v, block);
        }
    }
} // namespace

void bitReverseSwap4_AVX (void* data, int count, const int32_t* swapList) { swapListInPlace<4> (data, count, swapList); }
// Works in place like the function above, in spite of its name; there is no second array.
void bitReverseSwap4Copy_AVX (void* data, int count, const int32_t* swapList) { swapListInPlace<4> (data, count, swapList); }
void bitReverseSwap8Pair_AVX (void* data, int count, const int32_t* swapList) { swapListInPlace<8> (data, count, swapList); }
void bitReverseSwap8Wide_AVX (void* data, int count, const int32_t* swapList) { swapListInPlace<8> (data, count, swapList); }
void bitReverseSwap16_AVX (void* data, int count, const int32_t* swapList) { swapListInPlace<16> (data, count, swapList); }

void bitReverseSwapCopy4_AVX (const void* src, void* dst, int count, const int32_t* swapList)
{
    swapListCopy<4> (src, dst, count, swapList);
}

void bitReverseSwapCopy8_AVX (const void* src, void* dst, int count, const int32_t* swapList)
{
    swapListCopy<8> (src, dst, count, swapList);
}

void bitReverseTable4_AVX (void* data, int count, const int32_t* table) { tableInPlace<4> (data, count, table); }
void bitReverseTable8_AVX (void* data, int count, const int32_t* table) { tableInPlace<8> (data, count, table); }
void bitReverseTable8d_AVX (void* data, int count, const int32_t* table) { tableInPlace<8> (data, count, table); }
void bitReverseTable16_AVX (void* data, int count, const int32_t* table) { tableInPlace<16> (data, count, table); }

void bitReverseTableCopy4_AVX (const void* src, void* dst, int count, const int32_t* table)
{
    // The order changes above 131072 elements of 4 bytes, which is 512 KB, the same size as 65536
    // elements of 8 bytes; the 16-byte form changes at 1 MB.
    tableCopy<4> (src, dst, count, table, 131072);
}

void bitReverseTableCopy8_AVX (const void* src, void* dst, int count, const int32_t* table)
{
    tableCopy<8> (src, dst, count, table, 65536);
}

void bitReverseTableCopy8d_AVX (const void* src, void* dst, int count, const int32_t* table)
{
    tableCopy<8> (src, dst, count, table, 65536);
}

void bitReverseTableCopy16_AVX (const void* src, void* dst, int count, const int32_t* table)
{
    tableCopy<16> (src, dst, count, table, 65536);
}
} // namespace tavrin::kernels
