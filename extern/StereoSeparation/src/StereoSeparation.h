#pragma once

#include "FrequencyAzimuthSeparator.h"

#include "Algorithms/AudioBlock.h"
#include "Algorithms/Fft.h"
#include "Algorithms/OverlapAddWrapper.h"
#include "Algorithms/PushWrapper.h"

#include <cstddef>

namespace tavrin
{
// The Focus EQ's spectral stage on one stereo stem: forward FFT, frequency-azimuth separation and inverse
// FFT per frame, inside an overlap-add wrapper (frames of N, hops of N / 2, Hann windows), inside a push
// wrapper that takes host blocks of any length up to the maximum its owner prepares it with.
//
// Both wrappers name some operations alike; the owner reaches the push wrapper's through PushStage:
// separation.PushStage::prepare (...), separation.PushStage::process (...), separation.PushStage::reset().
class StereoSeparation : public Algorithms::PushWrapper<StereoSeparation>,
                         public Algorithms::OverlapAddWrapper<StereoSeparation>
{
public:
    using PushStage = Algorithms::PushWrapper<StereoSeparation>;
    using FrameStage = Algorithms::OverlapAddWrapper<StereoSeparation>;

    // N = 2048 below 32 kHz, doubling at 32, 64, 128 and 256 kHz up to 32768.
    static size_t getFftSizeForSampleRate (float sampleRate);

    // Allocates the separator, the FFT, both spectra and the overlap-add wrapper for the rate's N. The
    // push wrapper is prepared separately, by the owner, once this is done.
    void prepare (float sampleRate);

    // Frees the frames, both spectra, the FFT and the separator's per-bin vectors. The push wrapper is
    // the owner's to reset.
    void reset();

    void setAttenuation (float attenuationDb);
    void setTransitionLength (float transitionLength);

    // N - N / 2: the overlap-add wrapper's latency.
    size_t getLatency() const { return FrameStage::getLatency(); }
    size_t getFftSize() const { return fftSize; }

    FrequencyAzimuthSeparator& getSeparator() { return separator; }
    const FrequencyAzimuthSeparator& getSeparator() const { return separator; }

    // One hop of N / 2 samples x 2 channels in and out.
    void processHop (const AudioBlockView<const float>& hopIn, const AudioBlockView<float>& hopOut);

    using FrameStage::getWrappedInputBlockSize;
    using FrameStage::getWrappedOutputBlockSize;

private:
    friend PushStage;
    friend FrameStage;

    void processWrapped (const AudioBlockView<const float>& input, const AudioBlockView<float>& output);
    void processFrame (const AudioBlockView<const float>& frameIn, const AudioBlockView<float>& frameOut);

    FrequencyAzimuthSeparator separator;
    Algorithms::Fft fft;
    ComplexAudioBlock spectrumIn;
    ComplexAudioBlock spectrumOut;
    size_t fftSize = 0;
};
} // namespace tavrin
