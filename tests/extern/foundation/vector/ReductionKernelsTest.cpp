/*
 * Runs float reduction kernels of several instruction-set builds over guarded arrays and checks
 * them at two strengths: within a tolerance of double-precision sums, and bit for bit against
 * scalar functions that repeat the order of the additions. Float addition is not associative, so
 * the models must group their lanes just as the kernels do, and they take the kernel's own data
 * pointer because the split into head, blocks and tail depends on the address. The remaining tests
 * pin edge cases: NaN, signed zero, infinity, ties, first positions and the order of the argument
 * checks, where -8 answers a null pointer and -6 a length that is too small.
 */
#include "KernelTestSupport.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <limits>
#include <random>

// Mean, standard deviation, dot product, norm, the element-wise maximum and minimum and the extremum
// searches of every build: against double-precision references and scalar models of the summation
// order, over lengths and offsets, with canaries.
namespace
{
using namespace kerneltest;
namespace k = tavrin::kernels;

// Kernels that the tests call through direct pointers instead of a build's kernel table. The
// minimum kernel reads its first array and overwrites its second; the two searches write the
// extreme value through their last argument.
struct Extra
{
    const char* name;
    void (*minEvery) (const float*, float*, int);
    int (*max) (const float*, int, float*);
    int (*min) (const float*, int, float*);
};

// The rows must keep the order of builds: ElementWiseMaximumAndMinimum uses one index for both
// arrays.
const Extra extras[] = {
    { "AVX", k::vecMinEvery_AVX, k::vecMax_AVX, k::vecMin_AVX },
    { "SSE4", k::vecMinEvery_SSE4, k::vecMax_SSE4, k::vecMin_SSE4 },
    { "SSE3", k::vecMinEvery_SSE3, k::vecMax_SSE3, k::vecMin_SSE3 },
};

// The lengths sit on and beside multiples of 8, 16, 32, 1024 and 4096, so full vector steps are
// followed by leftovers of differing size.
const int lengths[] = { 1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31, 33, 34, 40, 100, 1023, 1025, 4099 };
// Byte offsets: the multiples of 4 step through the float positions of a 32-byte vector, and 1 is
// not a multiple of the float size.
const size_t offsets[] = { 0, 4, 8, 12, 16, 20, 24, 28, 1 };

const float inf = std::numeric_limits<float>::infinity();

TEST (ReductionKernels, SumsAgainstDoubleOverLengthsAndOffsets)
{
    for (const auto& build : builds)
        for (const int len : lengths)
            for (const size_t offset : offsets)
            {
                SCOPED_TRACE (std::string (build.name) + " len " + std::to_string (len) + " +" + std::to_string (offset));
                // The second array is at offset 1 unless the first already is, so exactly one of
                // the two offsets is not a multiple of 4 and the dot product meets mixed alignment
                // in each round.
                GuardedArray a (len, offset), b (len, offset == 1 ? 12 : 1);
                const auto x = randomValues (size_t (len), unsigned (len + offset), -2, 3), y = randomValues (size_t (len), 5, -1, 1);
                a.fill (x);
                b.fill (y);
                // The sums of absolute values scale the tolerances. The data has both signs, so a
                // sum can nearly cancel, and a bound relative to the sum itself would then be far
                // too tight.
                double sum = 0, absSum = 0, squares = 0, dot = 0, absDot = 0;
                for (int i = 0; i < len; ++i)
                {
                    sum += x[i];
                    absSum += std::fabs (x[i]);
                    squares += double (x[i]) * x[i];
                    dot += double (x[i]) * y[i];
                    absDot += std::fabs (double (x[i]) * y[i]);
                }
                const auto& kt = *build.kernels;
                for (const int hint : { 1, 0, 2 })
                {
                    float mean = 0, sd = 0;
                    ASSERT_EQ (kt.vecMean (a.data(), len, &mean, hint), 0);
                    EXPECT_NEAR (mean, sum / len, 1e-6 * absSum / len) << "hint " << hint;
                    // The sample deviation divides by len - 1, so a single element has none; the
                    // edge-case test expects -6 for it.
                    if (len >= 2)
                    {
                        ASSERT_EQ (kt.vecStdDev (a.data(), len, &sd, hint), 0);
                        // Sample variance from the two running sums. For 1, 2, 3, 4 it is (4 * 30
                        // - 10 * 10) / (4 * 3) = 20 / 12, whose root is about 1.29099.
                        const double v = (len * squares - sum * sum) / (double (len) * (len - 1));
                        EXPECT_NEAR (sd, std::sqrt (v), 2e-5 * std::sqrt (v)) << "hint " << hint;
                    }
                }
                float result = 0, norm = 0;
                ASSERT_EQ (kt.vecDotProduct (a.data(), b.data(), len, &result), 0);
                // The 1 in the scale keeps the bound above zero when the products are tiny, as
                // they can be at length 1.
                EXPECT_NEAR (result, dot, 1e-6 * len * (1 + absDot));
                ASSERT_EQ (kt.vecNormL2 (a.data(), len, &norm), 0);
                EXPECT_NEAR (norm, std::sqrt (squares), 1e-6 * len * std::sqrt (squares));
                EXPECT_TRUE (a.canariesIntact());
                EXPECT_TRUE (b.canariesIntact());
            }
}

// Remainder of the address by masking, which is right only when m is a power of two.
uintptr_t addressMod (const void* p, uintptr_t m) { return reinterpret_cast<uintptr_t> (p) & (m - 1); }

// Element i of an array at any address.
float ld (const float* p, int i)
{
    float x;
    // Copies the bytes because p may lie off a 4-byte multiple, where reading through a float
    // pointer is undefined. The position is counted in bytes for the same reason.
    std::memcpy (&x, reinterpret_cast<const unsigned char*> (p) + 4 * size_t (i), 4);
    return x;
}

// Scalar model of the SSE builds' blocked sum: double head to the 16-byte boundary (an address off a
// 4-byte multiple: while its offset in the 16 bytes is 4 or more), then blocks of 32768 summed by 16
// float sums folded to four, then steps of 4, 2 and 1.
double blockedSumModel (const float* src, int len)
{
    // Two double totals: low takes the head and lanes 0 and 2 of each block, high takes lanes 1
    // and 3.
    double low = 0, high = 0;
    int i = 0;
    const bool on4 = (reinterpret_cast<uintptr_t> (src) & 3) == 0;
    // An address off a 4-byte multiple can never reach the boundary in steps of 4, so it stops at
    // the first element that starts within 4 bytes after one. From 7 the offsets run 7, 11, 15, 3,
    // giving a head of three; from 2 there is no head.
    for (; i < len && (on4 ? (reinterpret_cast<uintptr_t> (src + i) & 15) != 0 : (reinterpret_cast<uintptr_t> (src + i) & 15) >= 4); ++i)
        low += ld (src, i);
    while (i < len)
    {
        // Blocks are counted from the end of the head, not from the start of the array. The float
        // sums restart at zero in each block, which bounds how far rounding errors grow before
        // they pass into the doubles.
        const int end = std::min (len, i + 32768);
        float r[16] = {}, s[4] = {};
        bool any = false;
        for (; end - i >= 16; i += 16, any = true)
            for (int j = 0; j < 16; ++j)
                r[j] += ld (src, i + j);
        // The order matters to the last bit: lanes 8 apart are added first, then the two results.
        if (any)
            for (int j = 0; j < 4; ++j)
                s[j] = (r[j] + r[8 + j]) + (r[4 + j] + r[12 + j]);
        // A full block is 2048 steps of 16 with nothing over, so these smaller steps run only in
        // the last block. With 32768 + 20 aligned elements the second block takes one step of 16
        // and one of 4.
        for (; end - i >= 4; i += 4)
            for (int j = 0; j < 4; ++j)
                s[j] += ld (src, i + j);
        if (end - i >= 2)
        {
            s[0] += ld (src, i);
            s[1] += ld (src, i + 1);
            i += 2;
        }
        if (end - i == 1)
            s[0] += ld (src, i++);
        // The two lanes are added in float and only their sum is widened; widening them first
        // would round differently.
        low += double (s[0] + s[2]);
        high += double (s[1] + s[3]);
    }
    return low + high;
}

// Scalar model of the norm's sum of squares: head to the 16-byte boundary (a pair into lanes 0-1, a
// single into lane 0), 8 a step into two 4-lane sums, then 4, 2, 1; then (l1 + l3) + (l0 + l2).
float squaresModel (const float* src, int len)
{
    float a[4] = {}, b[4] = {};
    int i = 0;
    const auto mis = reinterpret_cast<uintptr_t> (src) & 15;
    // A length below the head count would make the head read past the end, so short arrays go
    // straight to the tail steps. An address 4 past the boundary has a head of 3: elements 0 and 1
    // go to lanes 0 and 1, element 2 to lane 0.
    if (mis != 0 && (mis & 3) == 0 && len > int ((16 - mis) / 4))
    {
        const int h = int ((16 - mis) / 4);
        if (h >= 2)
        {
            a[0] += src[0] * src[0];
            a[1] += src[1] * src[1];
            i = 2;
        }
        if (i < h)
        {
            a[0] += src[i] * src[i];
            ++i;
        }
    }
    for (; len - i >= 8; i += 8)
        for (int j = 0; j < 4; ++j)
        {
            a[j] += src[i + j] * src[i + j];
            b[j] += src[i + 4 + j] * src[i + 4 + j];
        }
    // Up to 7 elements are left here. All of the tail goes into a, never b: with 7 left, four fill
    // lanes 0 to 3, two go to lanes 0 and 1, and the last to lane 0.
    if (len - i >= 4)
    {
        for (int j = 0; j < 4; ++j)
            a[j] += src[i + j] * src[i + j];
        i += 4;
    }
    if (len - i >= 2)
    {
        a[0] += src[i] * src[i];
        a[1] += src[i + 1] * src[i + 1];
        i += 2;
    }
    if (i < len)
        a[0] += src[i] * src[i];
    float l[4];
    for (int j = 0; j < 4; ++j)
        l[j] = a[j] + b[j];
    return (l[1] + l[3]) + (l[0] + l[2]);
}

// Scalar model of the AVX build's double sum: head to the 32-byte boundary in order, then groups of 8
// into two 4-lane double sums V (starting with the head's total) and W, X = V + W, (X0 + X2) + (X1 + X3),
// then the rest in order. Addresses that are not a multiple of 4, or too short arrays: all in order.
double avxDoubleSumModel (const float* src, int len)
{
    // Elements before the 32-byte boundary: 7 when the address is 4 past it, 1 when it is 28 past.
    // The value means nothing for an address off a 4-byte multiple, which the next test sends to
    // the plain loop.
    const int p = addressMod (src, 32) == 0 ? 0 : int ((32 - addressMod (src, 32)) / 4);
    double total = 0;
    int i = 0;
    // At least one whole group of 8 must follow the head. With a head of 7, lengths up to 14 are
    // summed in order and 15 is the first to use the lanes.
    if (addressMod (src, 4) != 0 || len < p + 8)
    {
        for (; i < len; ++i)
            total += ld (src, i);
        return total;
    }
    for (; i < p; ++i)
        total += ld (src, i);
    // The head's total is the starting value of lane 0, not a term added at the end, so it takes
    // part in each rounding of that lane.
    double v[4] = { total, 0, 0, 0 }, w[4] = {};
    for (; len - i >= 8; i += 8)
        for (int j = 0; j < 4; ++j)
        {
            v[j] += ld (src, i + j);
            w[j] += ld (src, i + 4 + j);
        }
    double x[4];
    for (int j = 0; j < 4; ++j)
        x[j] = v[j] + w[j];
    total = (x[0] + x[2]) + (x[1] + x[3]);
    for (; i < len; ++i)
        total += ld (src, i);
    return total;
}

// Scalar model of the AVX build's blocked sum: a float head to the 32-byte boundary, blocks of 8192
// by 32 float sums folded to 8, the rest by 32, 16, 8, 4, 2, 1; four double sums; (D0 + D1) + (D2 + D3).
double avxBlockedSumModel (const float* src, int len)
{
    // Off a 4-byte multiple there is no blocked path, so hints 0 and 1 are expected to give the
    // same sum there.
    if (addressMod (src, 4) != 0)
        return avxDoubleSumModel (src, len);
    double d[4] = {};
    int i = 0;
    if (addressMod (src, 32) != 0)
    {
        // The head is summed in float and widened once. It may cover the whole array, in which
        // case the later steps add zeros.
        const int h = std::min (len, int (8 - addressMod (src, 32) / 4));
        float s = 0;
        for (; i < h; ++i)
            s += ld (src, i);
        d[0] = s;
    }
    // Eight float sums become four double ones: lanes k and k + 4 are widened before they are
    // added, so this step does no float rounding.
    auto fold = [&d] (const float* f)
    {
        for (int k = 0; k < 4; ++k)
            d[k] += double (f[k]) + double (f[k + 4]);
    };
    // Moves the caller's index forward through the reference and leaves fewer than 32 elements
    // before end.
    auto groupsOf32 = [src] (int& at, int end, float* t)
    {
        for (; end - at >= 32; at += 32)
            for (int j = 0; j < 32; ++j)
                t[j] += ld (src, at + j);
    };
    // The loop has no increment of its own because groupsOf32 moves i. A block is 256 groups of
    // 32, so i lands exactly on the next block.
    for (; len - i >= 8192;)
    {
        float t[32] = {}, f[8];
        groupsOf32 (i, i + 8192, t);
        for (int k = 0; k < 8; ++k)
            f[k] = (t[k] + t[16 + k]) + (t[8 + k] + t[24 + k]);
        fold (f);
    }
    // The remainder below 8192. For 8192 + 47 aligned elements, 47 splits into one group of 32, no
    // step of 16, then 8, 4, 2 and 1.
    float t[32] = {}, u[8], v[8], f[8];
    groupsOf32 (i, len, t);
    for (int k = 0; k < 8; ++k)
    {
        u[k] = t[k] + t[16 + k];
        v[k] = t[8 + k] + t[24 + k];
    }
    // The halves u and v stay apart until the step of 16 has been added to them; joining them
    // earlier would change the grouping and so the last bits.
    if (len - i >= 16)
    {
        for (int k = 0; k < 8; ++k)
        {
            u[k] += ld (src, i + k);
            v[k] += ld (src, i + 8 + k);
        }
        i += 16;
    }
    for (int k = 0; k < 8; ++k)
        f[k] = u[k] + v[k];
    // Fewer than 16 elements remain, so each power of two is needed at most once. A step of n adds
    // to the first n lanes, which makes lane 0 take part in all of them.
    for (const int step : { 8, 4, 2, 1 })
        if (len - i >= step)
        {
            for (int k = 0; k < step; ++k)
                f[k] += ld (src, i + k);
            i += step;
        }
    fold (f);
    return (d[0] + d[1]) + (d[2] + d[3]);
}

TEST (ReductionKernels, TheFixedSummationOrdersBitForBit)
{
    for (const auto& build : builds)
    {
        const bool avx = std::string (build.name) == "AVX";
        // These lengths fall on and around the block sizes of both models, 8192 and 32768, with
        // leftovers that use the smaller steps; 70001 spans several blocks of either.
        for (const int len : { 1, 3, 7, 8, 17, 100, 8192, 8193, 8192 + 47, 2 * 8192 + 31, 32768 + 20, 70001 })
            for (const size_t offset : { size_t (0), size_t (4), size_t (8), size_t (12), size_t (16), size_t (28), size_t (2) })
            {
                GuardedArray a (len, offset);
                const auto x = randomValues (size_t (len), unsigned (len), -1, 4);
                a.fill (x);
                float mean, norm;
                build.kernels->vecMean (a.data(), len, &mean, 1);
                const double sum = avx ? avxBlockedSumModel (a.data(), len) : blockedSumModel (a.data(), len);
                // Three roundings in a fixed order: the double sum to float, the quotient in
                // double, then the quotient to float. Dividing the double sum directly could
                // differ in the last bit.
                EXPECT_EQ (bitsOf (mean), bitsOf (float (double (float (sum)) / len))) << build.name << " " << len << " +" << offset;
                if (avx)
                {
                    build.kernels->vecMean (a.data(), len, &mean, 0);
                    EXPECT_EQ (bitsOf (mean), bitsOf (float (double (float (avxDoubleSumModel (a.data(), len))) / len)))
                        << "hint 0, " << len << " +" << offset;
                }
                if (offset % 4 != 0)
                    continue; // the norm's model is of 4-byte multiples
                build.kernels->vecNormL2 (a.data(), len, &norm);
                EXPECT_EQ (bitsOf (norm), bitsOf (std::sqrt (squaresModel (a.data(), len)))) << build.name << " " << len << " +" << offset;
            }
    }
}

// Scalar models of the dot product's order. Below 16 elements, or (realigning builds) a pointer off a
// 4-byte multiple: even and odd pair sums. Otherwise lane 0 until b is 16-byte aligned; then 16 a step
// into four 4-lane sums, or (realigning builds, a still unaligned) one step of 4 and 12 a step while
// 16 - shift remain; pairs; a single; (a0 + a1) + (a2 + a3); (l1 + l3) + (l0 + l2).
float dotModel (const float* src1, const float* src2, int len, bool realigning)
{
    auto mult4 = [] (const float* p) { return addressMod (p, 4) == 0; };
    auto on16 = [] (const float* p) { return addressMod (p, 16) == 0; };
    // The short path has its own lane rule: the single leftover joins the odd sum. For 3 elements,
    // even is a0 b0 and odd is a1 b1 + a2 b2.
    if (len < 16 || (realigning && ! (mult4 (src1) && mult4 (src2))))
    {
        float even = 0, odd = 0;
        int i = 0;
        for (; len - i >= 2; i += 2)
        {
            even += ld (src1, i) * ld (src2, i);
            odd += ld (src1, i + 1) * ld (src2, i + 1);
        }
        if (i < len)
            odd += ld (src1, i) * ld (src2, i);
        return odd + even;
    }
    const float* a = src1;
    const float* b = src2;
    float acc[4][4] = {};
    int i = 0;
    // Adds width elements a step into the first lanes rows while at least remaining are left. The
    // threshold is separate from the width because the realigning loop stops earlier than its step
    // of 12 alone would need.
    auto steps = [&] (int width, int lanes, int remaining, bool once)
    {
        for (; len - i >= remaining; i += width)
        {
            for (int q = 0; q < lanes; ++q)
                for (int j = 0; j < 4; ++j)
                    acc[q][j] += ld (a, i + 4 * q + j) * ld (b, i + 4 * q + j);
            if (once)
            {
                // The break skips the loop's own increment, so the index has to be moved here.
                i += width;
                break;
            }
        }
    };
    if (! (on16 (a) && on16 (b)))
    {
        // Products commute, so swapping changes only which array the head aligns. Realigning
        // builds swap when a is already on the boundary, which then needs no head; the other build
        // swaps when b could never reach it.
        if (realigning ? (! on16 (b) && on16 (a)) : (! mult4 (b) && mult4 (a)))
            std::swap (a, b);
        // If neither pointer is a multiple of 4, which only the build that does not realign gets
        // to, the boundary is never met and the whole array is summed in lane 0.
        for (; i < len && ! on16 (b + i); ++i)
            acc[0][0] += ld (a, i) * ld (b, i);
    }
    if (realigning && ! on16 (a + i))
    {
        if (len - i >= 4)
        {
            steps (4, 1, 4, true);
            // Both arrays advance together, so the distance of a from the boundary stays 1, 2 or 3
            // floats. With shift 1, b aligned and 45 elements: one step of 4, then steps of 12
            // from 4, 16 and 28 while at least 15 remain, leaving 5 from index 40.
            const int shift = int (addressMod (a + i, 16) / 4);
            steps (12, 3, 16 - shift, false);
        }
    }
    else
        steps (16, 4, 16, false);
    // The tail uses lanes 0 and 1 of the first row, and a last single goes to lane 0, unlike the
    // short path above.
    for (; len - i >= 2; i += 2)
    {
        acc[0][0] += ld (a, i) * ld (b, i);
        acc[0][1] += ld (a, i + 1) * ld (b, i + 1);
    }
    if (i < len)
        acc[0][0] += ld (a, i) * ld (b, i);
    float l[4];
    for (int j = 0; j < 4; ++j)
        l[j] = (acc[0][j] + acc[1][j]) + (acc[2][j] + acc[3][j]);
    return (l[1] + l[3]) + (l[0] + l[2]);
}

TEST (ReductionKernels, DotProductOrderBitForBit)
{
    for (const auto& build : builds)
    {
        // The build's name decides which of the two orders the model follows.
        const bool realigning = std::string (build.name) != "SSE3";
        // 15 and 16 stand on either side of the short path. The lengths from 27 to 33 surround the
        // points where another step of 12 or 16 becomes possible for the different shifts.
        for (const int len : { 1, 2, 15, 16, 17, 19, 20, 27, 28, 29, 30, 31, 32, 33, 45, 100, 1001, 4099 })
            for (const size_t o1 : { size_t (0), size_t (4), size_t (8), size_t (12), size_t (2) })
                for (const size_t o2 : { size_t (0), size_t (4), size_t (8), size_t (12), size_t (3) })
                {
                    GuardedArray a (len, o1), b (len, o2);
                    a.fill (randomValues (size_t (len), unsigned (len + o1), -1, 1));
                    b.fill (randomValues (size_t (len), unsigned (len * 7 + o2), -3, 3));
                    float r = 0;
                    ASSERT_EQ (build.kernels->vecDotProduct (a.data(), b.data(), len, &r), 0);
                    EXPECT_EQ (bitsOf (r), bitsOf (dotModel (a.data(), b.data(), len, realigning)))
                        << build.name << " len " << len << " +" << o1 << " +" << o2;
                    EXPECT_TRUE (a.canariesIntact());
                }
    }
}

TEST (ReductionKernels, MeanAndStandardDeviationEdgeCases)
{
    for (const auto& build : builds)
    {
        const auto& kt = *build.kernels;
        float out = -1;
        const float one[] = { 2.5f };
        kt.vecMean (one, 1, &out, 1);
        EXPECT_EQ (out, 2.5f) << build.name;
        const float tenths[] = { 0.1f, 0.1f, 0.1f };
        kt.vecMean (tenths, 3, &out, 1);
        EXPECT_EQ (out, 0.1f) << build.name;
        // The sum is 10 and the sum of squares 30, so the variance is (120 - 100) / 12 and its
        // root rounds to 1.2909944.
        const float ramp[] = { 1, 2, 3, 4 };
        for (const int hint : { 0, 1, 2 })
        {
            kt.vecStdDev (ramp, 4, &out, hint);
            EXPECT_EQ (out, 1.2909944f) << build.name << " hint " << hint;
        }
        // Data holding an infinity or a NaN: 0, not NaN.
        for (const float bad : { inf, std::numeric_limits<float>::quiet_NaN() })
        {
            const float v[] = { 1, bad, 3, 4, 5 };
            for (const int hint : { 0, 1 })
            {
                kt.vecStdDev (v, 5, &out, hint);
                EXPECT_EQ (bitsOf (out), 0u) << build.name << " hint " << hint;
            }
        }
        // The sum is rounded to float before the division.
        std::vector<float> huge (1 << 20, 3.0e38f);
        // 2^20 times 3.0e38 is about 3.1e44, which a double holds but a float does not. The
        // expected mean is therefore infinite although the true one fits a float.
        kt.vecMean (huge.data(), int (huge.size()), &out, 0);
        EXPECT_EQ (out, inf) << build.name;
        EXPECT_EQ (kt.vecStdDev (ramp, 1, &out, 1), -6);
        // Both arguments are bad here, and the answer -8 shows that the pointer is checked before
        // the length.
        EXPECT_EQ (kt.vecStdDev (nullptr, 1, &out, 1), -8);
        EXPECT_EQ (kt.vecMean (ramp, 0, &out, 1), -6);
        EXPECT_EQ (kt.vecMean (ramp, 1, nullptr, 1), -8);
    }
}

// A constant vector has no spread, with the table's hint 1 as with the double sums.
TEST (ReductionKernels, StandardDeviationOfAConstantVectorIsZero)
{
    // The values reach float's limits when squared: 1e30 gives 1e60, which overflows, and 1e-20
    // gives 1e-40, which is subnormal. Comparing bits also rejects a negative zero or a tiny
    // remainder.
    for (const auto& build : builds)
        for (const float value : { 0.1f, 3.0f, -7.3f, 1e-20f, 123456.7f, 1e30f })
            for (const int len : { 2, 3, 8, 9, 1024, 1025, 5000 })
                for (const size_t offset : { size_t (0), size_t (4), size_t (12), size_t (1) })
                    for (const int hint : { 1, 0 })
                    {
                        GuardedArray a (len, offset);
                        a.fill (std::vector<float> (len, value));
                        float out = -1;
                        ASSERT_EQ (build.kernels->vecStdDev (a.data(), len, &out, hint), 0);
                        EXPECT_EQ (bitsOf (out), 0u) << build.name << " " << value << " len " << len << " +" << offset << " hint " << hint;
                    }
}

TEST (ReductionKernels, DotProductAndNormAreExactOnSmallIntegers)
{
    for (const auto& build : builds)
        for (const int len : lengths)
            for (const size_t o1 : { size_t (0), size_t (4), size_t (8), size_t (12), size_t (2) })
                for (const size_t o2 : { size_t (0), size_t (4), size_t (12), size_t (3) })
                {
                    GuardedArray a (len, o1), b (len, o2);
                    std::vector<float> x (len), y (len);
                    double dot = 0, squares = 0;
                    // Products are at most 6 and squares at most 9 in size, so over 4099 elements
                    // no partial sum exceeds 36891, far below 2^24. Every float sum is exact in
                    // any order, and exact equality can be asked without a model.
                    for (int i = 0; i < len; ++i)
                    {
                        x[i] = float (i % 7 - 3);
                        y[i] = float (i % 5 - 2);
                        dot += x[i] * y[i];
                        squares += x[i] * x[i];
                    }
                    a.fill (x);
                    b.fill (y);
                    float r;
                    build.kernels->vecDotProduct (a.data(), b.data(), len, &r);
                    EXPECT_EQ (r, float (dot)) << build.name << " len " << len << " +" << o1 << " +" << o2;
                    build.kernels->vecNormL2 (a.data(), len, &r);
                    EXPECT_EQ (r, std::sqrt (float (squares))) << build.name << " len " << len;
                }
    for (const auto& build : builds)
    {
        // Slices of one array: the first two give the 3-4-5 triangle, the third alone shows that
        // the sign is lost, and the whole holds an infinity that must carry through.
        const float v[] = { 3, 4, -2, inf, 1 };
        float r;
        build.kernels->vecNormL2 (v, 2, &r);
        EXPECT_EQ (r, 5);
        build.kernels->vecNormL2 (v + 2, 1, &r);
        EXPECT_EQ (r, 2);
        build.kernels->vecNormL2 (v, 5, &r);
        EXPECT_EQ (r, inf);
        EXPECT_EQ (build.kernels->vecDotProduct (v, nullptr, 0, &r), -8);
        EXPECT_EQ (build.kernels->vecDotProduct (v, v, 0, &r), -6);
        EXPECT_EQ (build.kernels->vecNormL2 (v, 0, nullptr), -8);
    }
}

TEST (ReductionKernels, ElementWiseMaximumAndMinimum)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (size_t b = 0; b < 3; ++b)
    {
        const auto& kt = *builds[b].kernels;
        {
            // A comparison that is false keeps the destination: a NaN in the source leaves 5, and
            // -0 does not replace +0 because the two compare equal.
            const float src[] = { 1, nan, -0.0f };
            float d[] = { 2, 5, 0.0f };
            kt.vecMaxEvery (src, d, 3);
            EXPECT_EQ (d[0], 2);
            EXPECT_EQ (d[1], 5);
            EXPECT_EQ (bitsOf (d[2]), 0u);
        }
        {
            // By the same rule a NaN already in the destination stays, since 7 > NaN is false.
            const float src[] = { 1, 7, 3 };
            float d[] = { 0, nan, 3 };
            kt.vecMaxEvery (src, d, 3);
            EXPECT_EQ (d[0], 1);
            EXPECT_TRUE (std::isnan (d[1]));
            EXPECT_EQ (d[2], 3);
        }
        for (const int len : lengths)
            for (const size_t offset : offsets)
            {
                // The source offset is chosen so that source and destination never have the same
                // position within 16 bytes.
                GuardedArray s (len, offset == 1 ? 8 : 28 - offset), d (len, offset), e (len, offset);
                auto x = randomValues (size_t (len), unsigned (len), -1, 1), y = randomValues (size_t (len), 3, -1, 1);
                // The NaNs need index 3 to exist. One is in the source and one in the destination,
                // so both sides of the rule are checked in the vector steps too.
                if (len > 3)
                    x[2] = nan, y[3] = nan;
                s.fill (x);
                d.fill (y);
                e.fill (y);
                ASSERT_EQ (kt.vecMaxEvery (s.data(), d.data(), len), 0);
                extras[b].minEvery (s.data(), e.data(), len);
                for (int i = 0; i < len; ++i)
                {
                    // The operand order of this expression is the rule itself: the destination
                    // wins ties and NaNs. Bits are compared because NaN is not equal to itself.
                    EXPECT_EQ (bitsOf (d.get (i)), bitsOf (x[i] > y[i] ? x[i] : y[i])) << builds[b].name << " max " << i;
                    EXPECT_EQ (bitsOf (e.get (i)), bitsOf (x[i] < y[i] ? x[i] : y[i])) << builds[b].name << " min " << i;
                }
                EXPECT_TRUE (d.canariesIntact());
                EXPECT_TRUE (e.canariesIntact());
            }
        float d[2] = { 1, 2 };
        EXPECT_EQ (kt.vecMaxEvery (nullptr, d, 0), -8);
        EXPECT_EQ (kt.vecMaxEvery (d, d, 0), -6);
    }
}

