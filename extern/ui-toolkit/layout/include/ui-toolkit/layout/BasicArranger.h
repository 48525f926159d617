#pragma once

#include "ui-toolkit/layout/ArrangerBase.h"

namespace tavrin::Layout
{
enum ChildSpacerPlacement : int
{
    inBetween = 1,
    before = 2,
    after = 4
};

// Stacks the children along its orientation, optionally with spacers, hands out the length pixel by
// pixel within each child's limits and places each child across by its own justification. It keeps no
// state between calls. Message thread only.
class BasicArranger : public ArrangerBase
{
public:
    struct Options
    {
        Options (int orientationToUse, int relativeToRemainingSpaceToUse, juce::Range<int> childSpacerSizeToUse,
                 int childSpacerPlacementToUse)
            : orientation (orientationToUse),
              relativeToRemainingSpace (relativeToRemainingSpaceToUse),
              childSpacerSize (childSpacerSizeToUse),
              childSpacerPlacement (childSpacerPlacementToUse)
        {
        }

        int orientation;
        int relativeToRemainingSpace;
        juce::Range<int> childSpacerSize;
        int childSpacerPlacement;
    };

    explicit BasicArranger (juce::Range<int> spacerSize = { 0, unbounded });
    explicit BasicArranger (const Options& options);

    void setOrientation (int newOrientation) noexcept;
    Orientation getOrientation() const noexcept { return orientation; }
    void setRelativeToRemainingSpace (int value) noexcept { relativeToRemainingSpace = value; }
    void setChildSpacerSize (int min, int max) noexcept;
    juce::Range<int> getChildSpacerSize() const noexcept { return childSpacerSize; }
    void setChildSpacerPlacement (int bits) noexcept { childSpacerPlacement = bits; }
    int getChildSpacerPlacement() const noexcept { return childSpacerPlacement; }

    // Inserts spacers into the list as the placement bits ask; the owner list receives them.
    void insertSpacers (juce::Array<Section*>& list, juce::OwnedArray<Section>& spacers) const;

    SizeLimits computeSizeLimits (juce::Array<Section*> children) override;
    void arrange (juce::Array<Section*> children, juce::Rectangle<int> area) override;
    juce::Rectangle<int> getContentBounds (juce::Array<Section*> children) override;

private:
    Section* makeSpacer (juce::OwnedArray<Section>& spacers) const;

    Orientation orientation = vertical;
    int relativeToRemainingSpace = 0;
    juce::Range<int> childSpacerSize { 0, unbounded };
    int childSpacerPlacement = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BasicArranger)
};
} // namespace tavrin::Layout
