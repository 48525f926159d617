#pragma once

// Every allocation and release of the test program, through operator new or the C allocator, is
// counted while the calling thread has counting switched on; other threads (the framework's timers,
// the stems worker) never disturb the count. The replaced functions live in AllocationCounter.cpp.
namespace AllocationCounter
{
long allocationsOnThisThread() noexcept;
long releasesOnThisThread() noexcept;

// Counts what the constructing thread allocates until it is destroyed.
class CountedScope
{
public:
    CountedScope() noexcept;
    ~CountedScope();

    CountedScope (const CountedScope&) = delete;
    CountedScope& operator= (const CountedScope&) = delete;
};
} // namespace AllocationCounter