TEST (ExtremumKernels, FirstPositionOverLengthsAndOffsets)
{
    for (const auto& build : builds)
        for (const int len : { 1, 2, 5, 9, 33, 34, 40, 100, 2048 + 40, 5000, 9000 })
            for (const size_t offset : offsets)
            {
                GuardedArray a (len, offset);
                std::vector<float> x (len);
                std::mt19937 rng (unsigned (len + offset));
                // Integers from -25 to 24. Both standard searches below return the first of equal
                // extremes, so the index check demands the first position as well.
                for (auto& v : x)
                    v = float (int (rng() % 50) - 25); // many ties
                a.fill (x);
                const auto maxAt = int (std::max_element (x.begin(), x.end()) - x.begin());
                const auto minAt = int (std::min_element (x.begin(), x.end()) - x.begin());
                float m = 0;
                int index = -1;
                ASSERT_EQ (build.kernels->vecMaxIndex (a.data(), len, &m, &index), 0);
                EXPECT_EQ (m, x[maxAt]);
                EXPECT_EQ (index, maxAt) << build.name << " len " << len << " +" << offset;
                ASSERT_EQ (build.kernels->vecMinIndex (a.data(), len, &m, &index), 0);
                EXPECT_EQ (m, x[minAt]);
                EXPECT_EQ (index, minAt) << build.name << " len " << len << " +" << offset;
                // The index pointer may be null; the value must still be found.
                ASSERT_EQ (build.kernels->vecMaxIndex (a.data(), len, &m, nullptr), 0);
                EXPECT_EQ (m, x[maxAt]);
                ASSERT_EQ (build.kernels->vecMinIndex (a.data(), len, &m, nullptr), 0);
                EXPECT_EQ (m, x[minAt]);
                EXPECT_TRUE (a.canariesIntact());
            }
}

