/*
 * Checks the three-operand add and subtract kernels, and the complex entries over them, by calling
 * each build directly through a table of function pointers and then the dispatching entries under
 * a range of CPU type indices. Subtraction yields the second source minus the first. Guarded
 * arrays supply shifted buffers and detect writes outside them. The dispatch index is global
 * state, so the test that changes it must put it back to 0.
 */
#include "KernelTestSupport.h"

#include "foundation/vector/AddSubKernels.h"
#include "foundation/vector/ComplexKernels.h"

#include <cstring>
#include <limits>

// Three-operand addition and subtraction and the complex entries over them, every build: against the
// element-by-element result over lengths and offsets of all three arrays, with canaries.
namespace
{
using namespace kerneltest;
namespace k = tavrin::kernels;

using FloatKernel = k::KernelStatus (*) (const float*, const float*, float*, int);

// One build's four entry points under a shared signature: first source, second source,
// destination, count. The count is in floats for add and sub but in complex numbers for the other
// two.
struct AddSubBuild
{
    const char* name;
    FloatKernel add, sub, cplxAdd, cplxSub;
};

// Taking the addresses directly bypasses dispatch, so each build runs whatever the CPU type index
// says. A new row is picked up by every loop over this table.
const AddSubBuild addSubBuilds[] = {
    { "AVX", k::vecAdd3_AVX, k::vecSub3_AVX, k::cplxAdd_AVX, k::cplxSub_AVX },
    { "SSE4", k::vecAdd3_SSE4, k::vecSub3_SSE4, k::cplxAdd_SSE4, k::cplxSub_SSE4 },
    { "SSE3", k::vecAdd3_SSE3, k::vecSub3_SSE3, k::cplxAdd_SSE3, k::cplxSub_SSE3 },
    { "Mid", k::vecAdd3_Mid, k::vecSub3_Mid, k::cplxAdd_Mid, k::cplxSub_Mid },
};

// x + y and y - x, element by element, NaN payloads compared only as NaN.
bool sameResult (float got, float expected) { return got != got ? expected != expected : bitsOf (got) == bitsOf (expected); }

TEST (AddSubKernels, ElementByElementOverLengthsAndOffsets)
{
    const int lengths[] = { 1, 2, 7, 8, 10, 11, 12, 15, 16, 17, 23, 31, 33, 64, 100, 1001 };
    struct Offsets
    {
        size_t a, b, d;
    };
    // The triples include equal shifts, a shift of the destination alone and three different
    // shifts, so the arrays' positions relative to each other vary as well as each one's own.
    const Offsets offsets[] = { { 0, 0, 0 }, { 4, 8, 12 }, { 12, 0, 4 }, { 0, 4, 28 }, { 8, 8, 8 }, { 1, 2, 3 }, { 0, 0, 2 }, { 16, 20, 24 } };
    for (const auto& build : addSubBuilds)
        for (const bool subtract : { false, true })
            for (const int n : lengths)
                for (const auto& o : offsets)
                {
                    SCOPED_TRACE (std::string (build.name) + (subtract ? " sub " : " add ") + std::to_string (n) + " +" + std::to_string (o.a)
                                  + " +" + std::to_string (o.b) + " +" + std::to_string (o.d));
                    GuardedArray a (n, o.a), b (n, o.b), d (n, o.d);
                    auto x = randomValues (size_t (n), unsigned (n), -3, 3), y = randomValues (size_t (n), unsigned (n + 9), -1e4f, 1e4f);
                    // Index 5 must exist before it is written. Infinity gives +inf when added and
                    // -inf when subtracted; the two negative zeros give -0 as a sum but +0 as a
                    // difference, which the bitwise comparison tells apart.
                    if (n > 5)
                        x[5] = std::numeric_limits<float>::infinity(), y[4] = -0.0f, x[4] = -0.0f;
                    a.fill (x);
                    b.fill (y);
                    ASSERT_EQ ((subtract ? build.sub : build.add) (a.data(), b.data(), d.data(), n), 0);
                    for (int i = 0; i < n; ++i)
                        ASSERT_TRUE (sameResult (d.get (i), subtract ? y[i] - x[i] : x[i] + y[i])) << i;
                    EXPECT_TRUE (d.canariesIntact());
                    // The sources must come back unchanged, since the destination is a separate
                    // array here.
                    EXPECT_EQ (a.values(), x);
                    EXPECT_EQ (b.values(), y);
                }
}

TEST (AddSubKernels, InPlaceStreamingAndChecks)
{
    for (const auto& build : addSubBuilds)
    {
        // Pins the operand order with the smallest case: 5 - 1 = 4, where the reverse order would
        // give -4.
        const float one[] = { 1 }, five[] = { 5 };
        float out = 0;
        ASSERT_EQ (build.sub (one, five, &out, 1), 0);
        EXPECT_EQ (out, 4) << build.name;

        // In place on either operand, and the streaming stores' size (87384 floats after the head).
        for (const int n : { 100, 87384, 87384 + 8 * 20 + 3 })
        {
            const auto x = randomValues (size_t (n), 1, -1, 1), y = randomValues (size_t (n), 2, -1, 1);
            GuardedArray a (n, 0), b (n, 4), d (n, 0);
            for (const int target : { 0, 1 })
            {
                // Both arrays are refilled for each target because the previous in-place call
                // replaced one operand with the sum.
                a.fill (x);
                b.fill (y);
                float* dst = target == 0 ? a.data() : b.data();
                ASSERT_EQ (build.add (a.data(), b.data(), dst, n), 0);
                const auto got = (target == 0 ? a : b).values();
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (got[i], x[i] + y[i]) << build.name << " " << n << " in place " << target << " at " << i;
                EXPECT_TRUE (a.canariesIntact() && b.canariesIntact());
            }
            // The last in-place pass left the sum in b, so subtraction needs fresh operands too.
            a.fill (x);
            b.fill (y);
            ASSERT_EQ (build.sub (a.data(), b.data(), d.data(), n), 0);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (d.get (i), y[i] - x[i]) << build.name << " " << n << " at " << i;
            EXPECT_TRUE (d.canariesIntact());
        }

        // Pointers before the count in the float kernels; the count first in the complex entries.
        float buffer[4] = { 7, 7, 7, 7 };
        for (const FloatKernel kernel : { build.add, build.sub })
        {
            // A null pointer together with a zero count shows which check comes first: here the
            // pointer wins with -8, whereas the complex entries answer -6 to the same arguments.
            EXPECT_EQ (kernel (nullptr, buffer, buffer, 0), -8);
            EXPECT_EQ (kernel (buffer, nullptr, buffer, 1), -8);
            EXPECT_EQ (kernel (buffer, buffer, nullptr, 1), -8);
            EXPECT_EQ (kernel (buffer, buffer, buffer, 0), -6);
            EXPECT_EQ (kernel (buffer, buffer, buffer, -3), -6);
        }
        for (const FloatKernel entry : { build.cplxAdd, build.cplxSub })
        {
            EXPECT_EQ (entry (nullptr, buffer, buffer, 0), -6);
            EXPECT_EQ (entry (nullptr, buffer, buffer, 1), -8);
            // The entries work on twice the count in floats, and 2 * 2^30 no longer fits an int.
            // Such counts must be refused before any access, as the buffer holds only four floats.
            EXPECT_EQ (entry (buffer, buffer, buffer, 1 << 30), -6);
            EXPECT_EQ (entry (buffer, buffer, buffer, std::numeric_limits<int>::max()), -6);
            EXPECT_EQ (entry (buffer, buffer, buffer, (1 << 30) + 5), -6);
        }
        // None of the refused calls may have written to the buffer.
        for (const float v : buffer)
            EXPECT_EQ (v, 7);
    }
}

// The complex entries add and subtract 2 len floats; the dispatching entries reach every build.
TEST (AddSubKernels, ComplexEntriesAndTheirBuildTables)
{
    const int len = 37;
    const auto x = randomValues (2 * len, 3, -2, 2), y = randomValues (2 * len, 4, -2, 2);
    // The loop below changes this global and the test later resets it to 0, so it first makes sure
    // that 0 really was the starting value.
    ASSERT_EQ (k::kernelCpuTypeIndex.load(), 0);
    // The index selects which build the dispatching entries reach; the results must be the same
    // for each value from -1 to 6.
    for (int index = -1; index <= 6; ++index)
    {
        k::kernelCpuTypeIndex = index;
        for (const size_t offset : { size_t (0), size_t (4), size_t (8) })
        {
            GuardedArray a (2 * len, offset), b (2 * len, 12), sum (2 * len, offset), difference (2 * len, 4);
            a.fill (x);
            b.fill (y);
            // Checks inside this loop are EXPECT, not ASSERT: a failing ASSERT would leave the
            // test at once and skip the reset of the index for whatever runs next.
            EXPECT_EQ (k::cplxAdd (a.data(), b.data(), sum.data(), len), 0);
            EXPECT_EQ (k::cplxSub (a.data(), b.data(), difference.data(), len), 0);
            for (int i = 0; i < 2 * len; ++i)
            {
                EXPECT_EQ (sum.get (i), x[i] + y[i]) << "index " << index;
                EXPECT_EQ (difference.get (i), y[i] - x[i]) << "index " << index;
            }
            EXPECT_TRUE (sum.canariesIntact() && difference.canariesIntact());
        }
        // Count before pointers holds through dispatch as well: three nulls with a zero count give
        // -6, and a null destination with a valid count gives -8.
        EXPECT_EQ (k::cplxAdd (nullptr, nullptr, nullptr, 0), -6);
        EXPECT_EQ (k::cplxSub (x.data(), y.data(), nullptr, 1), -8);
    }
    // Reset before the direct calls, whose ASSERT may end the test early.
    k::kernelCpuTypeIndex = 0;
    for (const auto& build : addSubBuilds)
    {
        GuardedArray a (2 * len, 8), b (2 * len, 0), d (2 * len, 20);
        a.fill (x);
        b.fill (y);
        ASSERT_EQ (build.cplxSub (a.data(), b.data(), d.data(), len), 0);
        // All 74 floats are compared, because 37 complex numbers take two floats each.
        for (int i = 0; i < 2 * len; ++i)
            EXPECT_EQ (d.get (i), y[i] - x[i]) << build.name;
        EXPECT_TRUE (d.canariesIntact());
    }
}
} // namespace
