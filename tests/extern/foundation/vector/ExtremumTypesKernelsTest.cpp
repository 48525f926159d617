/*
 * Checks maximum and minimum kernels against the standard algorithms on seeded random data. Small
 * tables pair a build's name with its function pointers, and loops run the entries over the
 * lengths and placements, so a further build mostly means a further entry. Expected values come
 * from the source vector, while the kernel reads a placed copy of it. Inputs that random data
 * rarely produces, such as the type limits, a NaN and repeated values, are set up by hand.
 */
#include "KernelTestSupport.h"

#include "foundation/vector/ExtremumKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// Extremum kernels for doubles and 16-bit integers and the SSE builds' block helpers: every build over
// lengths and byte offsets against std::max_element / std::min_element.
namespace
{
using namespace kerneltest;
namespace k = tavrin::kernels;

template <typename T>
using Placed = PlacedArray<T>;

// Mostly values at and beside multiples of 4, 8, 16 and 32, so that vector loops end with
// different remainders. The list starts at 1 because the expected value dereferences
// std::max_element, which has no element to point at in an empty vector.
const int lengths[] = { 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 40, 47, 64, 100, 1001 };

// Len is a parameter because the kernels differ in it: the SSE entries below take int64_t and the
// AVX ones int.
template <typename T, typename Len>
using ValueKernel = void (*) (const T*, Len, T*);

template <typename T, typename Len>
struct ValueBuild
{
    const char* name;
    ValueKernel<T, Len> max, min;
};

template <typename T, typename Len>
void checkValues (const ValueBuild<T, Len>& b, const std::vector<size_t>& offsets, std::vector<T> (*make) (int, unsigned))
{
    for (const int len : lengths)
        for (const size_t offset : offsets)
        {
            // The seed mixes length and offset, so different combinations get different data, yet
            // a failing one can be reproduced from the length and offset in its message.
            const auto x = make (len, unsigned (len * 31 + offset));
            Placed<T> a (x, offset);
            T out {};
            b.max (a.data(), Len (len), &out);
            EXPECT_EQ (out, *std::max_element (x.begin(), x.end())) << b.name << " max " << len << " +" << offset;
            b.min (a.data(), Len (len), &out);
            EXPECT_EQ (out, *std::min_element (x.begin(), x.end())) << b.name << " min " << len << " +" << offset;
        }
}

// The values are finite, so std::max_element has a proper ordering to work with. An extremum is
// one of the inputs and not a computed value, which is why the callers can compare doubles
// exactly.
std::vector<double> doubles (int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> d (-1e6, 1e6);
    std::vector<double> v (static_cast<size_t> (n));
    for (auto& x : v)
        x = d (rng);
    return v;
}

std::vector<int16_t> shorts (int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::vector<int16_t> v (static_cast<size_t> (n));
    for (auto& x : v)
        x = int16_t (int (rng() % 65536) - 32768);
    return v;
}

TEST (ExtremumTypeKernels, DoublesAndShortsOverLengthsAndOffsets)
{
    const ValueBuild<double, int64_t> f64[] = { { "SSE4", k::vecMaxF64_SSE4, k::vecMinF64_SSE4 }, { "SSE3", k::vecMaxF64_SSE3, k::vecMinF64_SSE3 } };
    const ValueBuild<double, int> f64Avx { "AVX", k::vecMaxF64_AVX, k::vecMinF64_AVX };
    const ValueBuild<int16_t, int64_t> i16[] = { { "SSE4", k::vecMaxI16_SSE4, k::vecMinI16_SSE4 }, { "SSE3", k::vecMaxI16_SSE3, k::vecMinI16_SSE3 } };
    const ValueBuild<int16_t, int> i16Avx { "AVX", k::vecMaxI16_AVX, k::vecMinI16_AVX };
    // The last offset in each list, 4 for doubles and 1 for shorts, is not a multiple of the
    // element size, so it covers data that no whole number of elements can bring to a vector
    // boundary.
    const std::vector<size_t> doubleOffsets { 0, 8, 16, 24, 4 }, shortOffsets { 0, 2, 6, 14, 16, 1 };
    for (const auto& b : f64)
        checkValues (b, doubleOffsets, doubles);
    checkValues (f64Avx, doubleOffsets, doubles);
    for (const auto& b : i16)
        checkValues (b, shortOffsets, shorts);
    checkValues (i16Avx, shortOffsets, shorts);

    // The 16-bit limits, alone and as a pair.
    const int16_t low[] = { -32768 }, pair[] = { 32767, -32768 };
    // A lone -32768 shows that the maximum starts from the data: a fold started from 0 would
    // return 0 here.
    for (const auto& b : { i16[0], i16[1] })
    {
        int16_t out;
        b.max (low, 1, &out);
        EXPECT_EQ (out, -32768);
        b.max (pair, 2, &out);
        EXPECT_EQ (out, 32767);
        b.min (pair, 2, &out);
        EXPECT_EQ (out, -32768);
    }
    int16_t out;
    i16Avx.max (low, 1, &out);
    EXPECT_EQ (out, -32768);
    i16Avx.min (pair, 2, &out);
    EXPECT_EQ (out, -32768);
}

// The newcomer wins ties and NaNs in the double steps: the last element steps into the fold.
TEST (ExtremumTypeKernels, DoubleStepRule)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Five elements leave the NaN as the odd one out after the pairs. The result is tested with
    // std::isnan because a NaN compares unequal even to itself.
    alignas (16) const double last[] = { 1, 2, 3, 4, nan };
    alignas (16) const double zeros[] = { 0.0, -0.0 };
    for (const auto max : { k::vecMaxF64_SSE4, k::vecMaxF64_SSE3 })
    {
        double out;
        max (last, 5, &out);
        EXPECT_TRUE (std::isnan (out));
        max (zeros, 1, &out);
        EXPECT_EQ (out, 0.0);
    }
    double out;
    k::vecMaxF64_AVX (last, 5, &out);
    EXPECT_TRUE (std::isnan (out));
}

