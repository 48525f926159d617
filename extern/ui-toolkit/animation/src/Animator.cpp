/*
 * Plays staged animations on the frames of a ticker. The builders collect stages, build() turns
 * them into an Animator, and addAnimator hands its shared Impl to an updater as a weak reference.
 * A frame then travels from Ticker::tickListeners through AnimatorUpdater::update to Impl::update,
 * which works out the progress and calls the stage's callbacks. As these may destroy animators,
 * updaters or tickers, the two outer loops run over copies of their lists and check a shared alive
 * flag before touching members again.
 */
#include "ui-toolkit/animation/Animator.h"

#include "ui-toolkit/animation/AnimatorUpdater.h"

#include <algorithm>
#include <cmath>

namespace tavrin::animation
{
// Lives behind a shared pointer so that moving the Animator leaves the updaters' weak references
// valid.
struct Animator::Impl
{
    // A timeline runs once: complete and cancelled are final, and nothing leads back to idle.
    enum class State
    {
        idle,
        waitingForFirstFrame,
        running,
        complete,
        cancelled
    };

    explicit Impl (std::vector<Stage> s) : stages (std::move (s)) {}

    void startAt (double timeMs)
    {
        state = State::running;
        stageStartMs = timeMs;
        stageIndex = 0;
    }

    // Runs the timeline up to the time; false once finished or cancelled. Callbacks may destroy the
    // owning Animator or start others: the caller holds this Impl alive, and nothing runs after a
    // cancellation.
    bool update (double timeMs)
    {
        if (state == State::waitingForFirstFrame)
            startAt (timeMs);

        while (state == State::running && stageIndex < stages.size())
        {
            const auto& stage = stages[stageIndex];
            const auto elapsed = timeMs - stageStartMs;

            // A start time read during a frame can lie after that frame's time, and float rounding
            // can end a stage a hair early. Wait for a later frame then, rather than report
            // negative progress.
            if (stage.durationMs > 0.0 && elapsed < 0.0)
                return true;

            // A stage without a positive duration is finished at once, which also avoids dividing
            // by zero.
            const auto progress = stage.durationMs > 0.0 ? (float) std::min (1.0, elapsed / stage.durationMs) : 1.0f;

            if (stage.onValue)
            {
                stage.onValue (stage.easing ? stage.easing (progress) : progress);

                // The callback may have cancelled or destroyed the animator, so onComplete must
                // not follow.
                if (state != State::running)
                    return false;
            }

            if (progress < 1.0f)
                return true;

            // The next stage starts where this one ended, not at this frame, so no time is lost.
            stageStartMs += std::max (0.0, stage.durationMs);
            // Stages of 100 and 200 ms started at 1000, with a frame at 1130: the first reports 1
            // and ends at 1100, then the loop gives the second 30 / 200 = 0.15 in the same frame.
            ++stageIndex;

            // Set before the last onComplete, so that isComplete() is already true inside it.
            if (stageIndex == stages.size())
                state = State::complete;

            if (stage.onComplete)
                stage.onComplete();
        }

        return state == State::running;
    }

