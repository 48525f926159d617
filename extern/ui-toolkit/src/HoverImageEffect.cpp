/*
 * Changes the opacity of a component's image while the component is disabled or hovered. The state
 * setter listens to the mouse and to the enablement of the component and its ancestors, and each
 * such event ends in update(), which sets or clears the effect. The free functions keep both
 * objects in the component's properties and look there first, so repeated calls reuse them.
 */
#include "ui-toolkit/HoverImageEffect.h"

namespace tavrin
{
HoverImageEffect::HoverImageEffect (juce::Component& component, float factorToUse)
    : factor (factorToUse), owner (&component)
{
}

HoverImageEffect::~HoverImageEffect()
{
    // The component keeps only a plain pointer to its effect.
    if (auto* c = owner.get(); c != nullptr && c->getComponentEffect() == this)
        c->setComponentEffect (nullptr);
}

void HoverImageEffect::applyEffect (juce::Image& image, juce::Graphics& g, float, float alpha)
{
    if (! image.isValid())
        return;

    // Changes the passed image itself: an alpha of 0.8 and a factor of 0.5 give 0.4.
    image.multiplyAllAlphas (alpha * factor);

    if (! g.isClipEmpty())
        g.drawImageAt (image, 0, 0);
}

HoverAndDisableStateEffectSetter::HoverAndDisableStateEffectSetter (juce::Component& component, float factorToUse)
    : target (&component), factor (factorToUse)
{
    // With true, events from nested child components arrive here too.
    component.addMouseListener (this, true);
    component.addComponentListener (this);
    watchAncestors();
}

HoverAndDisableStateEffectSetter::~HoverAndDisableStateEffectSetter()
{
    if (auto* c = target.get())
    {
        c->removeMouseListener (this);
        c->removeComponentListener (this);
    }

    stopWatchingAncestors();
}

// isEnabled() is also false when an ancestor is disabled, so the whole parent chain has to be
// watched. The list is rebuilt from nothing, which drops former ancestors after a move.
void HoverAndDisableStateEffectSetter::watchAncestors()
{
    stopWatchingAncestors();

    if (auto* c = target.get())
    {
        for (auto* p = c->getParentComponent(); p != nullptr; p = p->getParentComponent())
        {
            p->addComponentListener (this);
            ancestors.add (p);
        }
    }
}

void HoverAndDisableStateEffectSetter::stopWatchingAncestors()
{
    // Ancestors may have been deleted meanwhile; their entries then give null and are skipped.
    for (auto& ancestor : ancestors)
        if (auto* p = ancestor.get())
            p->removeComponentListener (this);

    ancestors.clear();
}

void HoverAndDisableStateEffectSetter::componentParentHierarchyChanged (juce::Component& c)
{
    // Ancestors report here too, but the target gets its own call when one of them moves, so one
    // rebuild is enough.
    if (&c == target.get())
    {
        watchAncestors();
        update();
    }
}

void HoverAndDisableStateEffectSetter::mouseEnter (const juce::MouseEvent&)
{
    update();
}

void HoverAndDisableStateEffectSetter::mouseExit (const juce::MouseEvent&)
{
    update();
}

void HoverAndDisableStateEffectSetter::componentEnablementChanged (juce::Component&)
{
    update();
}

void HoverAndDisableStateEffectSetter::update()
{
    auto* c = target.get();

    if (c == nullptr)
        return;

    if ((applyWhenDisabled && ! c->isEnabled()) || (applyWhenHovered && c->isMouseOver (true)))
        applyHoverImageEffect (*c, factor);
    else
        c->setComponentEffect (nullptr);
}

HoverImageEffect* getHoverImageEffect (const juce::Component& component)
{
    // A missing property or an object of another type gives nullptr.
    return dynamic_cast<HoverImageEffect*> (component.getProperties()[HoverEffectProperties::imageEffect].getObject());
}

HoverAndDisableStateEffectSetter* getHoverAndDisableStateEffectSetter (const juce::Component& component)
{
    return dynamic_cast<HoverAndDisableStateEffectSetter*> (
        component.getProperties()[HoverEffectProperties::stateEffectSetter].getObject());
}

void attachHoverAndDisableStateEffect (juce::Component& component, float factor)
{
    if (getHoverAndDisableStateEffectSetter (component) != nullptr)
        return;

    // The var holds a reference, so the setter lives as long as the property does.
    component.getProperties().set (HoverEffectProperties::stateEffectSetter,
                                   juce::var (new HoverAndDisableStateEffectSetter (component, factor)));
}

void applyHoverImageEffect (juce::Component& component, float factor)
{
    // An existing effect is reused with the factor it was created with; the argument counts only
    // for a new one.
    auto* effect = getHoverImageEffect (component);

    if (effect == nullptr)
    {
        effect = new HoverImageEffect (component, factor);
        component.getProperties().set (HoverEffectProperties::imageEffect, juce::var (effect));
    }

    component.setComponentEffect (effect);
}
} // namespace tavrin
