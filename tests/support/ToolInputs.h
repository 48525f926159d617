#pragma once

#include <juce_core/juce_core.h>

// Input files for the tools' tests that the framework does not write.
namespace TestSupport
{
// A stereo WAV file of floating-point samples (bits 32 or 64), written by hand: a quiet tone (0.25),
// with sample 100 of the right channel set to the level given. False when it cannot be written.
bool writeFloatWav (const juce::File& file, int bits, int numFrames, double sampleRate, double level);
} // namespace TestSupport
