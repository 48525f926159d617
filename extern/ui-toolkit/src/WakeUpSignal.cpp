#include "ui-toolkit/WakeUpSignal.h"

#include <chrono>

namespace tavrin
{
void WakeUpSignal::signal()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        signalled = true;
    }
    condition.notify_all();
}

bool WakeUpSignal::wait (int timeoutMilliseconds)
{
    std::unique_lock<std::mutex> lock (mutex);
    const auto isSet = [this] { return signalled; };

    if (timeoutMilliseconds < 0)
        condition.wait (lock, isSet);
    else if (! condition.wait_for (lock, std::chrono::milliseconds (timeoutMilliseconds), isSet))
        return false;

    signalled = false;
    return true;
}

bool WakeUpSignal::isSignalled() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return signalled;
}

void wakeUp (WakeUpSignal& signal)
{
    signal.firstFlag.exchange (0);
    signal.secondFlag.exchange (0);
    signal.signal();
}

void wakeUpAndRelease (std::shared_ptr<WakeUpSignal>& reference)
{
    if (reference == nullptr)
        return;

    wakeUp (*reference);
    reference.reset();
}
} // namespace tavrin
