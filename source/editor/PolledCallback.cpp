/*
 * Runs the callback at once on the message thread, or on the next timer tick when another thread
 * has set the pending flag.
 */
#include "PolledCallback.h"

PolledCallback::PolledCallback (std::function<void()> function) : callback (std::move (function))
{
    startTimer (pollIntervalMilliseconds);
}

PolledCallback::~PolledCallback()
{
    stopTimer();
}

void PolledCallback::request() noexcept
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager != nullptr && messageManager->isThisTheMessageThread())
    {
        // Cleared before the call, so a request that arrives while the callback runs is kept for
        // the next poll.
        pending.store (false);
        callback.trigger();
        return;
    }

    pending.store (true);
}

void PolledCallback::timerCallback()
{
    if (pending.exchange (false))
        callback.trigger();
}
