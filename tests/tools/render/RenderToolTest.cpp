#include "ChildRun.h"
#include "ToolInputs.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <thread>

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

// Three seconds (or the length given) of two tones and noise, in 16-bit stereo, as a user's file might be.
void writeClip (const juce::File& file, int length = clipLength, double sampleRate = rate)
{
    juce::AudioBuffer<float> clip (2, length);
    juce::Random random (7);

    for (int i = 0; i < length; ++i)
    {
        const auto t = (double) i / sampleRate;
        clip.setSample (0, i, (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t)) + 0.05f * (random.nextFloat() - 0.5f));
        clip.setSample (1, i, (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t)) + 0.05f * (random.nextFloat() - 0.5f));
    }

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.release(), sampleRate, 2, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (clip, 0, length);
}

// The files a run left in the folder.
juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        names.add (file.getFileName());

    names.sort (false);
    return names;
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
// Options that make no sense are refused with a message before anything is rendered or written.
TEST (RenderTool, RefusesOptionsThatAreNotWhatTheyShouldBe)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = makeFolder();
    const auto clip = folder.getChildFile ("clip.wav");
    writeClip (clip, 4410);
    const auto out = folder.getChildFile ("out");

    const struct
    {
        juce::StringArray options;
        const char* message;
    } cases[] = {
        { { "--frame", "low", "5000", "-0.5", "0.5" }, "--frame LOW_HZ must be a finite number, not \"low\"" },
        { { "--frame", "nan", "5000", "-0.5", "0.5" }, "--frame LOW_HZ must be a finite number, not \"nan\"" },
        { { "--frame", "200", "inf", "-0.5", "0.5" }, "--frame HIGH_HZ must be a finite number, not \"inf\"" },
        { { "--frame", "200", "5000", "-0.5x", "0.5" }, "--frame LEFT must be a finite number, not \"-0.5x\"" },
        { { "--frame", "200", "5000", "-0.5", "" }, "--frame RIGHT must be a finite number, not \"\"" },
        { { "--frame", "5000", "200", "-0.5", "0.5" }, "--frame LOW_HZ (5000) lies above HIGH_HZ (200)" },
        { { "--frame", "200", "5000", "0.5", "-0.5" }, "--frame LEFT (0.5) lies to the right of RIGHT (-0.5)" },
        { { "--frame", "10", "5000", "-0.5", "0.5" }, "--frame LOW_HZ must lie between 20 and 20000 Hz, not 10" },
        { { "--frame", "200", "5000", "-1.5", "0.5" }, "--frame LEFT must lie between -1 (left) and 1 (right), not -1.5" },
        { { "--frame", "200", "5000", "-0.5" }, "--frame needs 4 value(s)" },
        { { "--block", "0" }, "the block size must be a whole number of 1 to 65536 samples, not \"0\"" },
        { { "--block", "64k" }, "the block size must be a whole number of 1 to 65536 samples, not \"64k\"" },
        { { "--block", "100000" }, "the block size must be a whole number of 1 to 65536 samples, not \"100000\"" },
        { { "--volume", "11" }, "unexpected argument \"--volume\"" },
    };

    for (const auto& c : cases)
    {
        auto arguments = juce::StringArray { TALVO_RENDER_TOOL, clip.getFullPathName(), "--out", out.getFullPathName() };
        arguments.addArray (c.options);
        const auto run = TestSupport::runChild (arguments);
        ASSERT_TRUE (run.started);
        EXPECT_EQ (run.exitCode, 1) << c.message;
        EXPECT_TRUE (run.output.contains (juce::String ("talvo-render: ") + c.message)) << run.output;
        EXPECT_FALSE (out.exists()) << c.message;
    }

    folder.deleteRecursively();
}

