#include "ToolInputs.h"

#include <cmath>

namespace TestSupport
{
bool writeFloatWav (const juce::File& file, int bits, int numFrames, double sampleRate, double level)
{
    const auto bytesPerSample = bits / 8;
    const auto dataBytes = numFrames * 2 * bytesPerSample;
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (4 + 24 + 8 + dataBytes);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (3); // floating point
    out.writeShort (2);
    out.writeInt ((int) sampleRate);
    out.writeInt ((int) sampleRate * 2 * bytesPerSample);
    out.writeShort ((short) (2 * bytesPerSample));
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt (dataBytes);

    for (int i = 0; i < numFrames; ++i)
        for (int c = 0; c < 2; ++c)
        {
            const auto value = i == 100 && c == 1 ? level : 0.25 * std::sin (0.05 * i);

            if (bits == 64)
                out.writeDouble (value);
            else
                out.writeFloat ((float) value);
        }

    return file.replaceWithData (out.getData(), out.getDataSize());
}
} // namespace TestSupport
