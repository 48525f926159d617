#pragma once

#include "Easings.h"

#include <memory>
#include <vector>

namespace tavrin::animation
{
class AnimatorUpdater;

// A running animation: a sequence of timed stages, each optionally reporting its eased progress and
// announcing its end. The Animator owns it; updaters only look at it. Destroying the Animator (or
// cancel()) stops it at once and silently: no further values and no completion callbacks.
class Animator
{
public:
    struct Stage
    {
        double durationMs = 0.0;
        Easing easing;                         // applied to the linear progress; none: linear
        std::function<void (float)> onValue;   // the eased progress, every frame of the stage
        std::function<void()> onComplete;      // once, after the stage's last value
    };

    Animator();
    explicit Animator (std::vector<Stage> stages);
    Animator (Animator&&) noexcept;
    Animator& operator= (Animator&&) noexcept;
    ~Animator();

    // Starts the timeline: at the updater's current time when added to one, else at the next frame.
    void start();
    void cancel();

    bool isRunning() const;
    bool isComplete() const;
    double getTotalDurationMs() const;

private:
    friend class AnimatorUpdater;
    struct Impl;
    std::shared_ptr<Impl> impl;
};

// A value animator: one stage over its duration, with the "ease" curve unless another easing is given.
class ValueAnimatorBuilder
{
public:
    ValueAnimatorBuilder withDurationMs (double durationMs) const;
    ValueAnimatorBuilder withEasing (Easing easing) const;
    ValueAnimatorBuilder withValueChangedCallback (std::function<void (float)> onValue) const;
    ValueAnimatorBuilder withOnCompleteCallback (std::function<void()> onComplete) const;

    Animator build() const;
    const Animator::Stage& getStage() const noexcept { return stage; }

private:
    Animator::Stage stage { 300.0, Easings::createEase(), {}, {} };
};

// Stages run one after the other: a delay or a value animator, then what follows.
class AnimatorSetBuilder
{
public:
    explicit AnimatorSetBuilder (double delayMs);
    explicit AnimatorSetBuilder (const ValueAnimatorBuilder& first);

    AnimatorSetBuilder& followedBy (const ValueAnimatorBuilder& next);
    AnimatorSetBuilder& followedBy (double delayMs);

    Animator build() const;

private:
    std::vector<Animator::Stage> stages;
};
} // namespace tavrin::animation
