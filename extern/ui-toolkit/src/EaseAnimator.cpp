/*
 * Moves a value between 0 and 1 over time and reports it, shaped by an easing curve, to a
 * callback. Four states decide what a request does: an ease in may interrupt an ease out, but an
 * ease out asked for during an ease in waits until that has finished. easeIn and easeOut change
 * the state and start a run through animate. The stored value stays uneased; the curve is applied
 * when it is read or reported.
 */
#include "ui-toolkit/EaseAnimator.h"

#include <cmath>

namespace tavrin
{
namespace
{
    std::unique_ptr<animation::Ticker> makeTicker (juce::Component& component, animation::Ticker* ticker)
    {
        // Null when the caller brings a ticker; otherwise one is made from the component and
        // handed to the updater.
        return ticker != nullptr ? nullptr : std::make_unique<animation::VBlankTicker> (component);
    }
} // namespace

const animation::Easing& EaseAnimator::Options::getDefaultEasing()
{
    static const auto easing = animation::Easings::createCubicBezier (0.42f, 0.0f, 1.0f, 1.0f);
    return easing;
}

EaseAnimator::EaseAnimator (juce::Component& component, std::function<void (float)> callback, Options optionsToUse,
                            animation::Ticker* ticker)
    : options (std::move (optionsToUse)),
      updater (ticker != nullptr ? animation::AnimatorUpdater (*ticker) : animation::AnimatorUpdater (makeTicker (component, ticker))),
      valueCallback (std::move (callback))
{
}

void EaseAnimator::easeIn()
{
    switch (state)
    {
        // Out also covers an ease out still under way, which the new run replaces from the value
        // it has reached.
        case Out:
            state = EasingIn;
            startEaseIn();
            break;
        case InThenOut:
            state = EasingIn; // the pending ease out is dropped; the running ease in goes on
            break;
        case EasingIn:
        case In:
            break;
    }
}

void EaseAnimator::easeOut()
{
    switch (state)
    {
        case EasingIn:
            state = InThenOut; // the ease in finishes first
            break;
        case In:
            state = Out;
            startEaseOut();
            break;
        case Out:
        case InThenOut:
            break;
    }
}

void EaseAnimator::setValue (float newValue)
{
    // Neither the state nor a running animation changes, so the next frame of a run overwrites
    // this value.
    value = newValue;
    report (value);
}

float EaseAnimator::getEasedValue() const
{
    return eased (value);
}

float EaseAnimator::eased (float v) const
{
    return options.easing ? options.easing (v) : v;
}

void EaseAnimator::report (float v)
{
    if (valueCallback)
        valueCallback (eased (v));
}

void EaseAnimator::startEaseIn()
{
    // The ease in goes on from the current value and takes the remaining share of its duration.
    const auto duration = (1.0 - (double) value) * options.easeInDuration;

    // From 0.75 with a duration of 0.4 s, 0.1 s remains. Less than a millisecond would be
    // truncated to zero in animate, so the ease in ends at once, without its delay.
    if (duration < 0.001)
    {
        finishEaseIn();
        return;
    }

    // Copied, as the callback below changes value on each frame while its formula needs the
    // starting point.
    const auto start = value;
    animate (options.easeInDelay, duration,
             [this, start] (float p) { value = (1.0f - start) * p + start; report (value); },
             [this] { finishEaseIn(); });
}

void EaseAnimator::finishEaseIn()
{
    currentAnimator.reset();
    value = 1.0f;
    report (1.0f);

    if (state == InThenOut)
    {
        state = Out;
        startEaseOut();
    }
    else if (state == EasingIn)
    {
        state = In;
    }
}

void EaseAnimator::startEaseOut()
{
    // The run starts at 1 whatever value holds, and reports pass back along the same curve as the
    // ease in.
    animate (options.easeOutDelay, options.easeOutDuration,
             [this] (float p) { value = 1.0f - p; report (value); },
             [this] { currentAnimator.reset(); value = 0.0f; report (0.0f); });
}

void EaseAnimator::animate (double delaySeconds, double durationSeconds, std::function<void (float)> onValue,
                            std::function<void()> onComplete)
{
    // Whole milliseconds, truncated towards zero.
    const auto delayMs = std::trunc (delaySeconds * 1000.0);
    const auto durationMs = std::trunc (durationSeconds * 1000.0);

    const auto valueAnimator = animation::ValueAnimatorBuilder()
                                   .withDurationMs (durationMs)
                                   .withValueChangedCallback (std::move (onValue))
                                   .withOnCompleteCallback (std::move (onComplete));

    // Replacing the animator cancels the one in progress without its completion.
    currentAnimator = std::make_unique<animation::Animator> (animation::AnimatorSetBuilder (delayMs).followedBy (valueAnimator).build());
    updater.addAnimator (*currentAnimator);
    currentAnimator->start();
}
} // namespace tavrin