TEST (ExtremumKernels, TiesInfinitiesAndTheLastElement)
{
    for (const auto& build : builds)
    {
        const auto& kt = *build.kernels;
        float m;
        int index;
        const float a[] = { 5, 7, 7, 1 };
        kt.vecMaxIndex (a, 4, &m, &index);
        EXPECT_EQ (m, 7);
        EXPECT_EQ (index, 1);
        const float b[] = { 3, 1, 1, 3 };
        kt.vecMinIndex (b, 4, &m, &index);
        EXPECT_EQ (m, 1);
        EXPECT_EQ (index, 1);
        for (const size_t offset : offsets)
            for (const int len : { 33, 34, 40, 4100 })
            {
                GuardedArray v (len, offset);
                // Nothing in the array is greater than -infinity, so a search that starts there
                // and updates only on a greater value would never set an index. The -1 stored
                // beforehand makes that visible.
                v.fill (std::vector<float> (len, -inf));
                index = -1;
                kt.vecMaxIndex (v.data(), len, &m, &index);
                EXPECT_EQ (m, -inf);
                EXPECT_EQ (index, 0) << build.name << " +" << offset;
                v.fill (std::vector<float> (len, inf));
                kt.vecMinIndex (v.data(), len, &m, &index);
                EXPECT_EQ (index, 0) << build.name << " +" << offset;
                // The maximum stands in the last element, so a search that drops its tail would
                // fail.
                std::vector<float> rising (len);
                for (int i = 0; i < len; ++i)
                    rising[i] = float (i);
                v.fill (rising);
                kt.vecMaxIndex (v.data(), len, &m, &index);
                EXPECT_EQ (index, len - 1) << build.name << " +" << offset;
                // Equal maxima in different blocks: the first wins.
                rising[3] = rising[len - 1];
                v.fill (rising);
                kt.vecMaxIndex (v.data(), len, &m, &index);
                EXPECT_EQ (index, 3) << build.name << " +" << offset;
            }
        EXPECT_EQ (kt.vecMaxIndex (nullptr, 1, &m, &index), -8);
        EXPECT_EQ (kt.vecMinIndex (a, 0, nullptr, &index), -8);
        EXPECT_EQ (kt.vecMinIndex (a, 0, &m, &index), -6);
    }
}

