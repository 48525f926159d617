#pragma once

#include "Frequency.h"

#include <vector>

namespace Model
{
// One analysis point of a Focus EQ snapshot.
struct FrequencyAzimuthPoint
{
    Frequency frequency { 0.0 }; // the bin's centre frequency
    float azimuth = 0.0f;        // -1 (left) .. +1 (right)
    float amplitude = 0.0f;      // sqrt (left^2 + right^2) of the bin's magnitudes, in the FFT's scaled units
};

// One analysis snapshot of a Focus EQ node.
struct Measurement
{
    float level = 0.0f;                        // mean over the two input channels of the block's RMS
    std::vector<FrequencyAzimuthPoint> points; // ascending frequency, only 20 Hz to 20 kHz
};

// The frequencies a snapshot covers.
inline constexpr Frequency lowestPointFrequency { 20.0 };
inline constexpr Frequency highestPointFrequency { 20000.0 };
} // namespace Model
