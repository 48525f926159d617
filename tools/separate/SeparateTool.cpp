// talvo-separate: runs the stem separation engine with the shipped model over a WAV file, offline,
// through its handle interface (blocks of 1024, isolation 0), and writes the four stems as 32-bit
// float WAV files, aligned with the input (the engine's latency taken off) and as long as it:
//
//     talvo-separate INPUT.wav OUTPUT_FOLDER [--threads N]
//
// writes OUTPUT_FOLDER/{vocals,bass,drums,other}.wav at the input's rate. The input is read and the
// stems are written block by block, so memory stays the same whatever the length. Paths are taken as
// UTF-8. A run that fails exits with 1 and a message, and leaves no file of its own that looks complete;
// the results of an earlier run stay until the new stems, all complete, replace them.

#include "StemsInterface.h"
#include "ToolFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

namespace
{
using ToolFiles::ToolError;

constexpr const char* stemNames[] = { "vocals", "bass", "drums", "other" };
constexpr int numStems = 4;
constexpr size_t blockSize = 1024;
constexpr double minimumSampleRate = 11025.0;
constexpr double maximumSampleRate = 192000.0;
// ONNX Runtime's threads inside one inference; more than this only makes them wait for each other.
constexpr int maximumThreads = 64;
constexpr const char* usage = "usage: talvo-separate INPUT.wav OUTPUT_FOLDER [--threads N]";

[[noreturn]] void fail (const juce::String& message) { throw ToolError (message); }

struct Handle
{
    ~Handle() { stemsDestroyInstance (&instance); }
    tavrin::StemsInstance* instance = nullptr;
};

// Separates the first `length` frames of the reader, writing each stem to its file as it comes: the
// engine's output, from its latency on, is the input's stems.
void separate (juce::AudioFormatReader& reader, juce::int64 length, int numThreads, std::array<std::unique_ptr<ToolFiles::WavOutputFile>, numStems>& files)
{
    const auto numChannels = (int) reader.numChannels;
    Handle handle;

    if (const auto code = stemsCreateInstance (&handle.instance, numChannels, (float) reader.sampleRate, (int) blockSize, numThreads, false);
        code != stemsResultOk)
        fail ("the engine refuses " + juce::String (numChannels) + " channels at " + juce::String (reader.sampleRate) + " Hz (code "
              + juce::String (code) + ")");

    const auto latency = (juce::int64) stemsGetLatency (&handle.instance);
    juce::AudioBuffer<float> in (numChannels, (int) stemsGetInputBlockSize (&handle.instance));
    juce::AudioBuffer<float> out (numStems * numChannels, (int) blockSize);
    juce::int64 consumed = 0;

    for (juce::int64 produced = 0; produced < latency + length; produced += (juce::int64) blockSize)
    {
        const auto needed = (int) stemsGetNumInputSamplesNeeded (&handle.instance);

        if (needed > in.getNumSamples())
            fail ("the engine asks for " + juce::String (needed) + " frames, more than its block of " + juce::String (in.getNumSamples()));

        // Zeros past the end flush the last samples out.
        in.clear();
        const auto available = (int) juce::jlimit ((juce::int64) 0, (juce::int64) needed, length - consumed);

        if (available > 0 && ! reader.read (&in, 0, available, consumed, true, true))
            fail ("cannot read the input at frame " + juce::String (consumed));

        if (const auto code = stemsProcess (&handle.instance, in.getArrayOfReadPointers(), (size_t) needed, out.getArrayOfWritePointers());
            code != stemsResultOk)
            fail ("the engine failed at sample " + juce::String (consumed) + " (code " + juce::String (code) + ")");

        consumed += needed;

        // What precedes the latency comes before the input; what follows the input's end is dropped.
        const auto skip = (int) juce::jlimit ((juce::int64) 0, (juce::int64) blockSize, latency - produced);
        const auto end = (int) juce::jlimit ((juce::int64) 0, (juce::int64) blockSize, latency + length - produced);

        if (end <= skip)
            continue;

        for (int s = 0; s < numStems; ++s)
        {
            const auto offset = stemsGetStemChannelOffset (&handle.instance, s);
            std::vector<const float*> channels;

            for (int c = 0; c < numChannels; ++c)
                channels.push_back (out.getReadPointer (offset + c, skip));

            files[(size_t) s]->write (channels.data(), end - skip);
        }
    }
}

// A whole number of 1 to maximumThreads, written in digits, or nothing.
std::optional<int> parseThreadCount (const juce::String& text)
{
    if (text.isEmpty() || text.length() > 3 || ! text.containsOnly ("0123456789"))
        return {};

    const auto value = text.getIntValue();
    return value >= 1 && value <= maximumThreads ? std::optional<int> (value) : std::nullopt;
}

int run (int argc, char* argv[])
{
    juce::StringArray positional;
    int numThreads = 1;

    for (int i = 1; i < argc; ++i)
    {
        const auto arg = juce::String::fromUTF8 (argv[i]);

        if (arg == "--help" || arg == "-h")
        {
            std::cout << usage << "\n"
                         "Separates the input into vocals, bass, drums and other with the shipped model and writes\n"
                         "OUTPUT_FOLDER/<stem>.wav (32-bit float, aligned with the input, as long as it).\n"
                         "--threads N sets the inference threads, 1 to 64 (1 when not given).\n";
            return 0;
        }

        if (arg == "--threads")
        {
            const auto value = i + 1 < argc ? juce::String::fromUTF8 (argv[++i]) : juce::String();
            const auto count = parseThreadCount (value);

            if (! count.has_value())
                fail ("--threads needs a whole number of 1 to " + juce::String (maximumThreads) + ", not \"" + value + "\"");

            numThreads = *count;
        }
        else if (arg.startsWith ("--"))
        {
            fail ("unknown option " + arg);
        }
        else
        {
            positional.add (arg);
        }
    }

    if (positional.size() != 2)
        fail (usage);

    // An empty path would name the current folder.
    if (positional[0].isEmpty())
        fail ("the input file is an empty path");

    if (positional[1].isEmpty())
        fail ("the output folder is an empty path");

    const auto inputFile = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (positional[1]);

    if (! inputFile.existsAsFile())
        fail ("no input file " + inputFile.getFullPathName());

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    const auto opened = ToolFiles::openChecked (formats, inputFile);

    if (opened.reader == nullptr)
        fail ("cannot read " + inputFile.getFullPathName() + ": " + ToolFiles::describeUnreadable (inputFile, false));

    auto& reader = *opened.reader;

    if (reader.numChannels < 1 || reader.numChannels > 2)
        fail ("the engine takes 1 or 2 channels, not " + juce::String (reader.numChannels));

    if (! (reader.sampleRate >= minimumSampleRate && reader.sampleRate <= maximumSampleRate))
        fail (inputFile.getFullPathName() + " is at " + juce::String (reader.sampleRate) + " Hz; the engine separates at 11025 to 192000 Hz only");

    const auto length = opened.framesPresent;

    if (length < reader.lengthInSamples)
        std::cerr << "talvo-separate: warning: " << inputFile.getFullPathName() << " is truncated: its header promises "
                  << reader.lengthInSamples << " frames, the file holds " << length << "; only those are separated" << std::endl;

    ToolFiles::checkLevels (reader, length, (int) reader.numChannels, inputFile);

    // The folder and the files first: a run that cannot write should not separate a whole song first.
    if (! ToolFiles::createFolder (folder))
        fail ("cannot create " + folder.getFullPathName());

    std::array<std::unique_ptr<ToolFiles::WavOutputFile>, numStems> files;

    for (int s = 0; s < numStems; ++s)
        files[(size_t) s] = std::make_unique<ToolFiles::WavOutputFile> (folder.getChildFile (juce::String (stemNames[s]) + ".wav"),
                                                                         reader.sampleRate, (int) reader.numChannels);

    separate (reader, length, numThreads, files);

    // All four complete before any replaces an earlier result.
    for (auto& file : files)
        file->finish();

    for (auto& file : files)
        file->commit();

    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // Errors unwind, so that the files begun are removed.
    try
    {
        return run (argc, argv);
    }
    catch (const std::exception& e)
    {
        std::cerr << "talvo-separate: " << e.what() << std::endl;
        return 1;
    }
}
