/*
 * Holds size limits for both orientations as a working pixel pair, an absolute pixel pair and a
 * pair of fractions of an area. setLimit and addBorder write the working and absolute pairs
 * together, while append, constrainRange and applyRelativeLimits change the working pair alone.
 * applyRelativeLimits turns the fractions into pixels for a given area, and restoreAbsoluteLimits
 * later puts the absolute pixels back on the sides that have a fraction. A negative fraction means
 * that side has none.
 */
#include "ui-toolkit/layout/SizeLimits.h"

namespace tavrin::Layout
{
namespace
{
    constexpr Orientation bothOrientations[] = { horizontal, vertical };

    int clampPixels (int pixels) noexcept { return juce::jlimit (0, unbounded, pixels); }
} // namespace

Orientation otherOrientation (Orientation orientation) noexcept
{
    return orientation == horizontal ? vertical : horizontal;
}

// Sizes add up along the main axis: 100 to 200 with 50 to 80 gives 150 to 280. Only the end is
// capped at unbounded; if the starts add up to more, the end follows them.
juce::Range<int> combineMainAxisRange (juce::Range<int> a, juce::Range<int> b) noexcept
{
    const auto min = a.getStart() + b.getStart();
    const auto max = juce::jmin (a.getEnd() + b.getEnd(), unbounded);
    return { min, juce::jmax (min, max) };
}

// Across the main axis the larger start and the larger end count: 100 to 200 with 150 to 180 gives
// 150 to 200.
juce::Range<int> combineCrossAxisRange (juce::Range<int> a, juce::Range<int> b) noexcept
{
    const auto min = juce::jmax (a.getStart(), b.getStart());
    const auto max = juce::jmax (a.getEnd(), b.getEnd());
    return { min, juce::jmax (min, max) };
}

void SizeLimits::RelativeRange::setLimit (bool isMax, float fraction) noexcept
{
    (isMax ? max : min) = juce::jmin (fraction, 1.0f);
}

SizeLimits SizeLimits::makeCollapsed() noexcept
{
    SizeLimits limits;
    limits.maxWidth = limits.maxHeight = limits.absoluteMaxWidth = limits.absoluteMaxHeight = 0;
    return limits;
}

float& SizeLimits::relativeRef (Orientation o, bool isMax) noexcept
{
    if (o == horizontal)
        return isMax ? maxRelativeWidth : minRelativeWidth;
    return isMax ? maxRelativeHeight : minRelativeHeight;
}

// The limit set last wins, and the opposite one moves to meet it: with 80 to 100, a maximum of 50
// gives 50 to 50, and a minimum of 120 gives 120 to 120.
void SizeLimits::setLimit (Orientation orientation, bool isMax, int pixels, bool clearRelative) noexcept
{
    const auto value = clampPixels (pixels);
    auto apply = [isMax, value] (int& min, int& max)
    {
        if (isMax)
        {
            max = value;
            min = juce::jmin (min, value);
        }
        else
        {
            min = value;
            max = juce::jmax (max, value);
        }
    };
    // The two pairs are adjusted separately, since the working one may already differ from the
    // absolute one.
    apply (minRef (orientation), maxRef (orientation));
    apply (absoluteMinRef (orientation), absoluteMaxRef (orientation));

    // A fraction left in place would replace these pixels at the next applyRelativeLimits.
    if (clearRelative)
        relativeRef (orientation, isMax) = -1.0f;
}

int SizeLimits::getLimit (Orientation orientation, bool isMax) const noexcept
{
    if (orientation == horizontal)
        return isMax ? maxWidth : minWidth;
    return isMax ? maxHeight : minHeight;
}

juce::Range<int> SizeLimits::getRange (Orientation orientation) const noexcept
{
    return orientation == horizontal ? juce::Range<int> (minWidth, maxWidth) : juce::Range<int> (minHeight, maxHeight);
}

juce::Range<int> SizeLimits::getAbsoluteRange (Orientation orientation) const noexcept
{
    return orientation == horizontal ? juce::Range<int> (absoluteMinWidth, absoluteMaxWidth)
                                     : juce::Range<int> (absoluteMinHeight, absoluteMaxHeight);
}

SizeLimits::RelativeRange SizeLimits::getRelativeRange (Orientation orientation) const noexcept
{
    return orientation == horizontal ? RelativeRange { minRelativeWidth, maxRelativeWidth }
                                     : RelativeRange { minRelativeHeight, maxRelativeHeight };
}

bool SizeLimits::hasRelativeLimits (Orientation orientation) const noexcept
{
    return getRelativeRange (orientation) != RelativeRange {};
}

void SizeLimits::setRelativeLimit (Orientation orientation, bool isMax, float fraction) noexcept
{
    // Capped at the whole area, but negative values pass through and switch the limit off. The
    // pixel limits stay as they are until applyRelativeLimits.
    relativeRef (orientation, isMax) = juce::jmin (fraction, 1.0f);
}

juce::Rectangle<int> SizeLimits::getSizeBounds (bool isMax) const noexcept
{
    return isMax ? juce::Rectangle<int> (0, 0, maxWidth, maxHeight) : juce::Rectangle<int> (0, 0, minWidth, minHeight);
}

void SizeLimits::setWorkingRange (Orientation orientation, juce::Range<int> range) noexcept
{
    minRef (orientation) = range.getStart();
    maxRef (orientation) = range.getEnd();
}

// Widens both limits by the border: 100 to 200 with 10 on either side becomes 120 to 220. The
// result also overwrites the absolute pair, so earlier changes to the working range become part of
// it.
void SizeLimits::addBorder (const juce::BorderSize<int>& border) noexcept
{
    for (auto o : bothOrientations)
    {
        const auto extra = o == horizontal ? border.getLeftAndRight() : border.getTopAndBottom();
        auto& min = minRef (o);
        auto& max = maxRef (o);
        max = juce::jmin (max + extra, unbounded);
        min = juce::jmin (min, max);
        min = juce::jmax (min + extra, 0);
        max = juce::jmax (max, min);
        absoluteMinRef (o) = min;
        absoluteMaxRef (o) = max;
    }
}

// Intersects the working range with the given one. If they do not overlap, the lower end wins: 150
// to 300 against 50 to 100 leaves 100 to 100.
void SizeLimits::constrainRange (Orientation orientation, juce::Range<int> own) noexcept
{
    const auto current = getRange (orientation);
    const auto lo = juce::jmax (own.getStart(), current.getStart());
    const auto hi = juce::jmin (own.getEnd(), current.getEnd());
    minRef (orientation) = juce::jmin (lo, hi);
    maxRef (orientation) = hi;
}

void SizeLimits::append (Orientation orientation, const SizeLimits& other) noexcept
{
    const auto cross = otherOrientation (orientation);
    setWorkingRange (orientation, combineMainAxisRange (getRange (orientation), other.getRange (orientation)));
    setWorkingRange (cross, combineCrossAxisRange (getRange (cross), other.getRange (cross)));
}

void SizeLimits::applyRelativeLimits (juce::Rectangle<int> area) noexcept
{
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return;

    // roundToInt rounds half to even: 0.5 of 301 pixels is 150.
    const auto width = (float) area.getWidth();
    const auto height = (float) area.getHeight();
    // The minimum goes first and is held to the maximum as it stands, then the maximum is held to
    // the new minimum. With both fractions at 0.5, a width of 200 gives 100 to 100; a width of 400
    // straight after gives 100 to 200, because the old maximum still holds the minimum down.
    // Calling restoreAbsoluteLimits in between removes that leftover.
    if (minRelativeWidth >= 0.0f)
        minWidth = juce::jmin (juce::roundToInt (width * minRelativeWidth), maxWidth);
    if (maxRelativeWidth >= 0.0f)
        maxWidth = juce::jmax (juce::roundToInt (width * maxRelativeWidth), minWidth);
    if (minRelativeHeight >= 0.0f)
        minHeight = juce::jmin (juce::roundToInt (height * minRelativeHeight), maxHeight);
    if (maxRelativeHeight >= 0.0f)
        maxHeight = juce::jmax (juce::roundToInt (height * maxRelativeHeight), minHeight);
}

// Sides without a fraction keep their working value, moving only if the restored side would cross
// them. The minimum is handled last, so it prevails over the maximum.
void SizeLimits::restoreAbsoluteLimits() noexcept
{
    for (auto o : bothOrientations)
    {
        auto& min = minRef (o);
        auto& max = maxRef (o);
        if (relativeRef (o, true) >= 0.0f)
        {
            max = absoluteMaxRef (o);
            min = juce::jmin (min, max);
        }
        if (relativeRef (o, false) >= 0.0f)
        {
            min = absoluteMinRef (o);
            max = juce::jmax (max, min);
        }
    }
}
} // namespace tavrin::Layout
