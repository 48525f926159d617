/*
 * Checks a transform of real blocks that applies a window, zero padding and a scale on the way to
 * the spectrum, and undoes all but the window on the way back. The reference is a direct DFT in
 * long double; cosines, sines and impulses with known spectra add checks of sign, scale and bin
 * position. Two tests switch the dispatch table, which the whole program shares, so they
 * initialise it again with -1 at the end. The remaining tests cover refused parameters, use
 * without prepare and blocks of the wrong size.
 */
#include "Algorithms/Fft.h"

#include "Algorithms/WindowFunction.h"
#include "foundation/tvrfDispatch.h"

#include "BlockTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
using namespace tavrin;
using namespace tavrin::testing;
using tavrin::Algorithms::Fft;

using LongComplex = std::complex<long double>;

// X (k) = scale x sum over n of x[n] w[n] e^(-2 pi i k n / N), N = blockSize x zeroPadFactor, in long double.
std::vector<LongComplex> naiveDft (const float* x, const Vector<float>& window, size_t fftSize, long double scale)
{
    const long double pi = 3.141592653589793238462643383279502884L;
    // The input is real, so the bins above N/2 only mirror the lower ones as conjugates, and N/2 +
    // 1 bins are enough.
    std::vector<LongComplex> bins (fftSize / 2 + 1);
    for (size_t k = 0; k < bins.size(); ++k)
    {
        LongComplex sum = 0;
        // The sum ends with the window, not with the FFT size: the samples beyond it are padding
        // zeros and add nothing.
        for (size_t n = 0; n < window.size(); ++n)
        {
            // The product is reduced as a whole number first, which keeps the angle within one
            // turn and its rounding error small. For k = 128, n = 3 and N = 256, 384 becomes 128
            // and the angle is -pi.
            const long double angle = -2.0L * pi * (long double) ((k * n) % fftSize) / (long double) fftSize;
            sum += (long double) x[n] * (long double) window[n] * LongComplex (std::cos (angle), std::sin (angle));
        }
        bins[k] = scale * sum;
    }
    return bins;
}

// The factor the transform is expected to apply, worked out from the window independently of it.
// Code 1 makes a full-scale cosine read 1: only half of its sum falls on the positive bin, hence
// the 2. Code 2 divides by the root of the padded length times the sum of squares, so a
// rectangular window of 256 without padding gives 2 / sqrt (256 x 256) = 2/256. Other codes leave
// the sums unscaled.
long double scaleFor (int normalisation, const Vector<float>& window, size_t zeroPadFactor)
{
    long double sum = 0, squares = 0;
    for (float w : window)
    {
        sum += w;
        squares += (long double) w * w;
    }
    if (normalisation == 1)
        return 2.0L / sum;
    if (normalisation == 2)
        return 2.0L / std::sqrt ((long double) zeroPadFactor * (long double) window.size() * squares);
    return 1.0L;
}

// One set of transform settings. The window comes last here but second in the parameters of
// Fft::prepare, so the braced lists of the two cannot be swapped.
struct FftCase
{
    size_t blockSize;
    size_t zeroPadFactor;
    int normalisation;
    WindowFunction window;
};

