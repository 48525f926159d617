// talvo-separate: runs the stem separation engine with the shipped model over a WAV file, offline,
// through its handle interface (blocks of 1024, isolation 0), and writes the four stems as 32-bit
// float WAV files, aligned with the input (the engine's latency taken off) and as long as it:
//
//     talvo-separate INPUT.wav OUTPUT_FOLDER [--threads N]
//
// writes OUTPUT_FOLDER/{vocals,bass,drums,other}.wav at the input's rate.

#include "StemsInterface.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <iostream>
#include <limits>
#include <memory>
#include <vector>

namespace
{
constexpr const char* stemNames[] = { "vocals", "bass", "drums", "other" };
constexpr size_t blockSize = 1024;

[[noreturn]] void fail (const juce::String& message)
{
    std::cerr << "talvo-separate: " << message << std::endl;
    std::exit (1);
}

struct Handle
{
    ~Handle() { stemsDestroyInstance (&instance); }
    tavrin::StemsInstance* instance = nullptr;
};

// The stems of the input, stem s in channels [s x channels, (s + 1) x channels), aligned with it.
juce::AudioBuffer<float> separate (const juce::AudioBuffer<float>& input, double sampleRate, int numThreads)
{
    const auto numChannels = (size_t) input.getNumChannels();
    const auto length = (size_t) input.getNumSamples();
    Handle handle;

    if (const auto code = stemsCreateInstance (&handle.instance, (int) numChannels, (float) sampleRate, (int) blockSize, numThreads, false);
        code != stemsResultOk)
        fail ("the engine refuses " + juce::String (numChannels) + " channels at " + juce::String (sampleRate) + " Hz (code "
              + juce::String (code) + ")");

    const auto latency = stemsGetLatency (&handle.instance);
    std::vector<std::vector<float>> in (numChannels, std::vector<float> (stemsGetInputBlockSize (&handle.instance)));
    std::vector<std::vector<float>> out (4 * numChannels, std::vector<float> (latency + length + blockSize));
    size_t consumed = 0;

    for (size_t produced = 0; produced < latency + length; produced += blockSize)
    {
        const auto needed = stemsGetNumInputSamplesNeeded (&handle.instance);
        std::vector<const float*> inPointers;
        std::vector<float*> outPointers;

        // Zeros past the end flush the last samples out.
        for (size_t c = 0; c < numChannels; ++c)
        {
            for (size_t i = 0; i < needed; ++i)
                in[c][i] = consumed + i < length ? input.getSample ((int) c, (int) (consumed + i)) : 0.0f;

            inPointers.push_back (in[c].data());
        }

        for (auto& channel : out)
            outPointers.push_back (channel.data() + produced);

        if (const auto code = stemsProcess (&handle.instance, inPointers.data(), needed, outPointers.data()); code != stemsResultOk)
            fail ("the engine failed at sample " + juce::String ((juce::int64) consumed) + " (code " + juce::String (code) + ")");

        consumed += needed;
    }

    juce::AudioBuffer<float> stems ((int) (4 * numChannels), (int) length);

    for (int s = 0; s < 4; ++s)
        for (size_t c = 0; c < numChannels; ++c)
            stems.copyFrom ((int) (s * (int) numChannels + (int) c),
                            0,
                            out[(size_t) stemsGetStemChannelOffset (&handle.instance, s) + c].data() + latency,
                            (int) length);

    return stems;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& stems, int firstChannel, int numChannels, double sampleRate)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (! stream->openedOk())
        fail ("cannot write " + file.getFullPathName());

    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, 32, {}, 0));

    if (writer == nullptr)
        fail ("cannot write " + file.getFullPathName());

    stream.release(); // the writer owns it now

    if (! writer->writeFromFloatArrays (stems.getArrayOfReadPointers() + firstChannel, numChannels, stems.getNumSamples()))
        fail ("cannot write " + file.getFullPathName());
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray positional;
    int numThreads = 1;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "--help" || arg == "-h")
        {
            std::cout << "usage: talvo-separate INPUT.wav OUTPUT_FOLDER [--threads N]\n"
                         "Separates the input into vocals, bass, drums and other with the shipped model and writes\n"
                         "OUTPUT_FOLDER/<stem>.wav (32-bit float, aligned with the input, as long as it).\n";
            return 0;
        }

        if (arg == "--threads")
        {
            if (i + 1 >= argc || (numThreads = juce::String (argv[++i]).getIntValue()) < 1)
                fail ("--threads needs a count of at least 1");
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
        fail ("usage: talvo-separate INPUT.wav OUTPUT_FOLDER [--threads N]");

    const auto inputFile = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (positional[1]);

    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (inputFile), true));

    if (reader == nullptr)
        fail ("cannot read " + inputFile.getFullPathName() + " as a WAV file");

    if (reader->numChannels < 1 || reader->numChannels > 2)
        fail ("the engine takes 1 or 2 channels, not " + juce::String (reader->numChannels));

    if (reader->lengthInSamples > std::numeric_limits<int>::max())
        fail ("the input is too long");

    juce::AudioBuffer<float> input ((int) reader->numChannels, (int) reader->lengthInSamples);

    if (! reader->read (&input, 0, input.getNumSamples(), 0, true, true))
        fail ("cannot read " + inputFile.getFullPathName());

    const auto stems = separate (input, reader->sampleRate, numThreads);

    if (! folder.createDirectory())
        fail ("cannot create " + folder.getFullPathName());

    for (int s = 0; s < 4; ++s)
        writeWav (folder.getChildFile (juce::String (stemNames[s]) + ".wav"), stems, s * input.getNumChannels(), input.getNumChannels(), reader->sampleRate);

    return 0;
}
