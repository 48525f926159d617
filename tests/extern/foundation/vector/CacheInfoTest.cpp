#include "../FakeCpu.h"
#include "KernelTestSupport.h"

#include "foundation/vector/CpuFeatures.h"

#include <vector>

// The largest-cache query and the leaf-2 size of the SSE zero-fill, on stand-in processors; and the
// streaming fills they enable writing exactly their bytes.
namespace
{
namespace k = tavrin::kernels;

// A leaf-4 sub-leaf: type 1 data, 2 instruction, 3 unified.
FakeCpu::Leaf cache (uint32_t type, uint32_t ways, uint32_t lineSize, uint32_t sets)
{
    return { type, ((ways - 1) << 22) | (lineSize - 1), sets - 1, 0 };
}

TEST (CacheSize, LargestDataOrUnifiedCacheFromLeafFour)
{
    FakeCpu fake;
    fake.subleaves[4] = { cache (1, 8, 64, 64), cache (2, 64, 64, 4096), cache (3, 4, 64, 1024), cache (3, 16, 64, 8192),
                          FakeCpu::Leaf {}, cache (3, 32, 64, 65536) };
    int size = -1;
    EXPECT_EQ (k::cpuGetMaxCacheSize (&size), 0);
    // 8 MiB; the 16 MiB instruction cache never counts, the 128 MiB one after the end mark is not read.
    EXPECT_EQ (size, 8 << 20);
}

TEST (CacheSize, AskedOncePerProcess)
{
    FakeCpu fake;
    fake.subleaves[4] = { cache (3, 16, 64, 8192) };
    int size = 0;
    EXPECT_EQ (k::cpuGetMaxCacheSize (&size), 0);
    const auto calls = fake.cpuidCalls;
    fake.subleaves[4] = { cache (3, 16, 64, 16384) };
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ (k::cpuGetMaxCacheSize (&size), 0);
        EXPECT_EQ (size, 8 << 20);
    }
    EXPECT_EQ (fake.cpuidCalls, calls) << "no cpuid after the first query";
}

TEST (CacheSize, StatusesWithoutAnAnswer)
{
    {
        FakeCpu fake;
        EXPECT_EQ (k::cpuGetMaxCacheSize (nullptr), -8);
        fake.setVendor ("AuthenticAMD", 16);
        int size = -1;
        EXPECT_EQ (k::cpuGetMaxCacheSize (&size), 36); // the null call left the query to this one
        EXPECT_EQ (size, 0);
        EXPECT_EQ (k::cpuGetMaxCacheSize (&size), 36);
    }
    {
        FakeCpu fake;
        fake.setVendor ("GenuineIntel", 1);
        int size = -1;
        EXPECT_EQ (k::cpuGetMaxCacheSize (&size), 36);
        EXPECT_EQ (size, 0);
    }
    {
        FakeCpu fake; // leaf 4 lists only an instruction cache
        fake.subleaves[4] = { cache (2, 8, 64, 64) };
        int size = -1;
        EXPECT_EQ (k::cpuGetMaxCacheSize (&size), 37);
        EXPECT_EQ (size, 0);
    }
}

TEST (CacheSize, LeafTwoDescriptorsBelowLeafFour)
{
    FakeCpu fake;
    fake.setVendor ("GenuineIntel", 2);
    fake.leaves[2] = { 0x2c000001u, 0, 0, 0x00007d00u }; // 0x2C is not in the table, 0x7D is 2 MiB
    int size = 0;
    EXPECT_EQ (k::cpuGetMaxCacheSize (&size), 0);
    EXPECT_EQ (size, 2 << 20);
}

TEST (CacheSize, SseFillSizeFromLeafTwoOnIntelOnly)
{
    {
        FakeCpu fake;
        fake.leaves[2] = { 0x00000001u, 0x00000049u, 0, 0x7d000000u }; // 4 MiB wins over 2 MiB
        EXPECT_EQ (k::cpuLeaf2CacheSize(), 4 << 20);
        fake.leaves[2] = {};
        EXPECT_EQ (k::cpuLeaf2CacheSize(), 4 << 20) << "kept for the process";
    }
    {
        FakeCpu fake;
        fake.setVendor ("AuthenticAMD", 16);
        fake.leaves[2] = { 0x00000001u, 0x00000049u, 0, 0 };
        EXPECT_EQ (k::cpuLeaf2CacheSize(), 0);
    }
    {
        FakeCpu fake; // a 256 KiB descriptor is not one the SSE fill streams for
        fake.leaves[2] = { 0x00000001u, 0x00000021u, 0, 0 };
        EXPECT_EQ (k::cpuLeaf2CacheSize(), 0);
    }
}

// With a small reported cache both streaming fills run; they still write exactly their bytes.
TEST (CacheSize, StreamingFillsWriteExactlyTheBytes)
{
    FakeCpu fake;
    fake.subleaves[4] = { cache (3, 4, 64, 1024) };       // 256 KiB: the AVX fill streams above 2 MiB
    fake.leaves[2] = { 0x00000001u, 0, 0, 0x00000043u }; // 512 KiB: the SSE fill streams above 512 KiB
    for (auto fill : { k::zeroBytesStreaming_AVX, k::zeroBytes_SSE4, k::zeroBytes_SSE3 })
        for (int64_t bytes : { int64_t (524289), int64_t (2097153), int64_t (3000017) })
            for (size_t offset : { size_t (0), size_t (1), size_t (36) })
            {
                std::vector<unsigned char> buffer (size_t (bytes) + 256, 0xEE);
                auto* start = buffer.data() + 64 + offset;
                fill (start, bytes);
                size_t wrong = 0;
                for (size_t i = 0; i < buffer.size(); ++i)
                {
                    const bool inside = buffer.data() + i >= start && buffer.data() + i < start + bytes;
                    wrong += buffer[i] != (inside ? 0 : 0xEE);
                }
                EXPECT_EQ (wrong, 0u) << bytes << " +" << offset;
            }
}
} // namespace
