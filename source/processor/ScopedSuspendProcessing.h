#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Suspends a processor's processing for a scope (the framework's format clients then output silence
// instead of calling it) and restores the previous state on the way out, also when an exception leaves
// the scope. Both changes are made under the processor's callback lock, so once the constructor has
// returned no block of the processor is still running.
class ScopedSuspendProcessing
{
public:
    explicit ScopedSuspendProcessing (juce::AudioProcessor& processorToSuspend)
        : processor (processorToSuspend), wasSuspended (processorToSuspend.isSuspended())
    {
        processor.suspendProcessing (true);
    }

    ~ScopedSuspendProcessing() { processor.suspendProcessing (wasSuspended); }

private:
    juce::AudioProcessor& processor;
    const bool wasSuspended;

    JUCE_DECLARE_NON_COPYABLE (ScopedSuspendProcessing)
};
