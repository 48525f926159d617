#pragma once

#include <ui-toolkit/AsyncCallback.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

// A function run on the message thread at the request of any thread. Requested on the message thread it
// runs at once; from any other thread (parameter listeners on the audio thread) the request only sets an
// atomic flag, which a message-thread timer polls: posting a message would take the message queue's
// lock on the audio thread. Requests before the next poll give one call.
//
// Construct and destroy on the message thread.
class PolledCallback final : private juce::Timer
{
public:
    explicit PolledCallback (std::function<void()> function);
    ~PolledCallback() override;

    // Any thread; lock-free and allocation-free.
    void request() noexcept;

    static constexpr int pollIntervalMilliseconds = 20;

private:
    void timerCallback() override;

    tavrin::AsyncCallback callback;
    std::atomic<bool> pending { false };

    JUCE_DECLARE_NON_COPYABLE (PolledCallback)
};
