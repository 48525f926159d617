/*
 * A floating panel that centres itself over an area, its owner, a peer component or a display, and
 * can run modally. Showing always ends up on the message thread. It then watches one component and
 * closes when that component is hidden or destroyed, unless it is to be kept in the latter case.
 * Closing first stops the watching and marks the panel as closing, then leaves the deletion to a
 * later moment.
 */
#include "ui-toolkit/Panel.h"

#include "CallSync.h"
#include "ui-toolkit/BasePeer.h"
#include "ui-toolkit/ComponentHelpers.h"
#include "ui-toolkit/DrawHelpers.h"

namespace tavrin
{
Panel::Panel (juce::Rectangle<int> initialBounds, juce::Component* ownerComponent)
    : owner (ownerComponent), shadow (DropShadowFX::getWindowShadow()), preferredBounds (initialBounds)
{
    setName ("Panel");
    setBounds (initialBounds);
    setOpaque (false);
    shadow.setOwner (this);

    if (ownerComponent != nullptr)
        setLookAndFeel (&ownerComponent->getLookAndFeel());
}

Panel::~Panel()
{
    stopWatching();
    closing = 1;

    // A component must let go of a look-and-feel before that object dies, so the one borrowed from
    // the owner is dropped here.
    if (&getLookAndFeel() != &juce::LookAndFeel::getDefaultLookAndFeel())
        setLookAndFeel (nullptr);

    delete modalCallback; // never handed over when the panel was not shown modally
    modalCallback = nullptr;
}

void Panel::show (juce::Rectangle<int> requestedArea)
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        showOnMessageThread (requestedArea);
        return;
    }

    // From any other thread the work is handed over and waited for; a call that did not run is
    // only logged.
    const auto outcome = callSync ([this, requestedArea] { showOnMessageThread (requestedArea); });

    if (outcome != CallSyncOutcome::ran)
        juce::Logger::writeToLog (juce::String ("Panel::show did not run: ") + describe (outcome));
}

void Panel::showOnMessageThread (juce::Rectangle<int> area)
{
    // Looked up before the panel joins the desktop, so the search cannot come across it.
    auto* peer = findPeerComponent();
    auto* ownerComponent = owner.getComponent();
    const auto w = preferredBounds.getWidth();
    const auto h = preferredBounds.getHeight();

    if (area.getWidth() > 0 && area.getHeight() > 0)
    {
        // Centres the preferred size in the area: for a 400 x 300 area at (100, 100) and a 200 x
        // 100 panel, x = 100 + 200 - 100 = 200 and y = 100 + 150 - 50 = 200.
        setBounds (area.getX() + area.getWidth() / 2 - w / 2, area.getY() + area.getHeight() / 2 - h / 2, w, h);
    }
    else if (ownerComponent != nullptr)
    {
        // Relative to the owner's top left corner, because the panel becomes its child below.
        setBounds (ownerComponent->getWidth() / 2 - w / 2, ownerComponent->getHeight() / 2 - h / 2, w, h);
    }
    else if (peer != nullptr)
    {
        // Without an owner the panel becomes a desktop window, so screen coordinates are right
        // here.
        setCentrePosition (peer->getScreenBounds().getCentre());
    }
    else if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (
                 juce::Desktop::getMousePosition()))
    {
        setCentrePosition (display->userArea.getCentre());
    }

    // Moving or setting unchanged bounds does not trigger a layout, so it is asked for explicitly.
    resized();

    if (ownerComponent != nullptr)
    {
        ownerComponent->addAndMakeVisible (this);
        setAlwaysOnTop (true);
    }
    else
    {
        addToDesktop (0);
    }

    if (peer == nullptr)
    {
        // The first window on the desktop, but never the panel itself nor a shadow (its own, say).
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents() && peer == nullptr; ++i)
            if (auto* c = desktop.getComponent (i); c != this && dynamic_cast<DropShadowFX::ShadowWindow*> (c) == nullptr)
                peer = c;
    }

    watch (peer);

    if (isModal)
    {
        // The modal manager takes ownership of the callback. Clearing the member keeps the
        // destructor from deleting it again.
        auto* callback = std::exchange (modalCallback, nullptr);
        // The last argument lets the modal manager delete the panel on dismissal, unless it is to
        // be kept.
        enterModalState (true, callback, ! keepWhenDismissed);
        toFront (true);
    }
    else
    {
        toFront (true);
        setVisible (true);
    }

    // In a plug-in the windows belong to the host, so the panel is kept above them.
    if (! juce::JUCEApplicationBase::isStandaloneApp())
        setAlwaysOnTop (true);
}