// The plug-in separates at 11025 to 192000 Hz only: a file at another rate is refused, not rendered
// into silence.
TEST (RenderTool, RefusesAFileAtARateThePlugInDoesNotSeparate)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = makeFolder();

    for (const auto sampleRate : { 8000.0, 384000.0 })
    {
        const auto clip = folder.getChildFile ("clip" + juce::String ((int) sampleRate) + ".wav");
        writeClip (clip, 4000, sampleRate);
        const auto run = TestSupport::runChild ({ TALVO_RENDER_TOOL, clip.getFullPathName(), "--out", folder.getChildFile ("out").getFullPathName() });
        EXPECT_EQ (run.exitCode, 1) << sampleRate;
        EXPECT_TRUE (run.output.contains (clip.getFullPathName() + " is at " + juce::String (sampleRate)
                                          + " Hz; TALVO SPLIT 2 separates at 11025 to 192000 Hz only"))
            << run.output;
        EXPECT_TRUE (filesIn (folder.getChildFile ("out")).isEmpty());
    }

    folder.deleteRecursively();
}

// A file cut short (a download or a recording that stopped) whose header still promises the whole:
// the tool says so and renders what is there, not seconds of made-up silence.
TEST (RenderTool, ReportsAHeaderThatPromisesMoreThanTheFileHolds)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = makeFolder();
    const auto clip = folder.getChildFile ("clip.wav");
    writeClip (clip, 22050);

    // 16-bit stereo: 4 bytes a frame; the cut keeps 10000 frames of the data.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (clip.loadFileAsData (bytes));
    const auto header = (int) bytes.getSize() - 22050 * 4;
    ASSERT_GE (header, 44);
    bytes.setSize ((size_t) (header + 10000 * 4 + 3)); // and a partial frame
    ASSERT_TRUE (clip.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto out = folder.getChildFile ("out");
    const auto run = TestSupport::runChild ({ TALVO_RENDER_TOOL, clip.getFullPathName(), "--out", out.getFullPathName() });
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("talvo-render: warning: " + clip.getFullPathName()
                                      + " is truncated: its header promises 22050 frames, the file holds 10000; only those are rendered"))
        << run.output;
    EXPECT_EQ (read (out.getChildFile ("clip.output.wav")).audio.getNumSamples(), 10000);
    folder.deleteRecursively();
}

// Every file of the folder by name, with its bytes.
std::map<juce::String, juce::MemoryBlock> contentsOf (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> contents;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        file.loadFileAsData (contents[file.getFileName()]);

    return contents;
}

// A disk that fills up (here: the system's limit on the size of a file the tool may write, which fails a
// write as a full disk does) fails the run with the reason, and no file of the run is left; the results
// of an earlier run stay as they were.
TEST (RenderTool, AFailedWriteFailsTheRunAndLeavesTheEarlierResultsAsTheyWere)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = makeFolder();
    const auto clip = folder.getChildFile ("clip.wav");
    writeClip (clip, 44100);
    const auto out = folder.getChildFile ("out");

    // A second of stereo float is 352800 bytes of data: the limit falls inside the data, then inside
    // the header.
    for (const long limit : { 100000L, 30L })
    {
        const auto run = TestSupport::runChild ({ TALVO_RENDER_TOOL, clip.getFullPathName(), "--out", out.getFullPathName() }, { limit, {} });
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains ("talvo-render: cannot write " + out.getChildFile ("clip.output.wav").getFullPathName() + ": "))
            << run.output;
        EXPECT_FALSE (run.output.contains ("Wrote:")) << run.output;
        EXPECT_TRUE (filesIn (out).isEmpty()) << filesIn (out).joinIntoString (", ");
    }

    // Over an earlier run's results, a run that fails in its second pass replaces none of them.
    ASSERT_EQ (TestSupport::runChild ({ TALVO_RENDER_TOOL, clip.getFullPathName(), "--out", out.getFullPathName() }).exitCode, 0);
    const auto earlier = contentsOf (out);
    ASSERT_EQ (earlier.size(), 6u);
    const auto run = TestSupport::runChild ({ TALVO_RENDER_TOOL, clip.getFullPathName(), "--out", out.getFullPathName() }, { 100000L, {} });
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (contentsOf (out) == earlier) << filesIn (out).joinIntoString (", ");
    folder.deleteRecursively();
}

