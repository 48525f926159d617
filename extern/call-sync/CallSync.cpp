/*
 * Hands a function to the message thread and blocks the caller until it has run, been dropped or
 * been given up. The posted message and the waiting caller share one PendingCall, whose
 * mutex-guarded state decides which side acts: the message thread claims it in run(), the
 * message's deletion marks it discarded, and the waiter may cancel it while it is still pending.
 * Two process-wide counters let waiters recognise progress made by other posted calls.
 */
#include "CallSync.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

namespace
{
// Process-wide progress of the posted calls, so that a waiter can tell a busy message thread from a
// stuck one.
std::atomic<int> callsRunning { 0 };
// Reveals a call that started and ended between two looks of a waiter, when callsRunning reads 0
// both times.
std::atomic<unsigned long long> callsFinished { 0 };

class PendingCall
{
public:
    explicit PendingCall (const std::function<void()>& functionToRun) : function (functionToRun) {}

    // pending leads to running, discarded or cancelled, and running only to finished; the other
    // three are final. Each change is made under the mutex, so exactly one side wins a pending
    // call.
    enum class State
    {
        pending,
        running,
        finished,
        discarded,
        cancelled
    };

    // Message thread.
    void run()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);

            if (state != State::pending)
                return;

            // Not notified: the waiter polls while pending and finds this at its next slice. The
            // lock ends here, so the function runs without it.
            state = State::running;
        }

        ++callsRunning;

        try
        {
            function();
        }
        catch (...)
        {
            // Catching here keeps the exception out of the message loop and lets the lines below
            // lower callsRunning and wake the waiter. error needs no lock, as the waiter reads it
            // only after seeing finished.
            error = std::current_exception();
        }

        --callsRunning;
        ++callsFinished;
        setState (State::finished);
    }

    // Whichever thread deletes the posted message.
    void discardIfPending()
    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (state == State::pending)
        {
            state = State::discarded;
            changed.notify_all();
        }
    }

    CallSyncOutcome wait (std::chrono::milliseconds unresponsiveLimit)
    {
        using Clock = std::chrono::steady_clock;
        constexpr auto slice = std::chrono::milliseconds (20);

        std::unique_lock<std::mutex> lock (mutex);
        auto lastProgress = Clock::now();
        auto lastFinished = callsFinished.load();

        for (;;)
        {
            switch (state)
            {
                case State::finished:
                    if (error != nullptr)
                    {
                        // Taken out, so that only this thread ever touches the exception again.
                        auto caught = std::exchange (error, nullptr);
                        lock.unlock();
                        std::rethrow_exception (caught);
                    }

                    return CallSyncOutcome::ran;

                case State::discarded:
                    return CallSyncOutcome::discarded;

                case State::cancelled:
                    return CallSyncOutcome::messageThreadUnresponsive;

                case State::running:
                    // Once started it no longer depends on us.
                    changed.wait (lock, [this] { return state != State::running; });
                    continue;

                case State::pending:
                    break;
            }

            changed.wait_for (lock, slice);

            if (state != State::pending)
                continue;

            const auto finishedNow = callsFinished.load();
            const auto now = Clock::now();

            // With a limit of 10000 ms, another call running for 15 s renews lastProgress at each
            // 20 ms slice, so the full 10 s start again once it ends.
            if (callsRunning.load() > 0 || finishedNow != lastFinished)
            {
                lastFinished = finishedNow;
                lastProgress = now;
            }
            else if (now - lastProgress >= unresponsiveLimit)
            {
                // Set under the lock that run() takes, so a message delivered later finds the call
                // no longer pending and returns without touching the function.
                state = State::cancelled;
                return CallSyncOutcome::messageThreadUnresponsive;
            }
        }
    }

private:
    void setState (State newState)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        state = newState;
        changed.notify_all();
    }

    std::function<void()> function;
    std::mutex mutex;
    std::condition_variable changed;
    State state = State::pending;
    std::exception_ptr error;
};

// Owned by the posted message only: when the queue deletes the message without delivering it (the
// message manager is shutting down), the waiter learns of it instead of waiting for ever.
struct DiscardNotifier
{
    explicit DiscardNotifier (std::shared_ptr<PendingCall> callToWatch) : call (std::move (callToWatch)) {}
    // Does nothing after a delivered call, whose state has already left pending.
    ~DiscardNotifier() { call->discardIfPending(); }

    std::shared_ptr<PendingCall> call;
};
} // namespace

CallSyncOutcome callSync (const std::function<void()>& function, std::chrono::milliseconds unresponsiveLimit)
{
    if (! function)
        throw std::bad_function_call();

    auto* messageManager = juce::MessageManager::getInstance();

    // Posting from here would block the very thread that has to deliver the message.
    if (messageManager->isThisTheMessageThread() || messageManager->currentThreadHasLockedMessageManager())
    {
        function();
        return CallSyncOutcome::ran;
    }

    auto call = std::make_shared<PendingCall> (function);
    // Shared because std::function needs a copyable lambda; the discard is reported only when the
    // last copy goes.
    auto notifier = std::make_shared<DiscardNotifier> (call);

    if (! juce::MessageManager::callAsync ([notifier] { notifier->call->run(); }))
        return CallSyncOutcome::couldNotPost;

    // Must precede the wait: a reference kept here would hold the notifier alive, and a dropped
    // message would go unnoticed.
    notifier.reset();
    return call->wait (unresponsiveLimit);
}

const char* describe (CallSyncOutcome outcome) noexcept
{
    switch (outcome)
    {
        case CallSyncOutcome::ran: return "ran";
        case CallSyncOutcome::couldNotPost: return "could not be posted to the message thread";
        case CallSyncOutcome::discarded: return "was discarded by the message queue";
        case CallSyncOutcome::messageThreadUnresponsive: return "was given up: the message thread did not respond";
    }

    // Reached only by a value outside the four enumerators.
    return "unknown";
}
