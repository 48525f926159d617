/*
 * Keeps a separate, click-through shadow component right behind an owner component. Callbacks from
 * the owner and its parent lead to updateShadows, which creates, moves or deletes the shadow
 * window to match the owner's state. The window is a sibling of the owner, or a desktop window of
 * its own when the owner is one. A reentrancy flag is needed because changing the window can set
 * off the same callbacks.
 */
#include "ui-toolkit/DropShadowFX.h"

namespace tavrin
{
DropShadowFX::ShadowWindow::ShadowWindow (juce::Component& ownerToFollow, const juce::DropShadow& shadowToDraw,
                                          juce::Point<int> border)
    : owner (&ownerToFollow), shadow (shadowToDraw), borderSize (border)
{
    setName ("Shadow");
    setVisible (true);
    setInterceptsMouseClicks (false, false);

    if (ownerToFollow.isOnDesktop())
    {
        setSize (1, 1);
        addToDesktop (juce::ComponentPeer::windowIgnoresMouseClicks | juce::ComponentPeer::windowIsTemporary
                      | juce::ComponentPeer::windowIgnoresKeyPresses);
    }
    else if (auto* parent = ownerToFollow.getParentComponent())
    {
        parent->addChildComponent (this);
    }

    toBehind (&ownerToFollow);
}

DropShadowFX::ShadowWindow::~ShadowWindow() = default;

void DropShadowFX::ShadowWindow::paint (juce::Graphics& g)
{
    auto* o = owner.getComponent();

    if (o == nullptr)
        return;

    juce::Path shape;
    shape.addRoundedRectangle (0.0f, 0.0f, (float) o->getWidth(), (float) o->getHeight(), cornerSize, cornerSize,
                               true, true, true, true);
    // The window reaches past the owner by the border on each side, so the owner's outline starts
    // at the border and not at the origin.
    shape.applyTransform (juce::AffineTransform::translation ((float) borderSize.x, (float) borderSize.y));
    shadow.drawForPath (g, shape);
}

DropShadowFX::DropShadowFX (const juce::DropShadow& shadowToKeep) : shadow (shadowToKeep) {}

DropShadowFX::~DropShadowFX()
{
    if (owner != nullptr)
        owner->removeComponentListener (this);

    // With the owner cleared first, updateParent only unregisters from the old parent and doesn't
    // pick a new one.
    owner = nullptr;
    updateParent();
    reentrant = true;
    deleteShadowWindow();
    shadowWindow = nullptr;
    lastParent = nullptr;
}

void DropShadowFX::setOwner (juce::Component* newOwner)
{
    if (newOwner == owner)
        return;

    if (owner != nullptr)
        owner->removeComponentListener (this);

    owner = newOwner;
    updateParent();

    if (owner != nullptr)
        owner->addComponentListener (this);

    updateShadows();
}

void DropShadowFX::componentMovedOrResized (juce::Component& c, bool, bool)
{
    // The parent reports here too, and its own moves don't change the owner's position within it.
    if (&c == owner)
        updateShadows();
}

void DropShadowFX::componentBroughtToFront (juce::Component& c)
{
    if (&c == owner)
        updateShadows();
}

void DropShadowFX::componentVisibilityChanged (juce::Component& c)
{
    if (&c == owner)
        updateShadows();
}

void DropShadowFX::componentChildrenChanged (juce::Component&)
{
    // Registered on the owner and its parent only: a sibling added in front of the shadow, say.
    updateShadows();
}

void DropShadowFX::componentParentHierarchyChanged (juce::Component& c)
{
    if (&c != owner)
        return;

    updateParent();
    updateShadows();
}

void DropShadowFX::componentBeingDeleted (juce::Component& c)
{
    if (&c != owner)
        return;

    // Without this, the owner pointer would dangle and the destructor would unregister from a dead owner.
    owner->removeComponentListener (this);
    owner = nullptr;
    updateParent();
    updateShadows();
}

// Moves the listener registration from the previous parent to the owner's current one. It has to
// run whenever the owner changes or is re-parented, or callbacks keep coming from the old parent.
void DropShadowFX::updateParent()
{
    if (auto* p = lastParent.get())
        p->removeComponentListener (this);

    lastParent = owner != nullptr ? owner->getParentComponent() : nullptr;

    if (auto* p = lastParent.get())
        p->addComponentListener (this);
}

void DropShadowFX::deleteShadowWindow()
{
    // A JUCE parent doesn't own its children, so the window is deleted here; its destruction takes
    // it out of the parent.
    delete shadowWindow.get();
    shadowWindow = nullptr;
}

void DropShadowFX::updateShadows()
{
    if (reentrant)
        return;

    // Adding or restacking the window notifies the shared parent's listeners, this object among
    // them, which would come back into this method halfway through.
    const juce::ScopedValueSetter<bool> guard (reentrant, true);

    if (owner == nullptr)
    {
        deleteShadowWindow();
        return;
    }

    if (owner->isShowing() && owner->getWidth() > 0 && owner->getHeight() > 0)
    {
        // A re-parented owner: the window is made again where the owner now lives.
        if (auto* w = shadowWindow.get();
            w != nullptr && (w->getParentComponent() != owner->getParentComponent() || w->isOnDesktop() != owner->isOnDesktop()))
            deleteShadowWindow();

        if (shadowWindow.get() == nullptr)
            shadowWindow = new ShadowWindow (*owner, getWindowShadow(), { border, border });

        auto* window = shadowWindow.get();
        // With a border of 10, an owner at (100, 50) sized 200 by 80 gets a window at (90, 40)
        // sized 220 by 100.
        const auto b = owner->getBounds();
        window->setBounds (b.getX() - border, b.getY() - border, std::max (b.getWidth() + 2 * border, 0),
                           std::max (b.getHeight() + 2 * border, 0));
        window->toBehind (owner);
    }
    else
    {
        deleteShadowWindow();
    }
}
} // namespace tavrin