// Forward against the naive DFT and forward then inverse against the windowed input, on two channels of
// noise. A float FFT's error per bin stays within a few eps x log2 (N) of the bins' bound
// sum |x w scale|; 1e-5 of that bound leaves a margin of more than ten. The round trip returns x w
// (|x w| <= 1) within a few ulps per butterfly stage: 1e-5 absolute.
void checkAgainstNaiveDft (const FftCase& c)
{
    SCOPED_TRACE ("blockSize " + std::to_string (c.blockSize) + ", zero padding " + std::to_string (c.zeroPadFactor)
                  + ", normalisation " + std::to_string (c.normalisation));
    Fft fft;
    fft.prepare ({ c.blockSize, c.window, c.zeroPadFactor, c.normalisation });
    const size_t fftSize = c.blockSize * c.zeroPadFactor;
    ASSERT_EQ (fft.getNumFftBins(), fftSize / 2 + 1);

    Vector<float> window (c.blockSize);
    // The same function that Fft received fills this copy, so the reference multiplies by the same
    // window values.
    c.window (window);
    const long double scale = scaleFor (c.normalisation, window, c.zeroPadFactor);

    // The seed follows from the sizes, so a failing case gets the same noise again on the next
    // run.
    const AudioBlock input = randomBlock (2, c.blockSize, unsigned (c.blockSize + c.zeroPadFactor));
    ComplexAudioBlock spectrum (2, fft.getNumFftBins());
    fft.forward (input, spectrum);

    for (size_t ch = 0; ch < 2; ++ch)
    {
        const float* x = input.getChannelPointer (ch);
        // Since each factor e^(-i angle) has magnitude 1, no bin can exceed this sum. It makes the
        // tolerance follow the normalisation and the level of the input.
        long double bound = 0;
        for (size_t n = 0; n < c.blockSize; ++n)
            bound += std::abs ((long double) x[n] * window[n] * scale);
        const auto expected = naiveDft (x, window, fftSize, scale);
        const auto bins = spectrum.getChannel (ch);
        for (size_t k = 0; k < expected.size(); ++k)
        {
            ASSERT_NEAR (bins.re (k), (double) expected[k].real(), (double) (1e-5L * bound)) << "channel " << ch << ", bin " << k;
            ASSERT_NEAR (bins.im (k), (double) expected[k].imag(), (double) (1e-5L * bound)) << "channel " << ch << ", bin " << k;
        }
        // At bins 0 and N/2 each term of the sum is real, so an exact zero is required instead of
        // a small value.
        EXPECT_EQ (bins.im (0), 0.0f);
        EXPECT_EQ (bins.im (fftSize / 2), 0.0f);
    }

    AudioBlock roundTrip (2, c.blockSize);
    // The inverse takes back the scale and drops the padding, returning blockSize samples, but it
    // does not divide by the window. The comparison is therefore with x w.
    fft.inverse (spectrum, roundTrip);
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t n = 0; n < c.blockSize; ++n)
            ASSERT_NEAR (roundTrip.getChannelPointer (ch)[n], input.getChannelPointer (ch)[n] * window[n], 1e-5)
                << "channel " << ch << ", sample " << n;
}

// The transform sizes are 256, 512, 256, 1024, 128 and 2048. Each of the three normalisation codes
// occurs, and code 2 is tried with and without padding because its scale depends on the padded
// length.
const FftCase dftCases[] = {
    { 256, 1, 1, hannWindow }, { 256, 2, 1, hannWindow },        { 256, 1, 2, hannWindow },
    { 256, 4, 2, hannWindow }, { 128, 1, 0, rectangularWindow }, { 2048, 1, 1, hannWindow },
};

TEST (Fft, ForwardMatchesANaiveDftAndInverseReturnsTheWindowedInput)
{
    for (const auto& c : dftCases)
        checkAgainstNaiveDft (c);
}

// Every FFT class, through the level that the operation table selects.
TEST (Fft, EveryProcessorLevelGivesTheSameTransform)
{
    for (int level : { tvrfLevelGeneric, tvrfLevelSSE2, tvrfLevelSSE3, tvrfLevelSSE42, tvrfLevelAVX })
    {
        // The reset has to come before each init, and the transform is prepared only afterwards,
        // inside the check, so it is set up under the level being tested.
        tvrfResetDispatchForTesting();
        tvrfInitDispatch (level);
        if (tvrfGetProcessorLevel() != level)
            continue; // not available on this processor
        SCOPED_TRACE ("level " + std::to_string (level));
        checkAgainstNaiveDft ({ 256, 2, 1, hannWindow });
        checkAgainstNaiveDft ({ 64, 1, 0, rectangularWindow });
    }
    // Without this, the tests that run later in the same program would stay on the last level
    // tried.
    tvrfResetDispatchForTesting();
    tvrfInitDispatch (-1);
}

