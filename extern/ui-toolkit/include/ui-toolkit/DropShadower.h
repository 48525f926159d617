#pragma once

#include "JuceHeaders.h"

#include <functional>

namespace tavrin
{
// An in-window drop shadow: a sibling placed directly behind its owner in the owner's parent, covering
// the owner's bounds moved by the shadow's offset and grown by its radius, painting the shadow of the
// owner's rectangle or of a shape the owner's creator supplies. It follows the owner's moves, size,
// visibility and parent, takes no mouse clicks, and may outlive the owner (it then paints nothing).
// Message thread only.
class DropShadower : public juce::Component, public juce::ComponentListener
{
public:
    // The shape of the shadow in the owner's coordinates; empty for the owner's rectangle.
    using ShapeFunction = std::function<juce::Path (juce::Component&)>;

    DropShadower (juce::Component& owner, const juce::DropShadow& shadow, ShapeFunction shapeFunction = {});
    ~DropShadower() override;

    void updateBounds();
    void attachToOwnerParent();

    void paint (juce::Graphics& g) override;

    juce::Component* getOwner() const { return owner.get(); }
    const juce::DropShadow& getShadow() const noexcept { return shadow; }

private:
    void componentMovedOrResized (juce::Component& c, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged (juce::Component& c) override;
    void componentChildrenChanged (juce::Component& c) override;
    void componentParentHierarchyChanged (juce::Component& c) override;

    void stopListeningToParent();
    // Directly behind the owner, or behind it with only other shadowers of the owner in between.
    bool isBehindOwner() const;

    juce::WeakReference<juce::Component> owner;
    juce::DropShadow shadow;
    ShapeFunction shapeFunction;
    juce::WeakReference<juce::Component> listenedParent; // a parent may die before the shadower

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DropShadower)
};
} // namespace tavrin
