/*
 * Small helpers for searching, ordering, fitting and deleting components.
 */
#include "ui-toolkit/ComponentHelpers.h"

#include "ui-toolkit/BasePeer.h"

namespace tavrin
{
// Searches depth first, finishing one child's whole subtree before the next child. The component
// passed in is not tested itself.
BasePeer* findFirstBasePeer (juce::Component& component)
{
    for (auto* child : component.getChildren())
    {
        if (auto* peer = dynamic_cast<BasePeer*> (child))
            return peer;

        if (auto* found = findFirstBasePeer (*child))
            return found;
    }

    return nullptr;
}

bool compareByIndexInParent (const juce::Component* a, const juce::Component* b)
{
    // Both need a parent; a component without one has no index to compare.
    if (a == nullptr || b == nullptr)
        return false;

    const auto* parentA = a->getParentComponent();
    const auto* parentB = b->getParentComponent();

    if (parentA == nullptr || parentB == nullptr)
        return false;

    // The parents may differ; the two indices are then compared as they are.
    return parentA->getIndexOfChildComponent (a) < parentB->getIndexOfChildComponent (b);
}

void fitDrawableOnResize (juce::Component& component, juce::Drawable* drawable)
{
    if (drawable != nullptr)
        drawable->setTransformToFit (component.getLocalBounds().toFloat(), juce::RectanglePlacement::centred);
}

void deleteAsynchronously (juce::Component* component)
{
    if (component == nullptr)
        return;

    // The safe pointer turns null if the component dies before the callback runs, so the delete
    // then does nothing. Asking twice for the same component is harmless for the same reason.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::Component> (component)] {
        delete safe.getComponent();
    });
}
} // namespace tavrin
