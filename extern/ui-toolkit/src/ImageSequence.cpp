/*
 * Plays images as an endless loop. The timer only asks for a repaint, and the paint itself moves
 * the cursor and draws, so a repaint from elsewhere also moves the animation on.
 */
#include "ui-toolkit/ImageSequence.h"

namespace tavrin
{
ImageSequence::ImageSequence (juce::Array<juce::Image> framesToPlay, int rate, juce::Rectangle<int> area)
    : frames (std::move (framesToPlay)), framesPerSecond (rate), frameArea (area)
{
    jassert (framesPerSecond > 0);
}

ImageSequence::~ImageSequence()
{
    stopTimer();
}

juce::Image ImageSequence::getFirstFrame() const
{
    return frames.isEmpty() ? juce::Image() : frames.getReference (0);
}

bool ImageSequence::advance()
{
    if (frames.isEmpty())
        return false;

    // Wraps at the end: with 3 frames, 2 is followed by 0.
    cursor = (cursor + 1) % frames.size();
    return true;
}

// Moves the same cursor as painting does, so a call here makes the next paint skip a frame.
juce::Image ImageSequence::getNextFrame()
{
    return advance() ? frames.getReference (cursor) : juce::Image();
}

void ImageSequence::paintNextFrame (juce::Graphics& g)
{
    if (! advance())
        return;

    const auto& frame = frames.getReference (cursor);
    g.drawImageTransformed (frame, juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                       .getTransformToFit (frame.getBounds().toFloat(), getLocalBounds().toFloat()));
}

void ImageSequence::drawFirstFrame (juce::Graphics& g, juce::Rectangle<float> area) const
{
    if (frames.isEmpty())
        return;

    g.drawImage (frames.getReference (0), area, juce::RectanglePlacement::stretchToFit);
}

void ImageSequence::start()
{
    if (framesPerSecond <= 0) // the interval would divide by zero
    {
        jassertfalse;
        return;
    }

    // Whole-number division: 30 frames per second give 33 ms, slightly faster than asked.
    startTimer (1000 / framesPerSecond);
}

void ImageSequence::stop()
{
    stopTimer();
}

void ImageSequence::paint (juce::Graphics& g)
{
    paintNextFrame (g);
}

void ImageSequence::timerCallback()
{
    repaint();
}
} // namespace tavrin