// A run stopped half-way (a user's Ctrl-C, a crash) has replaced none of the earlier results.
TEST (RenderTool, AnInterruptedRunLeavesTheEarlierResultsAsTheyWere)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = makeFolder();
    const auto clip = folder.getChildFile ("clip.wav");
    const auto out = folder.getChildFile ("out");
    writeClip (clip, 4410);
    ASSERT_EQ (TestSupport::runChild ({ TALVO_RENDER_TOOL, clip.getFullPathName(), "--out", out.getFullPathName() }).exitCode, 0);
    const auto earlier = contentsOf (out);
    ASSERT_EQ (earlier.size(), 6u);

    // The same name, longer: stopped once its files are begun.
    writeClip (clip, 20 * 44100);
    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray { TALVO_RENDER_TOOL, clip.getFullPathName(), "--out", out.getFullPathName() }, 0));
    const auto limit = juce::Time::getMillisecondCounter() + 60000;

    while (filesIn (out).size() == 6 && tool.isRunning() && juce::Time::getMillisecondCounter() < limit)
        juce::Thread::sleep (5);

    ASSERT_TRUE (tool.isRunning()) << "the run ended before it could be stopped";
    ASSERT_TRUE (tool.kill());
    ASSERT_TRUE (tool.waitForProcessToFinish (10000));

    const auto after = contentsOf (out);

    for (const auto& [name, bytes] : after)
        EXPECT_TRUE (earlier.count (name) > 0 || name.endsWith (".part")) << name;

    for (const auto& [name, bytes] : earlier)
        EXPECT_TRUE (after.count (name) > 0 && after.at (name) == bytes) << name;

    folder.deleteRecursively();
}

// Two runs into one folder at once write files of their own (and paths are UTF-8 throughout): both
// succeed, and the folder ends with the six results, each complete.
TEST (RenderTool, TwoRunsIntoOneFolderAtOnceBothSucceed)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = makeFolder();
    const auto clip = folder.getChildFile (juce::String::fromUTF8 ("\xc3\xa9.wav"));
    writeClip (clip, 44100);
    const auto out = folder.getChildFile (juce::String::fromUTF8 ("\xc3\xb6s\xc3\xa9 \xe5\x87\xba\xe5\x8a\x9b"));
    const juce::StringArray arguments { TALVO_RENDER_TOOL, clip.getFullPathName(), "--out", out.getFullPathName() };

    TestSupport::ChildRunResult runs[2];
    std::thread second ([&] { runs[1] = TestSupport::runChild (arguments); });
    runs[0] = TestSupport::runChild (arguments);
    second.join();

    for (const auto& run : runs)
        EXPECT_EQ (run.exitCode, 0) << run.output;

    const auto prefix = juce::String::fromUTF8 ("\xc3\xa9.");
    juce::StringArray expected;

    for (const auto* name : { "bass", "drums", "inverted", "other", "output", "vocals" })
        expected.add (prefix + name + ".wav");

    EXPECT_EQ (filesIn (out), expected);

    for (const auto& name : filesIn (out))
    {
        EXPECT_EQ (read (out.getChildFile (name)).audio.getNumSamples(), 44100) << name;
        // A header and every sample: the header alone would give the length of a file cut short.
        EXPECT_GE (out.getChildFile (name).getSize(), 44 + 44100 * 2 * 4) << name;
    }

    folder.deleteRecursively();
}