TEST (ExtremumKernels, PositionsStayExactBeyondTwoToTheTwentyFour)
{
    // A float has 24 significant bits: position 16777217 would round to 16777216 and 16777219 to
    // 16777220. Indices carried in floats would therefore come back wrong.
    const int len = (1 << 24) + 37;
    std::vector<float> x (len, 0.0f);
    x[(1 << 24) + 1] = 2; // not a float-representable position
    x[(1 << 24) + 3] = -2;
    for (const auto& build : builds)
    {
        float m;
        int index;
        build.kernels->vecMaxIndex (x.data(), len, &m, &index);
        EXPECT_EQ (index, (1 << 24) + 1) << build.name;
        build.kernels->vecMinIndex (x.data(), len, &m, &index);
        EXPECT_EQ (index, (1 << 24) + 3) << build.name;
    }
}

// The value-only extreme: the newcomer wins ties and NaNs, so where a NaN stands decides the result.
TEST (ExtremumKernels, ValueOnlyStepRule)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    alignas (32) float v[8];
    for (const auto& e : extras)
    {
        float out;
        // The step is m > x ? m : x. A leading NaN loses to 1 and the result is 4, while a
        // trailing NaN replaces the 4.
        const float first[] = { nan, 1, 2, 3, 4 }, last[] = { 1, 2, 3, 4, nan };
        std::copy (first, first + 5, v);
        e.max (v, 5, &out);
        EXPECT_EQ (out, 4) << e.name;
        std::copy (last, last + 5, v);
        e.max (v, 5, &out);
        EXPECT_TRUE (std::isnan (out)) << e.name;
        // The two starting points are on a 32-byte boundary and 16 bytes past it. The zeros
        // compare equal, so the later one is returned, and its sign bit tells which it was.
        for (float* p : { v, v + 4 })
        {
            p[0] = 0.0f;
            p[1] = -0.0f;
            e.max (p, 2, &out);
            EXPECT_EQ (bitsOf (out), 0x80000000u) << e.name;
            e.min (p, 2, &out);
            EXPECT_EQ (bitsOf (out), 0x80000000u) << e.name;
            p[0] = -0.0f;
            p[1] = 0.0f;
            e.max (p, 2, &out);
            EXPECT_EQ (bitsOf (out), 0u) << e.name;
        }
        for (const int len : lengths)
            for (const size_t offset : offsets)
            {
                GuardedArray a (len, offset);
                const auto x = randomValues (size_t (len), unsigned (len), -5, 5);
                a.fill (x);
                e.max (a.data(), len, &out);
                EXPECT_EQ (out, *std::max_element (x.begin(), x.end())) << e.name << " " << len << " +" << offset;
                e.min (a.data(), len, &out);
                EXPECT_EQ (out, *std::min_element (x.begin(), x.end())) << e.name << " " << len << " +" << offset;
            }
        EXPECT_EQ (e.max (nullptr, 1, &out), -8);
        EXPECT_EQ (e.min (v, 0, &out), -6);
    }
}
} // namespace
