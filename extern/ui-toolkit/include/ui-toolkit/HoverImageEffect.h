#pragma once

#include "JuceHeaders.h"

namespace tavrin
{
// Draws a component's image with its alpha multiplied by a factor. Kept in the component's property
// "_reVela_HoverImageEffect", so it lives as long as the component; if the property is removed while
// the effect is in use, the effect takes itself off the component first. Message thread only.
class HoverImageEffect : public juce::ImageEffectFilter, public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<HoverImageEffect>;

    HoverImageEffect (juce::Component& component, float factor);
    ~HoverImageEffect() override;

    void applyEffect (juce::Image& image, juce::Graphics& g, float scaleFactor, float alpha) override;

    float getFactor() const noexcept { return factor; }

private:
    float factor;
    juce::WeakReference<juce::Component> owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverImageEffect)
};

// Switches a component's HoverImageEffect on while the mouse is over it (or one of its children) or
// while it is disabled (its own flag or a disabled parent), and off otherwise. Kept in the component's
// property "_reVela_HoverAndDisableStateEffectSetter". Message thread only.
class HoverAndDisableStateEffectSetter : public juce::MouseListener,
                                         public juce::ComponentListener,
                                         public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<HoverAndDisableStateEffectSetter>;

    HoverAndDisableStateEffectSetter (juce::Component& component, float factor);
    ~HoverAndDisableStateEffectSetter() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void componentEnablementChanged (juce::Component&) override;
    void componentParentHierarchyChanged (juce::Component&) override;

    float getFactor() const noexcept { return factor; }

    bool applyWhenHovered = true;
    bool applyWhenDisabled = true;

private:
    void update();
    // The framework tells only the component whose own flag changed, so the ancestors are watched too.
    void watchAncestors();
    void stopWatchingAncestors();

    juce::WeakReference<juce::Component> target;
    float factor;
    juce::Array<juce::WeakReference<juce::Component>> ancestors;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverAndDisableStateEffectSetter)
};

namespace HoverEffectProperties
{
    inline const juce::Identifier imageEffect { "_reVela_HoverImageEffect" };
    inline const juce::Identifier stateEffectSetter { "_reVela_HoverAndDisableStateEffectSetter" };
} // namespace HoverEffectProperties

// Gives the component a HoverAndDisableStateEffectSetter unless it has one (whose factor then stays).
// The effect is first switched by the next mouse or enablement event.
void attachHoverAndDisableStateEffect (juce::Component& component, float factor);

// Makes the component's HoverImageEffect its effect, creating it with the factor when there is none.
void applyHoverImageEffect (juce::Component& component, float factor);

// The objects kept in the component's properties, or null.
HoverImageEffect* getHoverImageEffect (const juce::Component& component);
HoverAndDisableStateEffectSetter* getHoverAndDisableStateEffectSetter (const juce::Component& component);
} // namespace tavrin
