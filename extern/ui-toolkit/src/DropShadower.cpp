#include "ui-toolkit/DropShadower.h"

namespace tavrin
{
DropShadower::DropShadower (juce::Component& ownerToFollow, const juce::DropShadow& shadowToUse,
                            ShapeFunction shapeFunctionToUse)
    : owner (&ownerToFollow), shadow (shadowToUse), shapeFunction (std::move (shapeFunctionToUse))
{
    // Grown around the owner, it would otherwise take clicks meant for the owner's neighbours.
    setInterceptsMouseClicks (false, false);
    ownerToFollow.addComponentListener (this);
    attachToOwnerParent();
}

DropShadower::~DropShadower()
{
    if (auto* o = owner.get())
    {
        o->removeComponentListener (this);

        if (auto* p = o->getParentComponent())
            p->removeComponentListener (this);
    }

    stopListeningToParent();
}

void DropShadower::stopListeningToParent()
{
    if (auto* p = listenedParent.get())
        p->removeComponentListener (this);

    listenedParent = nullptr;
}

bool DropShadower::isBehindOwner() const
{
    auto* o = owner.get();
    auto* parent = getParentComponent();

    if (o == nullptr || parent == nullptr || o->getParentComponent() != parent)
        return false;

    const auto ownerIndex = parent->getIndexOfChildComponent (o);
    const auto index = parent->getIndexOfChildComponent (this);

    if (index > ownerIndex)
        return false;

    // Other shadowers of the same owner may sit in between; each insisting on the place right behind
    // the owner would push the others away for ever.
    for (auto i = index + 1; i < ownerIndex; ++i)
    {
        auto* between = dynamic_cast<DropShadower*> (parent->getChildComponent (i));

        if (between == nullptr || between->getOwner() != o)
            return false;
    }

    return true;
}

void DropShadower::updateBounds()
{
    auto* o = owner.get();

    if (o == nullptr)
        return;

    const auto r = shadow.radius;
    const auto b = o->getBoundsInParent(); // the bounding box of a transformed owner
    setBounds (b.getX() + shadow.offset.x - r, b.getY() + shadow.offset.y - r, std::max (b.getWidth() + 2 * r, 0),
               std::max (b.getHeight() + 2 * r, 0));
}

void DropShadower::attachToOwnerParent()
{
    auto* o = owner.get();

    if (o == nullptr)
        return;

    auto* newParent = o->getParentComponent();

    // An owner taken out of its parent leaves no shadow behind in the old one.
    if (newParent == nullptr)
    {
        stopListeningToParent();

        if (auto* oldParent = getParentComponent())
            oldParent->removeChildComponent (this);

        return;
    }

    if (newParent != getParentComponent() || newParent != listenedParent.get())
    {
        stopListeningToParent();

        if (auto* oldParent = getParentComponent())
            oldParent->removeChildComponent (this);

        // The owner's visibility, so that a hidden owner moved elsewhere casts no shadow.
        setVisible (o->isVisible());
        newParent->addChildComponent (this);
        newParent->addComponentListener (this);
        listenedParent = newParent;
    }

    if (! isBehindOwner())
        toBehind (o);

    updateBounds();
}

void DropShadower::paint (juce::Graphics& g)
{
    auto* o = owner.get();

    if (o == nullptr)
        return;

    if (shapeFunction)
    {
        auto shape = shapeFunction (*o);
        const auto origin = getLocalPoint (o, juce::Point<float>());
        shape.applyTransform (juce::AffineTransform::translation (origin.x, origin.y));
        shadow.drawForPath (g, shape);
        return;
    }

    shadow.drawForRectangle (g, getLocalArea (o, o->getLocalBounds()));
}

void DropShadower::componentMovedOrResized (juce::Component& c, bool, bool)
{
    if (&c == owner.get())
        updateBounds();
}

void DropShadower::componentVisibilityChanged (juce::Component&)
{
    if (auto* o = owner.get())
        setVisible (o->isVisible());
}

void DropShadower::componentChildrenChanged (juce::Component& c)
{
    auto* o = owner.get();

    if (o != nullptr && &c == getParentComponent() && o->getParentComponent() == &c && ! isBehindOwner())
        toBehind (o);
}

void DropShadower::componentParentHierarchyChanged (juce::Component& c)
{
    if (&c == owner.get())
        attachToOwnerParent();
}
} // namespace tavrin
