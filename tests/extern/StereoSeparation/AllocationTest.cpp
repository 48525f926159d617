#include "FocusEqTestHelpers.h"
#include "MeasurementFifo.h"
#include "StereoSeparationProcessorImpl.h"

#include "foundation/tvrfDispatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <new>

// Every global allocation and release of this program is counted while the calling thread has counting
// switched on; other threads never disturb the count.
namespace
{
thread_local bool countingOnThisThread = false;
thread_local long allocationsOnThisThread = 0;
thread_local long releasesOnThisThread = 0;

void* allocate (std::size_t size)
{
    if (countingOnThisThread)
        ++allocationsOnThisThread;
    if (auto* memory = std::malloc (size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (countingOnThisThread)
        ++allocationsOnThisThread;
    const auto align = static_cast<std::size_t> (alignment);
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    if (auto* memory = std::aligned_alloc (align, rounded))
        return memory;
    throw std::bad_alloc();
}

void release (void* memory) noexcept
{
    if (memory != nullptr && countingOnThisThread)
        ++releasesOnThisThread;
    std::free (memory);
}
} // namespace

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

namespace
{
using namespace focustest;

// The foundation's aligned float storage bypasses operator new: its two table slots are wrapped too.
float* (*originalAllocFloats) (int) = nullptr;
void (*originalFreeFloats) (float**) = nullptr;

float* countedAllocFloats (int count)
{
    if (countingOnThisThread)
        ++allocationsOnThisThread;
    return originalAllocFloats (count);
}

void countedFreeFloats (float** array)
{
    if (countingOnThisThread && array != nullptr && *array != nullptr)
        ++releasesOnThisThread;
    originalFreeFloats (array);
}

class CountedScope
{
public:
    CountedScope()
    {
        if (originalAllocFloats == nullptr)
        {
            tvrf(); // selects the level first, which fills the table
            originalAllocFloats = tvrfDispatchTable.allocFloats;
            originalFreeFloats = tvrfDispatchTable.freeFloats;
            tvrfDispatchTable.allocFloats = countedAllocFloats;
            tvrfDispatchTable.freeFloats = countedFreeFloats;
        }
        countingOnThisThread = true;
    }
    ~CountedScope() { countingOnThisThread = false; }
};

TEST (AllocationCounter, SeesAllocationsOnThisThread)
{
    const auto before = allocationsOnThisThread;
    {
        CountedScope counted;
        auto* probe = new int (3);
        delete probe;
        tavrin::Vector<float> floats (16);
    }
    EXPECT_EQ (allocationsOnThisThread - before, 2);
}

TEST (FocusEqRealTime, ProcessingAndPublishingNeverAllocateOrRelease)
{
    FakeNode node;
    FakeParameters parameters;
    juce::int64 now = 0;
    StereoSeparationProcessorImpl engine (node, parameters, [&now] { return now += 100; });
    engine.prepareToPlay (48000.0, 512);

    const FrameValues frames[] = {
        frame (300.0f, 6000.0f, -0.4f, 0.3f),
        frame (300.0f, 6000.0f, -0.4f, 0.3f, true),
        frame (20.0f, 20000.0f, -1.0f, 1.0f),
        frame (1000.0f, 1000.0f, -1.0f, 1.0f), // empty band
        frame (300.0f, 6000.0f, -0.4f, 0.3f, false, false),
        FrameValues {},
    };
    const int blockSizes[] = { 1, 17, 64, 511, 512, 513, 2000, 4096 }; // the last three exceed the maximum

    juce::AudioBuffer<float> buffer (4, 4096);
    juce::MidiBuffer midi;
    long pulled = 0;

    const auto allocationsBefore = allocationsOnThisThread;
    const auto releasesBefore = releasesOnThisThread;

    for (int pass = 0; pass < 300; ++pass)
    {
        // Parameter changes, the mute and the display's pulls come from other threads, outside the callback.
        parameters.values = frames[pass % std::size (frames)];
        engine.setInvertedOutputMuted (pass % 5 == 0);
        if (pass % 3 == 0)
            pulled += engine.pullMeasurement().has_value() ? 1 : 0;
        buffer.setSize (4, blockSizes[pass % std::size (blockSizes)], false, false, true);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, float ((i * (c + 3)) % 17) / 17.0f - 0.5f);

        CountedScope counted;
        engine.processBlock (buffer, midi);
    }

    EXPECT_EQ (allocationsOnThisThread - allocationsBefore, 0);
    EXPECT_EQ (releasesOnThisThread - releasesBefore, 0);
    EXPECT_GT (pulled, 50) << "the blocks published";
}

TEST (FocusEqRealTime, SnapshotRingPushCopiesIntoReservedStorage)
{
    MeasurementFifo fifo;
    fifo.reset ([]
                {
                    Model::Measurement m;
                    m.points.reserve (2049);
                    return m;
                });
    Model::Measurement snapshot;
    snapshot.points.resize (1705);

    const auto allocationsBefore = allocationsOnThisThread;
    for (int i = 0; i < 10; ++i)
    {
        {
            CountedScope counted;
            fifo.push (snapshot);
            fifo.push (snapshot);
            fifo.push (snapshot); // dropped
        }
        fifo.pull();
        fifo.pull();
    }
    EXPECT_EQ (allocationsOnThisThread - allocationsBefore, 0);
}
} // namespace
