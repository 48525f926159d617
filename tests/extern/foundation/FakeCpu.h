#pragma once

#include "foundation/tvrfCpu.h"
#include "foundation/tvrfDispatch.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

// Stands in for cpuid / xgetbv so that every processor-level decision can be tested. Installing one
// forgets the current selection and the cached feature mask; destroying it restores the hardware.
struct FakeCpu
{
    struct Leaf
    {
        uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
    };

    std::map<uint32_t, Leaf> leaves;
    // Leaves whose answer depends on the sub-leaf (leaf 4); past the list's end they read as zero.
    std::map<uint32_t, std::vector<Leaf>> subleaves;
    uint64_t xcr0 = 0;
    int xgetbvCalls = 0;
    int cpuidCalls = 0;

    FakeCpu()
    {
        current() = this;
        setVendor ("GenuineIntel", 13);
        tavrin::cpu::setProbeHooksForTesting (&hooks);
        tvrfResetDispatchForTesting();
    }

    ~FakeCpu()
    {
        tavrin::cpu::setProbeHooksForTesting (nullptr);
        tvrfResetDispatchForTesting();
        current() = nullptr;
    }

    void setVendor (const char* vendor, uint32_t maxLeaf)
    {
        Leaf l;
        l.eax = maxLeaf;
        std::memcpy (&l.ebx, vendor, 4);
        std::memcpy (&l.edx, vendor + 4, 4);
        std::memcpy (&l.ecx, vendor + 8, 4);
        leaves[0] = l;
    }

    void setLeaf1 (uint32_t ecx, uint32_t edx, uint32_t eax = 0x000906ea)
    {
        leaves[1] = { eax, 0, ecx, edx };
    }

    static FakeCpu*& current()
    {
        static FakeCpu* instance = nullptr;
        return instance;
    }

    static void fakeCpuid (uint32_t leaf, uint32_t subleaf, uint32_t regs[4])
    {
        ++current()->cpuidCalls;
        const auto& map = current()->leaves;
        const auto it = map.find (leaf);
        Leaf l = it != map.end() ? it->second : Leaf {};
        if (const auto list = current()->subleaves.find (leaf); list != current()->subleaves.end())
            l = subleaf < list->second.size() ? list->second[subleaf] : Leaf {};
        regs[0] = l.eax;
        regs[1] = l.ebx;
        regs[2] = l.ecx;
        regs[3] = l.edx;
    }

    static uint64_t fakeXgetbv (uint32_t)
    {
        ++current()->xgetbvCalls;
        return current()->xcr0;
    }

    const tavrin::cpu::ProbeHooks hooks { fakeCpuid, fakeXgetbv };
};

// Leaf 1 feature bits.
namespace cpubits
{
constexpr uint32_t sse3 = 1u << 0, sse42 = 1u << 20, osxsave = 1u << 27, avx = 1u << 28; // ECX
constexpr uint32_t sse2 = 1u << 26, sse = 1u << 25, mmx = 1u << 23;                      // EDX
} // namespace cpubits
