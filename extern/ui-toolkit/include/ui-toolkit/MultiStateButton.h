#pragma once

#include "JuceHeaders.h"

namespace tavrin
{
// A button that shows one of several states, each painting itself and possibly animated. A click may
// advance to the next state; a state with a frame rate plays its leave animation before the switch,
// and clicks are ignored until it has finished. Message thread only.
class MultiStateButton : public juce::Component, public juce::SettableTooltipClient, public juce::Timer
{
public:
    class State
    {
    public:
        virtual ~State() = default;
        virtual void paint (juce::Graphics& g, juce::Rectangle<float> bounds, bool isMouseOver, bool isMouseDown) = 0;
        // Frames per second while shown; 0 for a still state.
        virtual int getFrameRate() = 0;
        // 1.0 once the leave animation has finished.
        virtual float getProgress() = 0;
        virtual void startLeaving() = 0;
        virtual void entered() = 0;
        virtual void left() = 0;
    };

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void multiStateButtonClicked (MultiStateButton& button) = 0;
        virtual void multiStateButtonStateChanged (MultiStateButton& button) = 0;
    };

    explicit MultiStateButton (bool cycleOnClick = true);
    ~MultiStateButton() override;

    // The button owns the state. The first state added is shown (without being told that it entered).
    void addState (std::unique_ptr<State> state);

    int getNumStates() const noexcept { return states.size(); }
    int getCurrentState() const noexcept { return currentState; }
    // Ignored for an index out of range or the current one.
    void setState (int index, bool animate);

    bool isSwitchPending() const noexcept { return pendingSwitch; }
    juce::ModifierKeys getLastClickModifiers() const noexcept { return lastClickModifiers; }
    void setCycleOnClick (bool shouldCycle) noexcept { cycleOnClick = shouldCycle; }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

private:
    int currentState = 0;
    bool cycleOnClick;
    juce::OwnedArray<State> states;
    juce::ListenerList<Listener> listeners;
    juce::ModifierKeys lastClickModifiers;
    bool pendingSwitch = false;
    int pendingState = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiStateButton)
};
} // namespace tavrin