juce::Component* Panel::findPeerComponent()
{
    auto& desktop = juce::Desktop::getInstance();
    const auto mouse = juce::Desktop::getMousePosition();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* top = desktop.getComponent (i);

        // A window whose content is itself a peer wins at once, wherever the mouse is. One found
        // deeper inside counts only if the mouse is over it.
        if (auto* window = dynamic_cast<juce::ResizableWindow*> (top))
            if (auto* content = dynamic_cast<BasePeer*> (window->getContentComponent()))
                return content;

        if (auto* found = findFirstBasePeer (*top); found != nullptr && found->getScreenBounds().contains (mouse))
            return found;
    }

    return nullptr;
}

void Panel::paint (juce::Graphics& g)
{
    fillPanelBackground (g, getWidth(), getHeight());
    drawPanelOutline (g, getWidth(), getHeight());
}

void Panel::mouseDown (const juce::MouseEvent& e)
{
    // The grab point within the panel, subtracted while dragging so that the panel does not jump
    // to the pointer.
    dragStart = e.position.roundToInt();
}

void Panel::mouseDrag (const juce::MouseEvent& e)
{
    if (isClosing())
        return;

    if (auto* parent = getParentComponent())
    {
        // Measured in the parent's space, since the panel itself moves during the drag.
        const auto topLeft = e.getEventRelativeTo (parent).position.roundToInt() - dragStart;
        const auto width = std::min (parent->getWidth(), getWidth());
        const auto height = std::min (parent->getHeight(), getHeight());
        // Keeps the panel inside its parent: 200 wide in a parent of 500, x stays within 0 to 300.
        // If the parent is smaller, the panel shrinks to it and sits at 0.
        setBounds (juce::jlimit (0, std::max (parent->getWidth() - width, 0), topLeft.x),
                   juce::jlimit (0, std::max (parent->getHeight() - height, 0), topLeft.y), width, height);
        return;
    }

    // A desktop window has no parent to stay within, so its position is not limited.
    setTopLeftPosition (e.getScreenPosition() - dragStart);
}

void Panel::mouseDoubleClick (const juce::MouseEvent&)
{
    if (closeOnDoubleClick)
        exitModalState (0);
}

bool Panel::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && isModal)
        exitModalState (0);

    return true; // nothing reaches the window behind the panel
}

void Panel::broughtToFront()
{
    if (! isClosing())
        resized();
}

bool Panel::canModalEventBeSentToComponent (const juce::Component*)
{
    return false;
}

void Panel::inputAttemptWhenModal()
{
    if (closeOnOutsideClick)
    {
        closeAsynchronously();
        return;
    }

    // Only the foremost modal component comes forward, so a panel below another modal one stays
    // where it is.
    if (isCurrentlyModal (true))
        toFront (true);
}

void Panel::componentVisibilityChanged (juce::Component& c)
{
    // isShowing() also takes the parents into account, so this tests real visibility, not just the
    // component's own flag.
    if (&c == watched.getComponent() && ! c.isShowing())
        closeAsynchronously();
}

void Panel::componentBeingDeleted (juce::Component& c)
{
    if (&c != watched.getComponent() || keepWhenDismissed)
        return;

    closeAsynchronously();
}

void Panel::closeAsynchronously()
{
    // Unregistered first, so that the watched component cannot ask for a second close while the
    // deletion is pending.
    stopWatching();
    closing = 1;
    deleteAsynchronously (this);
}

void Panel::watch (juce::Component* component)
{
    // One component is watched at a time; the previous one must lose its listener before the
    // pointer is replaced.
    stopWatching();
    watched = component;

    if (component != nullptr)
        component->addComponentListener (this);
}

void Panel::stopWatching()
{
    if (auto* c = watched.getComponent())
        c->removeComponentListener (this);

    watched = nullptr;
}
} // namespace tavrin
