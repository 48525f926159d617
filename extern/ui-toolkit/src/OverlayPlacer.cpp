/*
 * Lays an overlay over a target component inside a container that fills the target, and takes both
 * away again. The container owns the overlay and deletes itself, so callers hold only weak
 * references. It follows the target's moves and size changes, and goes when the target is
 * destroyed. Clicks and keys can start the exit, which optionally animates the overlay, calls the
 * exit callback once and then deletes the container, normally from a later message.
 */
#include "ui-toolkit/OverlayPlacer.h"

namespace tavrin
{
juce::Rectangle<int> OverlayPlacer::Coordinates::resolve (const juce::Component* component) const
{
    // Local bounds are used as they are; other bounds are taken as screen coordinates and
    // converted into the component's space.
    if (space == local || component == nullptr)
        return bounds;

    return component->getLocalArea (nullptr, bounds);
}

//==============================================================================
OverlayPlacer::Container::Container (std::unique_ptr<juce::Component> overlayToShow, const Options& optionsToUse)
    : overlay (std::move (overlayToShow)), options (optionsToUse)
{
    // Made now, on the message thread, so that exit (false) from another thread only copies it.
    getWeakReference();

    // The container itself lets clicks through to what lies below, while its children, such as the
    // overlay, still receive them.
    if (options.mode == clickThrough)
        setInterceptsMouseClicks (false, true);
}

OverlayPlacer::Container::~Container()
{
    if (listenedTo != nullptr)
        listenedTo->removeComponentListener (this);

    // From here on all weak references read as null, which is what pending deletions and callers
    // test for.
    masterReference.clear();
}

void OverlayPlacer::Container::applyCoordinates (const Coordinates& coordinates)
{
    auto* parent = getParentComponent();
    jassert (parent != nullptr);

    if (parent == nullptr)
        return;

    setBounds (parent->getLocalBounds());

    // The container spans its parent from (0, 0), so the parent's space is the container's.
    if (overlay != nullptr)
        overlay->setBounds (coordinates.resolve (parent));
}

void OverlayPlacer::Container::notifyExit()
{
    if (exitNotified)
        return;

    // Set before the callback runs, so a callback that starts another exit does not get called a
    // second time.
    exitNotified = true;

    if (options.onExit)
        options.onExit();
}

void OverlayPlacer::Container::startExit()
{
    const auto unchangedSize = exitSize.isOrigin()
                               || (overlay != nullptr && exitSize == juce::Point<int> (overlay->getWidth(), overlay->getHeight()));

    // With no overlay, or nothing to animate in alpha, position or size, the exit skips the
    // animation.
    if (overlay == nullptr || (exitAlpha == 1.0f && exitOffset.isOrigin() && unchangedSize))
    {
        exit (true);
        return;
    }

    // The exit callback may delete the container, so no member may be touched afterwards until
    // this reference has been checked.
    const juce::WeakReference<Container> self (this);
    notifyExit();

    if (self == nullptr)
        return;

    // The end of the animation arrives in changeListenerCallback(), which then does the deletion.
    animator.addChangeListener (this);
    animator.animateComponent (overlay.get(),
                               { overlay->getX() + exitOffset.x, overlay->getY() + exitOffset.y,
                                 juce::jmax (exitSize.x, 0), juce::jmax (exitSize.y, 0) },
                               exitAlpha, exitDurationMs, exitUsesProxy, exitStartSpeed, exitEndSpeed);
}

namespace
{
    // Runs the deletion from the message loop. The weak reference makes the message harmless if
    // the container has been deleted in the meantime.
    void postDeletion (juce::WeakReference<OverlayPlacer::Container> container, bool notifyFirst)
    {
        juce::MessageManager::callAsync ([container, notifyFirst] {
            if (auto* c = container.get())
            {
                if (notifyFirst)
                    c->exit (false); // on the message thread: notifies once, deletes at once
                else
                    delete c;
            }
        });
    }
} // namespace

void OverlayPlacer::Container::exit (bool deleteAsynchronously)
{
    // Taken before the callback, which may delete this object; both paths below check it before
    // deleting.
    const auto self = getWeakReference();

    if (deleteAsynchronously)
    {
        // The callback runs now, on the calling thread; only the deletion is postponed.
        notifyExit();

        if (self != nullptr)
            postDeletion (self, false);

        return;
    }

    // The callback and the deletion run under the lock, so only where it was really gained; a thread
    // that is asked to stop while waiting leaves both to the message thread instead.
    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

    if (! lock.lockWasGained())
    {
        // Nothing has been notified yet, so the posted message has to do both steps.
        postDeletion (self, true);
        return;
    }

    notifyExit();

    if (self != nullptr)
        delete this;
}

juce::WeakReference<OverlayPlacer::Container> OverlayPlacer::Container::getWeakReference()
{
    return juce::WeakReference<Container> (this);
}

void OverlayPlacer::Container::mouseUp (const juce::MouseEvent& event)
{
    // In dismissable mode shouldExit can veto the click. It is given the mouse event and a null
    // key, and the other way round for key presses.
    if (options.mode == dismissable && options.shouldExit && ! options.shouldExit (&event, nullptr))
        return;

    startExit();
}

bool OverlayPlacer::Container::keyPressed (const juce::KeyPress& key)
{
    if (options.mode != dismissable)
        return false;

    if (options.shouldExit)
    {
        // A key that is turned down is reported as unused, so it can travel on to other
        // components.
        if (! options.shouldExit (nullptr, &key))
            return false;

        startExit();
        return true;
    }

    // Without a shouldExit function only Escape dismisses, and only without Shift, Ctrl or Alt.
    const auto modifiers = key.getModifiers();

    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! modifiers.isShiftDown() && ! modifiers.isCtrlDown()
        && ! modifiers.isAltDown())
    {
        startExit();
        return true;
    }

