/*
 * Checks the owning array NNVector: when it keeps or replaces its elements, when it destroys them,
 * what a move leaves behind and how sections view it. The ownership tests read a shared counter of
 * live elements, which has to be back at zero when a test ends. The tensor test compares addresses
 * instead, since an unchanged pointer shows that nothing was reallocated.
 */
#include "nn-dispatcher/NNVector.h"

#include <gtest/gtest.h>

#include <utility>

// A named namespace: on Windows the exported class template needs element types with linkage.
namespace nn_vector_test
{
using namespace tavrin;
using namespace tavrin::NNPredictionDispatcher::v2::_onnx;

// Counts live elements, so that the tests see construction and destruction.
struct Counted
{
    // Only the default constructor counts up, so a copied element would lower the total when it
    // dies.
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() { --alive; }
    int value = 0;
};

TEST (NNVector, AllocateKeepsTheSameCountAndReplacesAnother)
{
    NNVector<tvrTensorChannelsFirst> tensors;
    EXPECT_EQ (tensors.size(), 0u);
    EXPECT_EQ (tensors.data(), nullptr);

    tensors.allocate (4);
    ASSERT_EQ (tensors.size(), 4u);
    tensors[2].allocate ({ 1, 2, 3 }, true);
    const auto* first = tensors.data();
    const float* storage = tensors[2].getData().data();

    // An equal count replaces neither the array nor the buffers inside its tensors.
    tensors.allocate (4);
    EXPECT_EQ (tensors.data(), first);
    EXPECT_EQ (tensors[2].getData().data(), storage);

    tensors.init (5);
    ASSERT_EQ (tensors.size(), 5u);
    for (const auto& t : tensors)
        EXPECT_TRUE (t.getData().empty());

    tensors.allocate (0);
    EXPECT_EQ (tensors.size(), 0u);
    EXPECT_EQ (tensors.data(), nullptr);
}

TEST (NNVector, ElementsAreDestroyedByFreeReallocationAndDestruction)
{
    {
        NNVector<Counted> v (3);
        EXPECT_EQ (Counted::alive, 3);
        v.allocate (2);
        EXPECT_EQ (Counted::alive, 2);
        v.free();
        EXPECT_EQ (Counted::alive, 0);
        EXPECT_EQ (v.size(), 0u);
        // Leaves one element for the destructor, so the final zero covers more than free().
        v.allocate (1);
    }
    EXPECT_EQ (Counted::alive, 0);
}

TEST (NNVector, MoveLeavesTheSourceShowingButNotOwning)
{
    NNVector<Counted> target (1);
    {
        NNVector<Counted> source (3);
        source[1].value = 42;
        Counted* elements = source.data();

        // Four elements live before this line; three remain because the pointer moves and nothing
        // is copied.
        target = std::move (source);
        EXPECT_EQ (Counted::alive, 3); // the target's own element is gone
        EXPECT_EQ (target.data(), elements);
        EXPECT_EQ (target.size(), 3u);
        EXPECT_EQ (source.data(), elements);
        EXPECT_EQ (source.size(), 3u);

        // Reallocating the source does not touch the elements it no longer owns.
        source.allocate (3);
        // Three held by target plus three new ones, although the requested count equals the size
        // source still shows.
        EXPECT_EQ (Counted::alive, 6);
        EXPECT_NE (source.data(), elements);
    }
    // The source has destroyed its own three.
    EXPECT_EQ (Counted::alive, 3);
    EXPECT_EQ (target[1].value, 42);

    NNVector<Counted> constructed (std::move (target));
    EXPECT_EQ (constructed.size(), 3u);
    EXPECT_EQ (constructed[1].value, 42);
}

TEST (NNVector, ShapesAndSectionsReadThroughTheView)
{
    NNVector<NNVector<int64>> shapes (2);
    shapes[0].allocate (4);
    for (size_t i = 0; i < 4; ++i)
        shapes[0][i] = int64 (i + 1);
    EXPECT_EQ (shapes[0][3], 4);
    EXPECT_EQ (shapes[1].size(), 0u);

    NNVector<int64> values (10);
    for (size_t i = 0; i < 10; ++i)
        values[i] = int64 (i);
    // Covers the values 2, 3 and 4.
    const auto section = values.getSection (Start { 2 }, Length { 3 });
    ASSERT_EQ (section.size(), 3u);
    EXPECT_EQ (section[0], 2);
    EXPECT_EQ (section[2], 4);
    const auto head = values.getMutableSection (Length { 2 });
    EXPECT_EQ (head.data(), values.data());
    EXPECT_EQ (head.size(), 2u);
}
} // namespace nn_vector_test
