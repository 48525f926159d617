/*
 * Feeds the processor probes with CPUID leaves and XCR0 values of the test's own choosing through
 * a FakeCpu, and checks what they report. A test first fills the fake's leaves and then calls the
 * probe, since the probes read the registers through it. The feature mask is cached between calls,
 * so a case that needs a different mask starts from a new FakeCpu. The floating-point tests use no
 * fake: they change the control words of the running thread and must put them back.
 */
#include "FakeCpu.h"

#include "foundation/tvrfCpu.h"
#include "foundation/vector/CpuFeatures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using namespace cpubits;
namespace cpu = tavrin::cpu;
namespace k = tavrin::kernels;

// AVX is usable only if the processor has it, the system has enabled XGETBV (OSXSAVE), and XCR0
// shows that both SSE state (bit 1) and the upper register halves (bit 2) are saved.
TEST (CpuProbes, AvxUsableNeedsOsxsaveAvxAndBothXcr0Bits)
{
    struct Case
    {
        uint32_t ecx;
        uint64_t xcr0;
        int usable;
    };
    // 0x6 has exactly the two needed bits and passes; 0x3 lacks bit 2 and 0x5 lacks bit 1, so both
    // fail. Bit 0, the x87 state, does not matter.
    for (const auto c : { Case { osxsave | avx, 0x7, 1 }, Case { osxsave | avx, 0x6, 1 }, Case { osxsave | avx, 0x3, 0 },
                          Case { osxsave | avx, 0x5, 0 }, Case { avx, 0x7, 0 }, Case { osxsave, 0x7, 0 } })
    {
        FakeCpu fake;
        fake.setLeaf1 (c.ecx, 0);
        fake.xcr0 = c.xcr0;
        EXPECT_EQ (cpu::isAvxUsable(), c.usable) << std::hex << c.ecx << " " << c.xcr0;
    }
}

TEST (CpuProbes, VendorAndMaximumLeaf)
{
    // The first two checks rely on what a new FakeCpu reports by itself: an Intel vendor string
    // and 13 as the highest leaf.
    FakeCpu fake;
    EXPECT_EQ (cpu::isGenuineIntel(), 1);
    EXPECT_EQ (cpu::getMaxCpuidLeaf(), 13);
    fake.setVendor ("AuthenticAMD", 16);
    EXPECT_EQ (cpu::isGenuineIntel(), 0);
    EXPECT_EQ (cpu::getMaxCpuidLeaf(), 16);
    EXPECT_EQ (cpu::cpuidAvailable(), 1);
}

// CPUID leaf 2 packs one-byte descriptors into four registers. The probe returns the size paired
// with a descriptor it finds, or -1.
TEST (CpuProbes, CacheDescriptors)
{
    const cpu::CacheDescriptor table[] = { { 0x2c, 32 }, { 0x49, 4096 }, { 0x7d, 2048 }, { 0, 0 } };
    struct Case
    {
        const char* name;
        uint32_t eax, ebx, ecx, edx;
        int expected;
    };
    // In the first case 0x7d is the second byte of edx, giving 2048. In the second both 0x2c and
    // 0x49 are present, and 0x2c, earlier in the table, gives 32. The low byte of eax is a count
    // that must be 1, and a register with bit 31 set is ignored even though its low byte is 0x2c.
    const Case cases[] = {
        { "matchInEdx", 0x00000001, 0, 0, 0x00007d00, 2048 },
        { "tableOrderWins", 0x002c0001, 0, 0x49000000, 0, 32 },
        { "iterationCountNotOne", 0x002c0002, 0, 0, 0, -1 },
        { "lowByteOfEaxIsNoDescriptor", 0x00000001, 0, 0, 0, -1 },
        { "bit31MeansNoDescriptors", 0x00000001, 0x8000002c, 0, 0, -1 },
        { "noMatch", 0x00000001, 0x00000011, 0, 0, -1 },
    };
    for (const auto& c : cases)
    {
        FakeCpu fake;
        fake.leaves[2] = { c.eax, c.ebx, c.ecx, c.edx };
        EXPECT_EQ (cpu::readCacheDescriptors (table), c.expected) << c.name;
    }
}

