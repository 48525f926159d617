/*
 * Finds cache sizes on Intel processors through cpuid and keeps the answers in atomics, so that
 * later calls skip the query. cpuGetMaxCacheSize prefers leaf 4 and falls back to the leaf-2
 * descriptors; cpuLeaf2CacheSize uses the descriptors alone with a shortened table, and
 * cpuLeaf2CacheShare divides that size by a count from leaf 4. No lock is taken: threads that race
 * on a first call repeat the work and store equal values.
 */
#include "foundation/vector/CpuFeatures.h"

#include "foundation/tvrfCpu.h"

#include <atomic>

namespace tavrin::kernels
{
namespace
{
    // Leaf-2 descriptor bytes with the sizes they name, largest first: the first match wins.
    constexpr cpu::CacheDescriptor cacheDescriptorSizes[] = {
        { 0xEC, 25165824 }, { 0xEB, 18874368 }, { 0x4D, 16777216 }, { 0xEA, 12582912 }, { 0x4C, 12582912 },
        { 0xE4, 8388608 }, { 0xDE, 8388608 }, { 0x4B, 8388608 }, { 0x47, 8388608 },
        { 0x4E, 6291456 }, { 0x4A, 6291456 },
        { 0xE3, 4194304 }, { 0xDD, 4194304 }, { 0xD8, 4194304 }, { 0x49, 4194304 }, { 0x29, 4194304 }, { 0x46, 4194304 },
        { 0x48, 3145728 },
        { 0xE2, 2097152 }, { 0xDC, 2097152 }, { 0xD7, 2097152 }, { 0xD2, 2097152 }, { 0x25, 2097152 },
        { 0x7D, 2097152 }, { 0x85, 2097152 }, { 0x45, 2097152 },
        { 0xD6, 1048576 }, { 0xD1, 1048576 }, { 0x23, 1048576 }, { 0x87, 1048576 }, { 0x7C, 1048576 },
        { 0x78, 1048576 }, { 0x84, 1048576 }, { 0x44, 1048576 },
        { 0xD0, 524288 }, { 0x22, 524288 }, { 0x7B, 524288 }, { 0x80, 524288 }, { 0x86, 524288 },
        { 0x3E, 524288 }, { 0x7F, 524288 }, { 0x83, 524288 }, { 0x43, 524288 },
        { 0x3D, 393216 },
        { 0x21, 262144 }, { 0x7A, 262144 }, { 0x82, 262144 }, { 0x3C, 262144 }, { 0x3F, 262144 }, { 0x42, 262144 },
        { 0x3A, 196608 },
        { 0x79, 131072 }, { 0x39, 131072 }, { 0x3B, 131072 }, { 0x41, 131072 },
        { 0, 0 },
    };
    static_assert (sizeof cacheDescriptorSizes / sizeof cacheDescriptorSizes[0] == 56, "55 entries and the end");

    // The SSE zero-fill stops at the 512 KiB descriptors: the first 43 entries.
    constexpr int sseDescriptorCount = 43;

    // One published result: status in the high word, size in the low word; notQueried until the first
    // query, which every thread may run and which always yields the same value.
    constexpr uint64_t notQueried = ~uint64_t (0);
    // The all-ones start value can't clash with a real result, because no size packed below is
    // negative and so the low word is never all ones.
    std::atomic<uint64_t> maxCacheResult { notQueried };
    // Here and in leaf2Share -1 means not queried, which leaves 0 free to be cached as a valid
    // answer.
    std::atomic<int64_t> leaf2Size { -1 };
    std::atomic<int64_t> leaf2Share { -1 };

    // The size goes through uint32_t so that a sign extension could never spill into the status
    // half. Status -8 with size 0 packs to 0xFFFFFFF800000000.
    uint64_t pack (KernelStatus s, int size) { return (uint64_t (uint32_t (s)) << 32) | uint32_t (size); }