// The sign and packing of the spectrum at every level: a cosine of 4 periods in 64 samples gives
// 32 + 0i on its bin, a sine 0 - 32i. Zero-padded 64 times the transform has 4096 points, the size the
// engines run; the bin is then 4 x 64.
TEST (Fft, EveryLevelGivesACosineAndASineTheirSignsOnTheirBin)
{
    for (int level : { tvrfLevelGeneric, tvrfLevelSSE2, tvrfLevelSSE3, tvrfLevelSSE42, tvrfLevelAVX })
    {
        tvrfResetDispatchForTesting();
        tvrfInitDispatch (level);
        if (tvrfGetProcessorLevel() != level)
            continue; // not available on this processor
        // Padding changes the spacing of the bins, not the sum over the 64 samples. The tone moves
        // from bin 4 to bin 4 x 64 = 256, and the expected value stays at half of 64 in both
        // cases.
        for (size_t zeroPad : { size_t (1), size_t (64) })
        {
            SCOPED_TRACE ("level " + std::to_string (level) + ", zero padding " + std::to_string (zeroPad));
            Fft fft;
            fft.prepare ({ 64, rectangularWindow, zeroPad, 0 });
            const size_t bin = 4 * zeroPad;
            // A sine is (e^(i a) - e^(-i a)) / 2i, so its positive bin holds 64 / 2i = -32i. A
            // transform with the opposite sign in its exponent would give +32i, which the cosine
            // alone could not reveal.
            for (bool sine : { false, true })
            {
                AudioBlock frame (1, 64);
                for (size_t n = 0; n < 64; ++n)
                {
                    const double phase = 2.0 * M_PI * 4.0 * double (n) / 64.0;
                    frame.getChannelPointer (0)[n] = float (sine ? std::sin (phase) : std::cos (phase));
                }
                ComplexAudioBlock spectrum (1, fft.getNumFftBins());
                fft.forward (frame, spectrum);
                const auto bins = spectrum.getChannel (0);
                // 64 products of values rounded to float: errors of a few 1e-6.
                EXPECT_NEAR (bins.re (bin), sine ? 0.0f : 32.0f, 1e-4);
                EXPECT_NEAR (bins.im (bin), sine ? -32.0f : 0.0f, 1e-4);
            }
        }
    }
    tvrfResetDispatchForTesting();
    tvrfInitDispatch (-1);
}

TEST (Fft, FullScaleCosineOnBinTenReadsOne)
{
    Fft fft;
    // Normalisation 1 with a rectangular window scales by 2/1024, and the cosine's unscaled bin is
    // 1024 / 2 = 512, so the result is 1.
    fft.prepare ({ 1024, rectangularWindow, 1, 1 });
    AudioBlock frame (1, 1024);
    for (size_t n = 0; n < 1024; ++n)
        frame.getChannelPointer (0)[n] = float (std::cos (2.0 * M_PI * 10.0 * double (n) / 1024.0));

    ComplexAudioBlock spectrum (1, fft.getNumFftBins());
    fft.forward (frame, spectrum);
    const auto bins = spectrum.getChannel (0);
    // Each bin sums 1024 products of size 2/1024: float rounding stays near 1e-6.
    EXPECT_NEAR (bins.re (10), 1.0f, 1e-5);
    EXPECT_NEAR (bins.im (10), 0.0f, 1e-5);
    // Ten whole periods fit the block and the window is rectangular, so nothing leaks into the
    // other bins, not even those next to bin 10.
    for (size_t k = 0; k < fft.getNumFftBins(); ++k)
    {
        if (k == 10)
            continue;
        ASSERT_NEAR (std::hypot (bins.re (k), bins.im (k)), 0.0f, 1e-5) << k;
    }

    // With a window of ones the round trip returns the frame itself.
    AudioBlock back (1, 1024);
    fft.inverse (spectrum, back);
    for (size_t n = 0; n < 1024; ++n)
        ASSERT_NEAR (back.getChannelPointer (0)[n], frame.getChannelPointer (0)[n], 1e-5) << n;
}

TEST (Fft, ZeroPaddingTwoGives1025BinsAndTheInverse1024Samples)
{
    Fft fft;
    fft.prepare ({ 1024, hannWindow, 2, 1 });
    // The transform has 1024 x 2 = 2048 points, hence 2048 / 2 + 1 bins.
    EXPECT_EQ (fft.getNumFftBins(), 1025u);

    const AudioBlock frame = randomBlock (2, 1024, 40);
    ComplexAudioBlock spectrum (2, 1025);
    fft.forward (frame, spectrum);
    AudioBlock back (2, 1024);
    fft.inverse (spectrum, back);
    Vector<float> window (1024);
    hannWindow (window);
    for (size_t c = 0; c < 2; ++c)
        for (size_t n = 0; n < 1024; ++n)
            ASSERT_NEAR (back.getChannelPointer (c)[n], frame.getChannelPointer (c)[n] * window[n], 1e-5) << n;
}

