#pragma once

#include "Animator.h"
#include "Ticker.h"

namespace tavrin::animation
{
// Advances the animators added to it on every frame of its ticker. It keeps only weak references:
// an animator destroyed by its owner simply drops out.
class AnimatorUpdater : private Ticker::Listener
{
public:
    explicit AnimatorUpdater (Ticker& tickerToUse);                  // not owned
    explicit AnimatorUpdater (std::unique_ptr<Ticker> tickerToOwn);
    ~AnimatorUpdater() override;

    void addAnimator (const Animator& animator);

    // One frame at the given time; the ticker calls it, tests may too.
    void update (double timeMs);

    Ticker& getTicker() noexcept { return ticker; }

private:
    void tick (double timeMs) override { update (timeMs); }

    std::unique_ptr<Ticker> ownedTicker;
    Ticker& ticker;
    std::vector<std::weak_ptr<Animator::Impl>> animators;
    std::shared_ptr<bool> alive;

    JUCE_DECLARE_NON_COPYABLE (AnimatorUpdater)
};

// An updater paced by the display refresh of the component's window.
class VBlankAnimatorUpdater : public AnimatorUpdater
{
public:
    explicit VBlankAnimatorUpdater (juce::Component& component);
};
} // namespace tavrin::animation
