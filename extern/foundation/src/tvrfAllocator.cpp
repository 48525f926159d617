#include "foundation/tvrfDispatch.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

// The C runtime has no aligned reallocation, so every block carries a small header just below the
// aligned address: the address malloc returned and the requested size.
namespace
{
struct Header
{
    void* raw;
    size_t bytes;
};

size_t effectiveAlignment (int alignment)
{
    size_t a = alignof (Header);
    while (a < size_t (alignment > 0 ? alignment : 1))
        a <<= 1;
    return a;
}

Header* headerOf (void* pointer) { return static_cast<Header*> (pointer) - 1; }

void* allocateAligned (size_t bytes, int alignment)
{
    const auto align = effectiveAlignment (alignment);
    if (bytes > SIZE_MAX - align - sizeof (Header))
        return nullptr;
    void* raw = std::malloc (bytes + align + sizeof (Header));
    if (raw == nullptr)
        return nullptr;
    const auto address = (reinterpret_cast<uintptr_t> (raw) + sizeof (Header) + align - 1) & ~(uintptr_t (align) - 1);
    auto* aligned = reinterpret_cast<void*> (address);
    *headerOf (aligned) = { raw, bytes };
    return aligned;
}

void freeAligned (void* pointer)
{
    if (pointer != nullptr)
        std::free (headerOf (pointer)->raw);
}

void* reallocateAligned (void* pointer, size_t bytes, int alignment)
{
    if (pointer == nullptr)
        return allocateAligned (bytes, alignment);
    void* fresh = allocateAligned (bytes, alignment);
    if (fresh == nullptr)
        return nullptr; // the old block stays valid
    const auto oldBytes = headerOf (pointer)->bytes;
    std::memcpy (fresh, pointer, oldBytes < bytes ? oldBytes : bytes);
    freeAligned (pointer);
    return fresh;
}

// Fixed hooks; nothing changes them.
void* (*const allocateHook) (size_t, int) = allocateAligned;
void* (*const reallocateHook) (void*, size_t, int) = reallocateAligned;
void (*const freeHook) (void*) = freeAligned;

// One of the three load-time selections of the processor level.
const struct SelectAtLoad
{
    SelectAtLoad() { tvrfInitDispatch (-1); }
} selectAtLoad;
} // namespace

void* tvrfAlignedMalloc (size_t bytes, int alignment)
{
    if (void* p = allocateHook (bytes, alignment))
        return p;
    throw std::bad_alloc();
}

void* tvrfAlignedRealloc (void* pointer, size_t bytes, int alignment)
{
    if (void* p = reallocateHook (pointer, bytes, alignment))
        return p;
    throw std::bad_alloc();
}

void tvrfAlignedFree (void* pointer) { freeHook (pointer); }
