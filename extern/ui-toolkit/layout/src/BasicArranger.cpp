/*
 * Lines up child sections in a row or column, sharing out the space along the main axis and
 * justifying each child across it. Temporary spacer sections are mixed into a copy of the child
 * list, so limits, content bounds and arranging treat gaps like children; the spacers die with the
 * call that made them. Arranging resolves relative limits first, then sums the limits, grows the
 * entries from their minimum sizes, sets the children's bounds and finally restores the absolute
 * limits.
 */
#include "ui-toolkit/layout/BasicArranger.h"

#include "ui-toolkit/layout/Section.h"

#include <vector>

namespace tavrin::Layout
{
namespace
{
    int mainSize (juce::Rectangle<int> r, Orientation o) noexcept { return o == horizontal ? r.getWidth() : r.getHeight(); }

    void setMainSize (juce::Rectangle<int>& r, Orientation o, int size) noexcept
    {
        if (o == horizontal)
            r.setWidth (size);
        else
            r.setHeight (size);
    }
} // namespace

BasicArranger::BasicArranger (juce::Range<int> spacerSize)
{
    setChildSpacerSize (spacerSize.getStart(), spacerSize.getEnd());
}

BasicArranger::BasicArranger (const Options& options)
    : orientation (options.orientation == horizontal ? horizontal : vertical),
      relativeToRemainingSpace (options.relativeToRemainingSpace),
      childSpacerSize (options.childSpacerSize),
      childSpacerPlacement (options.childSpacerPlacement)
{
}

// Any value other than horizontal selects vertical, so the member holds one of the two.
void BasicArranger::setOrientation (int newOrientation) noexcept
{
    orientation = newOrientation == horizontal ? horizontal : vertical;
}

void BasicArranger::setChildSpacerSize (int min, int max) noexcept
{
    // A maximum below the minimum is raised to it: (8, 4) gives 8..8.
    childSpacerSize = { min, juce::jmax (min, max) };
}

// The array owns the returned spacer, so the pointer is valid only as long as that array.
Section* BasicArranger::makeSpacer (juce::OwnedArray<Section>& spacers) const
{
    auto* spacer = spacers.add (new Section ({}));
    spacer->setArranger (nullptr);
    spacer->setMinSize (childSpacerSize.getStart(), childSpacerSize.getStart());
    spacer->setMaxSize (childSpacerSize.getEnd(), childSpacerSize.getEnd());
    // Must follow setMinSize and setMaxSize: a zero maximum across the axis also pulls that
    // minimum to 0, so a gap never adds to the cross size.
    spacer->setLimit (otherOrientation (orientation), true, 0);
    const auto min = spacer->getOwnSizeLimits().getLimit (orientation, false);
    spacer->setBounds ({ 0, 0, min, min });
    return spacer;
}

// The placement is a set of bits, so the three kinds of spacer can be combined.
void BasicArranger::insertSpacers (juce::Array<Section*>& list, juce::OwnedArray<Section>& spacers) const
{
    const auto count = list.size();

    if ((childSpacerPlacement & after) != 0)
        list.add (makeSpacer (spacers));

    // Runs from the back so that insertions don't shift the indices still to visit, and uses the
    // count taken before the trailing spacer was added. A collapsed child gets no gap in front: A,
    // B (collapsed), C becomes A, B, gap, C.
    if ((childSpacerPlacement & inBetween) != 0)
        for (int i = count - 1; i >= 1; --i)
            if (list.getUnchecked (i)->getEffectiveVisibility() != collapsed)
                list.insert (i, makeSpacer (spacers));

    if ((childSpacerPlacement & before) != 0)
        list.insert (0, makeSpacer (spacers));
}

SizeLimits BasicArranger::computeSizeLimits (juce::Array<Section*> children)
{
    juce::OwnedArray<Section> spacers;
    insertSpacers (children, spacers);

    // Starts from all zeros because append adds along the main axis; the default maximum would
    // already be unbounded.
    auto result = SizeLimits::makeCollapsed();
    for (auto* entry : children)
        result.append (orientation, entry->getSizeLimits());
    return result;
}

juce::Rectangle<int> BasicArranger::getContentBounds (juce::Array<Section*> children)
{
    juce::OwnedArray<Section> spacers;
    insertSpacers (children, spacers);

    juce::Rectangle<int> result;
    for (auto* entry : children)
    {
        if (entry->getEffectiveVisibility() == collapsed)
            continue;
        // Each entry starts where the union so far ends. In a row, 30x10 followed by 20x15 gives
        // 30x10, then 50x15.
        const auto position = orientation == horizontal ? juce::Point<int> (result.getWidth(), 0)
                                                        : juce::Point<int> (0, result.getHeight());
        result = result.getUnion (entry->getContentBounds().withPosition (position));
    }
    return result;
}

void BasicArranger::arrange (juce::Array<Section*> children, juce::Rectangle<int> area)
{
    if (children.isEmpty())
        return;

    juce::OwnedArray<Section> spacers;
    auto entries = children;
    insertSpacers (entries, spacers);

    // The space that relative limits refer to.
    auto relativeArea = area;
    // Entries without a relative limit on the main axis, spacers included, first take their
    // minimum out of the reference area. With 400 available and a fixed minimum of 100, a fraction
    // of 0.5 means 150 instead of 200. The jmin keeps the extent from going below 0.
    if (relativeToRemainingSpace == 1)
    {
        for (auto* entry : entries)
        {
            if (entry->getOwnSizeLimits().getRelativeRange (orientation) != SizeLimits::RelativeRange {})
                continue;
            const auto extent = mainSize (relativeArea, orientation);
            setMainSize (relativeArea, orientation,
                         extent - juce::jmin (extent, entry->getSizeLimits().getLimit (orientation, false)));
        }
    }

    for (auto* entry : entries)
        entry->applyRelativeLimits (relativeArea);

    // Has to come after the relative limits are applied, since it reads the working limits. It
    // takes the plain children because it inserts spacers of its own.
    const auto combined = computeSizeLimits (children);
    auto target = [&area, &combined] (Orientation o)
    {
        // The minimum wins over the area, so content may overflow it: with limits 100..200, an
        // area of 80 gives 100 and one of 300 gives 200.
        const auto available = mainSize (area, o);
        const auto range = combined.getRange (o);
        return available < range.getStart() ? range.getStart() : juce::jmin (available, range.getEnd());
    };
    const auto targetWidth = target (horizontal);
    const auto targetHeight = target (vertical);
    const auto mainTarget = orientation == horizontal ? targetWidth : targetHeight;

    const auto count = entries.size();
    std::vector<juce::Rectangle<int>> rects;
    std::vector<juce::Rectangle<int>> maxSizes;
    std::vector<int> startMain;
    int total = 0;
    for (auto* entry : entries)
    {
        const auto limits = entry->getSizeLimits();
        rects.emplace_back (area.getX(), area.getY(), limits.minWidth, limits.minHeight);
        maxSizes.push_back (limits.getSizeBounds (true));
        startMain.push_back (limits.getLimit (orientation, false));
        total += startMain.back();
    }

    // Pixel by pixel round robin from index 1; an entry that starts larger than all others holds back
    // until another has caught up with it.
    std::vector<bool> growable ((size_t) count, true);
    auto growableCount = count;
    // The step comes before the use, so the first index is 1, or 0 when there is a single entry.
    auto cursor = count;
    while (total < mainTarget && growableCount > 0)
    {
        cursor = (cursor + 1) % count;
        const auto k = (size_t) cursor;
        if (! growable[k])
            continue;

        const auto current = mainSize (rects[k], orientation);
        // Minimums 10 and 30 with a target of 60 end as 30 and 30: the second waits while the
        // first grows. Only an entry strictly larger than all others waits, and not when it is the
        // last growable one, so the loop still ends.
        if (startMain[k] > 0 && current <= startMain[k] && growableCount > 1)
        {
            bool caughtUp = false;
            for (size_t j = 0; j < rects.size() && ! caughtUp; ++j)
                caughtUp = j != k && mainSize (rects[j], orientation) >= current;
            if (! caughtUp)
                continue;
        }

        if (current < mainSize (maxSizes[k], orientation))
        {
            setMainSize (rects[k], orientation, current + 1);
            ++total;
        }
        else
        {
            // An entry at its maximum drops out; once all have, the loop stops even if space is
            // left.
            growable[k] = false;
            --growableCount;
        }
    }

    int offset = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto k = (size_t) i;
        auto r = rects[k];
        // Across the axis there is no sharing: each entry takes the whole target, up to its own
        // maximum.
        if (orientation == vertical)
            r.setWidth (juce::jmin (maxSizes[k].getWidth(), targetWidth));
        else
            r.setHeight (juce::jmin (maxSizes[k].getHeight(), targetHeight));

        // Along the main axis the cell is exactly the entry's size, so justification shifts it
        // only across. In a column 200 wide, a centred entry of 80 moves by 60.
        const auto cellWidth = orientation == vertical ? area.getWidth() : r.getWidth();
        const auto cellHeight = orientation == vertical ? r.getHeight() : area.getHeight();
        if (orientation == horizontal)
            r.setPosition (area.getX() + offset, area.getY());
        else
            r.setPosition (area.getX(), area.getY() + offset);

        const auto flags = entries.getUnchecked (i)->getJustification();
        if ((flags & juce::Justification::horizontallyCentred) != 0)
            r.translate ((cellWidth - r.getWidth()) / 2, 0);
        else if ((flags & juce::Justification::right) != 0)
            r.translate (cellWidth - r.getWidth(), 0);
        if ((flags & juce::Justification::verticallyCentred) != 0)
            r.translate (0, (cellHeight - r.getHeight()) / 2);
        else if ((flags & juce::Justification::bottom) != 0)
            r.translate (0, cellHeight - r.getHeight());

        offset += mainSize (r, orientation);

        // Spacers have already advanced the offset, which is all they are needed for.
        if (! spacers.contains (entries.getUnchecked (i)))
            entries.getUnchecked (i)->setBounds (r);
    }

    // Without this the pixel values resolved for this area would stay in the working limits after
    // the call.
    for (auto* child : children)
        child->restoreAbsoluteLimits();
}
} // namespace tavrin::Layout