TEST (Fft, SpectrumViewsWithAStartBin)
{
    Fft fft;
    fft.prepare ({ 64, rectangularWindow, 1, 0 });
    AudioBlock impulse (1, 64);
    impulse.clear();
    impulse.getChannelPointer (0)[0] = 1.0f;

    ComplexAudioBlock storage (1, 40);
    storage.clear();
    // The view shows 33 bins of a 40-bin channel from bin 5 on, so the transform must land on
    // storage bins 5 to 37.
    const ComplexAudioBlockView<float> view (storage.getChannelPointers().data(), 1, 33, 40, 5);
    fft.forward (impulse, view);
    const auto bins = storage.getChannel (0);
    // The bins before the start keep the zeros from clear; a transform that ignored the offset
    // would put ones here.
    for (size_t k = 0; k < 5; ++k)
        EXPECT_EQ (bins.re (k), 0.0f);
    for (size_t k = 5; k < 38; ++k) // an impulse: every bin 1 + 0i
        ASSERT_NEAR (bins.re (k), 1.0f, 1e-6) << k;

    AudioBlock back (1, 64);
    // The inverse has to apply the same offset when reading, or it would take the zeros in front
    // for part of the spectrum.
    fft.inverse (view, back);
    EXPECT_NEAR (back.getChannelPointer (0)[0], 1.0f, 1e-6);
    EXPECT_NEAR (back.getChannelPointer (0)[1], 0.0f, 1e-6);
}

TEST (Fft, PrepareChecksAndAFailedPrepareKeepsTheOldTransform)
{
    Fft fft;
    // Neither 48 nor 0 gets past the size check: 48 leaves a remainder of 16, and 0 is divisible
    // by 32 but is ruled out by the first half of the condition.
    expectPreconditionFailure ([&] { fft.prepare ({ 48, hannWindow, 1, 1 }); }, "Cannot prepare",
                               "parameters.blockSize > 0 && parameters.blockSize % 32 == 0", "Fft.cpp");
    expectPreconditionFailure ([&] { fft.prepare ({ 0, hannWindow, 1, 1 }); }, "Cannot prepare",
                               "parameters.blockSize > 0 && parameters.blockSize % 32 == 0", "Fft.cpp");
    expectPreconditionFailure ([&] { fft.prepare ({ 64, nullptr, 1, 1 }); }, "Cannot prepare",
                               "parameters.analysisWindow != nullptr", "Fft.cpp");
    expectPreconditionFailure ([&] { fft.prepare ({ 64, hannWindow, 0, 1 }); }, "Cannot prepare",
                               "parameters.zeroPadFactor > 0", "Fft.cpp");
    // 96 is a multiple of 32 and passes that check, but it is not a power of two, so creating the
    // FFT itself fails. The 64 x 3 = 192 points of the next case fail in the same way, although 64
    // alone is valid.
    expectPreconditionFailure ([&] { fft.prepare ({ 96, hannWindow, 1, 1 }); }, "Cannot prepare",
                               "fftCreateInstanceError == 0", "Fft.cpp");
    expectPreconditionFailure ([&] { fft.prepare ({ 64, hannWindow, 3, 1 }); }, "Cannot prepare",
                               "fftCreateInstanceError == 0", "Fft.cpp");
    // None of the failed calls may leave a half-built transform behind.
    EXPECT_EQ (fft.getNumFftBins(), 0u);

    fft.prepare ({ 1024, rectangularWindow, 1, 0 });
    // The new transform must be complete before the old one is replaced. The 513 bins (1024 / 2 +
    // 1) and the impulse response of 1 afterwards show that the earlier settings are still in
    // force.
    EXPECT_THROW (fft.prepare ({ 96, hannWindow, 1, 1 }), std::runtime_error);
    EXPECT_EQ (fft.getNumFftBins(), 513u);
    AudioBlock impulse (1, 1024);
    impulse.clear();
    impulse.getChannelPointer (0)[0] = 1.0f;
    ComplexAudioBlock spectrum (1, 513);
    fft.forward (impulse, spectrum);
    EXPECT_NEAR (spectrum.getChannel (0).re (256), 1.0f, 1e-6);
}

