#pragma once

#include "foundation/vector/KernelStatus.h"

#include <cstdint>

namespace tavrin::kernels
{
using CpuFeatureMask = uint64_t;

namespace feature
{
    constexpr CpuFeatureMask mmx = 0x1, sse = 0x2, sse2 = 0x4, sse3 = 0x8, ssse3 = 0x10, movbe = 0x20,
                             sse41 = 0x40, sse42 = 0x80, avx = 0x100, avxOsState = 0x200, aes = 0x400,
                             clmul = 0x800, family0xB = 0x1000, rdrand = 0x2000, f16c = 0x4000;
} // namespace feature

// Words in the order EAX, EBX, ECX, EDX. As a query input, word 0 is the leaf and word 2 the sub-leaf.
struct CpuRegisters
{
    uint32_t words[4];
};

// "getinfoa" read as a little-endian 64-bit integer: asks cpuGetFeatures for the leaf held in regs.
constexpr uint64_t cpuQueryTag = 0x616F666E69746567ull;

void cpuidQuery (CpuRegisters& regs, int32_t leaf, int32_t subleaf);

// Nonzero when *mask received the (cached) feature mask; 0 when no processor information exists.
int cpuReadFeatureMask (uint64_t* mask);

// Writes the feature mask to *mask and, when regs is given, the registers of leaf 1 (or, when *mask
// held cpuQueryTag, of the leaf and sub-leaf that regs held). 0, 36 (no cpuid) or -8 (null mask).
KernelStatus cpuGetFeatures (uint64_t* mask, CpuRegisters* regs);

// The size in bytes of the largest data or unified cache, asked once per process (cpuid leaf 4, or the
// leaf-2 descriptors below leaf 4). 0 with the size; 36 (size 0) without cpuid, with a highest leaf
// below 2 or on a vendor other than "GenuineIntel"; 37 (size 0) when no cache is described; -8 for a
// null size, writing nothing.
KernelStatus cpuGetMaxCacheSize (int* size);

// The cache size that the leaf-2 descriptors name, for the SSE zero-fill's streaming threshold: 0
// when there is none (another vendor, leaf 2 iterating, no known descriptor). Asked once per process.
int64_t cpuLeaf2CacheSize();
// The same size divided by the number of threads that share the cache (cpuid leaf 4, sub-leaf 0, EAX
// bits 31..26, plus 1; 1 below leaf 4), for the SSE3 byte copy. Asked once per process.
int64_t cpuLeaf2CacheShare();

// Forgets the cached mask and cache sizes, so that probes installed by a test take effect. Tests only.
void resetCpuFeatureCacheForTesting();
void resetCacheSizeForTesting();
} // namespace tavrin::kernels