    std::vector<Stage> stages;
    State state = State::idle;
    size_t stageIndex = 0;
    double stageStartMs = 0.0;
    // The clock of the updater the animator was added to, while that updater exists.
    Ticker* clock = nullptr;
    std::weak_ptr<bool> clockAlive;
};

Animator::Animator() = default;
Animator::Animator (std::vector<Stage> stages) : impl (std::make_shared<Impl> (std::move (stages))) {}
Animator::Animator (Animator&&) noexcept = default;

Animator& Animator::operator= (Animator&& other) noexcept
{
    if (this != &other)
    {
        // Releasing the old Impl is not enough: an update in progress holds it too and would carry
        // on with its stages.
        cancel();
        impl = std::move (other.impl);
    }

    return *this;
}

Animator::~Animator()
{
    cancel();
}

void Animator::start()
{
    // Just an idle animator can start, so a second call does not rewind the timeline.
    if (impl == nullptr || impl->state != Impl::State::idle)
        return;

    const auto clockAlive = impl->clockAlive.lock();

    // The flag's value matters as well as its existence: an updater destroyed by a callback in its
    // own update() leaves the flag held there, but false, and the clock may be gone.
    if (impl->clock != nullptr && clockAlive != nullptr && *clockAlive)
        impl->startAt (impl->clock->getTimeMs());
    else
        impl->state = Impl::State::waitingForFirstFrame;
}

void Animator::cancel()
{
    // A finished animator stays complete; one cancelled while idle can no longer be started.
    if (impl != nullptr && impl->state != Impl::State::complete)
        impl->state = Impl::State::cancelled;
}

bool Animator::isRunning() const
{
    return impl != nullptr
           && (impl->state == Impl::State::running || impl->state == Impl::State::waitingForFirstFrame);
}

bool Animator::isComplete() const
{
    return impl != nullptr && impl->state == Impl::State::complete;
}

double Animator::getTotalDurationMs() const
{
    double total = 0.0;

    // Negative durations count as zero, as they do when the timeline runs.
    if (impl != nullptr)
        for (const auto& stage : impl->stages)
            total += std::max (0.0, stage.durationMs);

    return total;
}

//==============================================================================
ValueAnimatorBuilder ValueAnimatorBuilder::withDurationMs (double durationMs) const
{
    // Each with... method changes a copy, so one builder can serve as a template for several.
    auto copy = *this;
    copy.stage.durationMs = durationMs;
    return copy;
}

ValueAnimatorBuilder ValueAnimatorBuilder::withEasing (Easing easing) const
{
    auto copy = *this;
    copy.stage.easing = std::move (easing);
    return copy;
}

ValueAnimatorBuilder ValueAnimatorBuilder::withValueChangedCallback (std::function<void (float)> onValue) const
{
    auto copy = *this;
    copy.stage.onValue = std::move (onValue);
    return copy;
}

ValueAnimatorBuilder ValueAnimatorBuilder::withOnCompleteCallback (std::function<void()> onComplete) const
{
    auto copy = *this;
    copy.stage.onComplete = std::move (onComplete);
    return copy;
}

Animator ValueAnimatorBuilder::build() const
{
    return Animator ({ stage });
}

AnimatorSetBuilder::AnimatorSetBuilder (double delayMs)
{
    followedBy (delayMs);
}

AnimatorSetBuilder::AnimatorSetBuilder (const ValueAnimatorBuilder& first)
{
    followedBy (first);
}

AnimatorSetBuilder& AnimatorSetBuilder::followedBy (const ValueAnimatorBuilder& next)
{
    stages.push_back (next.getStage());
    return *this;
}

AnimatorSetBuilder& AnimatorSetBuilder::followedBy (double delayMs)
{
    // A delay is a stage without callbacks: it only lets time pass.
    Animator::Stage delay;
    delay.durationMs = delayMs;
    stages.push_back (std::move (delay));
    return *this;
}

Animator AnimatorSetBuilder::build() const
{
    return Animator (stages);
}

//==============================================================================
AnimatorUpdater::AnimatorUpdater (Ticker& tickerToUse) : ticker (tickerToUse), alive (std::make_shared<bool> (true))
{
    ticker.addListener (this);
}

// ownedTicker is declared before the reference, so it is already set when the reference binds to
// what it owns.
AnimatorUpdater::AnimatorUpdater (std::unique_ptr<Ticker> tickerToOwn)
    : ownedTicker (std::move (tickerToOwn)), ticker (*ownedTicker), alive (std::make_shared<bool> (true))
{
    ticker.addListener (this);
}

AnimatorUpdater::~AnimatorUpdater()
{
    *alive = false;
    // An owned ticker still exists here, as members go after this body; a borrowed one must
    // outlive the updater.
    ticker.removeListener (this);
}

void AnimatorUpdater::addAnimator (const Animator& animator)
{
    if (animator.impl == nullptr)
        return;

    // When an animator is added to several updaters, the last one supplies the start time.
    animator.impl->clock = &ticker;
    animator.impl->clockAlive = alive;
    animators.push_back (animator.impl);
}

void AnimatorUpdater::update (double timeMs)
{
    // Callbacks may add animators (they run from the next frame), destroy them (they drop out), or
    // destroy this updater (nothing more is touched then).
    const auto stillAlive = alive;
    const auto current = animators;

    for (const auto& weak : current)
    {
        // The lock keeps the Impl alive through its callbacks, even if they destroy the Animator.
        if (const auto animator = weak.lock())
            animator->update (timeMs);

        if (! *stillAlive)
            return;
    }

    // Idle animators stay listed, so they can be added first and started later.
    animators.erase (std::remove_if (animators.begin(), animators.end(),
                                     [] (const std::weak_ptr<Animator::Impl>& weak) {
                                         const auto animator = weak.lock();
                                         return animator == nullptr
                                                || animator->state == Animator::Impl::State::complete
                                                || animator->state == Animator::Impl::State::cancelled;
                                     }),
                     animators.end());
}

VBlankAnimatorUpdater::VBlankAnimatorUpdater (juce::Component& component)
    : AnimatorUpdater (std::make_unique<VBlankTicker> (component))
{
}

//==============================================================================
Ticker::Ticker() : alive (std::make_shared<bool> (true))
{
}

Ticker::~Ticker()
{
    *alive = false;
}

void Ticker::addListener (Listener* listener)
{
    // A listener added twice is still called once per frame.
    if (std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void Ticker::removeListener (Listener* listener)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

void Ticker::tickListeners (double timeMs)
{
    const auto stillAlive = alive;
    const auto current = listeners;

    for (auto* listener : current)
    {
        // Must come before the search below, which reads a member of a ticker that may be gone.
        if (! *stillAlive)
            return;

        // An earlier listener may have removed, and even deleted, this one during the same frame.
        if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->tick (timeMs);
    }
}

VBlankTicker::VBlankTicker (juce::Component& component)
    : attachment (&component, [this] { tickListeners (getTimeMs()); })
{
}

double VBlankTicker::getTimeMs() const
{
    // Reads the clock at the moment of the call, so a start() inside a callback can get a time
    // later than the frame's.
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace tavrin::animation
