/*
 * Replaces the global operator new and delete so that heap traffic through them can be counted per
 * thread. The throwing, nothrow, array, sized and aligned forms all end in three helpers on top of
 * malloc, aligned_alloc and free. These bump thread-local counters while a CountedScope is alive
 * on the thread. The counters are never reset, so a caller reads them before and after and
 * subtracts.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool countingOnThisThread = false;
thread_local long threadAllocations = 0;
thread_local long threadReleases = 0;

void* allocate (std::size_t size)
{
    if (countingOnThisThread)
        ++threadAllocations;

    // malloc may answer a request for 0 bytes with null, which would look like exhausted memory
    // here, so at least 1 byte is asked for.
    if (auto* memory = std::malloc (size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (countingOnThisThread)
        ++threadAllocations;

    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc wants a size that is a multiple of the alignment: 40 bytes at 32 become (40 +
    // 31) / 32 * 32 = 64.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;

    if (auto* memory = std::aligned_alloc (align, rounded))
        return memory;

    throw std::bad_alloc();
}

void release (void* memory) noexcept
{
    // Deleting null is legal and frees nothing, so it does not count as a release.
    if (memory != nullptr && countingOnThisThread)
        ++threadReleases;

    std::free (memory);
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow form reports failure as null; an exception leaving this noexcept function would
    // end the program.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void operator delete (void* memory) noexcept { release (memory); }
void operator delete[] (void* memory) noexcept { release (memory); }
void operator delete (void* memory, std::size_t) noexcept { release (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { release (memory); }
void operator delete (void* memory, std::align_val_t) noexcept { release (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept { release (memory); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept { release (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { release (memory); }
void operator delete (void* memory, const std::nothrow_t&) noexcept { release (memory); }
void operator delete[] (void* memory, const std::nothrow_t&) noexcept { release (memory); }

namespace AllocationCounter
{
long allocationsOnThisThread() noexcept { return threadAllocations; }
long releasesOnThisThread() noexcept { return threadReleases; }

// A flag rather than a depth: the end of an inner scope also stops the counting for an outer one
// on the same thread.
CountedScope::CountedScope() noexcept { countingOnThisThread = true; }
CountedScope::~CountedScope() { countingOnThisThread = false; }
} // namespace AllocationCounter
