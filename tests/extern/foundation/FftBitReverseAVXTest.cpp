#include "foundation/fft/BitReverseAVX.h"
#include "foundation/fft/RealFftSpec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// The bit-reversal permutations against a naive one: element i of count = 2^b lands at rev_b (i),
// for every member, element width, count, alignment, in place and into a second array.
namespace
{
using namespace tavrin::kernels;

int64_t reverseBits (int64_t i, int bits)
{
    int64_t r = 0;
    for (int k = 0; k < bits; ++k)
        r |= ((i >> k) & 1) << (bits - 1 - k);
    return r;
}

// The swap list for b bits as the large-order plan lays it out: pairs (4k, 4c) with k < c = rev (k)
// over b - 2 bits in increasing k, a 0, the self-reversed 4k from the last slot down, a 0.
std::vector<int32_t> swapListFor (int b)
{
    const int64_t slots = int64_t (1) << (b - 2);
    std::vector<int32_t> list (size_t (slots + 1), 0);
    size_t front = 0, back = size_t (slots - 1);
    for (int64_t k = 1; k < slots; ++k)
    {
        const int64_t c = reverseBits (k, b - 2);
        if (k < c)
            list[front++] = int32_t (4 * k), list[front++] = int32_t (4 * c);
        else if (k == c)
            list[back--] = int32_t (4 * k);
    }
    return list;
}

TEST (FftBitReverseAVX, TheTestsSwapListForSixBitsIsTheOneWrittenOut)
{
    const std::vector<int32_t> expected = { 4, 32, 8, 16, 12, 48, 20, 40, 28, 56, 44, 52, 0, 60, 36, 24, 0 };
    EXPECT_EQ (swapListFor (6), expected);
}

std::vector<int32_t> halfIndexTableFor (int b)
{
    std::vector<int32_t> table (size_t ((int64_t (1) << (b - 2)) + 16), -1);
    fftBuildBitReverseTable (b, table.data());
    return table;
}

enum class Source
{
    swapList,
    table
};

struct Member
{
    const char* name;
    int width;
    Source source;
    void (*inPlace) (void*, int, const int32_t*);
    void (*copy) (const void*, void*, int, const int32_t*);
    int minBits;
};

const Member members[] = {
    { "bitReverseSwap4_AVX", 4, Source::swapList, bitReverseSwap4_AVX, nullptr, 2 },
    { "bitReverseSwap4Copy_AVX", 4, Source::swapList, bitReverseSwap4Copy_AVX, nullptr, 2 },
    { "bitReverseSwap8Pair_AVX", 8, Source::swapList, bitReverseSwap8Pair_AVX, nullptr, 2 },
    { "bitReverseSwap8Wide_AVX", 8, Source::swapList, bitReverseSwap8Wide_AVX, nullptr, 2 },
    { "bitReverseSwap16_AVX", 16, Source::swapList, bitReverseSwap16_AVX, nullptr, 2 },
    { "bitReverseSwapCopy4_AVX", 4, Source::swapList, nullptr, bitReverseSwapCopy4_AVX, 0 },
    { "bitReverseSwapCopy8_AVX", 8, Source::swapList, nullptr, bitReverseSwapCopy8_AVX, 0 },
    { "bitReverseTable4_AVX", 4, Source::table, bitReverseTable4_AVX, nullptr, 3 },
    { "bitReverseTableCopy4_AVX", 4, Source::table, nullptr, bitReverseTableCopy4_AVX, 3 },
    { "bitReverseTable8_AVX", 8, Source::table, bitReverseTable8_AVX, nullptr, 3 },
    { "bitReverseTableCopy8_AVX", 8, Source::table, nullptr, bitReverseTableCopy8_AVX, 3 },
    { "bitReverseTable8d_AVX", 8, Source::table, bitReverseTable8d_AVX, nullptr, 3 },
    { "bitReverseTableCopy8d_AVX", 8, Source::table, nullptr, bitReverseTableCopy8d_AVX, 3 },
    { "bitReverseTable16_AVX", 16, Source::table, bitReverseTable16_AVX, nullptr, 3 },
    { "bitReverseTableCopy16_AVX", 16, Source::table, nullptr, bitReverseTableCopy16_AVX, 3 },
};

// Runs one member over count = 2^b random elements at byte offset `shift` and compares with the
// naive permutation; the bytes around the array must stay as they were.
void expectReversal (const Member& m, int b, int shift)
{
    const int64_t count = int64_t (1) << b;
    const size_t bytes = size_t (count) * size_t (m.width), pad = 64;
    std::mt19937 rng (unsigned (b * 131 + shift));
    std::vector<uint8_t> input (bytes);
    for (auto& v : input)
        v = uint8_t (rng());
    std::vector<uint8_t> expected (bytes);
    for (int64_t i = 0; i < count; ++i)
        std::memcpy (&expected[size_t (reverseBits (i, b)) * size_t (m.width)], &input[size_t (i) * size_t (m.width)], size_t (m.width));

    const auto list = m.source == Source::swapList ? (b >= 2 ? swapListFor (b) : std::vector<int32_t> { 0, 0 }) : halfIndexTableFor (b);
    std::vector<uint8_t> a (bytes + 2 * pad + 16, 0xC3), out (bytes + 2 * pad + 16, 0xC3);
    const auto aligned = [&] (std::vector<uint8_t>& v) {
        return v.data() + pad + (16 - (reinterpret_cast<uintptr_t> (v.data() + pad) & 15)) % 16 + size_t (shift);
    };
    uint8_t* data = aligned (a);
    std::memcpy (data, input.data(), bytes);
    uint8_t* result = data;
    if (m.inPlace != nullptr)
        m.inPlace (data, int (count), list.data());
    else
    {
        result = aligned (out);
        m.copy (data, result, int (count), list.data());
        ASSERT_EQ (std::memcmp (data, input.data(), bytes), 0) << m.name << ": the source changed";
    }
    const std::string where = std::string (m.name) + " count " + std::to_string (count) + " offset " + std::to_string (shift);
    ASSERT_EQ (std::memcmp (result, expected.data(), bytes), 0) << where;
    const auto& region = m.inPlace != nullptr ? a : out;
    const size_t begin = size_t (result - region.data());
    for (size_t i = 0; i < region.size(); ++i)
    {
        if (i < begin || i >= begin + bytes)
        {
            ASSERT_EQ (region[i], 0xC3) << where << ": wrote byte " << int64_t (i) - int64_t (begin);
        }
    }
}

TEST (FftBitReverseAVX, EveryMemberMatchesTheNaivePermutation)
{
    for (const auto& m : members)
        for (int b = m.minBits; b <= 10; ++b)
            for (int shift : { 0, 4, 8, 1 })
                expectReversal (m, b, shift);
}

TEST (FftBitReverseAVX, CopiesGiveTheSameResultAboveTheirSwitchCount)
{
    for (const auto& m : members)
        if (m.copy != nullptr && m.source == Source::table)
            for (int b : { 16, 17, 18 })
                expectReversal (m, b, 4);
}

TEST (FftBitReverseAVX, SwapListMembersLeaveCountsBelowFourAlone)
{
    const std::vector<int32_t> list = { 0, 0 };
    for (const auto& m : members)
        if (m.inPlace != nullptr && m.source == Source::swapList)
        {
            uint8_t data[32];
            for (int i = 0; i < 32; ++i)
                data[i] = uint8_t (i);
            m.inPlace (data, 2, list.data());
            for (int i = 0; i < 32; ++i)
                ASSERT_EQ (data[i], i) << m.name;
        }
}
} // namespace
