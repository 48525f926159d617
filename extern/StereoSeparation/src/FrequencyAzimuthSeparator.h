#pragma once

#include "AzimuthEstimator.h"
#include "FloatRange.h"
#include "FocusGainShape.h"
#include "MonoAmplitudeEstimator.h"
#include "StereoSeparationIf.h"

#include "Algorithms/AudioBlock.h"
#include "Algorithms/VectorView.h"

#include <cstddef>

namespace tavrin
{
// The spectral heart of the Focus EQ. Places every bin of a stereo frame on the plane of frequency
// against stereo position, weights the bins inside the frame's frequency range by the frame's azimuth
// gain (and removes those outside, or keeps them when inverted), and rebuilds both channels from the
// weighted amplitude, re-panned to the bin's azimuth, with the input phases. Since the re-panning angle
// is the one the azimuth came from, a bin leaves with its own magnitudes scaled by its one gain: that
// is how it is computed, each complex bin times its gain.
class FrequencyAzimuthSeparator
{
public:
    struct PrepareParameters
    {
        float sampleRate = 0.0f;
        size_t fftSize = 0; // N; the frames have N / 2 + 1 bins
    };

    // Allocates the per-bin vectors, then reset.
    void prepare (const PrepareParameters& prepareParameters);

    // Clears the per-bin state; the whole band, not inverted, and a gain shape of [-1, 1], 20 dB, 0.5.
    void reset();

    // Frees the per-bin vectors (the amplitude scratch and the points stay); prepare again before use.
    void release();

    // Throws std::invalid_argument, changing nothing, when the frequency range leaves [0, sampleRate / 2]
    // or the azimuth range leaves [-1, 1].
    void setRanges (FloatRange newFrequencyRange, FloatRange azimuthRange);
    void setInvert (bool shouldInvert);

    // One frame: input and output spectra of 2 channels x (N / 2 + 1) bins, in separate memory.
    void process (const ComplexAudioBlockView<const float>& input, const ComplexAudioBlockView<float>& output);

    // The analysis points of the last frame, one per bin; rebuilt only when read after a new frame.
    VectorView<const StereoSeparationIf::FrequencyAzimuthPointInfo> getPoints();

    FocusGainShape& getGainShape() { return gainShape; }
    const FocusGainShape& getGainShape() const { return gainShape; }
    const FloatRange& getFrequencyRange() const { return frequencyRange; }
    bool isInverted() const { return invert; }
    float getSampleRate() const { return sampleRate; }
    VectorView<const float> getFrequencies() const { return frequencies; }
    VectorView<const float> getAzimuths() const { return azimuths; }
    VectorView<const float> getAmplitudes() const { return amplitudes; }

private:
    void applyGains (const ComplexAudioBlockView<const float>& input, const ComplexAudioBlockView<float>& output);

    float sampleRate = 0.0f;
    AudioBlock magnitudes;
    Vector<float> azimuths;
    AzimuthEstimator azimuthEstimator;
    MonoAmplitudeEstimator amplitudeEstimator;
    Vector<float> amplitudes;
    Vector<float> gains;
    FloatRange frequencyRange;
    bool invert = false;
    Vector<float> frequencies;
    FocusGainShape gainShape;
    Vector<StereoSeparationIf::FrequencyAzimuthPointInfo> points;
    bool pointsDirty = true;
};
} // namespace tavrin