    return false;
}

void OverlayPlacer::Container::paint (juce::Graphics& g)
{
    if (options.paintContainer)
        options.paintContainer (*this, g);
}

void OverlayPlacer::Container::componentMovedOrResized (juce::Component&, bool, bool)
{
    // When the covered component changes, the overlay is placed anew; without a way to compute its
    // place it exits instead.
    if (options.getCoordinates && getParentComponent() != nullptr)
        applyCoordinates (options.getCoordinates (*getParentComponent()));
    else
        startExit();
}

void OverlayPlacer::Container::componentBeingDeleted (juce::Component& component)
{
    // The covered component goes: the container and the overlay go with it, at once. The exit callback
    // is not called: what it would restore belongs to the component being destroyed.
    if (&component == listenedTo)
        delete this;
}

void OverlayPlacer::Container::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The animator also broadcasts when an animation starts, so the container may go only once
    // nothing is running.
    if (! animator.isAnimating())
        exit (true);
}

//==============================================================================
juce::WeakReference<OverlayPlacer::Container> OverlayPlacer::show (std::unique_ptr<juce::Component>&& overlay,
                                                                   juce::Component* target, const Options& options)
{
    if (overlay == nullptr)
        return {};

    // Checked before anything is made, so that a failed show leaves nothing behind.
    if (! options.getCoordinates)
        throw std::bad_function_call();

    // Without a usable target this returns null before taking the overlay, which then stays with
    // the caller.
    auto* container = createContainer (overlay, target, options);

    if (container == nullptr)
        return {};

    if (auto* parent = container->getParentComponent())
    {
        try
        {
            container->applyCoordinates (options.getCoordinates (*parent));
        }
        catch (...)
        {
            // Hand the overlay back and take the container away again.
            container->removeChildComponent (container->overlay.get());
            // The parameter is a reference to the caller's pointer, so the caller owns the overlay
            // again when the exception arrives.
            overlay = std::move (container->overlay);

            // The overlay outlives the container here and must not keep pointing at it.
            if (auto* o = dynamic_cast<Overlay*> (overlay.get()))
                o->container = nullptr;

            delete container;
            throw;
        }
    }

    return container->getWeakReference();
}

OverlayPlacer::Container* OverlayPlacer::createContainer (std::unique_ptr<juce::Component>& overlay, juce::Component* target,
                                                          const Options& options)
{
    // For a window the content component is covered, not the window with its frame.
    if (auto* window = dynamic_cast<juce::ResizableWindow*> (target))
        target = window->getContentComponent();

    if (target == nullptr)
        return nullptr;

    // Ownership of the overlay moves only now, after the target has been checked.
    auto* container = new Container (std::move (overlay), options);
    target->addAndMakeVisible (container, -1);
    target->addComponentListener (container);
    // Remembered so that the destructor can unregister from the same component.
    container->listenedTo = target;
    container->setAlwaysOnTop (true);

    if (options.grabKeyboardFocus)
    {
        container->setWantsKeyboardFocus (true);
        container->grabKeyboardFocus();
    }

    if (auto* shown = container->overlay.get())
    {
        container->addAndMakeVisible (shown);

        // Overlays that derive from the mix-in learn their container, and can use it to close
        // themselves.
        if (auto* mixIn = dynamic_cast<Overlay*> (shown))
            mixIn->container = container;
    }

    return container;
}

juce::WeakReference<OverlayPlacer::Container> OverlayPlacer::getWeakReference (Container* container)
{
    return container != nullptr ? container->getWeakReference() : juce::WeakReference<Container>();
}

void OverlayPlacer::startExitIfAlive (const juce::WeakReference<Container>& container)
{
    if (auto* c = container.get())
        c->startExit();
}
} // namespace tavrin
