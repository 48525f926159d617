#pragma once

#include <chrono>
#include <functional>

// Runs a function on the message thread and waits for it: at once when the caller is the message
// thread (or holds the message-manager lock, which parks the message thread), otherwise posted to the
// message thread while the caller blocks until it has run. This is juce::MessageManager::callSync of
// later framework versions, with one safeguard: a posted call that the message thread does not start
// because it is itself stuck (typically waiting for the very thread that is blocked here) is given up
// after the message thread has run none of these calls for unresponsiveLimit; it is then never run.
// Time the message thread spends running such calls (another instance building its network, say)
// does not count towards the limit.
//
// Exceptions of the function reach the caller.
enum class CallSyncOutcome
{
    ran,                       // the function ran to its end (or threw, and the exception was rethrown)
    couldNotPost,              // there is no message loop to post to
    discarded,                 // the message queue dropped the call without running it
    messageThreadUnresponsive  // given up; the function will not run
};

inline constexpr std::chrono::milliseconds defaultUnresponsiveLimit { 10000 };

CallSyncOutcome callSync (const std::function<void()>& function,
                          std::chrono::milliseconds unresponsiveLimit = defaultUnresponsiveLimit);

// A short text for the log.
const char* describe (CallSyncOutcome outcome) noexcept;
