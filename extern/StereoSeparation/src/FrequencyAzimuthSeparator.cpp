/*
 * Gives every bin of a stereo spectrum one gain and scales both channels by it. The path through
 * process is magnitudes, then azimuth and combined amplitude, then the gain, then the scaled
 * output. prepare must run first, and because it ends in reset, ranges and inversion have to be
 * set after it. getPoints reads the vectors the last process call left behind, and pointsDirty
 * tells it when they are new.
 */
#include "FrequencyAzimuthSeparator.h"

#include "Algorithms/Precondition.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace tavrin
{
void FrequencyAzimuthSeparator::prepare (const PrepareParameters& prepareParameters)
{
    TAVRIN_CHECK_PREPARE (prepareParameters.sampleRate > 0.f);

    const size_t numBins = prepareParameters.fftSize / 2 + 1;
    sampleRate = prepareParameters.sampleRate;

    amplitudeEstimator.prepare (numBins);
    magnitudes.resize (2, numBins);
    azimuths.resize (numBins);
    amplitudes.resize (numBins);
    gains.resize (numBins);
    frequencies.resize (numBins);
    // Bin i is centred on i * sampleRate / N: at 48 kHz with N = 4096, bin 2 lies at 23.4375 Hz
    // and the last bin, 2048, at 24000 Hz.
    for (size_t i = 0; i < numBins; ++i)
        frequencies[i] = float (i) * sampleRate / float (prepareParameters.fftSize);

    // release leaves the points alone, so preparing again for the same N keeps their storage and a
    // view handed out by getPoints stays valid.
    if (points.size() != numBins)
    {
        points.resize (numBins);
        points.fill (StereoSeparationIf::FrequencyAzimuthPointInfo {});
    }

    reset();
}

void FrequencyAzimuthSeparator::reset()
{
    azimuths.clear();
    amplitudes.clear();
    gains.clear();
    // Needs the sample rate, so prepare stores it before calling reset.
    frequencyRange = { 0.0f, sampleRate * 0.5f };
    invert = false;
    gainShape = FocusGainShape ({ -1.0f, 1.0f }, 20.0f, 0.5f, false);
    pointsDirty = true;
}

void FrequencyAzimuthSeparator::release()
{
    magnitudes.resize (0, 0);
    azimuths.release();
    amplitudes.release();
    gains.release();
    // With no frequencies left, process accepts only empty frames and getPoints stops rebuilding,
    // because the sizes no longer match.
    frequencies.release();
}

void FrequencyAzimuthSeparator::setRanges (FloatRange newFrequencyRange, FloatRange azimuthRange)
{
    // Both checks come before the first assignment, so a throw cannot leave one range new and the
    // other old.
    if (newFrequencyRange.start < 0.0f || newFrequencyRange.end > sampleRate * 0.5f)
        throw std::invalid_argument ("Frequency range must lie entirely within [0, sampleRate/2]");
    if (azimuthRange.start < -1.0f || azimuthRange.end > 1.0f)
        throw std::invalid_argument ("Azimuth range must lie entirely within [-1, 1]");

    gainShape.setRange (azimuthRange);
    frequencyRange = newFrequencyRange;
}

void FrequencyAzimuthSeparator::setInvert (bool shouldInvert)
{
    // The flag is kept twice: the gain shape applies it to bins inside the frequency range, the
    // member to those outside.
    gainShape.setInvert (shouldInvert);
    invert = shouldInvert;
}

void FrequencyAzimuthSeparator::process (const ComplexAudioBlockView<const float>& input,
                                         const ComplexAudioBlockView<float>& output)
{
    TAVRIN_CHECK_PROCESS (input.hasDimensions (ChannelCount { 2 }, BinCount { frequencies.size() }));
    TAVRIN_CHECK_PROCESS (output.hasDimensions (ChannelCount { 2 }, BinCount { frequencies.size() }));

    const size_t numBins = frequencies.size();
    if (numBins == 0)
        return;

    input.getChannel (0).getMagnitudes (magnitudes.getChannel (0));
    input.getChannel (1).getMagnitudes (magnitudes.getChannel (1));

    const AudioBlockView<const float> magnitudeView (magnitudes);
    azimuthEstimator.process (magnitudeView, azimuths);
    amplitudeEstimator.process (magnitudeView, amplitudes);

    // Bins outside the frequency range never reach the gain shape. With a range of 1000 to 2000
    // Hz, a bin at 500 Hz gets 0, or 1 when inverted.
    const float outsideGain = invert ? 1.0f : 0.0f;
    for (size_t i = 0; i < numBins; ++i)
        gains[i] = isInside (frequencies[i], frequencyRange) ? gainShape.getGain (azimuths[i]) : outsideGain;

    applyGains (input, output);
    pointsDirty = true;
}

void FrequencyAzimuthSeparator::applyGains (const ComplexAudioBlockView<const float>& input,
                                            const ComplexAudioBlockView<float>& output)
{
    // Re-panning the gained amplitude g A to the bin's own azimuth theta = atan2 (R, L) gives the
    // magnitudes g A cos (theta) = g L and g A sin (theta) = g R; with the input phases that is each
    // input bin times g. Scaling the bins directly skips the trigonometric round trip and its rounding.
    const size_t n = frequencies.size();
    const float* in[2] = { input.getChannel (0).bin (0), input.getChannel (1).bin (0) };
    float* out[2] = { output.getChannel (0).bin (0), output.getChannel (1).bin (0) };
    for (size_t c = 0; c < 2; ++c)
    {
        for (size_t i = 0; i < n; ++i)
        {
            // Real and imaginary parts alternate, so bin 3 sits at floats 6 and 7. The same gain
            // on both keeps the phase.
            out[c][2 * i] = gains[i] * in[c][2 * i];
            out[c][2 * i + 1] = gains[i] * in[c][2 * i + 1];
        }
    }
}

VectorView<const StereoSeparationIf::FrequencyAzimuthPointInfo> FrequencyAzimuthSeparator::getPoints()
{
    if (pointsDirty && points.size() == frequencies.size())
    {
        pointsDirty = false;
        for (size_t i = 0; i < points.size(); ++i)
        {
            // Judged against the ranges set at the time of this rebuild.
            const bool insideFrame = isInside (azimuths[i], gainShape) && isInside (frequencies[i], frequencyRange);
            points[i] = { frequencies[i], azimuths[i], insideFrame, amplitudes[i] };
        }
    }
    return { points.data(), points.size() };
}
} // namespace tavrin
