/*
 * Checks that a stereo view over caller-owned sample arrays reports its shape, keeps its own
 * pointer pair through copies, moves and assignments, and lets both channels share one array.
 */
#include "NonOwningStereoBuffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace
{
TEST (NonOwningStereoBuffer, ViewsTwoChannelsFromSampleZero)
{
    float left[4] = { 1, 2, 3, 4 };
    float right[4] = { 5, 6, 7, 8 };
    const NonOwningStereoBuffer buffer (left, right, 4);
    EXPECT_EQ (buffer.getNumChannels(), 2u);
    EXPECT_EQ (buffer.getNumSamples(), 4u);
    EXPECT_EQ (buffer.getStartSample(), 0u);
    EXPECT_EQ (buffer.getChannelPointer (0), left);
    EXPECT_EQ (buffer.getChannelPointer (1), right);
}

TEST (NonOwningStereoBuffer, CopiesAssignmentsAndMovesNeverReferIntoTheOriginal)
{
    float left[3] = { 1, 2, 3 };
    float right[3] = { 4, 5, 6 };
    float otherLeft[2] = {};
    float otherRight[2] = {};

    // Held on the heap so it can be destroyed before the checks, while the sample arrays on the
    // stack live on.
    auto original = std::make_unique<NonOwningStereoBuffer> (left, right, 3);
    const NonOwningStereoBuffer copy (*original);
    // Starts on other arrays with length 2, so the checks below pass only if assignment replaces
    // both pointers and the length.
    NonOwningStereoBuffer assigned (otherLeft, otherRight, 2);
    assigned = *original;
    NonOwningStereoBuffer moveSource (*original);
    const NonOwningStereoBuffer moved (std::move (moveSource));
    NonOwningStereoBuffer moveAssigned (otherLeft, otherRight, 2);
    // The temporary dies with this statement, so a list still pointing into it would dangle.
    moveAssigned = NonOwningStereoBuffer (*original);

    original.reset(); // its pointer pair is gone now

    for (const NonOwningStereoBuffer* view : { &copy, static_cast<const NonOwningStereoBuffer*> (&assigned), &moved, static_cast<const NonOwningStereoBuffer*> (&moveAssigned) })
    {
        // Each view's channel list is the pair of pointers inside the view itself.
        const auto* list = reinterpret_cast<const char*> (view->getChannelPointers().data());
        const auto* self = reinterpret_cast<const char*> (view);
        // Comparing addresses catches a list left in another view even if that memory still holds
        // the right values.
        EXPECT_TRUE (list >= self && list < self + sizeof (NonOwningStereoBuffer));
        EXPECT_EQ (view->getNumSamples(), 3u);
        EXPECT_EQ (view->getChannelPointer (0), left);
        EXPECT_EQ (view->getChannelPointer (1), right);
        EXPECT_EQ (view->getChannel (1)[2], 6.0f);
    }
}

TEST (NonOwningStereoBuffer, MonoSeenAsStereoSharesOneChannel)
{
    float mono[2] = { 0.25f, 0.5f };
    const NonOwningStereoBuffer buffer (mono, mono, 2);
    // The view is const but its samples stay writable.
    buffer.getChannel (0)[1] = -1.0f;
    EXPECT_EQ (buffer.getChannel (1)[1], -1.0f);
}
} // namespace
