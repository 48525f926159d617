#pragma once

#include "Measurement.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

// Snapshots from the audio thread to one reader thread: three slots, at most two of them ready at a time.
// The slots are filled in reset, so publishing copies into storage that is already there: push never
// allocates, locks or waits (a full ring drops the snapshot). One writer and one reader at a time.
class MeasurementFifo
{
public:
    using Generator = std::function<Model::Measurement()>;

    // Before the first reset the ring has no slots: nothing can be pushed or pulled.
    MeasurementFifo();

    // Replaces the slots with three generated measurements and empties the ring. Runs on the writer's
    // side; a pull running at the same time finishes first, and a pull after it sees the empty ring.
    void reset (const Generator& generator);

    // Writer: copies the measurement into a free slot and hands it to the reader. False, with nothing
    // changed, when no slot is free. Copies at most as many points as the slot has room for.
    bool push (const Model::Measurement& measurement) noexcept;

    // Reader: a copy of the oldest ready snapshot, whose slot is then free again; empty when none is ready.
    std::optional<Model::Measurement> pull();

    int getNumReady() const noexcept { return fifo.getNumReady(); }
    int getFreeSpace() const noexcept { return fifo.getFreeSpace(); }
    size_t getNumSlots() const noexcept { return slots.size(); }

private:
    juce::AbstractFifo fifo { 1 };
    std::vector<Model::Measurement> slots;
    // Keeps reset from replacing the slots under a pull; the writer's push never takes it.
    std::mutex readerMutex;
};