// The view is passed by value but refers to the caller's memory, so clearing it clears the window
// that the transform will use.
void zeroWindow (VectorView<float> window)
{
    window.clear();
}

// 2 / sum (w) has no value for a window of zeros; the transform stays finite rather than turning every
// bin into NaN.
TEST (Fft, AWindowThatSumsToZeroIsLeftUnscaled)
{
    Fft fft;
    fft.prepare ({ 64, zeroWindow, 1, 1 });
    const AudioBlock frame = randomBlock (1, 64, 3);
    ComplexAudioBlock spectrum (1, 33);
    fft.forward (frame, spectrum);
    AudioBlock back (1, 64);
    fft.inverse (spectrum, back);
    // Each windowed sample is zero, so the results are compared exactly. A NaN would fail here as
    // well, because it is unequal to every number.
    for (size_t k = 0; k < 33; ++k)
        ASSERT_EQ (spectrum.getChannel (0).re (k), 0.0f) << k;
    for (size_t n = 0; n < 64; ++n)
        ASSERT_EQ (back.getChannelPointer (0)[n], 0.0f) << n;
}

TEST (Fft, UnpreparedAndReleasedTransformsRefuseToRun)
{
    Fft fft;
    EXPECT_EQ (fft.getNumFftBins(), 0u);
    AudioBlock samples (1, 64);
    ComplexAudioBlock spectrum (1, 33);
    // The sizes would suit a block of 64, so the missing state is the only reason to refuse. The
    // samples are not set because the call must throw before using them.
    expectPreconditionFailure ([&] { fft.forward (samples, spectrum); }, "Cannot process", "pimpl != nullptr", "Fft.cpp");

    fft.prepare ({ 64, hannWindow, 1, 1 });
    EXPECT_EQ (fft.getNumFftBins(), 33u);
    // Release returns the object to its state before prepare: no bins, and processing is refused
    // again.
    fft.release();
    EXPECT_EQ (fft.getNumFftBins(), 0u);
    expectPreconditionFailure ([&] { fft.inverse (spectrum, samples); }, "Cannot process", "pimpl != nullptr", "Fft.cpp");
}

TEST (Fft, DimensionChecks)
{
    Fft fft;
    fft.prepare ({ 64, hannWindow, 1, 1 });
    // Each block below is wrong in one dimension only, be it channels, samples or bins, so each
    // call can break just the condition it names, whatever the order of the checks. For 64 samples
    // the right bin count is 33, so the 32 of the narrow spectrum is off by one.
    AudioBlock samples (2, 64), shortSamples (2, 32), mono (1, 64);
    samples.clear();
    ComplexAudioBlock spectrum (2, 33), narrow (2, 32);
    expectPreconditionFailure ([&] { fft.forward (mono, spectrum); }, "Cannot process",
                               "inputSamples.getNumChannels() == outputSpectrum.getNumChannels()", "Fft.cpp");
    expectPreconditionFailure ([&] { fft.forward (shortSamples, spectrum); }, "Cannot process",
                               "inputSamples.getNumSamples() == blockSize", "Fft.cpp");
    expectPreconditionFailure ([&] { fft.forward (samples, narrow); }, "Cannot process",
                               "outputSpectrum.getNumBins() == getNumFftBins()", "Fft.cpp");
    expectPreconditionFailure ([&] { fft.inverse (spectrum, mono); }, "Cannot process",
                               "inputSpectrum.getNumChannels() == outputSamples.getNumChannels()", "Fft.cpp");
    expectPreconditionFailure ([&] { fft.inverse (narrow, samples); }, "Cannot process",
                               "inputSpectrum.getNumBins() == getNumFftBins()", "Fft.cpp");
    expectPreconditionFailure ([&] { fft.inverse (spectrum, shortSamples); }, "Cannot process",
                               "outputSamples.getNumSamples() == blockSize", "Fft.cpp");
}
} // namespace