TEST (CpuProbes, SmallQueries)
{
    FakeCpu fake;
    // The bare shifts are leaf 1 bits: in ecx 9 is SSSE3, 19 SSE4.1 and 22 MOVBE; in edx 4 is the
    // time stamp counter and 28 says that the logical processor count in ebx is valid.
    fake.setLeaf1 (sse3 | sse42 | (1u << 9) | (1u << 19) | (1u << 22), sse2 | sse | mmx | (1u << 4) | (1u << 28));
    fake.leaves[1].ebx = 4u << 16;
    // Bits 26 to 31 hold the number of cores less one, so 7 is reported as 8.
    fake.leaves[4] = { (7u << 26), 0, 0, 0 };
    fake.leaves[0x80000000u] = { 0x80000008u, 0, 0, 0 };
    fake.leaves[0x80000001u] = { 0, 0, 0, 1u << 29 };
    EXPECT_EQ (cpu::hasTsc(), 1);
    EXPECT_EQ (cpu::hasMmx(), 1);
    EXPECT_EQ (cpu::hasSse2(), 1);
    EXPECT_EQ (cpu::hasSse3(), 1);
    EXPECT_EQ (cpu::hasSsse3(), 1);
    EXPECT_EQ (cpu::hasSse41(), 1);
    EXPECT_EQ (cpu::hasSse42(), 1);
    EXPECT_EQ (cpu::hasMovbe(), 1);
    EXPECT_EQ (cpu::hasSeveralLogicalProcessors(), 1);
    EXPECT_EQ (cpu::hasLongMode(), 1);
    EXPECT_EQ (cpu::getCoresPerPackage(), 8);

    cpu::ProcessorDescription d {};
    cpu::describeProcessor (d);
    EXPECT_EQ (d.family, 6);
    EXPECT_EQ (d.sse42, 1);
    EXPECT_EQ (d.coresPerPackage, 8);
    EXPECT_EQ (d.longMode, 1);

    // Leaf 4 now lies above the highest standard leaf and 0x80000001 above the highest extended
    // one. The probes must not use them and fall back to one core and no long mode.
    fake.setVendor ("GenuineIntel", 3);
    fake.leaves[0x80000000u] = { 0x80000000u, 0, 0, 0 };
    EXPECT_EQ (cpu::getCoresPerPackage(), 1);
    EXPECT_EQ (cpu::hasLongMode(), 0);
}

TEST (CpuFeatures, MaskAndLeafOneRegisters)
{
    FakeCpu fake;
    // The bare shifts are AES (25), carry-less multiply (1), F16C (29) and RDRAND (30). The mask
    // is compared as a whole, so a feature reported without its bit fails too.
    fake.setLeaf1 (sse3 | sse42 | osxsave | avx | (1u << 25) | (1u << 1) | (1u << 29) | (1u << 30), sse2 | sse | mmx);
    fake.xcr0 = 0x7;
    uint64_t mask = 0;
    k::CpuRegisters regs {};
    EXPECT_EQ (k::cpuGetFeatures (&mask, &regs), 0);
    namespace f = k::feature;
    EXPECT_EQ (mask, f::mmx | f::sse | f::sse2 | f::sse3 | f::sse42 | f::avx | f::avxOsState | f::aes | f::clmul | f::f16c | f::rdrand);
    EXPECT_EQ (regs.words[0], fake.leaves[1].eax);
    EXPECT_EQ (regs.words[2], fake.leaves[1].ecx);
}

// The avx bit only says that the processor has the instructions. Callers must also test avxOsState
// before they run any.
TEST (CpuFeatures, AvxWithoutOsStateAndWithoutOsxsave)
{
    {
        FakeCpu fake;
        fake.setLeaf1 (osxsave | avx, 0);
        fake.xcr0 = 0x1;
        uint64_t mask = 0;
        k::cpuGetFeatures (&mask, nullptr);
        EXPECT_EQ (mask & (k::feature::avx | k::feature::avxOsState), k::feature::avx);
    }
    {
        FakeCpu fake;
        fake.setLeaf1 (avx, 0);
        fake.xcr0 = 0x7;
        uint64_t mask = 0;
        k::cpuGetFeatures (&mask, nullptr);
        EXPECT_EQ (mask & k::feature::avxOsState, 0u);
        // XGETBV faults when OSXSAVE is clear, so it must not even be tried.
        EXPECT_EQ (fake.xgetbvCalls, 0);
    }
}

// With the tag in the mask on entry, words[0] names the leaf to return, here 0; the mask is still
// overwritten with the features. Without registers the tag has no effect, and a null mask gives
// -8.
TEST (CpuFeatures, QueryTagAsksForAnotherLeaf)
{
    FakeCpu fake;
    fake.setLeaf1 (sse3, sse2);
    uint64_t mask = k::cpuQueryTag;
    k::CpuRegisters regs { { 0, 0xdead, 0, 0xbeef } };
    EXPECT_EQ (k::cpuGetFeatures (&mask, &regs), 0);
    EXPECT_EQ (mask, k::feature::sse3 | k::feature::sse2);
    EXPECT_EQ (regs.words[0], 13u);                 // highest standard leaf
    EXPECT_EQ (std::memcmp (&regs.words[1], "Genu", 4), 0); // vendor words

    mask = k::cpuQueryTag;
    EXPECT_EQ (k::cpuGetFeatures (&mask, nullptr), 0);
    EXPECT_EQ (mask, k::feature::sse3 | k::feature::sse2);
    EXPECT_EQ (k::cpuGetFeatures (nullptr, nullptr), -8);
}

