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
    gainedAmplitudes.resize (numBins);
    frequencies.resize (numBins);
    for (size_t i = 0; i < numBins; ++i)
        frequencies[i] = float (i) * sampleRate / float (prepareParameters.fftSize);

    if (points.size() != numBins)
    {
        points.resize (numBins);
        points.fill (StereoSeparationIf::FrequencyAzimuthPointInfo {});
    }

    leftMagnitudes.resize (numBins);
    rightMagnitudes.resize (numBins);
    phases.resize (numBins);

    reset();
}

void FrequencyAzimuthSeparator::reset()
{
    azimuths.clear();
    amplitudes.clear();
    gainedAmplitudes.clear();
    leftMagnitudes.clear();
    rightMagnitudes.clear();
    phases.clear();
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
    gainedAmplitudes.release();
    frequencies.release();
    leftMagnitudes.release();
    rightMagnitudes.release();
    phases.release();
}

void FrequencyAzimuthSeparator::setRanges (FloatRange newFrequencyRange, FloatRange azimuthRange)
{
    if (newFrequencyRange.start < 0.0f || newFrequencyRange.end > sampleRate * 0.5f)
        throw std::invalid_argument ("Frequency range must lie entirely within [0, sampleRate/2]");
    if (azimuthRange.start < -1.0f || azimuthRange.end > 1.0f)
        throw std::invalid_argument ("Azimuth range must lie entirely within [-1, 1]");

    gainShape.setRange (azimuthRange);
    frequencyRange = newFrequencyRange;
}

void FrequencyAzimuthSeparator::setInvert (bool shouldInvert)
{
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

    const float outsideGain = invert ? 1.0f : 0.0f;
    for (size_t i = 0; i < numBins; ++i)
    {
        const float gain = isInside (frequencies[i], frequencyRange) ? gainShape.getGain (azimuths[i]) : outsideGain;
        gainedAmplitudes[i] = gain * amplitudes[i];
    }

    applyGains (input, output);
    pointsDirty = true;
}

void FrequencyAzimuthSeparator::applyGains (const ComplexAudioBlockView<const float>& input,
                                            const ComplexAudioBlockView<float>& output)
{
    // theta = (azimuth + 1) x 0.5 x pi/2, held in the phase scratch until the phases are needed; halving
    // is exact, so one multiplication by pi/4 gives the same float.
    const float halfPi = 1.5707964f;
    const int n = int (frequencies.size());
    std::memcpy (phases.data(), azimuths.data(), frequencies.size() * sizeof (float));
    phases.add (1.0f);
    phases.multiply (0.5f * halfPi);
    tvrf().sinCos (rightMagnitudes.data(), leftMagnitudes.data(), phases.data(), n);
    leftMagnitudes.multiply (gainedAmplitudes);
    rightMagnitudes.multiply (gainedAmplitudes);

    input.getChannel (0).getPhases (phases);
    output.getChannel (0).setPolar (leftMagnitudes, phases);
    input.getChannel (1).getPhases (phases);
    output.getChannel (1).setPolar (rightMagnitudes, phases);
}

VectorView<const StereoSeparationIf::FrequencyAzimuthPointInfo> FrequencyAzimuthSeparator::getPoints()
{
    if (pointsDirty && points.size() == frequencies.size())
    {
        pointsDirty = false;
        for (size_t i = 0; i < points.size(); ++i)
        {
            const bool insideFrame = isInside (azimuths[i], gainShape) && isInside (frequencies[i], frequencyRange);
            points[i] = { frequencies[i], azimuths[i], insideFrame, amplitudes[i] };
        }
    }
    return { points.data(), points.size() };
}
} // namespace tavrin