    uint64_t queryMaxCacheSize()
    {
        if (cpu::cpuidAvailable() == 0 || cpu::getMaxCpuidLeaf() < 2 || cpu::isGenuineIntel() == 0)
            return pack (status::cpuUnsupported, 0);

        if (cpu::getMaxCpuidLeaf() < 4)
        {
            const auto size = cpu::readCacheDescriptors (cacheDescriptorSizes);
            return size >= 0 ? pack (status::ok, size) : pack (status::noCacheInfo, 0);
        }

        int32_t best = 0;
        // Leaf 4 describes one cache per subleaf and ends with type 0; the limit of 32 stops the
        // loop even if that end never comes.
        for (int32_t subleaf = 0; subleaf < 32; ++subleaf)
        {
            CpuRegisters r;
            cpuidQuery (r, 4, subleaf);
            const auto type = r.words[0] & 0x1f;
            if (type == 0)
                break;
            if (type == 2)
                continue; // instruction cache
            // The four fields hold their values minus one. EBX 0x01C0003F and ECX 63 mean 8 ways,
            // 1 partition, 64-byte lines and 64 sets: 8 * 1 * 64 * 64 = 32768 bytes.
            const auto ways = int32_t ((r.words[1] >> 22) & 0x3ff) + 1;
            const auto partitions = int32_t ((r.words[1] >> 12) & 0x3ff) + 1;
            const auto lineSize = int32_t (r.words[1] & 0xfff) + 1;
            const auto sets = int64_t (r.words[2]) + 1;
            const auto size = int32_t (int64_t (ways) * partitions * lineSize * sets);
            // Keeps the largest single cache; the levels are not added up.
            if (size >= best)
                best = size;
        }
        return best > 0 ? pack (status::ok, best) : pack (status::noCacheInfo, 0);
    }

    int64_t queryLeaf2Size()
    {
        if (cpu::isGenuineIntel() == 0)
            return 0;
        // The shortened copy needs its own { 0, 0 } end entry, since the full table's end comes
        // only after the smaller sizes left out here.
        cpu::CacheDescriptor table[sseDescriptorCount + 1];
        for (int i = 0; i < sseDescriptorCount; ++i)
            table[i] = cacheDescriptorSizes[i];
        table[sseDescriptorCount] = { 0, 0 };
        const auto size = cpu::readCacheDescriptors (table);
        // Negative results become 0, because a stored negative value would read as not queried and
        // repeat the query on each call.
        return size > 0 ? size : 0;
    }
} // namespace

KernelStatus cpuGetMaxCacheSize (int* size)
{
    if (size == nullptr)
        return status::nullPointer;
    auto result = maxCacheResult.load (std::memory_order_acquire);
    if (result == notQueried)
    {
        // Failures are cached like sizes. The caller's size is written in either case and is 0
        // when the status reports a failure.
        result = queryMaxCacheSize();
        maxCacheResult.store (result, std::memory_order_release);
    }
    *size = int (uint32_t (result));
    return KernelStatus (uint32_t (result >> 32));
}

int64_t cpuLeaf2CacheSize()
{
    auto size = leaf2Size.load (std::memory_order_acquire);
    if (size < 0)
    {
        size = queryLeaf2Size();
        leaf2Size.store (size, std::memory_order_release);
    }
    return size;
}

int64_t cpuLeaf2CacheShare()
{
    auto share = leaf2Share.load (std::memory_order_acquire);
    if (share < 0)
    {
        int64_t sharing = 1;
        if (cpu::isGenuineIntel() != 0 && cpu::getMaxCpuidLeaf() >= 4)
        {
            CpuRegisters r;
            cpuidQuery (r, 4, 0);
            // EAX bits 26 to 31 hold a count minus one, so the divisor is at least 1. A field of 7
            // gives 8, and 8388608 bytes then become a share of 1048576.
            sharing = int64_t (r.words[0] >> 26) + 1;
        }
        share = cpuLeaf2CacheSize() / sharing;
        leaf2Share.store (share, std::memory_order_release);
    }
    return share;
}

void resetCacheSizeForTesting()
{
    // Three separate stores: a query still running in another thread can put its value back after
    // the reset.
    maxCacheResult.store (notQueried);
    leaf2Size.store (-1);
    leaf2Share.store (-1);
}
} // namespace tavrin::kernels
