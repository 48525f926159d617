#pragma once

#include "Pcg32.h"
#include "StemsIsolation.h"

#include "Algorithms/AudioBlock.h"
#include "Algorithms/Fft.h"
#include "Algorithms/Hopping.h"
#include "Algorithms/OverlapAddStep.h"
#include "Algorithms/Resampler.h"
#include "Algorithms/VectorView.h"
#include "nn-dispatcher/NNVector.h"
#include "nn-dispatcher/tvrModel.h"
#include "nn-dispatcher/tvrPredictionEngine.h"
#include "nn-dispatcher/tvrTensorChannelsFirst.h"

#include <array>
#include <cstddef>
#include <memory>

namespace tavrin
{
// Splits mono or stereo audio at the host rate into four stems (vocals, bass, drums, other), block by
// block: resampled to 44100 Hz when the host rate differs, framed (4096 samples, hop 1024),
// transformed, run through the embedded recurrent network once per hop, refined by each stem's
// isolation, inverse-transformed, overlap-added and resampled back. The stems lag the input by
// getLatency samples; the first call's output is silent.
//
// Output channel stem x channels + c holds channel c of that stem. Everything is allocated in prepare;
// process allocates nothing. Not thread-safe: one thread at a time.
class StemsLowLatencyAlgorithm
{
public:
    struct Configuration
    {
        float sampleRate = 44100.0f;
        size_t numChannels = 2;
        int numThreads = 4;
        // A fifth group of channels: the delayed input minus the stem sum.
        bool extraOutput = false;
    };

    static constexpr float internalSampleRate = 44100.0f;
    static constexpr size_t fftSize = 4096;
    static constexpr size_t framesPerInference = 1;
    static constexpr size_t numBins = 2048;
    static constexpr size_t hopSize = 1024;
    static constexpr size_t secondStageOverlap = 512;
    static constexpr int numStems = 4;

    using Model = NNPredictionDispatcher::v2::_onnx::tvrModel;
    using Engine = NNPredictionDispatcher::v2::_onnx::tvrPredictionEngine;
    using Tensors = NNPredictionDispatcher::v2::_onnx::NNVector<NNPredictionDispatcher::v2::_onnx::tvrTensorChannelsFirst>;

    StemsLowLatencyAlgorithm();
    ~StemsLowLatencyAlgorithm();

    StemsLowLatencyAlgorithm (const StemsLowLatencyAlgorithm&) = delete;
    StemsLowLatencyAlgorithm& operator= (const StemsLowLatencyAlgorithm&) = delete;

    // Loads the embedded model, checks its interface, runs one warm-up inference and sizes everything.
    // Throws std::runtime_error ("Cannot prepare ...") for a model of another interface or a
    // configuration outside 1..2 channels, and the inference engine's exceptions.
    void prepare (Configuration configuration);

    // input: numChannels x getInputBlockSize(); output: getNumOutputChannels() x getOutputBlockSize(),
    // both sizes read before the call. Throws std::runtime_error ("Cannot process ...") for other sizes,
    // leaving every state unchanged. When the inference fails the call still fills the output (that
    // hop silent, the recurrent states reset) and then throws the engine's exception.
    void process (AudioBlockView<const float> input, AudioBlockView<float> output);

    size_t getInputBlockSize() const;
    size_t getOutputBlockSize() const;
    size_t getMaxInputBlockSize() const;
    size_t getMaxOutputBlockSize() const;
    size_t getNumChannels() const { return numChannels; }
    bool isResampling() const { return resampling; }
    size_t getNumOutputChannels() const;
    size_t getStemChannelOffset (int index) const;
    // Framing latency in host samples: 3072 at 44100 Hz.
    size_t getLatency() const;
    size_t getResamplingLatency() const;

    // The isolation of stem 0..3; other indices are ignored.
    void setParameter (int stem, float value);
    float getParameter (int stem) const;

    // The network's bound tensors, for inspection.
    const Tensors& getInputTensors() const { return inputTensors; }
    const Tensors& getOutputTensors() const { return outputTensors; }

private:
    void fillModelInput (AudioBlockView<const float> block);
    void runInference();
    void renderStems (AudioBlockView<float> output);
    void applyIsolation (int stem, size_t channel, size_t frame, float isolation);
    void copyWithoutNonFiniteSamples (AudioBlockView<const float> input);
    float* plane (size_t index) const { return planes[index]; }

    std::unique_ptr<Model> model;
    std::unique_ptr<Engine> engine;
    Tensors inputTensors;
    Tensors outputTensors;

    float hostSampleRate = internalSampleRate;
    size_t numChannels = 0;
    bool extraOutput = false;
    Vector<float> analysisWindow;
    bool resampling = false;
    AudioBlock resampledInput;
    AudioBlock internalStems;
    Algorithms::Resampler inputResampler;
    Algorithms::Resampler outputResampler;
    Algorithms::Hopping analysisHopping;
    Algorithms::OverlapAddStep synthesis;
    Algorithms::Fft fft;

    // The caller's input with non-finite samples replaced by 0, so that one bad sample cannot reach
    // the network's recurrent state.
    AudioBlock cleanInput;
    AudioBlock analysisFrame;
    ComplexAudioBlock inputSpectrum;
    AudioBlock inputMagnitudes;
    std::array<float*, 4> planes {};
    AudioBlock outputPlanes;
    ComplexAudioBlock stemSpectra;
    AudioBlock stemMagnitudes;
    AudioBlock stemFrames;
    AudioBlock isolationScratch[4];

    AudioBlock dryHistory;
    AudioBlock stemSum;

    std::array<float, 4> isolation {};
    int warmUpCounter = 0;
    // The dither's uniform values: uniformFloat turns each 32-bit word into a float on [0, 1) as
    // std::uniform_real_distribution does a std::mt19937 word, so the dither keeps its triangular
    // shape and level; the generator costs a fraction of the Mersenne twister's. One frame's dither
    // is drawn into ditherValues before the frame is quantised.
    Pcg32 ditherEngine;
    Vector<float> ditherValues;
};
} // namespace tavrin
