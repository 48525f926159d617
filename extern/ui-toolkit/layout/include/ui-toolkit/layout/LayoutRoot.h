#pragma once

#include "ui-toolkit/layout/Section.h"

namespace tavrin::Layout
{
// Binds a section tree to a host component: a plain layout component, kept at the host's size, is the
// root section's component, so every section's component lives inside it. The tree's content lives
// under the root's child "contentRoot". Message thread only.
class LayoutRoot : public juce::ComponentListener
{
public:
    LayoutRoot();
    // Resets the content first when asked to, then attaches to the host.
    LayoutRoot (juce::Component* hostToAttachTo, bool resetContentFirst);
    ~LayoutRoot() override;

    // Moves the layout component from the current host (if any) into the new one (may be null).
    void attachTo (juce::Component* newHost);
    juce::Component* getHost() const noexcept { return host.getComponent(); }

    Section* getContentRoot();
    Section& getRootSection() noexcept { return rootSection; }
    juce::Component& getLayoutComponent() noexcept { return layoutComponent; }

    // Clears the content root down to one child "Content" with the default translucent background.
    void resetContent();
    // A fully transparent colour leaves the content root without a background component.
    void setBackgroundColour (juce::Colour colour);

    void componentMovedOrResized (juce::Component& c, bool wasMoved, bool wasResized) override;

private:
    juce::Component::SafePointer<juce::Component> host;
    Section rootSection { "root" };
    juce::Component layoutComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayoutRoot)
};
} // namespace tavrin::Layout
