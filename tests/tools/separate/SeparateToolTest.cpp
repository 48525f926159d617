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
constexpr const char* stems[] = { "vocals", "bass", "drums", "other" };

class SeparateTool : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    // Seconds of a tone and noise in 16-bit stereo, written in pieces so that a long one costs little.
    juce::File writeSong (const juce::String& name, int seconds)
    {
        const auto file = folder.getChildFile (name);
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        EXPECT_TRUE (stream->openedOk());
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.release(), rate, 2, 16, {}, 0));
        juce::AudioBuffer<float> second (2, (int) rate);
        juce::Random random (3);

        for (int s = 0; s < seconds; ++s)
        {
            for (int i = 0; i < second.getNumSamples(); ++i)
            {
                const auto tone = (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate));
                second.setSample (0, i, tone + 0.05f * (random.nextFloat() - 0.5f));
                second.setSample (1, i, 0.5f * tone + 0.05f * (random.nextFloat() - 0.5f));
            }

            writer->writeFromAudioSampleBuffer (second, 0, second.getNumSamples());
        }

        return file;
    }

    TestSupport::ChildRunResult separate (const juce::File& input, const juce::File& output, TestSupport::ChildRunOptions options = {})
    {
        return TestSupport::runChild ({ TALVO_SEPARATE_TOOL, input.getFullPathName(), output.getFullPathName() }, options);
    }

    juce::File writeFloatWav (const juce::String& name, int bits, double level)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (TestSupport::writeFloatWav (file, bits, 4410, rate, level)) << name;
        return file;
    }

    // Every file of the folder by name, with its bytes.
    std::map<juce::String, juce::MemoryBlock> contentsOf (const juce::File& where) const
    {
        std::map<juce::String, juce::MemoryBlock> contents;

        for (const auto& file : where.findChildFiles (juce::File::findFiles, false))
            file.loadFileAsData (contents[file.getFileName()]);

        return contents;
    }

    juce::StringArray filesIn (const juce::File& where) const
    {
        juce::StringArray names;

        for (const auto& file : where.findChildFiles (juce::File::findFiles, false))
            names.add (file.getFileName());

        names.sort (false);
        return names;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("talvo-separate-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
};

TEST_F (SeparateTool, WritesFourStemsAsLongAsTheInput)
{
    const auto song = writeSong ("song.wav", 2);
    const auto out = folder.getChildFile ("stems");
    const auto run = separate (song, out);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (filesIn (out), juce::StringArray ({ "bass.wav", "drums.wav", "other.wav", "vocals.wav" }));

    juce::AudioBuffer<float> sum (2, 2 * (int) rate);
    sum.clear();

    for (const auto* stem : stems)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (out.getChildFile (juce::String (stem) + ".wav")), true));
        ASSERT_NE (reader, nullptr) << stem;
        EXPECT_EQ (reader->sampleRate, rate) << stem;
        EXPECT_EQ (reader->numChannels, 2u) << stem;
        ASSERT_EQ (reader->lengthInSamples, 2 * (juce::int64) rate) << stem;
        juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);

        for (int c = 0; c < 2; ++c)
            sum.addFrom (c, 0, audio, c, 0, audio.getNumSamples());
    }

    EXPECT_GT (sum.getMagnitude (0, 0, sum.getNumSamples()), 0.05f);
}

// The folder is checked before a whole song is separated for nothing; a file cannot be created in a
// path whose parent is a file.
TEST_F (SeparateTool, RefusesAnOutputFolderItCannotCreate)
{
    const auto song = writeSong ("song.wav", 1);
    const auto blocker = folder.getChildFile ("file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const auto run = separate (song, blocker.getChildFile ("stems"));
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("talvo-separate: cannot create " + blocker.getChildFile ("stems").getFullPathName())) << run.output;
}

// A full disk (the system's limit on a file's size, which fails a write the same way) fails the run
// with the reason and leaves none of its files; the results of an earlier run stay as they were.
TEST_F (SeparateTool, AFailedWriteFailsTheRunAndLeavesTheEarlierResultsAsTheyWere)
{
    const auto song = writeSong ("song.wav", 2);
    const auto fresh = folder.getChildFile ("fresh");
    const auto out = folder.getChildFile ("stems");
    ASSERT_EQ (separate (song, out).exitCode, 0);
    const auto earlier = contentsOf (out);
    ASSERT_EQ (earlier.size(), 4u);

    // Two seconds of a stereo float stem are 705600 bytes of data: the limit falls inside the data,
    // then inside the header.
    for (const long limit : { 200000L, 30L })
    {
        for (const auto& where : { fresh, out })
        {
            const auto run = separate (song, where, { limit, {} });
            EXPECT_EQ (run.exitCode, 1) << run.output;
            EXPECT_TRUE (run.output.contains ("talvo-separate: cannot write " + where.getChildFile ("vocals.wav").getFullPathName() + ": "))
                << run.output;
        }

        EXPECT_TRUE (filesIn (fresh).isEmpty()) << filesIn (fresh).joinIntoString (", ");
        EXPECT_EQ (contentsOf (out), earlier) << filesIn (out).joinIntoString (", ");
    }
}

