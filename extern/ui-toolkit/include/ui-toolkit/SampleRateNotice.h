#pragma once

#include "JuceHeaders.h"

namespace tavrin
{
// A notice asking for a sampling frequency above the minimum, painted over whatever it covers. Under the
// toolkit's look-and-feel it dims what it covers with that look's backdrop colour, and writes in its label
// colour and in Roboto Regular 18. Message thread only.
class SampleRateNotice : public juce::Component
{
public:
    // The toolkit look-and-feel's colour of the backdrop, drawn at alpha 0xD9.
    static constexpr int backdropColourId = 0xFEE;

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
