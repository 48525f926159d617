#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// The Focus EQ frame's geometry on the plane, as pure functions of integer pixels: where the pointer is
// relative to the frame, which cursor that shows, and the rectangles that drawing, resizing and moving
// propose. W and H are the plane's width and height. Any thread.
namespace FocusFrameGeometry
{
// Zone bits: a corner is the sum of its two edges, 0 is elsewhere.
enum Zone
{
    elsewhere = 0,
    inside = 1,
    top = 2,
    right = 4,
    bottom = 8,
    left = 16
};

// Edge zones are this far on each side of an edge.
inline constexpr int edgeReach = 5;

// The zones of point p. Without a frame the previous zones are kept (there is nothing to be near).
int getHoverZones (std::optional<juce::Rectangle<int>> frame, juce::Point<int> p, int previousZones);

// Whether p lies within the frame expanded by edgeReach on every side.
bool isNearFrame (juce::Rectangle<int> frame, juce::Point<int> p);

// The crosshair without a frame; otherwise the hand inside or elsewhere, a resize cursor on an edge or
// a corner.
juce::MouseCursor::StandardCursorType getCursor (bool hasFrame, int zones);

// A new frame from a press at `down` dragged to `current`: at least 13 % of the plane in each direction,
// centred on the press and kept inside the plane, grown to cover the press and the pointer.
juce::Rectangle<int> getCreatedFrame (juce::Point<int> down, juce::Point<int> current, int W, int H);

// The frame with its grabbed edges (zone bits) moved to p, never thinner than 13 % of the plane's width
// in either direction. Not clipped: the controller clips.
juce::Rectangle<int> getResizedFrame (juce::Rectangle<int> frame, int zones, juce::Point<int> p, int W);

// The frame moved so that its origin is p + grabOffset, kept inside the plane.
juce::Rectangle<int> getMovedFrame (juce::Rectangle<int> frame, juce::Point<int> p, juce::Point<int> grabOffset, int W, int H);

// The column of the three frame buttons (delete, EQ, invert; 25 pixels with 2-pixel gaps): to the
// right of the frame when there are 30 pixels of room, else to the left, else inside at its right edge.
struct ButtonColumn
{
    juce::Rectangle<int> bounds;     // what the column is laid out over
    bool alignedToEnd = true;        // the buttons at the right of `bounds`, else at its left
};

inline constexpr int buttonSize = 25;
inline constexpr int buttonGap = 2;
inline constexpr int buttonColumnHeight = 3 * buttonSize + 2 * buttonGap;
inline constexpr int buttonColumnRoom = 30;

ButtonColumn getButtonColumn (juce::Rectangle<int> frame, int W, int H);
} // namespace FocusFrameGeometry
