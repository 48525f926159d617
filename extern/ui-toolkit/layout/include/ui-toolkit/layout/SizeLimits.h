#pragma once

#include "ui-toolkit/JuceHeaders.h"

namespace tavrin::Layout
{
// The largest pixel limit; as a maximum it means "no maximum".
constexpr int unbounded = 999999;

enum Orientation : int
{
    horizontal = 0, // width
    vertical = 1    // height
};

Orientation otherOrientation (Orientation orientation) noexcept;

enum Visibility : int
{
    visible = 0,
    hidden = 1,   // keeps its space, the component is invisible
    collapsed = 2 // takes no space
};

// (a.min + b.min, a.max + b.max capped at unbounded), the max never below the min.
juce::Range<int> combineMainAxisRange (juce::Range<int> a, juce::Range<int> b) noexcept;
// (larger min, larger max), the max never below the min.
juce::Range<int> combineCrossAxisRange (juce::Range<int> a, juce::Range<int> b) noexcept;

// Size limits of one section. The working pairs are what an arrangement uses; the absolute pairs keep
// what the pixel setters last set, so that relative limits resolved for one arrangement can be undone.
// Relative limits are fractions of the available space, -1 when unset; negative values never apply.
struct SizeLimits
{
    struct RelativeRange
    {
        float min = -1.0f;
        float max = -1.0f;

        bool operator== (const RelativeRange& other) const noexcept { return min == other.min && max == other.max; }
        bool operator!= (const RelativeRange& other) const noexcept { return ! operator== (other); }

        // Caps the fraction at 1.
        void setLimit (bool isMax, float fraction) noexcept;
    };

    int minWidth = 0, maxWidth = unbounded;
    int minHeight = 0, maxHeight = unbounded;
    int absoluteMinWidth = 0, absoluteMaxWidth = unbounded;
    int absoluteMinHeight = 0, absoluteMaxHeight = unbounded;
    float minRelativeWidth = -1.0f, maxRelativeWidth = -1.0f;
    float minRelativeHeight = -1.0f, maxRelativeHeight = -1.0f;

    // All pixel values 0, relative values unset.
    static SizeLimits makeCollapsed() noexcept;

    // Sets one end of the working and the absolute pair (clamped to 0..unbounded), moving the other end
    // to keep min <= max; clears the matching relative end when asked to.
    void setLimit (Orientation orientation, bool isMax, int pixels, bool clearRelative) noexcept;
    void setLimit (Orientation orientation, bool isMax, int pixels) noexcept { setLimit (orientation, isMax, pixels, true); }

    int getLimit (Orientation orientation, bool isMax) const noexcept;
    juce::Range<int> getRange (Orientation orientation) const noexcept;
    juce::Range<int> getAbsoluteRange (Orientation orientation) const noexcept;
    RelativeRange getRelativeRange (Orientation orientation) const noexcept;
    bool hasRelativeLimits (Orientation orientation) const noexcept;
    void setRelativeLimit (Orientation orientation, bool isMax, float fraction) noexcept;

    // (0, 0, min width, min height) or (0, 0, max width, max height).
    juce::Rectangle<int> getSizeBounds (bool isMax) const noexcept;

    // Widens every pair by the border; the absolute pairs take the working values.
    void addBorder (const juce::BorderSize<int>& border) noexcept;
    // Narrows the working pair to its intersection with own; disjoint ranges give the smaller maximum.
    void constrainRange (Orientation orientation, juce::Range<int> own) noexcept;
    // Adds another section's limits along an arrangement of the given orientation (working pairs only).
    void append (Orientation orientation, const SizeLimits& other) noexcept;

    // Resolves the relative limits against an area (working pairs only); nothing for an empty area.
    void applyRelativeLimits (juce::Rectangle<int> area) noexcept;
    // Undoes applyRelativeLimits from the absolute pairs.
    void restoreAbsoluteLimits() noexcept;

private:
    void setWorkingRange (Orientation orientation, juce::Range<int> range) noexcept;
    int& minRef (Orientation orientation) noexcept { return orientation == horizontal ? minWidth : minHeight; }
    int& maxRef (Orientation orientation) noexcept { return orientation == horizontal ? maxWidth : maxHeight; }
    int& absoluteMinRef (Orientation o) noexcept { return o == horizontal ? absoluteMinWidth : absoluteMinHeight; }
    int& absoluteMaxRef (Orientation o) noexcept { return o == horizontal ? absoluteMaxWidth : absoluteMaxHeight; }
    float& relativeRef (Orientation o, bool isMax) noexcept;
};
} // namespace tavrin::Layout
