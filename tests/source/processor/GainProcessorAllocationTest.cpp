#include "GainProcessor.h"
#include "Parameters.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

// Every global allocation and release of this program is counted while the calling thread has counting
// switched on; other threads (the framework's timers) never disturb the count.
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
class CountedScope
{
public:
    CountedScope() { countingOnThisThread = true; }
    ~CountedScope() { countingOnThisThread = false; }
};

TEST (AllocationCounter, SeesAnAllocationOnThisThread)
{
    const auto before = allocationsOnThisThread;
    {
        CountedScope counted;
        auto* probe = new int (3);
        delete probe;
    }
    EXPECT_EQ (allocationsOnThisThread - before, 1);
}

TEST (GainNodeRealTime, ProcessingNeverAllocatesOrReleases)
{
    TestProcessor owner;
    auto state = createValueTreeState (owner);
    auto* gain = getFloatParameter (state, makeStemParameterId (StemProperties::Instrument::Bass, StemParameterKind::Gain));
    auto* onOff = getBoolParameter (state, makeStemParameterId (StemProperties::Instrument::Bass, StemParameterKind::OnOff));

    GainProcessor node { gain, onOff };
    node.prepareToPlay (44100.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const int blockSizes[] = { 1, 17, 31, 32, 33, 64, 511, 512 };
    const float levels[] = { 0.0f, -6.0f, 6.0f, -100.0f, -120.0f };

    const auto allocationsBefore = allocationsOnThisThread;
    const auto releasesBefore = releasesOnThisThread;

    for (int pass = 0; pass < 200; ++pass)
    {
        // Parameter changes come from the host, outside the audio callback.
        *gain = levels[pass % std::size (levels)];
        *onOff = pass % 7 != 0;
        buffer.setSize (2, blockSizes[pass % std::size (blockSizes)], false, false, true);
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.5f, buffer.getNumSamples());

        CountedScope counted;
        node.processBlock (buffer, midi);
    }

    EXPECT_EQ (allocationsOnThisThread - allocationsBefore, 0);
    EXPECT_EQ (releasesOnThisThread - releasesBefore, 0);
}
} // namespace
