#pragma once

namespace StereoSeparationIf
{
// One analysis point of the last spectral frame of a frequency-azimuth separator.
struct FrequencyAzimuthPointInfo
{
    float frequency = 0.0f; // Hz
    float azimuth = 0.0f;   // -1 (left) .. +1 (right)
    bool insideFrame = false;
    float amplitude = 0.0f;
};
} // namespace StereoSeparationIf