// Inputs the plug-in cannot render are refused with what is wrong with them, before anything is written:
// a kind of WAV file the reader does not take, samples that are no numbers or absurdly loud (a song at
// 1e18 comes out silent).
TEST (RenderTool, RefusesInputsItCannotRenderAndSaysWhy)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = makeFolder();
    const auto out = folder.getChildFile ("out");

    const struct
    {
        const char* name;
        int bits;
        double level;
        juce::String message;
    } cases[] = {
        { "double.wav", 64, 0.5,
          "it is a WAV file of 64-bit floating-point samples; only WAV and AIFF files of 8 to 32-bit integer or 32-bit floating-point samples are read" },
        { "loud.wav", 32, 1.0e18, "reaches 1e+18 at frame 100 of channel 2, 360.0 dB above full scale; samples up to 1000 (60 dB above) are taken" },
        { "nan.wav", 32, std::numeric_limits<double>::quiet_NaN(), "holds a sample that is not a finite number (nan) at frame 100 of channel 2" },
        { "text.wav", 0, 0.0, "it is not a WAV or AIFF file" },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);

        if (c.bits == 0)
            ASSERT_TRUE (file.replaceWithText ("not audio"));
        else
            ASSERT_TRUE (TestSupport::writeFloatWav (file, c.bits, 4410, rate, c.level));

        const auto run = TestSupport::runChild ({ TALVO_RENDER_TOOL, file.getFullPathName(), "--out", out.getFullPathName() });
        EXPECT_EQ (run.exitCode, 1) << c.name;
        EXPECT_TRUE (run.output.contains ("talvo-render: ")) << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        EXPECT_FALSE (out.exists()) << c.name;
    }

    folder.deleteRecursively();
}

// A bundle that cannot be loaded is reported with the reason, the missing library by name, and no output
// folder is made for a run that cannot render.
TEST (RenderTool, SaysWhyAPlugInCannotBeLoadedBeforeItMakesTheOutputFolder)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = makeFolder();
    const auto clip = folder.getChildFile ("clip.wav");
    writeClip (clip, 4410);
    const auto out = folder.getChildFile ("out");

    // A copy of the built bundle without the ONNX Runtime library it carries.
    const juce::File built (TALVO_PLUGIN_BUNDLE);
    const auto broken = folder.getChildFile (built.getFileName());
    ASSERT_TRUE (built.copyDirectoryTo (broken));
    ASSERT_TRUE (broken.getChildFile ("Contents/x86_64-linux/libonnxruntime.so.1").deleteFile());

    const struct
    {
        juce::File bundle;
        juce::String message;
    } cases[] = {
        { folder.getChildFile ("absent.vst3"), "talvo-render: no VST3 plug-in found at " + folder.getChildFile ("absent.vst3").getFullPathName() + " (build it first)" },
        { broken, "talvo-render: cannot load the plug-in " + broken.getFullPathName() + ": libonnxruntime.so.1: " },
    };

    for (const auto& c : cases)
    {
        const auto run = TestSupport::runChild ({ TALVO_RENDER_TOOL, clip.getFullPathName(), "--out", out.getFullPathName(), "--plugin",
                                                  c.bundle.getFullPathName() });
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        EXPECT_FALSE (out.exists()) << c.bundle.getFullPathName();
    }

    folder.deleteRecursively();
}

// An empty path would name the current folder: it is refused, and nothing is written there.
TEST (RenderTool, RefusesEmptyPaths)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = makeFolder();
    const auto clip = folder.getChildFile ("clip.wav");
    writeClip (clip, 4410);
    const auto start = folder.getChildFile ("start");
    ASSERT_TRUE (start.createDirectory());

    const struct
    {
        juce::StringArray arguments;
        const char* message;
    } cases[] = {
        { { clip.getFullPathName(), "--out", "" }, "--out needs a folder, not an empty path" },
        { { clip.getFullPathName(), "--out", start.getChildFile ("out").getFullPathName(), "--plugin", "" }, "--plugin needs a bundle, not an empty path" },
        { { "", "--out", start.getChildFile ("out").getFullPathName() }, "the input file is an empty path" },
    };

    for (const auto& c : cases)
    {
        auto arguments = juce::StringArray { TALVO_RENDER_TOOL };
        arguments.addArray (c.arguments);
        const auto run = TestSupport::runChild (arguments, { 0, start.getFullPathName() });
        EXPECT_EQ (run.exitCode, 1) << c.message;
        EXPECT_TRUE (run.output.contains (juce::String ("talvo-render: ") + c.message)) << run.output;
        EXPECT_TRUE (start.findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty()) << c.message;
    }

    folder.deleteRecursively();
}
} // namespace
