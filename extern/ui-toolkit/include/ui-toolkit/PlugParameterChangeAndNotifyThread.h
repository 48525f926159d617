#pragma once

#include "ui-toolkit/PlugParameter.h"

namespace tavrin
{
// A thread that reads the values of its parameters every interval and, when one has changed in its
// hundredths, triggers that parameter's notification (its listeners then run on the message thread).
// Parameters it watches leave their own notifications to it. Parameters may be added from any thread.
class PlugParameterChangeAndNotifyThread : public juce::Thread
{
public:
    explicit PlugParameterChangeAndNotifyThread (int intervalMs = 50);
    // Stops the thread, waiting up to 1000 ms.
    ~PlugParameterChangeAndNotifyThread() override;

    void addParameter (PlugParameter::Ptr parameter);
    int getNumParameters() const;

    void run() override;

private:
    juce::ReferenceCountedArray<PlugParameter, juce::CriticalSection> parameters;
    juce::Array<float> lastValues; // the thread's own
    int intervalMs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlugParameterChangeAndNotifyThread)
};
} // namespace tavrin
