/*
 * Translates the processor's cpuid feature bits into the library's own mask, computed on first use
 * and cached. cpuGetFeatures hands out that mask and, if asked, the raw registers of a leaf;
 * cpuidQuery is the raw access beneath it.
 */
#include "foundation/vector/CpuFeatures.h"

#include "foundation/tvrfCpu.h"

#include <atomic>

namespace tavrin::kernels
{
namespace
{
    // Written once by whichever thread computes the mask first (the same value each time); the flag is
    // published after the mask.
    std::atomic<int> cacheFlag { 0 };
    std::atomic<CpuFeatureMask> cachedMask { 0 };

    constexpr bool bit (uint32_t value, int index) { return ((value >> index) & 1u) != 0; }

    CpuFeatureMask computeMask()
    {
        CpuRegisters r;
        cpuidQuery (r, 1, 0);
        const auto eax = r.words[0], ecx = r.words[2], edx = r.words[3];

        CpuFeatureMask mask = 0;
        auto set = [&mask] (bool condition, CpuFeatureMask flag) { mask |= condition ? flag : 0; };
        set (bit (edx, 23), feature::mmx);
        set (bit (edx, 25), feature::sse);
        set (bit (edx, 26), feature::sse2);
        set (bit (ecx, 0), feature::sse3);
        set (bit (ecx, 9), feature::ssse3);
        set (bit (ecx, 22), feature::movbe);
        set (bit (ecx, 19), feature::sse41);
        set (bit (ecx, 20), feature::sse42);
        set (bit (ecx, 28), feature::avx);
        // feature::avx says only that the processor has the instructions. This flag also needs bit
        // 27, by which the operating system shows that it has enabled XSAVE, and isAvxUsable is
        // called only when both bits are set.
        set (bit (ecx, 27) && bit (ecx, 28) && cpu::isAvxUsable() != 0, feature::avxOsState);
        set (bit (ecx, 25), feature::aes);
        set (bit (ecx, 1), feature::clmul);
        set (bit (ecx, 30), feature::rdrand);
        set (bit (ecx, 29), feature::f16c);

        if (((eax >> 8) & 0xf) == 0xb)
        {
            CpuRegisters ext;
            cpuidQuery (ext, 0x20000001, 0);
            set (bit (ext.words[3], 1), feature::family0xB);
        }
        return mask;
    }
} // namespace

void cpuidQuery (CpuRegisters& regs, int32_t leaf, int32_t subleaf)
{
    cpu::cpuid (uint32_t (leaf), uint32_t (subleaf), regs.words);
}

int cpuReadFeatureMask (uint64_t* mask)
{
    // Acquire pairs with the release store below: a thread that sees 1 also sees the mask, so
    // relaxed access is enough for the mask itself.
    if (cacheFlag.load (std::memory_order_acquire) == 0)
    {
        // This failure is not cached, and the caller's mask stays untouched.
        if (cpu::cpuidAvailable() == 0)
            return 0;
        cachedMask.store (computeMask(), std::memory_order_relaxed);
        cacheFlag.store (1, std::memory_order_release);
    }
    *mask = cachedMask.load (std::memory_order_relaxed);
    return 1;
}

KernelStatus cpuGetFeatures (uint64_t* mask, CpuRegisters* regs)
{
    uint64_t features = 0;
    // Runs before the null test, so without cpuid even a null mask gives cpuUnsupported.
    if (cpuReadFeatureMask (&features) == 0)
        return status::cpuUnsupported;
    if (mask == nullptr)
        return status::nullPointer;

    // mask is input as well as output: its old value selects the query below and must be read
    // before it is overwritten, so callers passing regs have to initialise it.
    const auto tag = *mask;
    *mask = features;
    if (regs == nullptr)
        return status::ok;

    // With the tag, words[0] and words[2] bring in the leaf and subleaf and are then replaced by
    // the result; otherwise leaf 1 is returned.
    if (tag == cpuQueryTag)
        cpuidQuery (*regs, int32_t (regs->words[0]), int32_t (regs->words[2]));
    else
        cpuidQuery (*regs, 1, 0);
    return status::ok;
}

void resetCpuFeatureCacheForTesting()
{
    cacheFlag.store (0);
    cachedMask.store (0);
    resetCacheSizeForTesting();
}
} // namespace tavrin::kernels