// A run stopped half-way (a user's Ctrl-C, a crash) has replaced none of the earlier results.
TEST_F (SeparateTool, AnInterruptedRunLeavesTheEarlierResultsAsTheyWere)
{
    const auto shortSong = writeSong ("short.wav", 1);
    const auto longSong = writeSong ("long.wav", 30);
    const auto out = folder.getChildFile ("stems");
    ASSERT_EQ (separate (shortSong, out).exitCode, 0);
    const auto earlier = contentsOf (out);

    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray { TALVO_SEPARATE_TOOL, longSong.getFullPathName(), out.getFullPathName() }));

    // Stopped once its files are begun.
    const auto limit = juce::Time::getMillisecondCounter() + 60000;

    while (filesIn (out).size() == 4 && tool.isRunning() && juce::Time::getMillisecondCounter() < limit)
        juce::Thread::sleep (5);

    ASSERT_TRUE (tool.isRunning()) << "the run ended before it could be stopped";
    ASSERT_TRUE (tool.kill());
    ASSERT_TRUE (tool.waitForProcessToFinish (10000));

    for (const auto& name : filesIn (out))
        EXPECT_TRUE (earlier.count (name) > 0 || name.endsWith (".part")) << name;

    for (const auto& [name, bytes] : earlier)
        EXPECT_TRUE (contentsOf (out)[name] == bytes) << name;
}

// Two runs into one folder at once write files of their own: both succeed, and the folder ends with the
// four stems, each complete.
TEST_F (SeparateTool, TwoRunsIntoOneFolderAtOnceBothSucceed)
{
    const auto song = writeSong ("song.wav", 8);
    const auto out = folder.getChildFile ("stems");
    TestSupport::ChildRunResult runs[2];
    std::thread second ([&] { runs[1] = separate (song, out); });
    runs[0] = separate (song, out);
    second.join();

    for (const auto& run : runs)
        EXPECT_EQ (run.exitCode, 0) << run.output;

    EXPECT_EQ (filesIn (out), juce::StringArray ({ "bass.wav", "drums.wav", "other.wav", "vocals.wav" }));

    for (const auto* stem : stems)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (out.getChildFile (juce::String (stem) + ".wav")), true));
        ASSERT_NE (reader, nullptr) << stem;
        EXPECT_EQ (reader->lengthInSamples, 8 * (juce::int64) rate) << stem;
        // A header and every sample: the header alone would give the length of a file cut short.
        EXPECT_GE (out.getChildFile (juce::String (stem) + ".wav").getSize(), 44 + 8 * (juce::int64) rate * 2 * 4) << stem;
    }
}

// Paths are UTF-8, as the system passes them: neither the input nor the folder is read as Latin-1.
TEST_F (SeparateTool, TakesPathsAsUtf8)
{
    const auto song = writeSong (juce::String::fromUTF8 ("\xc3\xa9.wav"), 1);
    const auto out = folder.getChildFile (juce::String::fromUTF8 ("\xc3\xb6s\xc3\xa9 \xe5\x87\xba\xe5\x8a\x9b"));
    const auto run = separate (song, out);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (filesIn (out), juce::StringArray ({ "bass.wav", "drums.wav", "other.wav", "vocals.wav" }));

    // Nothing else beside them: no folder under a misread name.
    const auto entries = folder.findChildFiles (juce::File::findFilesAndDirectories, false);
    EXPECT_EQ (entries.size(), 2) << run.output;
}

