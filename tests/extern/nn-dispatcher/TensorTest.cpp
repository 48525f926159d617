/*
 * Checks the free functions that validate, index, convert and transpose tensor shapes, then the
 * two tensor classes that rely on the same rules. Callers pass logical dimensions with channels
 * last; the channels-first tensor turns both dimensions and positions into an internal order
 * before it finds the flat index, while the channels-last tensor uses them as given. Storage tests
 * compare data pointers to tell a kept buffer from a new one, and several failure tests read the
 * tensor again to see that a rejected call changed nothing. The tests share no state, so they can
 * run in any order.
 */
#include "nn-dispatcher/tvrShapeHelpers.h"
#include "nn-dispatcher/tvrTensorChannelsFirst.h"
#include "nn-dispatcher/tvrTensorChannelsLast.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace
{
using namespace tavrin;
using namespace tavrin::NNPredictionDispatcher::v2::_onnx;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using Shape = std::vector<std::uint64_t>;

// Lets a brace list stand where Dims is expected. The temporary vector made from such a list lives
// only to the end of the full expression, so the result is used within that call and not kept.
Dims view (const Shape& s)
{
    return { s.data(), s.size() };
}

// Copies into an owning vector, so that EXPECT_EQ can compare a shape element by element and print
// both sides when they differ.
Shape toShape (Dims d)
{
    return { d.begin(), d.end() };
}

std::vector<float> toFloats (VectorView<const float> d)
{
    return { d.begin(), d.end() };
}

// Passes only when f throws Exception, or a type derived from it, with exactly this text. An
// exception of another type is not caught here and leaves the helper, and GoogleTest then reports
// it as a failure of the test.
template <typename Exception, typename F>
void expectThrowWithText (F&& f, const char* text)
{
    try
    {
        f();
        // Reached only when f returned normally. ADD_FAILURE is not fatal, so the checks after
        // this one still run.
        ADD_FAILURE() << "expected \"" << text << "\"";
    }
    catch (const Exception& e)
    {
        EXPECT_STREQ (e.what(), text);
    }
}

// ---- shape helpers ----------------------------------------------------------------------------

TEST (ShapeHelpers, ValidShapesAndElementCounts)
{
    EXPECT_TRUE (isValidShape (view ({ 1, 1, 2048, 4 })));
    EXPECT_TRUE (isValidShape (view ({ 1 })));
    // An empty shape and a shape with a zero in it are both invalid, wherever the zero stands.
    EXPECT_FALSE (isValidShape (view ({})));
    EXPECT_FALSE (isValidShape (view ({ 2, 0, 3 })));

    // The product over no dimensions is 1, so an empty shape counts one element although it is not
    // valid. A count alone therefore cannot stand in for the validity check.
    EXPECT_EQ (getNumElements (view ({})), 1u);
    EXPECT_EQ (getNumElements (view ({ 1, 128, 64 })), 8192u);

    // The largest position is one less than each dimension: 2047 of 2048 and 3 of 4.
    EXPECT_TRUE (isIndexInBounds (view ({ 0, 0, 2047, 3 }), view ({ 1, 1, 2048, 4 })));
    EXPECT_FALSE (isIndexInBounds (view ({ 0, 0, 2048, 0 }), view ({ 1, 1, 2048, 4 })));
    // A position of another length than the shape is out of bounds; it gives false and does not
    // throw.
    EXPECT_FALSE (isIndexInBounds (view ({ 0, 0 }), view ({ 1, 1, 2048, 4 })));
}

// The strides are 3 * 4 = 12, 4 and 1, so (1, 2, 3) gives 12 + 8 + 3 = 23, the last of the 24
// elements.
TEST (ShapeHelpers, FlatIndexIsRowMajor)
{
    // [2, 3, 4]: (i, j, k) -> 12 i + 4 j + k
    for (std::uint64_t i = 0; i < 2; ++i)
        for (std::uint64_t j = 0; j < 3; ++j)
            for (std::uint64_t k = 0; k < 4; ++k)
                EXPECT_EQ (getFlatIndex (view ({ i, j, k }), view ({ 2, 3, 4 })), 12 * i + 4 * j + k);
}

// From channels first to channels last, dimension 1 moves to the end and the later ones close up:
// [1, 128, 64] becomes [1, 64, 128]. With one or two dimensions there is nothing to move.
TEST (ShapeHelpers, ChannelConversionsAreInverse)
{
    struct Case
    {
        Shape channelsFirst, channelsLast;
    };
    const Case cases[] = {
        { { 1, 4, 1, 2048 }, { 1, 1, 2048, 4 } },
        { { 1, 128, 64 }, { 1, 64, 128 } },
        { { 1, 16, 1, 2048 }, { 1, 1, 2048, 16 } },
        { { 3, 5 }, { 3, 5 } },
        { { 7 }, { 7 } },
    };
    for (const auto& c : cases)
    {
        Shape out (c.channelsFirst.size());
        channelsFirstToLastDims (view (c.channelsFirst), { out.data(), out.size() });
        EXPECT_EQ (out, c.channelsLast);
        channelsLastToFirstDims (view (c.channelsLast), { out.data(), out.size() });
        EXPECT_EQ (out, c.channelsFirst);
    }

    // Three entries are too few for the four dimensions of the first call and too many for the two
    // of the second, so the mismatch is tested both ways.
    Shape tooShort (3);
    expectThrowWithText<std::invalid_argument> ([&] { channelsFirstToLastDims (view ({ 1, 4, 1, 2048 }), { tooShort.data(), 3 }); },
                                                 "Both input vectors must have the same size!");
    expectThrowWithText<std::invalid_argument> ([&] { channelsLastToFirstDims (view ({ 1, 4 }), { tooShort.data(), 3 }); },
                                                 "Both input vectors must have the same size!");
}

TEST (ShapeHelpers, TransposeMovesEveryElement)
{
    // The rows (0, 1, 2) and (3, 4, 5) become (0, 3), (1, 4) and (2, 5). The data is rewritten in
    // place and the new dimensions are returned.
    std::vector<float> data { 0, 1, 2, 3, 4, 5 };
    auto dims = transposeTensorData (view ({ 1, 0 }), view ({ 2, 3 }), { data.data(), data.size() });
    EXPECT_EQ (toShape (dims), (Shape { 3, 2 }));
    EXPECT_THAT (data, ElementsAre (0, 3, 1, 4, 2, 5));

    // Rank 3 against an independent index computation: new (a, b, c) = old at positions [2, 0, 1].
    const Shape old { 2, 3, 4 };
    std::vector<float> cube (24);
    std::iota (cube.begin(), cube.end(), 0.0f);
    // The transpose overwrites cube, so the expected values need a copy taken before it. For
    // example 14, at old (1, 0, 2), must end at new (2, 1, 0), which is index 2 * 6 + 1 * 3 = 15.
    const auto original = cube;
    dims = transposeTensorData (view ({ 2, 0, 1 }), view (old), { cube.data(), cube.size() });
    ASSERT_EQ (toShape (dims), (Shape { 4, 2, 3 }));
    for (size_t k = 0; k < 4; ++k)
        for (size_t i = 0; i < 2; ++i)
            for (size_t j = 0; j < 3; ++j)
                EXPECT_EQ (cube[k * 6 + i * 3 + j], original[i * 12 + j * 4 + k]);
}

TEST (ShapeHelpers, TransposeRejectsBadPositionsAndLeavesTheData)
{
    std::vector<float> data { 0, 1, 2, 3, 4, 5 };
    const auto before = data;
    // A view of data itself, so a write by one of the failing calls below would show in the final
    // comparison with the copy.
    const VectorView<float> d { data.data(), data.size() };
    expectThrowWithText<std::invalid_argument> ([&] { transposeTensorData (view ({ 2, 0 }), view ({ 2, 3 }), d); }, "Index out of bounds.");
    // The bounds check runs over all positions before the count check.
    expectThrowWithText<std::invalid_argument> ([&] { transposeTensorData (view ({ 5 }), view ({ 2, 3 }), d); }, "Index out of bounds.");
    expectThrowWithText<std::invalid_argument> ([&] { transposeTensorData (view ({ 0 }), view ({ 2, 3 }), d); },
                                                "'dimPositions' must be the same size as tensor dims.");
    // A repeated position is no permutation; it used to write past the temporary buffer.
    expectThrowWithText<std::invalid_argument> ([&] { transposeTensorData (view ({ 1, 1 }), view ({ 2, 3 }), d); },
                                                "'dimPositions' must name every dimension once.");
    // The positions are a proper permutation here, but [2, 2] has 4 elements and the data 6.
    EXPECT_THROW (transposeTensorData (view ({ 1, 0 }), view ({ 2, 2 }), d), std::invalid_argument);
    EXPECT_EQ (data, before);
}

// ---- layouts -----------------------------------------------------------------------------------

TEST (TensorLayout, ChannelsFirstStoresChannelsLastPositionsByChannel)
{
    tvrTensorChannelsFirst t;
    t.allocate ({ 1, 1, 2048, 4 }, true);
    EXPECT_EQ (toShape (t.getDims()), (Shape { 1, 1, 2048, 4 }));
    EXPECT_EQ (toShape (t.getInternalDims()), (Shape { 1, 4, 1, 2048 }));

    // The value names its own channel and position: k stays below 10000, so no two elements are
    // equal, and the largest, 32047, is exact in a float.
    for (std::uint64_t k = 0; k < 2048; ++k)
        for (std::uint64_t c = 0; c < 4; ++c)
            t[{ 0, 0, k, c }] = float (c * 10000 + k);
    const auto data = t.getData();
    for (size_t c = 0; c < 4; ++c)
        for (size_t k = 0; k < 2048; ++k)
            ASSERT_EQ (data[c * 2048 + k], float (c * 10000 + k));

    tvrTensorChannelsFirst state;
    state.allocate ({ 1, 64, 128 }, true);
    EXPECT_EQ (toShape (state.getInternalDims()), (Shape { 1, 128, 64 }));
    // The logical position (0, 5, 7) becomes (0, 7, 5) in the internal [1, 128, 64], hence the
    // index 7 * 64 + 5 = 453.
    const Shape position { 0, 5, 7 };
    state.setVal (view (position), 3.5f);
    EXPECT_EQ (state.getData()[7 * 64 + 5], 3.5f);
    EXPECT_EQ (state.getVal (view (position)), 3.5f);
    const auto& constState = state;
    // The extra parentheses are needed: the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ ((constState[{ 0, 5, 7 }]), 3.5f);
}

TEST (TensorLayout, ChannelsLastKeepsTheOrderAndLowRanksStayUnchanged)
{
    tvrTensorChannelsLast t;
    t.allocate ({ 1, 1, 3, 2 }, true);
    EXPECT_EQ (toShape (t.getInternalDims()), (Shape { 1, 1, 3, 2 }));
    // Without conversion the index is 2 * 2 + 1 = 5.
    t[{ 0, 0, 2, 1 }] = 9.0f;
    EXPECT_EQ (t.getData()[5], 9.0f);

    tvrTensorChannelsFirst low;
    low.allocate ({ 3, 5 }, true);
    EXPECT_EQ (toShape (low.getInternalDims()), (Shape { 3, 5 }));
    // Two dimensions keep their order even in the channels-first class, so (2, 1) is 2 * 5 + 1 =
    // 11.
    low[{ 2, 1 }] = 4.0f;
    EXPECT_EQ (low.getData()[11], 4.0f);
}

// ---- storage, copies and their checks ----------------------------------------------------------

TEST (TensorStorage, ReallocatingTheSameCountKeepsTheBufferAndItsContents)
{
    tvrTensorChannelsFirst t;
    t.allocate ({ 1, 1, 8, 2 }, true);
    EXPECT_THAT (toFloats (t.getData()), ::testing::Each (0.0f));
    t.setDataToConstantVal (2.5f);
    const float* before = t.getData().data();

    // Both shapes hold 16 elements, so only the dimensions change. With false the old values stay,
    // and they are not rearranged for the new shape; a caller who needs zeros must pass true.
    t.allocate ({ 1, 2, 8, 1 }, false);
    EXPECT_EQ (t.getData().data(), before);
    EXPECT_THAT (toFloats (t.getData()), ::testing::Each (2.5f));
    EXPECT_EQ (toShape (t.getInternalDims()), (Shape { 1, 1, 2, 8 }));

    t.allocate ({ 1, 2, 8, 1 }, true);
    EXPECT_EQ (t.getData().data(), before);
    EXPECT_THAT (toFloats (t.getData()), ::testing::Each (0.0f));

    // 18 elements no longer match the 16 held. Only the new size is checked, as false asks for no
    // zero fill.
    t.allocate ({ 1, 2, 9, 1 }, false);
    EXPECT_EQ (t.getData().size(), 18u);
}

TEST (TensorStorage, CopyRawDataChecksTheCountAndLeavesTheTensorOnFailure)
{
    tvrTensorChannelsFirst t;
    t.allocate ({ 1, 1, 2048, 1 }, true);
    const float* before = t.getData().data();

    std::vector<float> tooShort (2047, 1.0f);
    expectThrowWithText<std::invalid_argument> ([&] { t.copyRawData ({ tooShort.data(), tooShort.size() }); },
                                                "Data has the wrong number of elements");
    EXPECT_EQ (t.getData().data(), before);
    EXPECT_THAT (toFloats (t.getData()), ::testing::Each (0.0f));

    std::vector<float> exact (2048);
    std::iota (exact.begin(), exact.end(), 0.0f);
    t.copyRawData ({ exact.data(), exact.size() });
    EXPECT_EQ (t.getData().data(), before);
    EXPECT_EQ (toFloats (t.getData()), exact);

    // A tensor without dimensions has no element count to copy into.
    tvrTensorChannelsFirst empty;
    // One float is the telling case: the empty shape counts one element, so comparing counts alone
    // would accept this copy.
    const float one = 1.0f;
    EXPECT_THROW (empty.copyRawData ({ &one, 1 }), std::invalid_argument);
    EXPECT_TRUE (empty.getData().empty());
}

TEST (TensorStorage, AllocateAndCopyFromChecksBeforeChanging)
{
    tvrTensorChannelsLast t;
    const std::vector<float> six { 1, 2, 3, 4, 5, 6 };
    t.allocateAndCopyFrom ({ 2, 3 }, { six.data(), six.size() });
    EXPECT_EQ (toFloats (t.getData()), six);

    expectThrowWithText<std::invalid_argument> ([&] { t.allocateAndCopyFrom ({ 2, 2 }, { six.data(), six.size() }); },
                                                "Data has the wrong number of elements");
    // A zero dimension makes the element count 0, which matches the empty data, so the shape
    // itself has to be checked as well.
    EXPECT_THROW (t.allocateAndCopyFrom ({ 2, 0, 3 }, { six.data(), 0 }), std::invalid_argument);
    EXPECT_THROW (t.init (view ({}), true), std::invalid_argument);
    // Shape and contents are still those of the first copy after three rejected calls.
    EXPECT_EQ (toShape (t.getDims()), (Shape { 2, 3 }));
    EXPECT_EQ (toFloats (t.getData()), six);

    // Copying a tensor's own elements into a smaller shape reads them before the old buffer goes.
    const auto own = t.getData();
    t.allocateAndCopyFrom ({ 3 }, { own.data() + 3, 3 });
    EXPECT_THAT (toFloats (t.getData()), ElementsAre (4, 5, 6));
}

TEST (TensorStorage, BorrowedStorageIsUsedInPlaceAndReplacedByAllocation)
{
    std::vector<float> callers (6, 7.0f);
    tvrTensorChannelsFirst t;
    t.allocate ({ 1, 3, 2 }, true);
    // The tensor now reads and writes the caller's vector, which has to stay alive and keep its
    // buffer while the tensor uses it.
    t.setRawDataNonOwned ({ 1, 3, 2 }, { callers.data(), callers.size() });
    EXPECT_EQ (t.getData().data(), callers.data());
    t[{ 0, 2, 1 }] = 1.0f; // internal [1, 2, 3]: (0, 1, 2)
    // Internal (0, 1, 2) in [1, 2, 3] is 1 * 3 + 2 = 5.
    EXPECT_EQ (callers[5], 1.0f);

    std::vector<float> other (6, 3.0f);
    // Only the storage is exchanged; the dimensions stay, so the count must still be 6.
    t.setRawData (other.data(), 6);
    EXPECT_EQ (t.getData().data(), other.data());
    expectThrowWithText<std::invalid_argument> ([&] { t.setRawData (other.data(), 5); }, "Data has the wrong number of elements");
    EXPECT_EQ (t.getData().data(), other.data());

    // Any allocation while borrowing takes owned storage; the caller's floats stay untouched.
    t.allocate ({ 1, 3, 2 }, true);
    // The count is the same 6 as before, yet the buffer is not reused: keeping it on an equal
    // count holds for owned storage only, or the zero fill would wipe the caller's data.
    EXPECT_NE (t.getData().data(), other.data());
    EXPECT_THAT (other, ::testing::Each (3.0f));

    // The index counts in memory order and is not converted as a position is.
    t.setRawValByIndex (4, 8.0f);
    EXPECT_EQ (t.getData()[4], 8.0f);
}

TEST (TensorStorage, MoveTakesTheStorage)
{
    tvrTensorChannelsFirst a;
    a.allocate ({ 1, 2, 3 }, true);
    a.setDataToConstantVal (1.5f);
    const float* data = a.getData().data();
    tvrTensorChannelsFirst b (std::move (a));
    // The same pointer shows that the elements were handed over and not copied.
    EXPECT_EQ (b.getData().data(), data);
    EXPECT_EQ (toShape (b.getInternalDims()), (Shape { 1, 3, 2 }));
}

// ---- element access errors ---------------------------------------------------------------------

TEST (TensorAccess, PositionErrors)
{
    tvrTensorChannelsFirst t;
    t.allocate ({ 1, 1, 2048, 4 }, true);
    expectThrowWithText<std::out_of_range> ([&] { t[{ 0, 0, 2048, 0 }] = 1.0f; }, "Invalid position for given dimensions");
    expectThrowWithText<std::out_of_range> ([&] { (void) t.getVal (view ({ 0, 0, 0, 4 })); }, "Invalid position for given dimensions");
    // Channels-first converts the position first, so a wrong length fails there.
    expectThrowWithText<std::invalid_argument> ([&] { t[{ 0, 0, 1 }] = 1.0f; }, "Both input vectors must have the same size!");

    tvrTensorChannelsLast last;
    last.allocate ({ 2, 2 }, true);
    // With no conversion before it, a wrong length reaches the bounds check, so this class throws
    // out_of_range where channels-first throws invalid_argument.
    expectThrowWithText<std::out_of_range> ([&] { last[{ 0, 0, 0 }] = 1.0f; }, "Invalid position for given dimensions");

    tvrTensorChannelsLast empty;
    expectThrowWithText<std::invalid_argument> ([&] { (void) empty.getVal (view ({ 0, 0 })); },
                                                "'data' must not be empty, call 'init()' first");
    // The position is empty like the tensor's dimensions, so the length check has no mismatch to
    // report and the missing data is what fails.
    tvrTensorChannelsFirst emptyFirst;
    expectThrowWithText<std::invalid_argument> ([&] { (void) emptyFirst.getVal (view ({})); },
                                                "'data' must not be empty, call 'init()' first");
}

TEST (TensorAccess, ShapesTooLargeForTheAllocatorAreRejected)
{
    tvrTensorChannelsFirst t;
    t.allocate ({ 1, 2 }, true);
    // A free model dimension (-1) read as unsigned, and a product that wraps to a small number.
    const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
    EXPECT_THROW (t.allocate ({ 1, huge }, true), std::invalid_argument);
    // 2^32 * 2^32 * 2 is 2^65, which wraps to 0 in 64 bits, so the overflow must be noticed while
    // multiplying; the finished product looks small.
    EXPECT_THROW (t.allocate ({ std::uint64_t (1) << 32, std::uint64_t (1) << 32, 2 }, true), std::invalid_argument);
    EXPECT_EQ (toShape (t.getDims()), (Shape { 1, 2 }));
}

// ---- transpose and equality --------------------------------------------------------------------

TEST (TensorTranspose, PermutesLogicalDimensionsAndData)
{
    tvrTensorChannelsLast t;
    const std::vector<float> data { 0, 1, 2, 3, 4, 5 };
    t.init (view ({ 2, 3 }), { data.data(), data.size() });
    // The last argument decides whether the tensor's dimensions follow the data: false updates
    // them, true leaves them as they were.
    t.transpose (view ({ 1, 0 }), false);
    EXPECT_EQ (toShape (t.getDims()), (Shape { 3, 2 }));
    EXPECT_THAT (toFloats (t.getData()), ElementsAre (0, 3, 1, 4, 2, 5));

    // Back to [2, 3] order in memory, but the dimensions stay [3, 2].
    t.transpose (view ({ 1, 0 }), true);
    EXPECT_EQ (toShape (t.getDims()), (Shape { 3, 2 }));
    EXPECT_THAT (toFloats (t.getData()), ElementsAre (0, 1, 2, 3, 4, 5));

    // Channels-first derives new internal dimensions from the permuted logical ones.
    tvrTensorChannelsFirst f;
    f.allocate ({ 1, 2, 3 }, true);
    // The logical [1, 2, 3] becomes [1, 3, 2], and moving its dimension of 2 channels forward
    // gives the internal [1, 2, 3].
    f.transpose (view ({ 0, 2, 1 }), false);
    EXPECT_EQ (toShape (f.getDims()), (Shape { 1, 3, 2 }));
    EXPECT_EQ (toShape (f.getInternalDims()), (Shape { 1, 2, 3 }));

    // Position 0 is within bounds, so the count check is the one that fails.
    expectThrowWithText<std::invalid_argument> ([&] { t.transpose (view ({ 0 }), false); },
                                                "'dimPositions' must be the same size as tensor dims.");
}

TEST (TensorEquality, ComparesElementsAndBothDimensionOrders)
{
    const std::vector<float> data { 1, 2, 3, 4, 5, 6 };
    tvrTensorChannelsFirst a, b;
    a.allocateAndCopyFrom ({ 1, 3, 2 }, { data.data(), data.size() });
    b.allocateAndCopyFrom ({ 1, 3, 2 }, { data.data(), data.size() });
    EXPECT_TRUE (a == b);
    EXPECT_FALSE (a != b);

    b.setRawValByIndex (5, 7.0f);
    EXPECT_TRUE (a != b);

    tvrTensorChannelsLast c;
    // Built from the same floats and logical dimensions as a, but its internal dimensions are [1,
    // 3, 2] where a has [1, 2, 3].
    c.allocateAndCopyFrom ({ 1, 3, 2 }, { data.data(), data.size() });
    EXPECT_TRUE (a != c); // same logical dimensions, other memory order

    tvrTensorChannelsLast n1, n2;
    // A NaN is unequal even to itself, so two tensors holding the same NaN differ; a comparison of
    // raw bytes would call them equal.
    const float nan = std::nanf ("");
    n1.allocateAndCopyFrom ({ 1 }, { &nan, 1 });
    n2.allocateAndCopyFrom ({ 1 }, { &nan, 1 });
    EXPECT_FALSE (n1 == n2);
}
} // namespace
