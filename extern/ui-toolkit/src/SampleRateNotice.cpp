#include "ui-toolkit/SampleRateNotice.h"

namespace tavrin
{
SampleRateNotice::SampleRateNotice (int minimumSampleRateHz) : minimumSampleRate (minimumSampleRateHz)
{
}

void SampleRateNotice::setMinimumSampleRate (int hz)
{
    minimumSampleRate = hz;
    repaint();
}

juce::String SampleRateNotice::getNoticeText() const
{
    return "Please choose \n a sampling frequency \nabove " + juce::String (minimumSampleRate) + "Hz\n";
}

void SampleRateNotice::paint (juce::Graphics& g)
{
    // The toolkit's own look-and-feel would first fill the backdrop and set its label colour and font;
    // under any other look-and-feel the text is drawn in the context's current colour and font.
    g.drawFittedText (getNoticeText(), 0, 0, getWidth(), getHeight(), juce::Justification (36), 4, 0.0f);
}
} // namespace tavrin
