/*
 * Checks the pixel arithmetic behind a resizable frame on a plane: which zone a pointer is over
 * and its cursor, and the rectangles that result from drawing, resizing and moving, plus the place
 * of a button column. The functions take plain values and keep no state, so the tests can run in
 * any order. Cases sit in tables just inside and just outside each limit, and every failure names
 * its row. Most cases share one frame and one plane, so changing either constant means working out
 * the expected rectangles again.
 */
#include "FocusFrameGeometry.h"

#include <gtest/gtest.h>

namespace
{
namespace G = FocusFrameGeometry;
using Cursor = juce::MouseCursor::StandardCursorType;

// The plane of the examples: 454 x 300, so 13 % is 59.02 x 39.
constexpr int W = 454;
constexpr int H = 300;
// Right and bottom are exclusive: the last pixel that belongs to the frame is (219, 169), while
// the edge zones are centred on 220 and 170.
const juce::Rectangle<int> frame { 100, 80, 120, 90 }; // right edge 220, bottom 170

::testing::AssertionResult sameRectangle (juce::Rectangle<int> actual, juce::Rectangle<int> expected)
{
    // Returning an AssertionResult instead of a bool lets a failure print both rectangles, and the
    // caller can still append the name of its case with <<.
    if (actual == expected)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "got " << actual.toString() << ", expected " << expected.toString();
}

// Where zones overlap, the order of the checks decides. On the 8 pixel wide frame at the end, x
// 104 lies in the left zone (95 to 104) and also in the right zone (103 to 112), and left has to
// win.
TEST (FocusFrameGeometry, HoverZonesAndCursorsAroundAFrame)
{
    struct Case
    {
        juce::Point<int> p;
        // Edge values are flags joined with |, so a corner is the sum of the two edges that meet
        // there. The cursor is looked up from the combination.
        int zones;
        Cursor cursor;
    };

    // Edge zones reach 5 pixels to each side of an edge: [edge - 5, edge + 5).
    const Case cases[] = {
        { { 160, 125 }, G::inside, Cursor::DraggingHandCursor },
        { { 105, 85 }, G::inside, Cursor::DraggingHandCursor },          // first inner pixel
        { { 214, 164 }, G::inside, Cursor::DraggingHandCursor },         // last inner pixel
        { { 160, 75 }, G::top, Cursor::TopEdgeResizeCursor },            // 5 above the top edge
        { { 160, 84 }, G::top, Cursor::TopEdgeResizeCursor },            // 4 below it
        { { 160, 74 }, G::elsewhere, Cursor::DraggingHandCursor },       // 6 above
        { { 160, 165 }, G::bottom, Cursor::BottomEdgeResizeCursor },
        { { 160, 174 }, G::bottom, Cursor::BottomEdgeResizeCursor },
        { { 160, 175 }, G::elsewhere, Cursor::DraggingHandCursor },
        { { 95, 125 }, G::left, Cursor::LeftEdgeResizeCursor },
        { { 104, 125 }, G::left, Cursor::LeftEdgeResizeCursor },
        { { 94, 125 }, G::elsewhere, Cursor::DraggingHandCursor },
        { { 215, 125 }, G::right, Cursor::RightEdgeResizeCursor },
        { { 224, 125 }, G::right, Cursor::RightEdgeResizeCursor },
        { { 225, 125 }, G::elsewhere, Cursor::DraggingHandCursor },
        { { 100, 80 }, G::top | G::left, Cursor::TopLeftCornerResizeCursor },
        { { 95, 75 }, G::top | G::left, Cursor::TopLeftCornerResizeCursor },
        { { 220, 80 }, G::top | G::right, Cursor::TopRightCornerResizeCursor },
        { { 100, 170 }, G::bottom | G::left, Cursor::BottomLeftCornerResizeCursor },
        { { 224, 174 }, G::bottom | G::right, Cursor::BottomRightCornerResizeCursor },
        { { 300, 250 }, G::elsewhere, Cursor::DraggingHandCursor },
    };

    for (const auto& c : cases)
    {
        // The third argument is the zone value from before. 77 is not an expected value in the
        // table, so a result that leaked through from it would show up as a failure.
        const auto zones = G::getHoverZones (frame, c.p, 77);
        EXPECT_EQ (zones, c.zones) << c.p.toString();
        EXPECT_EQ (G::getCursor (true, zones), c.cursor) << c.p.toString();
    }

    // Without a frame nothing changes the zones, and the cursor is the crosshair whatever they are.
    EXPECT_EQ (G::getHoverZones (std::nullopt, { 160, 125 }, 8), 8);
    EXPECT_EQ (G::getCursor (false, G::inside), Cursor::CrosshairCursor);
    // Opposite edges cannot be grabbed together, so this combination has no resize cursor and
    // falls back to the crosshair even though a frame exists.
    EXPECT_EQ (G::getCursor (true, G::top | G::bottom), Cursor::CrosshairCursor); // no such zone

    // A frame thinner than the two edge zones has no inside: its middle is an edge.
    EXPECT_EQ (G::getHoverZones (juce::Rectangle<int> (100, 80, 8, 90), { 104, 125 }, 0), G::left);
}

// The same half-open band as the edge zones: the frame grown by 5 covers x 95 to 224 and y 75 to
// 174. One coordinate outside is enough to fail, as with (94, 125), whose y is well within.
TEST (FocusFrameGeometry, NearMeansWithinFivePixelsOfTheFrame)
{
    EXPECT_TRUE (G::isNearFrame (frame, { 95, 75 }));
    EXPECT_TRUE (G::isNearFrame (frame, { 224, 174 }));
    EXPECT_FALSE (G::isNearFrame (frame, { 94, 125 }));
    EXPECT_FALSE (G::isNearFrame (frame, { 160, 175 }));
}

// The proposal is the union of the default frame around the press and the dragged rectangle,
// rounded only at the end. Dragging up and left to (20, 30) shows it: the default frame ends at x
// 70.49 + 59.02 = 129.51, so the width is 109.51, rounded to 110. Rounding the default frame first
// would give 109.
TEST (FocusFrameGeometry, DrawingProposesAtLeastTheDefaultFrameInsideThePlane)
{
    struct Case
    {
        const char* what;
        juce::Point<int> down, current;
        juce::Rectangle<int> expected;
    };

    // Near a border the default frame is shifted, not shrunk: a press at (453, 299) gives x 454 -
    // 59 = 395 and y 300 - 39 = 261. A drag of zero height is an empty rectangle and drops out of
    // the union, whereas a single pixel of height makes its full width count.
    const Case cases[] = {
        // 59.02 x 39 centred on the press: x 70.49, y 80.5 (rounded to even: 80).
        { "click", { 100, 100 }, { 100, 100 }, { 70, 80, 59, 39 } },
        { "click at the top-left corner", { 2, 3 }, { 2, 3 }, { 0, 0, 59, 39 } },
        { "click at the bottom-right corner", { 453, 299 }, { 453, 299 }, { 395, 261, 59, 39 } },
        { "drag within the default frame", { 100, 100 }, { 110, 105 }, { 70, 80, 59, 39 } },
        { "drag down and right", { 100, 100 }, { 250, 200 }, { 70, 80, 180, 120 } },
        { "drag up and left", { 100, 100 }, { 20, 30 }, { 20, 30, 110, 90 } },
        { "drag beyond the plane (clipped by the controller)", { 100, 100 }, { 500, 101 }, { 70, 80, 430, 39 } },
        { "a flat drag adds nothing", { 100, 100 }, { 500, 100 }, { 70, 80, 59, 39 } },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (sameRectangle (G::getCreatedFrame (c.down, c.current, W, H), c.expected)) << c.what;

    // On a plane without area only the dragged rectangle is left.
    EXPECT_TRUE (sameRectangle (G::getCreatedFrame ({ 0, 0 }, { 10, 20 }, 0, 0), { 0, 0, 10, 20 }));
}

// The edge opposite the grabbed one stays put, so the minimum is measured from there: top stops at
// 170 - 59 = 111 and left at 220 - 59 = 161. Only the coordinate across the grabbed edge matters,
// which is why the other one is 0 in the single-edge cases.
TEST (FocusFrameGeometry, ResizingMovesTheGrabbedEdgesDownToTheMinimumExtent)
{
    struct Case
    {
        const char* what;
        int zones;
        juce::Point<int> p;
        juce::Rectangle<int> expected;
    };

    // The minimum is roundToInt (0.13 x 454) = 59 in both directions.
    const Case cases[] = {
        { "top up", G::top, { 0, 20 }, { 100, 20, 120, 150 } },
        { "top down to the minimum", G::top, { 0, 160 }, { 100, 111, 120, 59 } },
        { "bottom down", G::bottom, { 0, 250 }, { 100, 80, 120, 170 } },
        { "bottom up to the minimum", G::bottom, { 0, 0 }, { 100, 80, 120, 59 } },
        { "left out", G::left, { 50, 0 }, { 50, 80, 170, 90 } },
        { "left in to the minimum", G::left, { 400, 0 }, { 161, 80, 59, 90 } },
        { "right out beyond the plane", G::right, { 600, 0 }, { 100, 80, 500, 90 } },
        { "right in to the minimum", G::right, { 0, 0 }, { 100, 80, 59, 90 } },
        { "top-left corner", G::top | G::left, { 90, 70 }, { 90, 70, 130, 100 } },
        { "bottom-right corner", G::bottom | G::right, { 300, 250 }, { 100, 80, 200, 170 } },
    };

    // Only the plane's width is passed, so the result is not clipped: x 600 yields a width of 500.
    // The minimum can also enlarge a frame: at width 1000 it is 130, more than the 90 the frame
    // starts with.
    for (const auto& c : cases)
        EXPECT_TRUE (sameRectangle (G::getResizedFrame (frame, c.zones, c.p, W), c.expected)) << c.what;

    // The minimum follows the width, whatever the height.
    EXPECT_EQ (G::getResizedFrame (frame, G::top, { 0, 1000 }, 1000).getHeight(), 130);
}

TEST (FocusFrameGeometry, MovingKeepsTheGrabOffsetAndTheFrameInsideThePlane)
{
    // The offset is the origin minus the press position, hence negative, and adding it to the
    // pointer gives the new origin: (150, 120) becomes (130, 110).
    const juce::Point<int> grab { -20, -10 }; // grabbed 20 right of and 10 below the frame's origin

    struct Case
    {
        juce::Point<int> p;
        juce::Rectangle<int> expected;
    };

    // Size is kept and the origin is limited to 0 up to plane minus frame, here 454 - 120 = 334
    // and 300 - 90 = 210.
    const Case cases[] = {
        { { 150, 120 }, { 130, 110, 120, 90 } },
        { { 5, 5 }, { 0, 0, 120, 90 } },
        { { 440, 290 }, { 334, 210, 120, 90 } },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (sameRectangle (G::getMovedFrame (frame, c.p, grab, W, H), c.expected)) << c.p.toString();

    // A frame larger than the plane is cut to it.
    EXPECT_TRUE (sameRectangle (G::getMovedFrame ({ 0, 0, 500, 400 }, { 10, 10 }, {}, W, H), { 0, 0, 454, 300 }));
}

TEST (FocusFrameGeometry, ButtonColumnGoesWhereThereIsRoom)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<int> frame;
        juce::Rectangle<int> bounds;
        bool alignedToEnd;
    };

    // The column spans the frame plus 30 pixels on each side when one side has that room, with the
    // right side preferred. A frame ending at 425 leaves 29, so the buttons go left and
    // alignedToEnd is false. Without room on either side the bounds move 5 pixels inside the frame
    // instead: x 29 + 5 = 34, width 400 - 10 = 390. The height stays 79, so a low frame pushes the
    // top up to 300 - 79 = 221.
    const Case cases[] = {
        { "room on the right", { 100, 80, 120, 90 }, { 70, 80, 180, 79 }, true },
        { "29 on the right, room on the left", { 100, 80, 325, 90 }, { 70, 80, 385, 79 }, false },
        { "no room on either side", { 29, 80, 400, 90 }, { 34, 80, 390, 79 }, true },
        { "low frame: lifted to end at the bottom", { 100, 250, 120, 50 }, { 70, 221, 180, 79 }, true },
    };

    for (const auto& c : cases)
    {
        const auto column = G::getButtonColumn (c.frame, W, H);
        EXPECT_TRUE (sameRectangle (column.bounds, c.bounds)) << c.what;
        EXPECT_EQ (column.alignedToEnd, c.alignedToEnd) << c.what;
    }
}
} // namespace
