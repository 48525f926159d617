#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace tavrin
{
// State shared between a waiting thread and the callbacks that wake it: two flags that the callbacks
// clear, and an event. Any thread may signal; one or more threads may wait.
class WakeUpSignal
{
public:
    std::atomic<int> firstFlag { 1 };
    std::atomic<int> secondFlag { 1 };

    // Sets the event under its mutex and wakes every waiting thread.
    void signal();
    // Waits until the event is set (or the time passes; a negative time waits for ever), then resets it.
    // True when it was set.
    bool wait (int timeoutMilliseconds);
    bool isSignalled() const;

private:
    mutable std::mutex mutex;
    std::condition_variable condition;
    bool signalled = false;
};

// Clears both flags, then signals.
void wakeUp (WakeUpSignal& signal);
// The same, then drops the caller's reference on the shared state (which may delete it).
void wakeUpAndRelease (std::shared_ptr<WakeUpSignal>& reference);
} // namespace tavrin
