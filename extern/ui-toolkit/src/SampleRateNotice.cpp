#include "ui-toolkit/SampleRateNotice.h"

#include "ui-toolkit/tvrLookAndFeel.h"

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
    // Under any other look-and-feel the text is drawn in the context's current colour and font.
    if (auto* toolkit = dynamic_cast<tvrLookAndFeel*> (&getLookAndFeel()))
    {
        g.fillAll (toolkit->findColour (backdropColourId).withAlpha ((juce::uint8) 0xD9));
        g.setColour (toolkit->findColour (juce::Label::textColourId));
        // Through the look's own lookup, which holds the embedded Roboto.
        g.setFont (juce::Font (toolkit->getTypefaceForFont (juce::Font ("Roboto", "Regular", 18.0f))).withHeight (18.0f));
    }

    g.drawFittedText (getNoticeText(), 0, 0, getWidth(), getHeight(), juce::Justification (36), 4, 0.0f);
}
} // namespace tavrin
