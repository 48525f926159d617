#pragma once

#include "JuceHeaders.h"

namespace tavrin
{
// A soft shadow behind one component, its owner: a mouse-transparent component named "Shadow", 40 pixels
// larger than the owner on every side, kept directly behind it (in the owner's parent, or as a desktop
// window behind a desktop owner) and painting the shadow of a rounded rectangle of the owner's size. It
// exists only while the owner is showing with a non-empty size and follows the owner's moves, size,
// visibility, z-order and parent. Not a component itself: a member of the component that uses it, given
// its owner with setOwner. Message thread only.
class DropShadowFX : public juce::ComponentListener
{
public:
    // What the shadow window paints: the shadow of a rounded rectangle of the owner's size with this corner
    // size, in a window grown by the border on every side.
    static constexpr int border = 40;
    static constexpr float cornerSize = 6.0f;
    static juce::DropShadow getWindowShadow() { return { juce::Colour (0x90000000), 4, { 0, 0 } }; }

    class ShadowWindow : public juce::Component
    {
    public:
        ShadowWindow (juce::Component& owner, const juce::DropShadow& shadow, juce::Point<int> border);
        ~ShadowWindow() override;

        void paint (juce::Graphics& g) override;

    private:
        juce::Component::SafePointer<juce::Component> owner;
        juce::DropShadow shadow;
        juce::Point<int> borderSize;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShadowWindow)
    };

    // Kept, but the window always paints getWindowShadow() (the floating panel passes those same values).
    explicit DropShadowFX (const juce::DropShadow& shadow);
    ~DropShadowFX() override;

    void setOwner (juce::Component* newOwner);

    juce::Component* getOwner() const noexcept { return owner; }
    const juce::DropShadow& getShadow() const noexcept { return shadow; }
    // The current shadow window; null while the owner is hidden, empty or unset.
    juce::Component* getShadowWindow() const { return shadowWindow.get(); }

    void componentMovedOrResized (juce::Component& c, bool wasMoved, bool wasResized) override;
    void componentBroughtToFront (juce::Component& c) override;
    void componentVisibilityChanged (juce::Component& c) override;
    void componentChildrenChanged (juce::Component& c) override;
    void componentParentHierarchyChanged (juce::Component& c) override;
    // The owner's death: the shadow goes with it, and the object forgets the owner.
    void componentBeingDeleted (juce::Component& c) override;

private:
    void updateParent();
    void updateShadows();
    void deleteShadowWindow();

    juce::Component* owner = nullptr;
    juce::DropShadow shadow;
    juce::WeakReference<juce::Component> shadowWindow;
    bool reentrant = false;
    juce::WeakReference<juce::Component> lastParent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DropShadowFX)
};
} // namespace tavrin
