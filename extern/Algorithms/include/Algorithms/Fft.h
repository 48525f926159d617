#pragma once

#include "Algorithms/AudioBlock.h"
#include "Algorithms/WindowFunction.h"

#include <cstddef>
#include <memory>

namespace tavrin::Algorithms
{
// A multichannel, windowed, zero-padded real FFT: forward from blockSize samples per channel to
// N / 2 + 1 interleaved bins (N = blockSize x zeroPadFactor), inverse back. The analysis window is scaled
// once by the normalisation and applied by the forward transform; the inverse undoes the scale and 1 / N,
// so forward then inverse returns the input times the unscaled window. Channels are transformed in turn
// through one work buffer; nothing is allocated while transforming. One thread at a time.
class Fft
{
public:
    struct Parameters
    {
        size_t blockSize = 0; // a multiple of 32; with zeroPadFactor, a power of two
        WindowFunction analysisWindow = nullptr;
        size_t zeroPadFactor = 1;
        // 1: window scaled by 2 / sum (w), so a full-scale sinusoid on a bin reads magnitude 1;
        // 2: by 2 / sqrt (zeroPadFactor x blockSize x sum (w^2)); anything else: unscaled.
        int normalisation = 0;
    };

    Fft();
    ~Fft();
    Fft (Fft&&) noexcept;
    Fft& operator= (Fft&&) noexcept;
    Fft (const Fft&) = delete;
    Fft& operator= (const Fft&) = delete;

    // Builds a new transform; only once that succeeded is the previous one replaced. When it throws the
    // previous transform (or none) stays.
    void prepare (const Parameters& parameters);

    void forward (const AudioBlockView<const float>& inputSamples, const ComplexAudioBlockView<float>& outputSpectrum);
    void inverse (const ComplexAudioBlockView<const float>& inputSpectrum, const AudioBlockView<float>& outputSamples);

    // Unprepared again.
    void release();

    // N / 2 + 1; 0 unprepared.
    size_t getNumFftBins() const;

private:
    class Impl;
    std::unique_ptr<Impl> pimpl;
};
} // namespace tavrin::Algorithms
