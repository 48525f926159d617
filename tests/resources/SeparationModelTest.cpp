#include "EmbeddedModel.h"
#include "StemsInterface.h"

#include "nn-dispatcher/tvrModel.h"
#include "nn-dispatcher/tvrPredictionEngine.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <onnxruntime_cxx_api.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using namespace tavrin::NNPredictionDispatcher::v2::_onnx;
using Shape = std::vector<std::uint64_t>;
using Tensors = NNVector<tvrTensorChannelsFirst>;

constexpr const char* stemNames[] = { "vocals", "bass", "drums", "other" };

// As the engine reads them, channels last: [1, 4, 1, 2048], [1, 16, 1, 2048] and [1, 128, 64].
const Shape inputPlanesShape { 1, 1, 2048, 4 };
const Shape outputPlanesShape { 1, 1, 2048, 16 };
const Shape stateShape { 1, 64, 128 };

Shape toShape (Dims dims)
{
    return { dims.begin(), dims.end() };
}

struct EmbeddedModel
{
    tvrModel model { tavrin::getEmbeddedModelData(), tavrin::getEmbeddedModelSize() };
    tvrPredictionEngine engine { model, 1, "Default", "" };
};

// ---- interface ---------------------------------------------------------------------------------

TEST (SeparationModel, NamesItsInputsInTheOrderTheEngineFeedsThem)
{
    // The wrapper binds by the model's own names, so they are read from a session of the runtime.
    Ort::InitApi (OrtGetApiBase()->GetApi (22));
    Ort::Env environment (ORT_LOGGING_LEVEL_WARNING, "");
    Ort::Session session (environment, tavrin::getEmbeddedModelData(), tavrin::getEmbeddedModelSize(), Ort::SessionOptions {});
    Ort::AllocatorWithDefaultOptions allocator;

    std::vector<std::string> inputs;
    for (size_t i = 0; i < session.GetInputCount(); ++i)
        inputs.emplace_back (session.GetInputNameAllocated (i, allocator).get());

    EXPECT_THAT (inputs, testing::ElementsAre ("input", "hidden.1", "hidden.3", "hidden.5", "hidden.7", "hidden"));
    EXPECT_EQ (session.GetOutputCount(), 6u);
}

TEST (SeparationModel, HasThePlaneAndStateShapesInMatchingPositions)
{
    EmbeddedModel m;
    EXPECT_EQ (toShape (m.engine.getModelInputShapeAtIndex (0)), inputPlanesShape);
    EXPECT_EQ (toShape (m.engine.getModelOutputShapeAtIndex (0)), outputPlanesShape);

    // Output i feeds input i.
    for (size_t i = 1; i <= 5; ++i)
    {
        EXPECT_EQ (toShape (m.engine.getModelInputShapeAtIndex (i)), stateShape) << "input " << i;
        EXPECT_EQ (toShape (m.engine.getModelOutputShapeAtIndex (i)), stateShape) << "output " << i;
    }

    EXPECT_THROW (m.engine.getModelInputShapeAtIndex (6), std::out_of_range);
    EXPECT_THROW (m.engine.getModelOutputShapeAtIndex (6), std::out_of_range);
}

TEST (SeparationModel, ZeroInGivesExactlyZeroOutAlsoAfterANanWarmUp)
{
    EmbeddedModel m;
    Tensors in, out;
    m.engine.initModelInputTensors (in);
    m.engine.initModelOutputTensors (out);

    auto expectSilentPlanes = [&out] (const char* when)
    {
        for (float v : out[0].getRawData())
            ASSERT_EQ (v, 0.0f) << when;
    };

    m.engine.predict();
    expectSilentPlanes ("from a fresh start");
    std::vector<std::vector<float>> freshStates;
    for (size_t i = 1; i < out.size(); ++i)
        freshStates.emplace_back (out[i].getRawData().begin(), out[i].getRawData().end());

    // The engine's warm-up: whatever it runs on, the states are zero-filled afterwards.
    for (auto& tensor : in)
        tensor.setDataToConstantVal (std::numeric_limits<float>::quiet_NaN());
    m.engine.predict();
    for (auto& tensor : in)
        tensor.getRawData().clear();
    for (auto& tensor : out)
        tensor.getRawData().clear();

    m.engine.predict();
    expectSilentPlanes ("after the NaN warm-up");
    // A pure function of its inputs: the next states are those of a fresh start, bit for bit.
    for (size_t i = 1; i < out.size(); ++i)
        EXPECT_EQ (std::vector<float> (out[i].getRawData().begin(), out[i].getRawData().end()), freshStates[i - 1]) << "state " << i;
}

// ---- separation of the held-out clip -----------------------------------------------------------

