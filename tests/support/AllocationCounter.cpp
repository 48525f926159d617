#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

// The C allocator is counted as well as operator new: the framework's buffers (HeapBlock) and the
// foundation's aligned arrays come from malloc and its relatives. glibc lets a program replace them and
// reach its own implementation through the __libc_ entry points.
extern "C"
{
void* __libc_malloc (size_t size);
void* __libc_calloc (size_t count, size_t size);
void* __libc_realloc (void* memory, size_t size);
void* __libc_memalign (size_t alignment, size_t size);
void __libc_free (void* memory);
}

namespace
{
thread_local bool countingOnThisThread = false;
thread_local long threadAllocations = 0;
thread_local long threadReleases = 0;

// A place for a debugger's breakpoint: every counted allocation passes here.
[[gnu::noinline]] void countedAllocation() noexcept
{
    ++threadAllocations;
    asm volatile ("");
}

void countAllocation() noexcept
{
    if (countingOnThisThread)
        countedAllocation();
}

void countRelease (void* memory) noexcept
{
    if (memory != nullptr && countingOnThisThread)
        ++threadReleases;
}

void* allocate (std::size_t size)
{
    countAllocation();

    if (auto* memory = __libc_malloc (size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    countAllocation();

    if (auto* memory = __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}

void release (void* memory) noexcept
{
    countRelease (memory);
    __libc_free (memory);
}
} // namespace

extern "C"
{
void* malloc (size_t size)
{
    countAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    countAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* memory, size_t size)
{
    countAllocation();
    return __libc_realloc (memory, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

void* memalign (size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    countAllocation();

    if (auto* memory = __libc_memalign (alignment, size))
    {
        *result = memory;
        return 0;
    }

    return ENOMEM;
}

void free (void* memory)
{
    countRelease (memory);
    __libc_free (memory);
}
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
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

CountedScope::CountedScope() noexcept { countingOnThisThread = true; }
CountedScope::~CountedScope() { countingOnThisThread = false; }
} // namespace AllocationCounter
