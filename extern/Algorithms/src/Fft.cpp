/*
 * Transforms blocks of audio to half spectra and back, one channel after another, through an FFT
 * object of the foundation. prepare checks the parameters, creates that object and hands it the
 * analysis window with the normalisation already multiplied in, so forward needs no scaling step
 * of its own; inverse applies the reciprocal scale and 1 / N. The channels share one work buffer,
 * which holds the packed spectrum on its way to or from the interleaved form. forward and inverse
 * need an earlier prepare, and overlapping calls on one object would mix their data in that
 * buffer.
 */
#include "Algorithms/Fft.h"

#include "Algorithms/ComplexVector.h"
#include "Algorithms/Precondition.h"
#include "Algorithms/VectorView.h"
#include "foundation/CtvrfFFT.h"
#include "foundation/tvrfDispatch.h"

#include <cmath>
#include <limits>

namespace tavrin::Algorithms
{
namespace
{
// The foundation's FFT objects are destroyed by the level that made them (the selected one).
struct FftObjectDeleter
{
    void operator() (CtvrfFFT_If* fft) const { tvrfFFTDestroyInstance (&fft); }
};

// Mode 1 divides by half the window's sum, mode 2 by half the root of zeroPadFactor x size x sum
// of squares; other modes give 1. For 32 ones without padding both modes give 2 / 32 = 0.0625.
float scaleForNormalisation (int normalisation, VectorView<const float> window, size_t zeroPadFactor)
{
    const size_t blockSize = window.size();
    float scale = 1.0f;
    if (normalisation == 1)
    {
        float sum = 0.0f;
        for (float w : window)
            sum += w;
        scale = 2.0f / sum;
    }
    else if (normalisation == 2)
    {
        const float rms = window.rms();
        // The squared rms is the mean square, so multiplying by the size gives back the sum of
        // squares.
        const float sumOfSquares = float (blockSize) * rms * rms;
        scale = 2.0f / std::sqrt (float (zeroPadFactor) * float (blockSize) * sumOfSquares);
    }
    // A window that sums to 0 has no scale; left unscaled the transforms at least stay finite.
    if (! std::isfinite (scale))
        scale = 1.0f;
    return scale;
}
} // namespace

class Fft::Impl
{
public:
    explicit Impl (const Parameters& parameters) : blockSize (parameters.blockSize)
    {
        TAVRIN_CHECK_PREPARE (parameters.blockSize > 0 && parameters.blockSize % 32 == 0);
        TAVRIN_CHECK_PREPARE (parameters.analysisWindow != nullptr);
        TAVRIN_CHECK_PREPARE (parameters.zeroPadFactor > 0);
        // The foundation counts in int.
        TAVRIN_CHECK_PREPARE (parameters.blockSize <= size_t (std::numeric_limits<int>::max()) / parameters.zeroPadFactor);

        const size_t fftSize = blockSize * parameters.zeroPadFactor;
        workBuffer.resize (fftSize);

        CtvrfFFT_If* created = nullptr;
        const int fftCreateInstanceError = tvrfFFTCreateInstance (&created, int (blockSize), int (parameters.zeroPadFactor), tvrfWindowZeros);
        // Owned before the error is checked, so an object handed out along with an error is still
        // destroyed when the constructor throws.
        fft.reset (created);
        TAVRIN_CHECK_PREPARE (fftCreateInstanceError == 0);

        Vector<float> window (blockSize);
        parameters.analysisWindow (window);
        windowScale = scaleForNormalisation (parameters.normalisation, window, parameters.zeroPadFactor);
        window.multiply (windowScale);
        fft->setWindow (window.data());

        // Cancels windowScale and divides by the transform length: scale 0.0625 and 32 points give
        // 16 / 32 = 0.5. The window's shape is not part of this factor.
        inverseScale = (1.0f / windowScale) * (1.0f / float (fftSize));
    }

    // A real transform of N points has N / 2 + 1 distinct bins, zero frequency and Nyquist
    // included: 64 points give 33.
    size_t getNumFftBins() const { return size_t (fft->getFftSize()) / 2 + 1; }

    void forward (const AudioBlockView<const float>& inputSamples, const ComplexAudioBlockView<float>& outputSpectrum)
    {
        TAVRIN_CHECK_PROCESS (inputSamples.getNumChannels() == outputSpectrum.getNumChannels());
        TAVRIN_CHECK_PROCESS (inputSamples.getNumSamples() == blockSize);
        TAVRIN_CHECK_PROCESS (outputSpectrum.getNumBins() == getNumFftBins());

        const size_t numBins = getNumFftBins();
        for (size_t c = 0; c < inputSamples.getNumChannels(); ++c)
        {
            fft->forward (workBuffer.data(), inputSamples.getChannelPointer (c));
            // Must happen before the next channel's transform overwrites the work buffer.
            packedToInterleaved (workBuffer.data(), outputSpectrum.getChannel (c).bin (0), numBins);
        }
    }

    void inverse (const ComplexAudioBlockView<const float>& inputSpectrum, const AudioBlockView<float>& outputSamples)
    {
        TAVRIN_CHECK_PROCESS (inputSpectrum.getNumChannels() == outputSamples.getNumChannels());
        TAVRIN_CHECK_PROCESS (inputSpectrum.getNumBins() == getNumFftBins());
        TAVRIN_CHECK_PROCESS (outputSamples.getNumSamples() == blockSize);

        const size_t numBins = getNumFftBins();
        for (size_t c = 0; c < inputSpectrum.getNumChannels(); ++c)
        {
            interleavedToPacked (inputSpectrum.getChannel (c).bin (0), workBuffer.data(), numBins);
            // Scales the copy in the work buffer, so the caller's spectrum stays unchanged.
            workBuffer.multiply (inverseScale);
            fft->inverse (outputSamples.getChannelPointer (c), workBuffer.data());
        }
    }

private:
    size_t blockSize;
    float windowScale = 1.0f;
    Vector<float> workBuffer;
    std::unique_ptr<CtvrfFFT_If, FftObjectDeleter> fft;
    float inverseScale = 1.0f; // (1 / windowScale) x (1 / N)
};

// Defaulted here, after Impl's definition, because destroying or replacing the held Impl needs the
// complete type.
Fft::Fft() = default;
Fft::~Fft() = default;
Fft::Fft (Fft&&) noexcept = default;
Fft& Fft::operator= (Fft&&) noexcept = default;

void Fft::prepare (const Parameters& parameters)
{
    // Built completely before the old one goes: if the constructor throws, the previous setup
    // stays in use.
    auto next = std::make_unique<Impl> (parameters);
    pimpl = std::move (next);
}

void Fft::forward (const AudioBlockView<const float>& inputSamples, const ComplexAudioBlockView<float>& outputSpectrum)
{
    TAVRIN_CHECK_PROCESS (pimpl != nullptr);
    pimpl->forward (inputSamples, outputSpectrum);
}

void Fft::inverse (const ComplexAudioBlockView<const float>& inputSpectrum, const AudioBlockView<float>& outputSamples)
{
    TAVRIN_CHECK_PROCESS (pimpl != nullptr);
    pimpl->inverse (inputSpectrum, outputSamples);
}

void Fft::release()
{
    pimpl.reset();
}

size_t Fft::getNumFftBins() const
{
    return pimpl != nullptr ? pimpl->getNumFftBins() : 0;
}
} // namespace tavrin::Algorithms
