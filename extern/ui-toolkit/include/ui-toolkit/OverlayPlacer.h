#pragma once

#include "JuceHeaders.h"

#include <functional>
#include <memory>

namespace tavrin
{
// Puts an overlay component above a component's content, in a transparent full-size container that
// follows the covered component, optionally paints a backdrop, closes on a backdrop click or Escape,
// calls an exit callback once and then deletes itself with the overlay. Message thread only.
class OverlayPlacer
{
public:
    struct Coordinates
    {
        enum Space : int
        {
            local = 0, // in the covered component's space
            screen = 1
        };

        Coordinates() = default;
        Coordinates (juce::Rectangle<int> boundsToUse, Space spaceToUse = local) : bounds (boundsToUse), space (spaceToUse) {}

        // The bounds in the component's local space (unchanged for `local` or without a component).
        juce::Rectangle<int> resolve (const juce::Component* component) const;

        juce::Rectangle<int> bounds;
        Space space = local;
    };

    enum Mode : int
    {
        clickThrough = 0, // only the overlay takes clicks; keys are ignored
        dismissable = 1   // a click on the backdrop or Escape closes, as shouldExit allows
    };

    struct Options
    {
        Mode mode = clickThrough;
        // The overlay's place, from the covered component; required by show().
        std::function<Coordinates (const juce::Component&)> getCoordinates;
        // In `dismissable` mode: whether this click or key (exactly one is given) closes the overlay.
        std::function<bool (const juce::MouseEvent*, const juce::KeyPress*)> shouldExit;
        std::function<void (const juce::Component&, juce::Graphics&)> paintContainer;
        std::function<void()> onExit; // once, when the overlay starts to leave
        bool grabKeyboardFocus = false;
    };

    class Container;

    // Mix-in for overlay components that want to close themselves (startExitIfAlive (container)).
    struct Overlay
    {
        juce::WeakReference<Container> container;
    };

    class Container : public juce::Component,
                      public juce::ComponentListener,
                      public juce::DeletedAtShutdown,
                      public juce::ChangeListener
    {
    public:
        Container (std::unique_ptr<juce::Component> overlayToShow, const Options& optionsToUse);
        ~Container() override;

        // Spans the parent and places the overlay; needs a parent.
        void applyCoordinates (const Coordinates& coordinates);

        // Starts the exit once: calls onExit and posts the deletion (with the default exit, at once).
        void startExit();

        // Calls onExit if not yet done, then deletes the container on a later turn of the message loop
        // or, with false, at once under the message-manager lock (from any thread).
        void exit (bool deleteAsynchronously);

        juce::WeakReference<Container> getWeakReference();
        juce::Component* getOverlay() const noexcept { return overlay.get(); }
        const Options& getOptions() const noexcept { return options; }

        void mouseUp (const juce::MouseEvent& event) override;
        bool keyPressed (const juce::KeyPress& key) override;
        void paint (juce::Graphics& g) override;

    private:
        void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
        void componentBeingDeleted (juce::Component& component) override;
        void changeListenerCallback (juce::ChangeBroadcaster* source) override;
        void notifyExit();

        std::unique_ptr<juce::Component> overlay;
        Options options;
        juce::Point<int> exitOffset;
        juce::Point<int> exitSize;
        float exitAlpha = 1.0f;
        int exitDurationMs = 200;
        bool exitUsesProxy = false;
        double exitStartSpeed = 1.0;
        double exitEndSpeed = 0.0;
        juce::ComponentAnimator animator;
        bool exitNotified = false;
        juce::Component* listenedTo = nullptr;

        friend class OverlayPlacer;

        JUCE_DECLARE_WEAK_REFERENCEABLE (Container)
        JUCE_DECLARE_NON_COPYABLE (Container)
    };

    // Shows the overlay over the target (a window's content when the target is a juce::ResizableWindow).
    // Empty on failure; the overlay then stays with the caller. Throws std::bad_function_call, before
    // anything is made, when options.getCoordinates is empty.
    static juce::WeakReference<Container> show (std::unique_ptr<juce::Component>&& overlay, juce::Component* target,
                                                const Options& options);

    // The container attached to the target, not yet placed; null (the overlay left with the caller)
    // without a target.
    static Container* createContainer (std::unique_ptr<juce::Component>& overlay, juce::Component* target,
                                       const Options& options);

    static juce::WeakReference<Container> getWeakReference (Container* container);
    static void startExitIfAlive (const juce::WeakReference<Container>& container);
};
} // namespace tavrin
