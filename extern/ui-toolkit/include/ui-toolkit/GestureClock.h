#pragma once

#include "JuceHeaders.h"

#include <functional>
#include <memory>
#include <vector>

namespace tavrin
{
// Where the click aggregator and the gesture classifier get their timers from: the message thread's
// timers in a running program, a clock that tests move on by hand otherwise. Message thread only.
class GestureClock
{
public:
    // A repeating timer like juce::Timer: once started it calls back every interval until stopped.
    class Timer
    {
    public:
        virtual ~Timer() = default;
        virtual void start (int intervalMs) = 0;
        virtual void stop() = 0;
        virtual bool isRunning() const = 0;
    };

    virtual ~GestureClock() = default;

    virtual std::unique_ptr<Timer> createTimer (std::function<void()> callback) = 0;

    // juce::Timer underneath; lives for the whole process.
    static GestureClock& getSystemClock();
};

// Time moves only through advance(), which runs every timer that falls due on the way, in time order.
class ManualGestureClock : public GestureClock
{
public:
    ManualGestureClock() = default;
    ~ManualGestureClock() override;

    std::unique_ptr<Timer> createTimer (std::function<void()> callback) override;

    void advance (int milliseconds);
    juce::int64 getTimeMs() const noexcept { return nowMs; }
    int getNumRunningTimers() const;

private:
    class ManualTimer;

    std::vector<ManualTimer*> timers;
    juce::int64 nowMs = 0;

    JUCE_DECLARE_NON_COPYABLE (ManualGestureClock)
};
} // namespace tavrin
