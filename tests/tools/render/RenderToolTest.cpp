#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 44100.0;
constexpr int clipLength = 3 * 44100;

juce::File makeFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("talvo-render-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    folder.createDirectory();
    return folder;
}

// Three seconds of two tones and noise, in 16-bit stereo, as a user's file might be.
void writeClip (const juce::File& file)
{
    juce::AudioBuffer<float> clip (2, clipLength);
    juce::Random random (7);

    for (int i = 0; i < clipLength; ++i)
    {
        const auto t = (double) i / rate;
        clip.setSample (0, i, (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t)) + 0.05f * (random.nextFloat() - 0.5f));
        clip.setSample (1, i, (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t)) + 0.05f * (random.nextFloat() - 0.5f));
    }

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.release(), rate, 2, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (clip, 0, clipLength);
}

struct Rendered
{
    double sampleRate = 0.0;
    juce::AudioBuffer<float> audio;
};

Rendered read (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    Rendered rendered;

    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return rendered;
    }

    rendered.sampleRate = reader->sampleRate;
    rendered.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&rendered.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return rendered;
}

TEST (RenderTool, WritesEveryResultAsLongAsTheInputWithStemsThatSumToTheOutput)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = makeFolder();
    const auto clip = folder.getChildFile ("clip.wav");
    writeClip (clip);

    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray { TALVO_RENDER_TOOL, clip.getFullPathName(), "--out", folder.getChildFile ("out").getFullPathName(),
                                                 "--frame", "200", "5000", "-0.5", "0.5" }));
    const auto report = tool.readAllProcessOutput();
    ASSERT_TRUE (tool.waitForProcessToFinish (5 * 60 * 1000));
    ASSERT_EQ (tool.getExitCode(), 0u) << report;

    std::map<juce::String, Rendered> results;

    for (const auto* name : { "output", "inverted", "vocals", "bass", "drums", "other" })
    {
        const auto file = folder.getChildFile ("out").getChildFile (juce::String ("clip.") + name + ".wav");
        ASSERT_TRUE (file.existsAsFile()) << name;
        EXPECT_TRUE (report.contains (file.getFullPathName())) << name;

        auto rendered = read (file);
        EXPECT_EQ (rendered.sampleRate, rate) << name;
        EXPECT_EQ (rendered.audio.getNumChannels(), 2) << name;
        EXPECT_EQ (rendered.audio.getNumSamples(), clipLength) << name;
        results[name] = std::move (rendered);
    }

    const auto& output = results["output"].audio;
    EXPECT_GT (output.getMagnitude (0, 0, clipLength), 0.01f);

    // Each stem comes from a run of its own with the others switched off; the written files are 32-bit
    // float, so only the order of the four additions separates their sum from the output.
    auto error = 0.0f;

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < clipLength; ++i)
        {
            auto sum = 0.0f;

            for (const auto* stem : { "vocals", "bass", "drums", "other" })
                sum += results[stem].audio.getSample (c, i);

            error = std::max (error, std::abs (sum - output.getSample (c, i)));
        }

    EXPECT_LT (error, 1.0e-5f);
    folder.deleteRecursively();
}

TEST (RenderTool, RefusesAMissingInput)
{
    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray { TALVO_RENDER_TOOL, "/nonexistent/input.wav", "--out", "/tmp" }));
    const auto report = tool.readAllProcessOutput();
    ASSERT_TRUE (tool.waitForProcessToFinish (60 * 1000));
    EXPECT_NE (tool.getExitCode(), 0u);
    EXPECT_TRUE (report.contains ("no input file")) << report;
}
} // namespace