// Options and paths that make no sense are refused with a message before anything is written; an empty
// path would name the current folder.
TEST_F (SeparateTool, RefusesThreadCountsAndPathsThatAreNotWhatTheyShouldBe)
{
    const auto song = writeSong ("song.wav", 1);
    const auto out = folder.getChildFile ("stems");
    const auto start = folder.getChildFile ("start");
    ASSERT_TRUE (start.createDirectory());

    const struct
    {
        juce::StringArray arguments;
        juce::String message;
    } cases[] = {
        { { song.getFullPathName(), out.getFullPathName(), "--threads", "1.5" }, "--threads needs a whole number of 1 to 64, not \"1.5\"" },
        { { song.getFullPathName(), out.getFullPathName(), "--threads", "0" }, "--threads needs a whole number of 1 to 64, not \"0\"" },
        { { song.getFullPathName(), out.getFullPathName(), "--threads", "-2" }, "--threads needs a whole number of 1 to 64, not \"-2\"" },
        { { song.getFullPathName(), out.getFullPathName(), "--threads", "65" }, "--threads needs a whole number of 1 to 64, not \"65\"" },
        { { song.getFullPathName(), out.getFullPathName(), "--threads", "4x" }, "--threads needs a whole number of 1 to 64, not \"4x\"" },
        { { song.getFullPathName(), out.getFullPathName(), "--threads" }, "--threads needs a whole number of 1 to 64, not \"\"" },
        { { song.getFullPathName(), "" }, "the output folder is an empty path" },
        { { "", out.getFullPathName() }, "the input file is an empty path" },
    };

    for (const auto& c : cases)
    {
        auto arguments = juce::StringArray { TALVO_SEPARATE_TOOL };
        arguments.addArray (c.arguments);
        const auto run = TestSupport::runChild (arguments, { 0, start.getFullPathName() });
        EXPECT_EQ (run.exitCode, 1) << c.message;
        EXPECT_TRUE (run.output.contains ("talvo-separate: " + c.message)) << run.output;
        EXPECT_FALSE (out.exists()) << c.message;
        EXPECT_TRUE (filesIn (start).isEmpty()) << c.message << ": " << filesIn (start).joinIntoString (", ");
    }
}

// Inputs the engine cannot use are refused with what is wrong with them, before anything is written: a
// kind of WAV file the reader does not take, samples that are no numbers or absurdly loud (the stems of
// a song at 1e18 come out silent).
TEST_F (SeparateTool, RefusesInputsItCannotSeparateAndSaysWhy)
{
    const auto out = folder.getChildFile ("stems");

    const struct
    {
        const char* name;
        int bits;
        double level;
        juce::String message;
    } cases[] = {
        { "double.wav", 64, 0.5, "it is a WAV file of 64-bit floating-point samples; only WAV files of 8 to 32-bit integer or 32-bit floating-point samples are read" },
        { "loud.wav", 32, 1.0e18, "reaches 1e+18 at frame 100 of channel 2, 360.0 dB above full scale; samples up to 1000 (60 dB above) are taken" },
        { "nan.wav", 32, std::numeric_limits<double>::quiet_NaN(), "holds a sample that is not a finite number (nan) at frame 100 of channel 2" },
        { "inf.wav", 32, std::numeric_limits<double>::infinity(), "holds a sample that is not a finite number (inf) at frame 100 of channel 2" },
    };

    for (const auto& c : cases)
    {
        const auto file = writeFloatWav (c.name, c.bits, c.level);
        const auto run = separate (file, out);
        EXPECT_EQ (run.exitCode, 1) << c.name;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        EXPECT_FALSE (out.exists()) << c.name;
    }

    // Loud but within the bound: 60 dB above full scale is separated.
    const auto run = separate (writeFloatWav ("loud-but-taken.wav", 32, 1000.0), out);
    EXPECT_EQ (run.exitCode, 0) << run.output;
}

// The stems go to their files as they come: the peak memory of a run does not grow with the input's
// length. The old whole-song buffers took 72 bytes a frame, about 110 MB more for 35 more seconds.
TEST_F (SeparateTool, MemoryStaysFlatWhateverTheLength)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer holds freed blocks back and keeps shadow memory: the peak grows with the work done.
    GTEST_SKIP() << "the resident size of a sanitizer build does not measure the program's own memory";
#endif
    const auto shortSong = writeSong ("short.wav", 5);
    const auto longSong = writeSong ("long.wav", 40);

    const auto shortRun = separate (shortSong, folder.getChildFile ("short"));
    const auto longRun = separate (longSong, folder.getChildFile ("long"));
    ASSERT_EQ (shortRun.exitCode, 0) << shortRun.output;
    ASSERT_EQ (longRun.exitCode, 0) << longRun.output;
    ASSERT_GT (shortRun.maximumResidentKb, 0);

    EXPECT_LT (longRun.maximumResidentKb - shortRun.maximumResidentKb, 16 * 1024)
        << shortRun.maximumResidentKb << " kB for 5 s, " << longRun.maximumResidentKb << " kB for 40 s";
}
} // namespace
