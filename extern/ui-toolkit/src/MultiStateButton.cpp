/*
 * Shows one of several owned states and switches between them, optionally after the current state
 * has played a leaving animation. A click or a direct call asks for a switch; the timer repaints
 * the current state and completes a postponed switch when that state's progress reaches 1.
 */
#include "ui-toolkit/MultiStateButton.h"

namespace tavrin
{
MultiStateButton::MultiStateButton (bool cycle) : cycleOnClick (cycle)
{
}

MultiStateButton::~MultiStateButton()
{
    states.clear();
    stopTimer();
    setTooltip ({});
}

void MultiStateButton::addState (std::unique_ptr<State> state)
{
    if (state != nullptr)
        states.add (state.release());
}

void MultiStateButton::setState (int index, bool animate)
{
    if (index < 0 || index >= states.size() || index == currentState)
        return;

    auto* current = states[currentState];

    if (animate && current != nullptr && current->getFrameRate() != 0)
    {
        // The timer finishes the switch once the leave animation is over.
        current->startLeaving();
        pendingSwitch = true;
        pendingState = index;
        return;
    }

    currentState = index;

    if (current != nullptr)
        current->left();

    auto* next = states[currentState];
    next->entered();
    const auto frameRate = next->getFrameRate();

    // The interval is whole milliseconds, so 60 frames per second gives 1000 / 60 = 16 ms. A state
    // without a frame rate needs no timer.
    if (frameRate > 0)
        startTimer (1000 / frameRate);
    else
        stopTimer();

    repaint();
    listeners.call ([this] (Listener& l) { l.multiStateButtonStateChanged (*this); });
}

void MultiStateButton::mouseUp (const juce::MouseEvent& event)
{
    lastClickModifiers = event.mods;

    // While a state is leaving, a click only records its modifiers: it neither moves on nor
    // reaches the listeners.
    if (pendingSwitch)
        return;

    // Wraps round: with three states, index 2 leads to (2 + 1) % 3 = 0.
    if (cycleOnClick && states.size() > 0)
        setState ((currentState + 1) % states.size(), true);

    listeners.call ([this] (Listener& l) { l.multiStateButtonClicked (*this); });
}

void MultiStateButton::paint (juce::Graphics& g)
{
    if (auto* state = states[currentState])
        state->paint (g, getLocalBounds().toFloat(), isMouseOver(), isMouseButtonDown());
}

void MultiStateButton::timerCallback()
{
    repaint();

    if (pendingSwitch)
        if (auto* state = states[currentState]; state != nullptr && state->getProgress() == 1.0f)
        {
            // Cleared first, then switched without animation, so that the leaving phase does not
            // start again.
            pendingSwitch = false;
            setState (pendingState, false);
        }
}
} // namespace tavrin
