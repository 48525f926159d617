#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace tavrin::animation
{
// A source of frames: tells its listeners, once per frame, the frame's time in milliseconds.
class Ticker
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void tick (double timeMs) = 0;
    };

    Ticker();
    virtual ~Ticker();

    // The time of the current frame in milliseconds, on the clock the ticks use.
    virtual double getTimeMs() const = 0;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

protected:
    // Listeners may remove themselves, or destroy this ticker, from inside their tick.
    void tickListeners (double timeMs);

private:
    std::vector<Listener*> listeners;
    std::shared_ptr<bool> alive;

    JUCE_DECLARE_NON_COPYABLE (Ticker)
};

// Frames at the display refresh of the display a component is shown on (none while it has no window).
class VBlankTicker : public Ticker
{
public:
    explicit VBlankTicker (juce::Component& component);

    double getTimeMs() const override;

private:
    juce::VBlankAttachment attachment;
};

// Frames on demand: advance() moves its clock on and ticks. For tests and offline rendering.
class ManualTicker : public Ticker
{
public:
    explicit ManualTicker (double startTimeMs = 0.0) : timeMs (startTimeMs) {}

    double getTimeMs() const override { return timeMs; }

    void advance (double milliseconds)
    {
        timeMs += milliseconds;
        tickListeners (timeMs);
    }

private:
    double timeMs;
};
} // namespace tavrin::animation
