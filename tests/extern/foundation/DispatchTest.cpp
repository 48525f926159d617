/*
 * Checks how tvrfInitDispatch turns CPUID bits, XCR0 and a cap into a level, and what that level
 * puts into the global tvrfDispatchTable. The level and the table belong to the process and a cap
 * only lowers them, so a test must start from a new FakeCpu or from tvrfResetDispatchForTesting.
 * Some tests then call an install function directly to get the table of a chosen level whatever
 * the processor is. The allocator is checked both through the table's slots and through the
 * aligned functions themselves.
 */
#include "FakeCpu.h"

#include "foundation/tvrfDispatch.h"
#include "tvrfGenericKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
using namespace cpubits;

// One made-up processor: ecx and edx are the registers of CPUID leaf 1, and a maxLevel of -1 means
// no cap.
struct LevelCase
{
    const char* name;
    uint32_t ecx, edx;
    uint64_t xcr0;
    int maxLevel;
    int expectedLevel;
};

class LevelSelection : public testing::TestWithParam<LevelCase>
{
};

TEST_P (LevelSelection, ChoosesTheBestLevelThatTheProcessorAndCapAllow)
{
    const auto& c = GetParam();
    FakeCpu cpu;
    // The registers must be in place before tvrfInitDispatch, which reads them once and then keeps
    // its choice.
    cpu.setLeaf1 (c.ecx, c.edx);
    cpu.xcr0 = c.xcr0;

    tvrfInitDispatch (c.maxLevel);

    EXPECT_EQ (tvrfGetProcessorLevel(), c.expectedLevel);
    // The instruction faults on a processor whose system has not enabled it, so the bit has to be
    // tested first.
    if ((c.ecx & osxsave) == 0)
    {
        EXPECT_EQ (cpu.xgetbvCalls, 0) << "xgetbv must not run without OSXSAVE";
    }
}

constexpr uint32_t allEcx = sse3 | sse42 | osxsave | avx;
constexpr uint32_t baseEdx = sse2 | sse | mmx;

