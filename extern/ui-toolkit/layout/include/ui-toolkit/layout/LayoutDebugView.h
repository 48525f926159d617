#pragma once

#include "ui-toolkit/layout/Section.h"

#include <map>

namespace tavrin::Layout
{
// A transparent overlay that outlines every visible section of a tree, each in its own random colour,
// and labels the one under the mouse with its path, bounds and limits. Its toggle button switches the
// drawing on; a timer keeps it at the overlaid component's size and stops once that component is gone.
// Message thread only.
class LayoutDebugView : public juce::Component, public juce::Timer
{
public:
    // The view does not own the tree or the overlaid component; add it to the overlaid component.
    LayoutDebugView (Section& rootSectionToShow, juce::Component* overlaidComponent);
    ~LayoutDebugView() override;

    juce::ToggleButton& getToggleButton() noexcept { return toggleButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    // x, y, width and height joined by ", ", with "~" for a width or height of `unbounded`.
    static juce::String formatRectangle (juce::Rectangle<int> r);
    // The two label lines of a section, each ending in "\n".
    static juce::String describeSection (const Section& section);
    // The root and then each child's subtree, pre-order.
    static juce::Array<Section*> collectSections (Section& root);

    void timerCallback() override;

private:
    juce::Colour colourFor (const Section* section);

    juce::ToggleButton toggleButton { "Layout" };
    Section* rootSection;
    juce::Component::SafePointer<juce::Component> overlaid;
    std::map<const Section*, juce::Colour> colours;
    juce::Random random { juce::Time::currentTimeMillis() };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayoutDebugView)
};
} // namespace tavrin::Layout
