#include "MeasurementFifo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace
{
Model::Measurement emptyWithRoomFor (size_t numPoints)
{
    Model::Measurement m;
    m.points.reserve (numPoints);
    return m;
}

// A snapshot whose every field is derived from its number, so that a torn or mixed copy shows.
Model::Measurement numbered (int number, size_t numPoints)
{
    Model::Measurement m;
    m.level = float (number);
    for (size_t i = 0; i < numPoints; ++i)
        m.points.push_back ({ Frequency (double (number) + double (i)), float (number), -float (number) });
    return m;
}

bool isConsistent (const Model::Measurement& m, size_t numPoints)
{
    if (m.points.size() != numPoints)
        return false;
    for (size_t i = 0; i < numPoints; ++i)
    {
        const auto& p = m.points[i];
        if (p.frequency != Frequency (double (m.level) + double (i)) || p.azimuth != m.level || p.amplitude != -m.level)
            return false;
    }
    return true;
}

TEST (MeasurementFifo, HasNoSlotsBeforeItsFirstReset)
{
    MeasurementFifo fifo;
    EXPECT_EQ (fifo.getNumSlots(), 0u);
    EXPECT_FALSE (fifo.push (numbered (1, 4)));
    EXPECT_FALSE (fifo.pull().has_value());
}

TEST (MeasurementFifo, HandsOutTheOldestFirstAndHoldsAtMostTwo)
{
    MeasurementFifo fifo;
    fifo.reset ([] { return emptyWithRoomFor (8); });
    EXPECT_EQ (fifo.getNumSlots(), 3u);
    EXPECT_FALSE (fifo.pull().has_value());

    EXPECT_TRUE (fifo.push (numbered (1, 8)));
    EXPECT_TRUE (fifo.push (numbered (2, 8)));
    EXPECT_FALSE (fifo.push (numbered (3, 8))); // dropped: two wait already
    EXPECT_EQ (fifo.getNumReady(), 2);

    auto first = fifo.pull();
    ASSERT_TRUE (first.has_value());
    EXPECT_EQ (first->level, 1.0f);
    EXPECT_TRUE (isConsistent (*first, 8));

    EXPECT_TRUE (fifo.push (numbered (4, 8))); // the reader made room
    EXPECT_EQ (fifo.pull()->level, 2.0f);
    EXPECT_EQ (fifo.pull()->level, 4.0f);
    EXPECT_FALSE (fifo.pull().has_value());
}

TEST (MeasurementFifo, ResetEmptiesTheRing)
{
    MeasurementFifo fifo;
    fifo.reset ([] { return emptyWithRoomFor (4); });
    fifo.push (numbered (1, 4));
    fifo.reset ([] { return emptyWithRoomFor (4); });
    EXPECT_FALSE (fifo.pull().has_value());
    EXPECT_TRUE (fifo.push (numbered (2, 4)));
    EXPECT_EQ (fifo.pull()->level, 2.0f);
}

TEST (MeasurementFifo, PublishingKeepsTheSlotsStorage)
{
    MeasurementFifo fifo;
    fifo.reset ([] { return emptyWithRoomFor (16); });
    // A snapshot larger than the room reserved is cut to it rather than growing a slot.
    fifo.push (numbered (1, 20));
    const auto pulled = fifo.pull();
    ASSERT_TRUE (pulled.has_value());
    EXPECT_EQ (pulled->points.size(), 16u);
}

// The writer publishes and now and then resets, as preparation does; the reader pulls all the time.
// Every snapshot the reader gets must be one whole published snapshot, and the numbers must rise.
TEST (MeasurementFifo, PublishingAndResetRacingWithPullsNeverTearASnapshot)
{
    constexpr size_t numPoints = 64;
    MeasurementFifo fifo;
    fifo.reset ([] { return emptyWithRoomFor (numPoints); });

    std::atomic<bool> done { false };
    std::atomic<int> pulledSoFar { 0 };
    auto reader = std::async (std::launch::async,
                              [&]
                              {
                                  int pulled = 0;
                                  float lastLevel = 0.0f;
                                  while (! done.load())
                                  {
                                      if (auto m = fifo.pull())
                                      {
                                          if (! isConsistent (*m, numPoints) || m->level <= lastLevel)
                                              return -1;
                                          lastLevel = m->level;
                                          pulledSoFar.store (++pulled);
                                      }
                                  }
                                  return pulled;
                              });

    int number = 1;
    for (; number <= 20000; ++number)
    {
        fifo.push (numbered (number, numPoints));
        if (number % 500 == 0)
            fifo.reset ([] { return emptyWithRoomFor (numPoints); });
    }
    // On a loaded machine the reader may not have run yet: keep publishing until it has pulled.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (pulledSoFar.load() == 0 && std::chrono::steady_clock::now() < deadline)
    {
        fifo.push (numbered (number++, numPoints));
        std::this_thread::yield();
    }
    done.store (true);

    ASSERT_EQ (reader.wait_for (std::chrono::seconds (30)), std::future_status::ready);
    const int pulled = reader.get();
    EXPECT_GT (pulled, 0);
}
} // namespace
