#include "MeasurementFifo.h"

#include <algorithm>

namespace
{
constexpr int numSlots = 3;
}

MeasurementFifo::MeasurementFifo() = default;

void MeasurementFifo::reset (const Generator& generator)
{
    std::vector<Model::Measurement> newSlots;
    newSlots.reserve (numSlots);
    while (newSlots.size() < numSlots)
        newSlots.push_back (generator());

    const std::lock_guard<std::mutex> lock (readerMutex);
    slots.swap (newSlots);
    fifo.setTotalSize (numSlots);
    fifo.reset();
}

bool MeasurementFifo::push (const Model::Measurement& measurement) noexcept
{
    if (fifo.getFreeSpace() < 1)
        return false;

    const auto scope = fifo.write (1);
    if (scope.blockSize1 < 1)
        return false;

    auto& slot = slots[(size_t) scope.startIndex1];
    slot.level = measurement.level;
    // Never more points than the slot has room for, so the copy keeps the slot's storage.
    const size_t count = std::min (measurement.points.size(), slot.points.capacity());
    slot.points.assign (measurement.points.begin(), measurement.points.begin() + (std::ptrdiff_t) count);
    return true;
}

std::optional<Model::Measurement> MeasurementFifo::pull()
{
    const std::lock_guard<std::mutex> lock (readerMutex);
    if (fifo.getNumReady() < 1)
        return std::nullopt;

    const auto scope = fifo.read (1);
    if (scope.blockSize1 < 1)
        return std::nullopt;

    // The copy is made before the scope ends and frees the slot for the writer.
    const auto& slot = slots[(size_t) scope.startIndex1];
    return Model::Measurement { slot.level, slot.points };
}
