#include "FocusFrameGeometry.h"

#include <map>

namespace FocusFrameGeometry
{
namespace
{
bool within (int value, int start, int end) { return start <= value && value < end; }
} // namespace

int getHoverZones (std::optional<juce::Rectangle<int>> frame, juce::Point<int> p, int previousZones)
{
    const auto f = frame.value_or (juce::Rectangle<int>());
    const auto x0 = f.getX(), y0 = f.getY(), w = f.getWidth(), h = f.getHeight();

    auto zones = frame.has_value() ? 0 : previousZones;

    if (within (p.x, x0 + edgeReach, x0 + edgeReach + juce::jmax (0, w - 2 * edgeReach))
        && within (p.y, y0 + edgeReach, y0 + edgeReach + juce::jmax (0, h - 2 * edgeReach)))
        return inside;

    if (! frame.has_value())
        return zones;

    const auto inExpandedColumn = within (p.x, x0 - edgeReach, x0 + w + edgeReach);
    const auto inExpandedRow = within (p.y, y0 - edgeReach, y0 + h + edgeReach);

    if (inExpandedColumn && within (p.y, y0 - edgeReach, y0 + edgeReach))
        zones |= top;
    else if (inExpandedColumn && within (p.y, y0 + h - edgeReach, y0 + h + edgeReach))
        zones |= bottom;

    if (within (p.x, x0 - edgeReach, x0 + edgeReach) && inExpandedRow)
        zones |= left;
    else if (within (p.x, x0 + w - edgeReach, x0 + w + edgeReach) && inExpandedRow)
        zones |= right;

    return zones;
}

bool isNearFrame (juce::Rectangle<int> frame, juce::Point<int> p)
{
    return within (p.x, frame.getX() - edgeReach, frame.getRight() + edgeReach)
        && within (p.y, frame.getY() - edgeReach, frame.getBottom() + edgeReach);
}

juce::MouseCursor::StandardCursorType getCursor (bool hasFrame, int zones)
{
    using C = juce::MouseCursor;

    static const std::map<int, C::StandardCursorType> cursors {
        { elsewhere, C::DraggingHandCursor },
        { inside, C::DraggingHandCursor },
        { top, C::TopEdgeResizeCursor },
        { bottom, C::BottomEdgeResizeCursor },
        { left, C::LeftEdgeResizeCursor },
        { right, C::RightEdgeResizeCursor },
        { top | left, C::TopLeftCornerResizeCursor },
        { top | right, C::TopRightCornerResizeCursor },
        { bottom | left, C::BottomLeftCornerResizeCursor },
        { bottom | right, C::BottomRightCornerResizeCursor },
    };

    if (! hasFrame)
        return C::CrosshairCursor;

    const auto found = cursors.find (zones);
    return found != cursors.end() ? found->second : C::CrosshairCursor;
}

juce::Rectangle<int> getCreatedFrame (juce::Point<int> down, juce::Point<int> current, int W, int H)
{
    const auto width = static_cast<float> (W);
    const auto height = static_cast<float> (H);
    const auto dx = static_cast<float> (down.x);
    const auto dy = static_cast<float> (down.y);

    const auto dw = 0.13f * width;
    const auto dh = 0.13f * height;
    const auto x = juce::jlimit (0.0f, juce::jmax (0.0f, width - dw), dx - dw / 2.0f);
    const auto y = juce::jlimit (0.0f, juce::jmax (0.0f, height - dh), dy - dh / 2.0f);
    const juce::Rectangle<float> defaultFrame { x, y, juce::jmin (width, dw), juce::jmin (height, dh) };

    const juce::Rectangle<float> dragged { juce::jmin ((float) current.x, dx), juce::jmin ((float) current.y, dy),
                                           std::abs ((float) current.x - dx), std::abs ((float) current.y - dy) };

    const auto hasArea = [] (juce::Rectangle<float> r) { return r.getWidth() > 0.0f && r.getHeight() > 0.0f; };

    juce::Rectangle<float> frame;

    if (! hasArea (defaultFrame))
        frame = dragged;
    else if (! hasArea (dragged))
        frame = defaultFrame;
    else
        frame = defaultFrame.getUnion (dragged);

    return { juce::roundToInt (frame.getX()), juce::roundToInt (frame.getY()), juce::roundToInt (frame.getWidth()),
             juce::roundToInt (frame.getHeight()) };
}

juce::Rectangle<int> getResizedFrame (juce::Rectangle<int> frame, int zones, juce::Point<int> p, int W)
{
    // The same minimum both ways, from the width: a frame keeps room for its labels and buttons.
    const auto m = juce::roundToInt (0.13 * W);

    auto x = frame.getX(), y = frame.getY(), w = frame.getWidth(), h = frame.getHeight();
    const auto bottomEdge = y + h;
    const auto rightEdge = x + w;

    if ((zones & top) != 0)
    {
        const auto newTop = juce::jmin (p.y, bottomEdge - m);
        y = newTop;
        h = juce::jmax (0, bottomEdge - newTop);
    }

    if ((zones & bottom) != 0)
        h = juce::jmax (p.y, y + m) - y;

    if ((zones & left) != 0)
    {
        const auto newLeft = juce::jmin (p.x, rightEdge - m);
        x = newLeft;
        w = juce::jmax (0, rightEdge - newLeft);
    }

    if ((zones & right) != 0)
        w = juce::jmax (p.x, x + m) - x;

    return { x, y, w, h };
}

juce::Rectangle<int> getMovedFrame (juce::Rectangle<int> frame, juce::Point<int> p, juce::Point<int> grabOffset, int W, int H)
{
    const auto fw = frame.getWidth(), fh = frame.getHeight();
    const auto px = p.x + grabOffset.x, py = p.y + grabOffset.y;

    return { juce::jlimit (0, juce::jmax (0, W - fw), px), juce::jlimit (0, juce::jmax (0, H - fh), py), juce::jmin (W, fw),
             juce::jmin (H, fh) };
}

ButtonColumn getButtonColumn (juce::Rectangle<int> frame, int W, int H)
{
    const auto x = frame.getX(), w = frame.getWidth();
    const auto top = juce::jmin (frame.getY(), H - buttonColumnHeight);

    if (W - (x + w) >= buttonColumnRoom)
        return { { x - buttonColumnRoom, top, w + 2 * buttonColumnRoom, buttonColumnHeight }, true };

    if (x >= buttonColumnRoom)
        return { { x - buttonColumnRoom, top, w + 2 * buttonColumnRoom, buttonColumnHeight }, false };

    return { { x + edgeReach, top, juce::jmax (0, w - 2 * edgeReach), buttonColumnHeight }, true };
}
} // namespace FocusFrameGeometry
