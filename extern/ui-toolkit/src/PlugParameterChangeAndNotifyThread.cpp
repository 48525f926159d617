#include "ui-toolkit/PlugParameterChangeAndNotifyThread.h"

#include <cmath>

namespace tavrin
{
namespace
{
    // Hundredths, truncated towards zero.
    float hundredths (float v)
    {
        return std::trunc (100.0f * v);
    }
} // namespace

PlugParameterChangeAndNotifyThread::PlugParameterChangeAndNotifyThread (int interval)
    : juce::Thread ("PlugParameterChangeAndNotifyThread"), intervalMs (interval)
{
}

PlugParameterChangeAndNotifyThread::~PlugParameterChangeAndNotifyThread()
{
    stopThread (1000);

    // Parameters of a thread that never ran would otherwise wait for notifications forever.
    {
        const juce::ScopedLock lock (parameters.getLock());

        for (auto* parameter : parameters)
            parameter->stopPolling();

        parameters.clear();
    }

    lastValues.clear();
}

int PlugParameterChangeAndNotifyThread::getNumParameters() const
{
    const juce::ScopedLock lock (parameters.getLock());
    return parameters.size();
}

void PlugParameterChangeAndNotifyThread::addParameter (PlugParameter::Ptr parameter)
{
    if (parameter == nullptr)
        return;

    parameter->startPolling();
    parameters.add (parameter);
}

void PlugParameterChangeAndNotifyThread::run()
{
    while (! threadShouldExit())
    {
        for (int i = 0;; ++i)
        {
            // The array's size is read under its lock too: parameters may be added meanwhile.
            PlugParameter::Ptr parameter; // held while it is read
            {
                const juce::ScopedLock lock (parameters.getLock());

                if (i >= parameters.size())
                    break;

                parameter = parameters.getUnchecked (i);
            }

            // A parameter seen for the first time compares with 0, and its slot keeps its index.
            if (lastValues.size() <= i)
                lastValues.resize (i + 1);

            const auto v = parameter->getValue();

            if (hundredths (lastValues[i]) != hundredths (v))
            {
                parameter->triggerAsyncUpdate();
                lastValues.set (i, v);
            }
        }

        wait (intervalMs);
    }

    {
        const juce::ScopedLock lock (parameters.getLock());

        for (auto* parameter : parameters)
            parameter->stopPolling();

        parameters.clear();
    }

    lastValues.clear();
}
} // namespace tavrin
