#pragma once

#include "JuceHeaders.h"

namespace tavrin
{
// Plays a list of frames: each timer tick repaints the component, and each paint shows the next frame
// stretched over the whole component. Message thread only.
class ImageSequence : public juce::Component, public juce::Timer
{
public:
    // The frame rate must be positive.
    ImageSequence (juce::Array<juce::Image> frames, int framesPerSecond, juce::Rectangle<int> frameArea);
    ~ImageSequence() override;

    juce::Image getFirstFrame() const;
    juce::Image getNextFrame(); // advances the cursor first
    void paintNextFrame (juce::Graphics& g);
    void drawFirstFrame (juce::Graphics& g, juce::Rectangle<float> area) const;

    void start();
    void stop();

    juce::Rectangle<int> getFrameArea() const noexcept { return frameArea; }
    juce::Rectangle<float> getHalfSizeFrameArea() const noexcept { return frameArea.toFloat() * 0.5f; }
    int getCursor() const noexcept { return cursor; }
    int getNumFrames() const noexcept { return frames.size(); }

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

private:
    bool advance();

    juce::Array<juce::Image> frames;
    int cursor = 0;
    int framesPerSecond;
    juce::Rectangle<int> frameArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageSequence)
};
} // namespace tavrin