// Level 6 is AVX, 5 SSE4.2, 4 SSE3, 3 SSE2 and 0 the portable code. Without saved AVX state the
// choice falls back to 5, not to 0. A cap of 2 lies below the lowest vector level, so it ends at 0
// even on a full AVX processor.
INSTANTIATE_TEST_SUITE_P (
    Cases, LevelSelection,
    testing::Values (LevelCase { "avx", allEcx, baseEdx, 0x7, -1, 6 },
                     LevelCase { "avxStateOffByOs", allEcx, baseEdx, 0x1, -1, 5 },
                     LevelCase { "avxOnlySseStateSaved", allEcx, baseEdx, 0x3, -1, 5 },
                     LevelCase { "avxWithoutOsxsave", sse3 | sse42 | avx, baseEdx, 0x7, -1, 5 },
                     LevelCase { "sse42", sse3 | sse42, baseEdx, 0, -1, 5 },
                     LevelCase { "sse3", sse3, baseEdx, 0, -1, 4 },
                     LevelCase { "sse2", 0, baseEdx, 0, -1, 3 },
                     LevelCase { "none", 0, 0, 0, -1, 0 },
                     LevelCase { "cappedAtSse3", allEcx, baseEdx, 0x7, 4, 4 },
                     LevelCase { "cappedAtSse42", allEcx, baseEdx, 0x7, 5, 5 },
                     LevelCase { "capBelowSse2", allEcx, baseEdx, 0x7, 2, 0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (LevelSelection, ASecondCallWithoutCapChangesNothing)
{
    FakeCpu cpu;
    cpu.setLeaf1 (allEcx, baseEdx);
    cpu.xcr0 = 0x7;
    tvrfInitDispatch (-1);
    // A copy, because the table is a global that a second selection would overwrite in place.
    const auto table = tvrfDispatchTable;
    cpu.setLeaf1 (0, baseEdx); // would select SSE2 if the selection ran again
    tvrfInitDispatch (-1);
    EXPECT_EQ (tvrfGetProcessorLevel(), 6);
    EXPECT_EQ (tvrfDispatchTable.allocFloats, table.allocFloats);
}

TEST (LevelSelection, ALowerCapLowersTheLevelForGood)
{
    FakeCpu cpu;
    cpu.setLeaf1 (allEcx, baseEdx);
    cpu.xcr0 = 0x7;
    tvrfInitDispatch (-1);
    ASSERT_EQ (tvrfGetProcessorLevel(), 6);
    tvrfInitDispatch (4);
    EXPECT_EQ (tvrfGetProcessorLevel(), 4);
    tvrfInitDispatch (-1);
    EXPECT_EQ (tvrfGetProcessorLevel(), 4);
    // Raising the cap does not bring the higher level back: the level goes from 6 to 4 and stays
    // there until a reset.
    tvrfInitDispatch (6);
    EXPECT_EQ (tvrfGetProcessorLevel(), 4);
}

TEST (LevelSelection, FirstUseSelectsWhenNoInitialiserRanYet)
{
    FakeCpu cpu;
    cpu.setLeaf1 (sse3, baseEdx);
    // The table must still be empty here, otherwise the call through tvrf() would not show that
    // first use makes the selection.
    ASSERT_EQ (tvrfDispatchTable.add, nullptr);
    float x[2] = { 1, 2 };
    const float y[2] = { 3, 4 };
    // Adds y into x, so x[1] becomes 2 + 4 = 6.
    tvrf().add (x, y, 2);
    EXPECT_EQ (tvrfGetProcessorLevel(), 4);
    EXPECT_EQ (x[1], 6.0f);
}

TEST (LevelSelection, EveryLevelFillsEveryUsedSlot)
{
    for (auto install : { installGenericTable, installSse2Table, installSse3Table, installSse42Table, installAvxTable })
    {
        FakeCpu cpu;
        tvrfInitDispatch (-1);
        // Replaces whatever the fake processor selected, so each level's table is examined in turn
        // on any machine.
        install();
        // Reads the table as a plain array of pointers, which holds only while every member is a
        // pointer of the same size. A new slot needs the count of 38 raised with it.
        auto** slots = reinterpret_cast<void**> (&tvrfDispatchTable);
        for (int slot = 0; slot < 38; ++slot)
            EXPECT_NE (slots[slot], nullptr) << "slot " << slot;
    }
}

TEST (LevelSelection, TheRealProcessorGetsAtLeastSse2)
{
    // No FakeCpu is alive here; the reset drops any earlier selection, so the next call asks the
    // real processor.
    tvrfResetDispatchForTesting();
    tvrfInitDispatch (-1);
    EXPECT_GE (tvrfGetProcessorLevel(), 3); // every x86-64 processor has SSE2
}

struct AlignmentCase
{
    int (*install)();
    int level;
    uintptr_t alignment;
};

// The alignment follows the widest register of the level: 16 bytes for the SSE levels, 32 for AVX.
// The portable level promises 8.
TEST (Allocator, SlotZeroAlignsForTheLevel)
{
    for (const auto c : { AlignmentCase { installGenericTable, 0, 8 }, AlignmentCase { installSse2Table, 3, 16 },
                          AlignmentCase { installSse3Table, 4, 16 }, AlignmentCase { installSse42Table, 5, 16 },
                          AlignmentCase { installAvxTable, 6, 32 } })
    {
        FakeCpu cpu;
        tvrfInitDispatch (-1);
        // Each install function returns the level it installed, and the same number must give the
        // expected alignment.
        EXPECT_EQ (c.install(), c.level);
        EXPECT_EQ (uintptr_t (tvrfAlignmentForLevel (c.level)), c.alignment);
        for (int count : { 1, 10, 1000, 12345 })
        {
            float* p = tvrfDispatchTable.allocFloats (count);
            ASSERT_NE (p, nullptr);
            EXPECT_EQ (reinterpret_cast<uintptr_t> (p) % c.alignment, 0u) << "level " << c.level;
            for (int i = 0; i < count; ++i)
                p[i] = float (i); // the whole block is writable
            // Takes the address of the pointer, so it can set the caller's copy to null along with
            // freeing the block.
            tvrfDispatchTable.freeFloats (&p);
            EXPECT_EQ (p, nullptr);
        }
        float* none = nullptr;
        tvrfDispatchTable.freeFloats (&none); // freeing null does nothing
    }
}

TEST (Allocator, ReallocationKeepsTheContentsAndTheAlignment)
{
    auto* p = static_cast<float*> (tvrfAlignedMalloc (16 * sizeof (float), 32));
    for (int i = 0; i < 16; ++i)
        p[i] = float (i);
    // Growing from 64 to 16384 bytes must carry over all 16 old values.
    p = static_cast<float*> (tvrfAlignedRealloc (p, 4096 * sizeof (float), 32));
    EXPECT_EQ (reinterpret_cast<uintptr_t> (p) % 32, 0u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (p[i], float (i));
    // Shrinks to 16 bytes and raises the alignment from 32 to 64 in one call; only the first 4
    // values have to survive.
    p = static_cast<float*> (tvrfAlignedRealloc (p, 4 * sizeof (float), 64));
    EXPECT_EQ (reinterpret_cast<uintptr_t> (p) % 64, 0u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (p[i], float (i));
    tvrfAlignedFree (p);

    // Reallocating null acts as a new allocation, as with realloc.
    void* fresh = tvrfAlignedRealloc (nullptr, 8, 16);
    EXPECT_NE (fresh, nullptr);
    tvrfAlignedFree (fresh);
    tvrfAlignedFree (nullptr);
}

TEST (Allocator, ExhaustionThrowsBadAlloc)
{
    // Adding 32 bytes for alignment to SIZE_MAX - 8 would wrap round to 23. Such a request has to
    // throw, not return a tiny block.
    EXPECT_THROW (tvrfAlignedMalloc (SIZE_MAX - 8, 32), std::bad_alloc);
    void* p = tvrfAlignedMalloc (64, 16);
    EXPECT_THROW (tvrfAlignedRealloc (p, SIZE_MAX - 8, 16), std::bad_alloc);
    tvrfAlignedFree (p); // still valid after the failed reallocation
}
} // namespace

// Which slots run a kernel build at each level, and which keep the portable loop.
namespace
{
// A slot runs a kernel when the two addresses differ, so the tests need not know the kernels'
// names.
struct SlotUse
{
    const char* name;
    void* installed;
    void* portable;
};

std::vector<SlotUse> kernelSlots (const TvrfDispatchTable& t)
{
    // The slots have different signatures; as void pointers they fit one list and can be compared.
    auto p = [] (auto f) { return reinterpret_cast<void*> (f); };
    using namespace tavrin;
    return { { "zero", p (t.zero), p (generic::zero) },
             { "replaceBelow", p (t.replaceBelow), p (generic::replaceBelow) },
             { "replaceAbove", p (t.replaceAbove), p (generic::replaceAbove) },
             { "addConst", p (t.addConst), p (generic::addConst) },
             { "mulConst", p (t.mulConst), p (generic::mulConst) },
             { "add", p (t.add), p (generic::add) },
             { "sub", p (t.sub), p (generic::sub) },
             { "mul", p (t.mul), p (generic::mul) },
             { "addProduct", p (t.addProduct), p (generic::addProduct) },
             { "div", p (t.div), p (generic::div) },
             { "sqrt", p (t.sqrt), p (generic::sqrt) },
             { "abs", p (t.abs), p (generic::abs) },
             { "mean", p (t.mean), p (generic::mean) },
             { "stdDev", p (t.stdDev), p (generic::stdDev) },
             { "maxIndex", p (t.maxIndex), p (generic::maxIndex) },
             { "minIndex", p (t.minIndex), p (generic::minIndex) },
             { "maxEvery", p (t.maxEvery), p (generic::maxEvery) },
             { "dotProduct", p (t.dotProduct), p (generic::dotProduct) },
             { "packedMul", p (t.packedMul), p (generic::packedMul) },
             { "rms", p (t.rms), p (generic::rms) },
             { "exp", p (t.exp), p (generic::exp) },
             { "lnWithFloor", p (t.lnWithFloor), p (generic::lnWithFloor) },
             { "sinCos", p (t.sinCos), p (generic::sinCos) } };
}

// Names the 10 of the 23 listed operations that stay portable at the SSE2 level. The match is by
// the names given in kernelSlots, so a renamed or added slot has to be kept in step here.
bool usesSse3 (const std::string& slot)
{
    return slot == "sqrt" || slot == "abs" || slot == "mean" || slot == "stdDev" || slot == "maxIndex"
        || slot == "minIndex" || slot == "dotProduct" || slot == "packedMul" || slot == "rms" || slot == "exp";
}

TEST (KernelInstall, EveryLevelRunsItsBuildAndTheSse2LevelOnlyTheSse2Operations)
{
    struct Case
    {
        int (*install)();
        bool kernels;
        bool sse3Operations;
    };
    for (const auto c : { Case { installGenericTable, false, false }, Case { installSse2Table, true, false },
                          Case { installSse3Table, true, true }, Case { installSse42Table, true, true },
                          Case { installAvxTable, true, true } })
    {
        FakeCpu cpu;
        tvrfInitDispatch (-1);
        const auto level = c.install();
        for (const auto& slot : kernelSlots (tvrfDispatchTable))
        {
            // At the SSE2 level "exp" gives true && (false || false), so the portable loop is
            // expected, while "add" gives true && (false || true), a kernel. At the portable level
            // the first factor is already false.
            const bool expectKernel = c.kernels && (c.sse3Operations || ! usesSse3 (slot.name));
            EXPECT_EQ (slot.installed != slot.portable, expectKernel) << "level " << level << " " << slot.name;
        }
        // Operations of later kernels keep their portable loops.
        EXPECT_EQ (reinterpret_cast<void*> (tvrfDispatchTable.complexAdd), reinterpret_cast<void*> (tavrin::generic::complexAdd));
    }
}

// This machine's own level runs the kernels; a cap in the same process moves to the SSE builds.
TEST (KernelInstall, TheMachinesLevelAndACap)
{
    tvrfResetDispatchForTesting();
    tvrfInitDispatch (-1);
    // Below SSE3 some slots would rightly keep their portable loops, so the check that follows
    // would not apply.
    ASSERT_GE (tvrfGetProcessorLevel(), tvrfLevelSSE3);
    for (const auto& slot : kernelSlots (tvrfDispatchTable))
        EXPECT_NE (slot.installed, slot.portable) << slot.name;

    // No reset in between: this moves a table already in use down to the SSE2 builds, and the
    // portable loops return to the slots that usesSse3 names.
    tvrfInitDispatch (tvrfLevelSSE2);
    EXPECT_EQ (tvrfGetProcessorLevel(), tvrfLevelSSE2);
    for (const auto& slot : kernelSlots (tvrfDispatchTable))
        EXPECT_EQ (slot.installed != slot.portable, ! usesSse3 (slot.name)) << slot.name;
    // Runs a kernel slot and then a portable one on the same data: the division gives 2, 3, 4, and
    // the square root of the first is about 1.4142.
    float x[3] = { 4, 9, 16 };
    const float y[3] = { 2, 3, 4 };
    tvrfDispatchTable.div (x, y, 3);
    tvrfDispatchTable.sqrt (x, 3);
    EXPECT_NEAR (x[0], std::sqrt (2.0f), 1e-6f);

    // The cap would otherwise hold for the rest of the process; the reset and a new selection give
    // later tests the machine's own level again.
    tvrfResetDispatchForTesting();
    tvrfInitDispatch (-1);
}
} // namespace
