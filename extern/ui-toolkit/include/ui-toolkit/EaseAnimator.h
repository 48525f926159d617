#pragma once

#include "JuceHeaders.h"
#include "ui-toolkit/animation/AnimatorUpdater.h"

namespace tavrin
{
// Drives one value between 0 and 1 with a delayed ease in and a delayed ease out, and reports every new
// value, shaped by the easing, to the callback. Paced by the display refresh; message thread only.
class EaseAnimator
{
public:
    struct Options
    {
        double easeInDelay = 0.0;     // seconds before an ease in starts
        double easeInDuration = 0.4;  // seconds of a full ease in from 0 to 1
        double easeOutDelay = 1.0;    // seconds before an ease out starts
        double easeOutDuration = 0.4; // seconds of the ease out from 1 to 0
        animation::Easing easing = getDefaultEasing();

        // cubic-bezier (0.42, 0, 1, 1), made once per process.
        static const animation::Easing& getDefaultEasing();
    };

    enum State : int
    {
        Out = 0,       // at 0, easing out, or waiting for an ease out to start
        InThenOut = 1, // easing in; an ease out follows as soon as the ease in finishes
        EasingIn = 2,
        In = 3         // fully in (value 1)
    };

    // Frames come from the display refresh of the component's window, or from the given ticker.
    EaseAnimator (juce::Component& component, std::function<void (float)> valueCallback, Options options,
                  animation::Ticker* ticker = nullptr);

    void easeIn();
    void easeOut();

    // Sets the uneased value and reports it eased; neither the state nor a running ease changes.
    void setValue (float newValue);
    float getEasedValue() const;

    State getState() const noexcept { return state; }

private:
    void startEaseIn();
    void startEaseOut();
    void finishEaseIn();
    void animate (double delaySeconds, double durationSeconds, std::function<void (float)> onValue,
                  std::function<void()> onComplete);
    float eased (float v) const;
    void report (float v);

    Options options;
    animation::AnimatorUpdater updater;
    std::unique_ptr<animation::Animator> currentAnimator;
    std::function<void (float)> valueCallback;
    State state = Out;
    float value = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (EaseAnimator)
};
} // namespace tavrin