// The family sits in bits 8 to 11 of the signature. Both runs offer the same extension leaf, so
// only the family decides.
TEST (CpuFeatures, Family0xBExtensionOnlyOnThatFamily)
{
    for (const uint32_t family : { 0x6u, 0xbu })
    {
        FakeCpu fake;
        fake.setLeaf1 (0, 0, family << 8);
        fake.leaves[0x20000001u] = { 0, 0, 0, 0x2 };
        uint64_t mask = 0;
        k::cpuGetFeatures (&mask, nullptr);
        EXPECT_EQ ((mask & k::feature::family0xB) != 0, family == 0xb);
    }
}

TEST (CpuFeatures, TheMaskIsCachedForTheProcess)
{
    FakeCpu fake;
    fake.setLeaf1 (sse3, 0);
    uint64_t first = 0, second = 0;
    k::cpuGetFeatures (&first, nullptr);
    fake.setLeaf1 (0, 0);
    k::cpuGetFeatures (&second, nullptr);
    EXPECT_EQ (first, second);
}

// The control-word helpers run on the real processor and restore what they changed.
TEST (FloatingPointControl, PortableRoundTowardZeroSetsOnlyTheX87RoundingBits)
{
    const auto before = cpu::getX87ControlWord();
    cpu::setX87ControlWordPortable (cpu::fp::roundTowardZero, cpu::fp::roundMask);
    const auto after = cpu::getX87ControlWord();
    // The old word is back in place before the checks, so a failed one leaves no changed rounding
    // behind.
    cpu::loadX87ControlWord (before);
    EXPECT_EQ ((after >> 10) & 0x3, 0x3);
    EXPECT_EQ (after & ~0x0c00, before & ~0x0c00);
}

TEST (FloatingPointControl, ConversionsBetweenHardwareAndPortableWords)
{
    // The x87 default: all exceptions masked, 64-bit precision, round to nearest.
    EXPECT_EQ (cpu::fp::x87ControlToPortable (0x037f), cpu::fp::exceptionMask | cpu::fp::precision64);
    EXPECT_EQ (cpu::fp::x87ControlToPortable (0x0000), cpu::fp::precision24);
    EXPECT_EQ (cpu::fp::x87ControlToPortable (0x0200), cpu::fp::precision53);
    EXPECT_EQ (cpu::fp::x87ControlToPortable (0x1c01), cpu::fp::invalid | cpu::fp::roundTowardZero | cpu::fp::precision24 | cpu::fp::infinityControl);
    // These words use only bits with a portable counterpart: 0x033f is the default 0x037f without
    // the reserved bit 6.
    for (uint16_t hw : { 0x033f, 0x0f3f, 0x1000, 0x0200, 0x0402 })
        EXPECT_EQ (cpu::fp::portableToX87Control (cpu::fp::x87ControlToPortable (hw)), hw) << std::hex << hw;
    EXPECT_EQ (cpu::fp::x87StatusToPortable (0x3f), cpu::fp::exceptionMask);
}

TEST (FloatingPointControl, MxcsrHelpers)
{
    const auto before = cpu::getMxcsr();
    // The second argument selects the bits to change, here 13 and 14, the rounding field; the
    // result is the word as it was before.
    const auto old = cpu::setMxcsr (0x6000, 0x6000); // round toward zero
    EXPECT_EQ (old, before);
    EXPECT_EQ (cpu::getMxcsr() & 0x6000, 0x6000u);
    cpu::setSseRounding (0x0000);
    EXPECT_EQ (cpu::getMxcsr() & 0x6000, 0u);
    EXPECT_EQ (cpu::resetSseControl() & 0x6000, 0u);
    // 0x1F80 is the power-on value: all exceptions masked, round to nearest.
    EXPECT_EQ (cpu::getMxcsr(), 0x1F80u);
    cpu::loadMxcsr (before);
    EXPECT_EQ (cpu::getMxcsr(), before);
}

TEST (FloatingPointControl, DoubleClassification)
{
    EXPECT_EQ (cpu::isNaN (std::nan ("")), 1);
    EXPECT_EQ (cpu::isNaN (HUGE_VAL), 0);
    EXPECT_EQ (cpu::isNaN (1.0), 0);
    EXPECT_EQ (cpu::isFinite (HUGE_VAL), 0);
    EXPECT_EQ (cpu::isFinite (std::nan ("")), 0);
    EXPECT_EQ (cpu::isFinite (-1e308), 1);
    EXPECT_GT (cpu::readTimeStampCounter(), 0u);
    EXPECT_EQ (cpu::isDenormalsAreZeroSupported(), 1); // every x86-64 processor has DAZ
}
} // namespace
