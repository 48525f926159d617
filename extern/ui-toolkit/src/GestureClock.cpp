/*
 * Provides timers behind one interface, so that their users can run on real time or on a time
 * moved by hand. The system clock wraps juce::Timer, while the manual clock runs due callbacks
 * inside advance(). Manual timers enter and remove themselves in the clock's list of plain
 * pointers, and the clock clears their owner when it goes first.
 */
#include "ui-toolkit/GestureClock.h"

#include <algorithm>

namespace tavrin
{
namespace
{
    class SystemTimer : public GestureClock::Timer, private juce::Timer
    {
    public:
        explicit SystemTimer (std::function<void()> callbackToUse) : callback (std::move (callbackToUse)) {}
        ~SystemTimer() override { juce::Timer::stopTimer(); }

        void start (int intervalMs) override { juce::Timer::startTimer (intervalMs); }
        void stop() override { juce::Timer::stopTimer(); }
        bool isRunning() const override { return juce::Timer::isTimerRunning(); }

    private:
        void timerCallback() override
        {
            if (callback)
                callback();
        }

        std::function<void()> callback;
    };

    class SystemClock : public GestureClock
    {
    public:
        std::unique_ptr<Timer> createTimer (std::function<void()> callback) override
        {
            return std::make_unique<SystemTimer> (std::move (callback));
        }
    };
} // namespace

GestureClock& GestureClock::getSystemClock()
{
    static SystemClock clock;
    return clock;
}

class ManualGestureClock::ManualTimer : public GestureClock::Timer
{
public:
    ManualTimer (ManualGestureClock& ownerToUse, std::function<void()> callbackToUse)
        : owner (&ownerToUse), callback (std::move (callbackToUse))
    {
        owner->timers.push_back (this);
    }

    ~ManualTimer() override
    {
        if (owner != nullptr)
            owner->timers.erase (std::remove (owner->timers.begin(), owner->timers.end(), this), owner->timers.end());
    }

    void start (int intervalMs) override
    {
        // As juce::Timer: an interval below 1 ms runs every millisecond.
        interval = std::max (1, intervalMs);
        running = true;
        // Starting a running timer again moves its due time, counted from the clock's current
        // time.
        dueMs = (owner != nullptr ? owner->nowMs : 0) + interval;
    }

    void stop() override { running = false; }
    bool isRunning() const override { return running; }

    ManualGestureClock* owner;
    std::function<void()> callback;
    juce::int64 dueMs = 0;
    int interval = 1;
    bool running = false;
};

ManualGestureClock::~ManualGestureClock()
{
    // Timers may outlive the clock; they then never run again.
    for (auto* timer : timers)
        timer->owner = nullptr;
}

std::unique_ptr<GestureClock::Timer> ManualGestureClock::createTimer (std::function<void()> callback)
{
    return std::make_unique<ManualTimer> (*this, std::move (callback));
}

// Runs callbacks in order of due time, with nowMs set to that time for each. From 0, a 10 ms timer
// and advance (25) give calls at 10 and 20, then nowMs is 25 and the next call is due at 30. A
// negative step counts as 0.
void ManualGestureClock::advance (int milliseconds)
{
    const auto endMs = nowMs + std::max (0, milliseconds);

    // A callback may start, stop or delete any timer, this one included: look again after each.
    for (;;)
    {
        ManualTimer* next = nullptr;

        // The strict comparison gives equal due times to the timer that was created first.
        for (auto* timer : timers)
            if (timer->running && timer->dueMs <= endMs && (next == nullptr || timer->dueMs < next->dueMs))
                next = timer;

        if (next == nullptr)
            break;

        nowMs = next->dueMs;
        // Rescheduled before the callback, so that a start() or stop() made inside it has the last
        // word.
        next->dueMs = nowMs + next->interval;

        if (next->callback)
            next->callback();
    }

    nowMs = endMs;
}

int ManualGestureClock::getNumRunningTimers() const
{
    return (int) std::count_if (timers.begin(), timers.end(), [] (const ManualTimer* t) { return t->running; });
}
} // namespace tavrin