TEST (ExtremumTypeKernels, PositionsOfDoubleExtremes)
{
    using IndexKernel = void (*) (const double*, int, double*, int32_t*);
    struct IndexBuild
    {
        const char* name;
        IndexKernel max, min;
    };
    const IndexBuild indexBuilds[] = { { "SSE4", k::vecMaxIndexF64_SSE4, k::vecMinIndexF64_SSE4 },
                                       { "SSE3", k::vecMaxIndexF64_SSE3, k::vecMinIndexF64_SSE3 } };
    for (const auto& b : indexBuilds)
        for (const int len : lengths)
            for (const size_t offset : { size_t (0), size_t (8), size_t (24) })
            {
                auto x = doubles (len, unsigned (len + offset));
                // Dividing by 2e5 and rounding maps -1e6..1e6 to the integers -5..5, at most 11
                // different values, so longer inputs must contain repeats.
                for (auto& v : x)
                    v = std::round (v / 2e5); // ties: the first occurrence wins
                Placed<double> a (x, offset);
                double value;
                // No position equals -1, so a kernel that leaves the index unwritten fails the
                // first comparison.
                int32_t at = -1;
                b.max (a.data(), len, &value, &at);
                EXPECT_EQ (at, int (std::max_element (x.begin(), x.end()) - x.begin())) << b.name << " " << len << " +" << offset;
                EXPECT_EQ (value, x[size_t (at)]);
                b.min (a.data(), len, &value, &at);
                EXPECT_EQ (at, int (std::min_element (x.begin(), x.end()) - x.begin())) << b.name << " " << len << " +" << offset;
            }
}

// Block extremes of aligned multiples of 16 (int16) and 8 (float), and the finds of their results.
TEST (ExtremumTypeKernels, BlocksAndFinds)
{
    // The find kernels take no length, so the value searched for must be present in the data. The
    // test meets this by passing extremes taken from the same block.
    struct BlockBuild
    {
        const char* name;
        int16_t (*maxI16) (const int16_t*, int);
        int16_t (*minI16) (const int16_t*, int);
        int32_t (*findI16) (const int16_t*, int32_t);
        void (*maxF32) (const float*, int, float*);
        void (*minF32) (const float*, int, float*);
        int32_t (*findF32) (const float*, const float*);
    };
    const BlockBuild blockBuilds[] = {
        { "SSE4", k::vecBlockMaxI16_SSE4, k::vecBlockMinI16_SSE4, k::vecFindI16_SSE4, k::vecBlockMaxF32_SSE4, k::vecBlockMinF32_SSE4, k::vecFindF32_SSE4 },
        { "SSE3", k::vecBlockMaxI16_SSE3, k::vecBlockMinI16_SSE3, k::vecFindI16_SSE3, k::vecBlockMaxF32_SSE3, k::vecBlockMinF32_SSE3, k::vecFindF32_SSE3 },
    };
    for (const auto& b : blockBuilds)
        for (const int len : { 16, 32, 48, 256, 2048 })
        {
            auto s = shorts (len, unsigned (len));
            Placed<int16_t> a (s, 0);
            const auto maxAt = std::max_element (s.begin(), s.end()) - s.begin();
            const auto minAt = std::min_element (s.begin(), s.end()) - s.begin();
            EXPECT_EQ (b.maxI16 (a.data(), len), s[size_t (maxAt)]) << b.name << " " << len;
            EXPECT_EQ (b.minI16 (a.data(), len), s[size_t (minAt)]) << b.name << " " << len;
            EXPECT_EQ (b.findI16 (a.data(), s[size_t (maxAt)]), int (maxAt));
            // Setting bit 16 makes the argument differ from the sign-extended element. For -32768
            // it is 0x18000, which still has to match the stored 0x8000.
            EXPECT_EQ (b.findI16 (a.data(), int32_t (0x10000) | uint16_t (s[size_t (minAt)])), int (minAt)) << "the low 16 bits";

            // Half the length gives multiples of 8 floats, 16 becoming 8. The remainders -99..99
            // are exact in float and repeat in the longer blocks, where the find has to return the
            // first match.
            std::vector<float> f (size_t (len / 2));
            for (size_t i = 0; i < f.size(); ++i)
                f[i] = float (s[i] % 100);
            Placed<float> g (f, 0);
            float out;
            b.maxF32 (g.data(), int (f.size()), &out);
            EXPECT_EQ (out, *std::max_element (f.begin(), f.end()));
            EXPECT_EQ (b.findF32 (g.data(), &out), int (std::max_element (f.begin(), f.end()) - f.begin()));
            b.minF32 (g.data(), int (f.size()), &out);
            EXPECT_EQ (out, *std::min_element (f.begin(), f.end()));
            EXPECT_EQ (b.findF32 (g.data(), &out), int (std::min_element (f.begin(), f.end()) - f.begin()));
        }
}
} // namespace
