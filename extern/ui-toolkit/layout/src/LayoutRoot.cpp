/*
 * Hangs the component of a section tree into a host component and resizes it whenever the host is
 * resized. The tree has a fixed child named "contentRoot", which content and background are
 * attached to and which is looked up by name at each use.
 */
#include "ui-toolkit/layout/LayoutRoot.h"

#include "ui-toolkit/ColoredBox.h"

namespace tavrin::Layout
{
LayoutRoot::LayoutRoot()
{
    // The component is a member of this object, so the section must not own it.
    rootSection.setComponent (&layoutComponent, false);
    rootSection.addSection ("contentRoot");
}

LayoutRoot::LayoutRoot (juce::Component* hostToAttachTo, bool resetContentFirst)
    : LayoutRoot()
{
    if (resetContentFirst)
        resetContent();
    attachTo (hostToAttachTo);
}

LayoutRoot::~LayoutRoot()
{
    // Takes the listener and the layout component off the host before the members are destroyed.
    attachTo (nullptr);
}

void LayoutRoot::attachTo (juce::Component* newHost)
{
    // Leaves the old host first, so only one host is ever listened to; null just detaches.
    if (auto* current = host.getComponent())
    {
        current->removeChildComponent (&layoutComponent);
        current->removeComponentListener (this);
    }
    host = newHost;

    if (newHost != nullptr)
    {
        newHost->addAndMakeVisible (layoutComponent);
        newHost->addComponentListener (this);
        layoutComponent.setName (newHost->getName() + "::LayoutComponent");
    }
}

Section* LayoutRoot::getContentRoot()
{
    return rootSection.findSection ("contentRoot");
}

void LayoutRoot::resetContent()
{
    auto* contentRoot = getContentRoot();
    if (contentRoot == nullptr)
        return;

    contentRoot->removeAllChildren();
    contentRoot->setFitToContent (false);
    contentRoot->addSection ("Content");
    setBackgroundColour (juce::Colours::black.withAlpha ((juce::uint8) 178));
}

void LayoutRoot::setBackgroundColour (juce::Colour colour)
{
    auto* contentRoot = getContentRoot();
    if (contentRoot == nullptr)
        return;

    // Ownership is read before the release; a component owned elsewhere is not deleted.
    const auto owned = contentRoot->isComponentOwned();
    auto* old = contentRoot->releaseComponent();
    if (owned)
        delete old;

    // A fully transparent colour means no background component at all.
    if (colour.getAlpha() != 0)
        contentRoot->setComponent (new ColoredBox (colour), true);
}

void LayoutRoot::componentMovedOrResized (juce::Component& c, bool, bool wasResized)
{
    if (&c == host.getComponent() && wasResized)
        layoutComponent.setBounds (0, 0, c.getWidth(), c.getHeight());
}
} // namespace tavrin::Layout
