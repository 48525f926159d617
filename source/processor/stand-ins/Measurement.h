#pragma once

// TEMPORARY stand-in until the Focus EQ engine is merged: its analysis snapshot type, reduced to what
// the processor passes on.

#include "Frequency.h"

#include <vector>

namespace Model
{
struct FrequencyAzimuthPoint
{
    Frequency frequency { 0.0 };
    float azimuth = 0.0f;
    float amplitude = 0.0f;
};

struct Measurement
{
    float level = 0.0f;
    std::vector<FrequencyAzimuthPoint> points;
};
} // namespace Model