// A 44100 Hz stereo file of tests/data/separation; an empty buffer when it cannot be read.
juce::AudioBuffer<float> readClip (const std::string& name)
{
    const juce::File file (juce::String (TALVO_SEPARATION_TEST_DATA) + "/" + name + ".wav");
    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));

    if (reader == nullptr || reader->sampleRate != 44100.0 || reader->numChannels != 2)
        return {};

    juce::AudioBuffer<float> buffer (2, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

struct Handle
{
    ~Handle() { stemsDestroyInstance (&instance); }
    tavrin::StemsInstance* instance = nullptr;
};

// The mix through the handle interface (44100 Hz, stereo, blocks of 1024, isolation 0), the stems
// aligned with it: output sample latency + i belongs to input sample i. The engine's silent first
// call lies within the latency.
std::vector<juce::AudioBuffer<float>> separate (const juce::AudioBuffer<float>& mix)
{
    constexpr size_t blockSize = 1024;
    Handle handle;
    if (stemsCreateInstance (&handle.instance, 2, 44100.0f, (int) blockSize, 1, false) != stemsResultOk)
        throw std::runtime_error ("cannot create the engine");

    const auto latency = stemsGetLatency (&handle.instance);
    EXPECT_EQ (latency, 3072u);
    const auto length = (size_t) mix.getNumSamples();

    std::vector<std::vector<float>> in (2, std::vector<float> (stemsGetInputBlockSize (&handle.instance)));
    std::vector<std::vector<float>> out (8, std::vector<float> (latency + length + blockSize));
    size_t consumed = 0;

    for (size_t produced = 0; produced < latency + length; produced += blockSize)
    {
        const auto needed = stemsGetNumInputSamplesNeeded (&handle.instance);
        std::vector<const float*> inPointers;
        std::vector<float*> outPointers;

        for (size_t c = 0; c < 2; ++c)
        {
            for (size_t i = 0; i < needed; ++i)
                in[c][i] = consumed + i < length ? mix.getSample ((int) c, (int) (consumed + i)) : 0.0f;

            inPointers.push_back (in[c].data());
        }

        for (auto& channel : out)
            outPointers.push_back (channel.data() + produced);

        if (stemsProcess (&handle.instance, inPointers.data(), needed, outPointers.data()) != stemsResultOk)
            throw std::runtime_error ("the engine failed");

        consumed += needed;
    }

    std::vector<juce::AudioBuffer<float>> stems;

    for (int s = 0; s < 4; ++s)
    {
        auto& stem = stems.emplace_back (2, (int) length);

        for (int c = 0; c < 2; ++c)
            stem.copyFrom (c, 0, out[(size_t) (stemsGetStemChannelOffset (&handle.instance, s) + c)].data() + latency, (int) length);
    }

    return stems;
}

// 10 log10 (target energy / error energy) over both channels of the whole clip.
double sdr (const juce::AudioBuffer<float>& target, const juce::AudioBuffer<float>& estimate)
{
    double reference = 0.0;
    double error = 0.0;

    for (int c = 0; c < target.getNumChannels(); ++c)
    {
        for (int i = 0; i < target.getNumSamples(); ++i)
        {
            const double t = target.getSample (c, i);
            const double e = estimate.getSample (c, i);
            reference += t * t;
            error += (t - e) * (t - e);
        }
    }

    return 10.0 * std::log10 (reference / error);
}

TEST (SeparationModel, EveryStemOfTheHeldOutClipBeatsTheQuarterSplit)
{
    // The clip is rendered only from sound sources that no training song uses (another soundfont, drum
    // kit and voice). The baseline is the stem-blind quarter split, a quarter of the mix for every stem:
    // what a network that learnt nothing would output. Every stem must beat it by 2 dB.
    const auto mix = readClip ("mix");
    ASSERT_GT (mix.getNumSamples(), 44100) << "cannot read " TALVO_SEPARATION_TEST_DATA "/mix.wav";
    const auto estimates = separate (mix);

    juce::AudioBuffer<float> quarter (mix);
    quarter.applyGain (0.25f);

    for (int s = 0; s < 4; ++s)
    {
        const auto target = readClip (stemNames[s]);
        ASSERT_EQ (target.getNumSamples(), mix.getNumSamples()) << stemNames[s];
        const auto model = sdr (target, estimates[(size_t) s]);
        const auto baseline = sdr (target, quarter);
        std::printf ("%-6s  model %7.3f dB  mix / 4 %7.3f dB  gain %7.3f dB\n", stemNames[s], model, baseline, model - baseline);
        EXPECT_GE (model - baseline, 2.0) << stemNames[s] << ": " << model << " dB against " << baseline << " dB";
    }
}

} // namespace
