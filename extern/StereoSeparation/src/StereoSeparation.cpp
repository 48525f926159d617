/*
 * Chains the forward FFT, the separator and the inverse FFT for each frame, and sizes all three
 * from the sample rate. Pushed audio arrives in processWrapped as hops, which the overlap-add
 * stage turns into frames for processFrame.
 */
#include "StereoSeparation.h"

#include "Algorithms/WindowFunction.h"

namespace tavrin
{
// Doubling N with the rate keeps the bin spacing similar: 48000 / 4096 and 96000 / 8192 are both
// about 11.7 Hz. The limits are exclusive, so exactly 32000 already gives 4096.
size_t StereoSeparation::getFftSizeForSampleRate (float sampleRate)
{
    if (sampleRate < 32000.0f)
        return 2048;
    if (sampleRate < 64000.0f)
        return 4096;
    if (sampleRate < 128000.0f)
        return 8192;
    if (sampleRate < 256000.0f)
        return 16384;
    return 32768;
}

void StereoSeparation::prepare (float sampleRate)
{
    const size_t n = getFftSizeForSampleRate (sampleRate);

    separator.prepare ({ sampleRate, n });
    // The FFT's own window is rectangular because the overlap-add stage already applies the Hann
    // windows.
    fft.prepare ({ n, rectangularWindow, 1, 1 });
    spectrumIn.resize (2, fft.getNumFftBins());
    spectrumOut.resize (2, fft.getNumFftBins());
    FrameStage::prepare ({ n, n / 2, 2, hannWindow, hannWindow });
    fftSize = n;
}

void StereoSeparation::reset()
{
    FrameStage::release();
    spectrumIn = ComplexAudioBlock();
    spectrumOut = ComplexAudioBlock();
    fft.release();
    separator.release();
    fftSize = 0;
}

void StereoSeparation::setAttenuation (float attenuationDb)
{
    separator.getGainShape().setAttenuation (attenuationDb);
}

void StereoSeparation::setTransitionLength (float transitionLength)
{
    separator.getGainShape().setTransitionLength (transitionLength);
}

void StereoSeparation::processHop (const AudioBlockView<const float>& hopIn, const AudioBlockView<float>& hopOut)
{
    FrameStage::process (hopIn, hopOut);
}

void StereoSeparation::processWrapped (const AudioBlockView<const float>& input, const AudioBlockView<float>& output)
{
    processHop (input, output);
}

void StereoSeparation::processFrame (const AudioBlockView<const float>& frameIn, const AudioBlockView<float>& frameOut)
{
    fft.forward (frameIn, spectrumIn);
    // Uses a second spectrum because the separator expects input and output in separate memory.
    separator.process (spectrumIn, spectrumOut);
    fft.inverse (spectrumOut, frameOut);
}
} // namespace tavrin
