/*
 * Separates host audio into four stems by running a recurrent network on its spectrum, one
 * 1024-sample hop at a time. process replaces non-finite samples, resamples if the host rate is
 * not 44100 Hz, and then goes through fillModelInput, runInference and renderStems, which share
 * the tensors bound in prepare. The first writes input tensor 0; the last reads output tensor 0
 * and copies the remaining outputs back as the next call's recurrent inputs. The three have to run
 * in that order for each block, or the framing, the states and the overlap-add fall out of step.
 * prepare has to come first, since it builds the engine and sizes the buffers.
 */
#include "StemsLowLatencyAlgorithm.h"

#include "EmbeddedModel.h"
#include "StemsFinite.h"
#include "StemsQuantiser.h"

#include "Algorithms/Precondition.h"
#include "Algorithms/WindowFunction.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <vector>

namespace tavrin
{
namespace
{
// Real parts of the left and right channels, then their imaginary parts. The output planes follow
// the same pattern: eight real planes, then eight imaginary ones, two per stem.
constexpr size_t numInputPlanes = 4;
constexpr size_t numOutputPlanes = 16;
// 4096 / 2 + 1 = 2049 bins, one more than the 2048 the network handles; the extra one is the
// Nyquist bin.
constexpr size_t numFftBins = StemsLowLatencyAlgorithm::fftSize / 2 + 1;
// The extra output's dry history: a hop, the second stage's overlap and the frame's look-back.
constexpr size_t dryHistoryLength = StemsLowLatencyAlgorithm::hopSize + StemsLowLatencyAlgorithm::secondStageOverlap
                                    + (StemsLowLatencyAlgorithm::fftSize - StemsLowLatencyAlgorithm::hopSize);

// View of a block's channels first..first + count - 1, samples [start, start + length).
AudioBlockView<float> channelSection (const AudioBlockView<float>& block, size_t first, size_t count, size_t start, size_t length)
{
    // The start is added to the block's own start sample, so a section of a section still points
    // at the right samples.
    return { block.getChannelPointers().data() + first, count, length, block.getStartSample() + start };
}
} // namespace

StemsLowLatencyAlgorithm::StemsLowLatencyAlgorithm() = default;

StemsLowLatencyAlgorithm::~StemsLowLatencyAlgorithm()
{
    // The engine refers to the model and its tensors: it goes first.
    engine.reset();
    model.reset();
}

void StemsLowLatencyAlgorithm::prepare (Configuration configuration)
{
    TAVRIN_CHECK_PREPARE (configuration.numChannels == 1 || configuration.numChannels == 2);
    TAVRIN_CHECK_PREPARE (configuration.sampleRate > 0.f && std::isfinite (configuration.sampleRate));
    TAVRIN_CHECK_PREPARE (configuration.numThreads > 0);

    numChannels = configuration.numChannels;
    extraOutput = configuration.extraOutput;

    // The old engine refers to the old model, so it has to go before the assignment below destroys
    // that model.
    engine.reset();
    model = std::make_unique<Model> (getEmbeddedModelData(), getEmbeddedModelSize());
    engine = std::make_unique<Engine> (*model, configuration.numThreads, "Default", "");

    // The shapes are checked up front because fillModelInput and renderStems later address the raw
    // data by plane offsets without any further size test.
    const auto inputShape = engine->getModelInputShapeAtIndex (0);
    const std::vector<std::size_t> expectedInputShape { 1, framesPerInference, numBins, numInputPlanes };
    TAVRIN_CHECK_PREPARE (std::vector<std::size_t>(inputShape.begin(), inputShape.end()) == expectedInputShape);

    const auto outputShape = engine->getModelOutputShapeAtIndex (0);
    const std::vector<std::size_t> expectedOutputShape { 1, framesPerInference, numBins, 4 * (size_t) numStems };
    TAVRIN_CHECK_PREPARE (std::vector<std::size_t>(outputShape.begin(), outputShape.end()) == expectedOutputShape);

    engine->initModelInputTensors (inputTensors);
    engine->initModelOutputTensors (outputTensors);

    // The states are paired by position: output i feeds input i.
    TAVRIN_CHECK_PREPARE (inputTensors.size() == outputTensors.size());

    // Starts at 1 because tensor 0 is the spectrum, with 4 planes in and 16 out. The remaining
    // pairs must match in size for renderStems to copy each output state into its input.
    for (size_t i = 1; i < inputTensors.size(); ++i)
        TAVRIN_CHECK_PREPARE (inputTensors[i].getRawData().size() == outputTensors[i].getRawData().size());

    // The warm-up runs on zeros, and the recurrent states start from zero after it.
    auto clearTensors = [this]
    {
        for (auto& tensor : inputTensors)
            tensor.getRawData().clear();

        for (auto& tensor : outputTensors)
            tensor.getRawData().clear();
    };

    clearTensors();
    engine->predict();
    clearTensors();

    analysisHopping.prepare ({ fftSize, hopSize, numChannels });
    synthesis.prepare ({ fftSize, hopSize, (size_t) numStems * numChannels, hannWindow, hannWindow });
    // The transform gets a rectangular window because fillModelInput applies the Hann window
    // itself, after the dither. A Hann window here as well would shape the frames twice.
    fft.prepare ({ fftSize, rectangularWindow, 1, 0 });

    // An exact comparison: at 44100 Hz the resamplers are bypassed altogether, and any other rate
    // goes through both.
    resampling = configuration.sampleRate != internalSampleRate;

    if (resampling)
    {
        hostSampleRate = configuration.sampleRate;
        inputResampler.prepare ({ numChannels, hostSampleRate, internalSampleRate, false, hopSize * framesPerInference, {} });
        outputResampler.prepare ({ getNumOutputChannels(), internalSampleRate, hostSampleRate, true, hopSize * framesPerInference, {} });
    }
    else
    {
        hostSampleRate = internalSampleRate;
        inputResampler.release();
        outputResampler.release();
    }

    // The buffer sizes here and below are asked of the resamplers, so this has to come after they
    // are prepared.
    resampledInput.resize (numChannels, resampling ? inputResampler.getMaxOutputBlockSize() : 0);
    internalStems.resize (getNumOutputChannels(), resampling ? outputResampler.getMaxInputBlockSize() : 0);
    resampledInput.clear();
    internalStems.clear();

    // Sized for the largest block, because the number of samples per call can vary while
    // resampling; process then views just the part in use.
    cleanInput.resize (numChannels, getMaxInputBlockSize());
    cleanInput.clear();
    analysisFrame.resize (numChannels, fftSize);
    analysisFrame.clear();
    inputSpectrum.resize (numChannels, numFftBins);
    inputSpectrum.clear();
    // Two channels even for mono, since fillModelInput copies the left magnitudes into the right.
    inputMagnitudes.resize (2, framesPerInference * numBins);
    inputMagnitudes.clear();
    outputPlanes.resize (numOutputPlanes, framesPerInference * numBins);
    outputPlanes.clear();
    stemSpectra.resize ((size_t) numStems * numChannels, numFftBins);
    stemSpectra.clear();
    stemMagnitudes.resize ((size_t) numStems * numChannels, numFftBins);
    stemMagnitudes.clear();
    stemFrames.resize ((size_t) numStems * numChannels, fftSize);
    stemFrames.clear();

    for (auto& scratch : isolationScratch)
    {
        scratch.resize (numChannels, numBins);
        scratch.clear();
    }

    dryHistory.resize (extraOutput ? numChannels : 0, extraOutput ? dryHistoryLength : 0);
    dryHistory.clear();
    stemSum.resize (extraOutput ? numChannels : 0, extraOutput ? hopSize : 0);
    stemSum.clear();

    ditherValues.resize (fftSize);
    analysisWindow.resize (fftSize);
    hannWindow (analysisWindow);

    // These pointers go straight into input tensor 0's storage. They must be taken after the
    // tensors are bound, and taken again whenever they are rebound.
    auto* const inputPlanes = inputTensors[0].getRawData().data();

    for (size_t k = 0; k < numInputPlanes; ++k)
        planes[k] = inputPlanes + k * framesPerInference * numBins;
}

void StemsLowLatencyAlgorithm::process (AudioBlockView<const float> input, AudioBlockView<float> output)
{
    TAVRIN_CHECK_PROCESS (input.hasDimensions (ChannelCount { numChannels }, SampleCount { getInputBlockSize() }));
    TAVRIN_CHECK_PROCESS (output.hasDimensions (ChannelCount { getNumOutputChannels() }, SampleCount { getOutputBlockSize() }));

    // Done before any stage with memory sees the samples: the resampler, the hopping and the
    // network would all carry a NaN on into later calls.
    copyWithoutNonFiniteSamples (input);
    const AudioBlockView<const float> clean { cleanInput.getChannelPointers().data(), numChannels, input.getNumSamples() };

    // A failed inference still completes the call, with a silent hop and fresh recurrent states, so
    // that every stage stays a hop apart from the next; then its exception goes on to the caller.
    std::exception_ptr failure;

    auto infer = [this, &failure]
    {
        try
        {
            runInference();
        }
        catch (...)
        {
            // The exception is held back so that renderStems still runs. It finds zeros in the
            // cleared tensors, both for the stem spectra and for the states it copies to the
            // inputs.
            failure = std::current_exception();

            for (auto& tensor : outputTensors)
                tensor.getRawData().clear();
        }
    };

    if (resampling)
    {
        inputResampler.process (clean, resampledInput);
        fillModelInput (resampledInput);
        infer();
        renderStems (internalStems);
        outputResampler.process (internalStems, output);
    }
    else
    {
        fillModelInput (clean);
        infer();
        renderStems (output);
    }

    // Comes last, when the output is written and the states are reset, so the caller can go on
    // with the next block after handling the exception.
    if (failure != nullptr)
        std::rethrow_exception (failure);
}

void StemsLowLatencyAlgorithm::copyWithoutNonFiniteSamples (AudioBlockView<const float> input)
{
    const auto n = input.getNumSamples();

    for (size_t c = 0; c < numChannels; ++c)
    {
        const auto* source = input.getChannelPointer (c);
        auto* destination = cleanInput.getChannelPointer (c);

        for (size_t i = 0; i < n; ++i)
            destination[i] = std::isfinite (source[i]) ? source[i] : 0.0f;
    }
}

void StemsLowLatencyAlgorithm::fillModelInput (AudioBlockView<const float> block)
{
    // The difference of two uniform values lies between -1 and 1 and is most often near 0, so the
    // dither stays within 1/65536 either way. Draws of 0.75 and 0.25 give 0.5 / 65536, about
    // 0.0000076.
    constexpr float ditherScale = 1.0f / 65536.0f;

    for (size_t frame = 0; frame < framesPerInference; ++frame)
    {
        const auto hop = block.getSection (frame * hopSize, hopSize);
        analysisHopping.process (hop, analysisFrame);

        if (extraOutput)
        {
            for (size_t c = 0; c < numChannels; ++c)
            {
                auto* history = dryHistory.getChannelPointer (c);
                // Source and destination overlap, hence memmove. It keeps the newest 4608 - 1024 =
                // 3584 samples and frees the last hop for the new input, which is stored before
                // dither and windowing.
                std::memmove (history, history + hopSize, (dryHistoryLength - hopSize) * sizeof (float));
                std::memcpy (history + dryHistoryLength - hopSize, hop.getChannelPointer (c), hopSize * sizeof (float));
            }
        }

        // Stereo frames are quantised to 16 bits with triangular dither, afresh in every frame; the
        // hopping keeps the undithered input.
        if (numChannels == 2)
        {
            for (size_t c = 0; c < numChannels; ++c)
            {
                // Each channel draws its own values from the one generator, so the two channels'
                // dither differs.
                auto* dither = ditherValues.data();

                for (size_t i = 0; i < fftSize; ++i)
                {
                    const auto u1 = uniformFloat (ditherEngine());
                    const auto u2 = uniformFloat (ditherEngine());
                    dither[i] = (u1 - u2) * ditherScale;
                }

                quantiseTo16Bits (analysisFrame.getChannelPointer (c), dither, fftSize);
            }
        }

        // The window follows the quantiser, so the 16-bit rounding acts on the plain samples and
        // not on the tapered ones.
        for (size_t c = 0; c < numChannels; ++c)
            analysisFrame.getChannel (c).multiply (analysisWindow);

        fft.forward (analysisFrame, inputSpectrum);

        for (size_t c = 0; c < numChannels; ++c)
        {
            // The view covers the first 2048 of the 2049 bins, which leaves the Nyquist bin out of
            // the network's input.
            const ComplexVectorView<float> spectrum { inputSpectrum.getChannel (c).getData(), numFftBins, 0, numBins };
            auto* realPlane = plane (c) + frame * numBins;
            auto* imagPlane = plane (2 + c) + frame * numBins;

            for (size_t bin = 0; bin < numBins; ++bin)
            {
                realPlane[bin] = spectrum.re (bin);
                imagPlane[bin] = spectrum.im (bin);
            }

            const VectorView<float> frameMagnitudes { inputMagnitudes.getChannelPointer (c) + frame * numBins, numBins };
            // These magnitudes serve the isolation step alone. Zeroing them after a nonzero return
            // leaves the real and imaginary planes, and so the network's input, as they are.
            if (spectrum.getMagnitudes (frameMagnitudes) != 0)
                frameMagnitudes.fill (0.0f);
        }
    }

    // The network always takes two channels. For mono the loop above filled planes 0 and 2, so
    // they are duplicated into planes 1 and 3.
    if (numChannels == 1)
    {
        const auto planeLength = framesPerInference * numBins;
        std::memcpy (plane (1), plane (0), planeLength * sizeof (float));
        std::memcpy (plane (3), plane (2), planeLength * sizeof (float));
        std::memcpy (inputMagnitudes.getChannelPointer (1), inputMagnitudes.getChannelPointer (0), planeLength * sizeof (float));
    }
}

void StemsLowLatencyAlgorithm::runInference()
{
    engine->predict();

    // A non-finite value would stay in the recurrent state for good: drop the whole inference and
    // start the states afresh.
    bool finite = true;

    // Covers the recurrent states as well as the spectrum, since either could hold the bad value.
    for (const auto& tensor : outputTensors)
        finite = finite && allFinite (tensor.getRawData());

    // Clearing the outputs is enough to reset the states, because renderStems copies them into the
    // inputs before the next inference.
    if (! finite)
        for (auto& tensor : outputTensors)
            tensor.getRawData().clear();
}

void StemsLowLatencyAlgorithm::renderStems (AudioBlockView<float> output)
{
    const auto planes16 = outputTensors[0].getRawData();
    std::memcpy (outputPlanes.getChannelPointer (0), planes16.data(), numOutputPlanes * framesPerInference * numBins * sizeof (float));

    // Hands the new states to the next inference. Tensor 0 is left out: its input is the spectrum
    // that fillModelInput writes afresh.
    for (size_t i = 1; i < outputTensors.size(); ++i)
        inputTensors[i].copyRawData (outputTensors[i].getRawData());

    const auto numStemChannels = (size_t) numStems * numChannels;

    for (size_t frame = 0; frame < framesPerInference; ++frame)
    {
        for (size_t c = 0; c < numChannels; ++c)
        {
            for (int s = 0; s < numStems; ++s)
            {
                // Channels are grouped by stem: in stereo, stem 2's right channel is 2 x 2 + 1 =
                // 5.
                const auto k = (size_t) s * numChannels + c;
                const ComplexVectorView<float> spectrum { stemSpectra.getChannel (k).getData(), numFftBins, 0, numBins };
                // The planes are laid out for stereo whatever the channel count, so the factor is
                // 2 and not numChannels. Stem 2's right channel reads planes 5 and 13; in mono the
                // same stem reads planes 4 and 12 but goes to channel 2.
                const auto* realPlane = outputPlanes.getChannelPointer (2 * (size_t) s + c) + frame * numBins;
                const auto* imagPlane = outputPlanes.getChannelPointer (8 + 2 * (size_t) s + c) + frame * numBins;

                for (size_t bin = 0; bin < numBins; ++bin)
                {
                    spectrum.re (bin) = realPlane[bin];
                    spectrum.im (bin) = imagPlane[bin];
                }

                // Without refinement the bins stay exactly as the network gave them.
                if (isolation[(size_t) s] > 0.0f)
                {
                    const VectorView<float> magnitudes { stemMagnitudes.getChannelPointer (k), numBins };
                    if (spectrum.getMagnitudes (magnitudes) != 0)
                        continue; // a spectrum that does not fit keeps the network's bins
                    // Refines stemMagnitudes channel k in place. The magnitudes view covers that
                    // same memory, so the next line writes the refined values back to the
                    // spectrum.
                    applyIsolation (s, c, frame, isolation[(size_t) s]);
                    spectrum.setMagnitudes (magnitudes);
                }
            }
        }

        // The Nyquist bin is never written: it stays 0.
        fft.inverse (stemSpectra, stemFrames);
        // Writes the stem channels alone; any extra group behind them is filled further down, once
        // the stems are final.
        synthesis.process (stemFrames, channelSection (output, 0, numStemChannels, frame * hopSize, hopSize));

        // The first call's output is silent.
        while (warmUpCounter < (int) (fftSize - hopSize))
        {
            // Clears the extra group's channels too. The counter reaches 3072 in three passes
            // within the first frame, so later frames skip the loop.
            for (size_t channel = 0; channel < output.getNumChannels(); ++channel)
                std::memset (output.getChannelPointer (channel), 0, hopSize * sizeof (float));

            warmUpCounter += (int) hopSize;
        }

        if (extraOutput)
        {
            for (size_t c = 0; c < numChannels; ++c)
            {
                const auto sum = stemSum.getChannel (c);

                // Adds onto a zeroed buffer: prepare clears it at the start, and the clear at the
                // end of this loop does so for the next frame.
                for (int s = 0; s < numStems; ++s)
                    sum.add (VectorView<const float> { output.getChannelPointer ((size_t) s * numChannels + c) + frame * hopSize, hopSize });

                // The history's first hop is its oldest, 3584 samples behind the newest.
                // Subtracting it and flipping the sign gives input minus stems: stems summing to
                // 0.6 against an input of 1.0 leave 0.4. Each frame reads the same hop, which fits
                // one frame per inference.
                sum.subtract (VectorView<const float> { dryHistory.getChannelPointer (c), hopSize });
                sum.multiply (-1.0f);
                std::memcpy (output.getChannelPointer (numStemChannels + c) + frame * hopSize, sum.data(), hopSize * sizeof (float));
                sum.clear();
            }
        }
    }
}

// Gathers the views for one stem channel and compares it with the same channel of the mixture. The
// scratch contents need not survive the call, so the stems of a channel share them.
void StemsLowLatencyAlgorithm::applyIsolation (int stem, size_t channel, size_t frame, float value)
{
    const auto k = (size_t) stem * numChannels + channel;
    const VectorView<float> stemValues { stemMagnitudes.getChannelPointer (k), numBins };
    const VectorView<const float> mixture { inputMagnitudes.getChannelPointer (channel) + frame * numBins, numBins };
    const IsolationScratch scratch { isolationScratch[0].getChannel (channel), isolationScratch[1].getChannel (channel),
                                     isolationScratch[2].getChannel (channel), isolationScratch[3].getChannel (channel) };
    // The namespace is spelled out because the plain name would find this member function instead
    // of the free one.
    tavrin::applyIsolation (stemValues, mixture, value, scratch);
}

size_t StemsLowLatencyAlgorithm::getInputBlockSize() const
{
    return resampling ? inputResampler.getInputBlockSize() : hopSize * framesPerInference;
}

size_t StemsLowLatencyAlgorithm::getOutputBlockSize() const
{
    return resampling ? outputResampler.getOutputBlockSize() : hopSize * framesPerInference;
}

size_t StemsLowLatencyAlgorithm::getMaxInputBlockSize() const
{
    return resampling ? inputResampler.getMaxInputBlockSize() : hopSize * framesPerInference;
}

size_t StemsLowLatencyAlgorithm::getMaxOutputBlockSize() const
{
    return resampling ? outputResampler.getMaxOutputBlockSize() : hopSize * framesPerInference;
}

// In stereo this is 8 channels, or 10 with the extra output. It depends on numChannels, which is 0
// until prepare has run.
size_t StemsLowLatencyAlgorithm::getNumOutputChannels() const
{
    return ((size_t) numStems + (extraOutput ? 1 : 0)) * numChannels;
}

size_t StemsLowLatencyAlgorithm::getStemChannelOffset (int index) const
{
    // An index outside 0..3 gives the offset just past the stems, where the extra group starts: 8
    // in stereo.
    return (index >= 0 && index < numStems ? (size_t) index : (size_t) numStems) * numChannels;
}

size_t StemsLowLatencyAlgorithm::getLatency() const
{
    if (! resampling)
        return fftSize - hopSize;

    // Scales the 3072 samples to the host rate and rounds to nearest: 48000 Hz gives 3343.67, so
    // 3344.
    return (size_t) (hostSampleRate / internalSampleRate * (float) (fftSize - hopSize) + 0.5f);
}

size_t StemsLowLatencyAlgorithm::getResamplingLatency() const
{
    if (! resampling)
        return 0;

    // The output resampler's latency is scaled from the internal rate to the host rate, while the
    // input resampler's is added as it is. The sum is truncated, not rounded.
    return (size_t) (hostSampleRate / internalSampleRate * (float) outputResampler.getLatency() + (float) inputResampler.getLatency());
}

// The value is stored without clamping; stemsSetParameter checks the 0..1 range beforehand. It
// applies from the next rendered frame, and prepare leaves it in place. At 0 renderStems skips the
// refinement for that stem.
void StemsLowLatencyAlgorithm::setParameter (int stem, float value)
{
    if (stem >= 0 && stem < numStems)
        isolation[(size_t) stem] = value;
}

float StemsLowLatencyAlgorithm::getParameter (int stem) const
{
    return stem >= 0 && stem < numStems ? isolation[(size_t) stem] : 0.0f;
}
} // namespace tavrin
