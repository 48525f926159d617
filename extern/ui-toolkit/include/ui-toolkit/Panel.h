#pragma once

#include "DropShadowFX.h"
#include "JuceHeaders.h"

#include <atomic>

namespace tavrin
{
// The toolkit's floating window base (message dialogs derive from it): a rounded, shadowed panel centred
// over an owner, over the plug-in window (BasePeer) under the mouse or over the display under the mouse;
// dragged by its background; usually modal, ending on Escape; closing itself when the window it watches
// goes away. A panel that closes itself from one of its callbacks is deleted from the next message-loop
// turn, so the callback's caller never runs on a deleted panel. Message thread only; show() called on
// another thread runs on the message thread and returns when it has.
class Panel : public juce::Component, public juce::ComponentListener
{
public:
    Panel (juce::Rectangle<int> initialBounds, juce::Component* owner);
    ~Panel() override;

    // Places and shows the panel; a requested area with a positive size centres the panel in it.
    void show (juce::Rectangle<int> requestedArea = {});

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void broughtToFront() override;
    bool canModalEventBeSentToComponent (const juce::Component* target) override;
    void inputAttemptWhenModal() override;

    // The plug-in window under the mouse on the desktop, which the panel watches.
    virtual juce::Component* findPeerComponent();
    virtual int getResult() const { return result; }

    void componentVisibilityChanged (juce::Component& c) override;
    void componentBeingDeleted (juce::Component& c) override;

    juce::Component* getWatchedComponent() const { return watched.getComponent(); }
    bool isClosing() const noexcept { return closing.load() != 0; }
    const DropShadowFX& getShadow() const noexcept { return shadow; }

protected:
    juce::Component::SafePointer<juce::Component> owner;
    int result = 0;
    DropShadowFX shadow;
    juce::ModalComponentManager::Callback* modalCallback = nullptr; // handed over to the modal state
    bool closeOnOutsideClick = false;
    bool isModal = true;
    bool keepWhenDismissed = false;
    bool closeOnDoubleClick = false;
    juce::Point<int> dragStart;
    juce::Rectangle<int> preferredBounds;

private:
    void showOnMessageThread (juce::Rectangle<int> requestedArea);
    void watch (juce::Component* component);
    void stopWatching();
    void closeAsynchronously();

    juce::Component::SafePointer<juce::Component> watched;
    std::atomic<int> closing { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panel)
};
} // namespace tavrin
