#pragma once

#include "JuceHeaders.h"

namespace tavrin
{
// A notice asking for a sampling frequency above the minimum, painted over whatever it covers.
class SampleRateNotice : public juce::Component
{
public:
    explicit SampleRateNotice (int minimumSampleRateHz = 0);

    void setMinimumSampleRate (int hz);
    int getMinimumSampleRate() const noexcept { return minimumSampleRate; }

    // The text the notice shows.
    juce::String getNoticeText() const;

    void paint (juce::Graphics& g) override;

private:
    int minimumSampleRate;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleRateNotice)
};
} // namespace tavrin
