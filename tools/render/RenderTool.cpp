// talvo-render: renders a WAV file through the built "TALVO SPLIT 2.vst3", loaded through the
// framework's VST3 hosting as any host loads it, offline. It writes the main output, the inverted
// output and each stem alone (soloed through the stems' on/off switches), all aligned with the input
// (the plug-in's latency is taken off) and as long as it.
//
//     talvo-render [input.wav] [--out FOLDER] [--frame LOW_HZ HIGH_HZ LEFT RIGHT] [--invert]
//                  [--block SAMPLES] [--plugin BUNDLE]
//
// Without an input it renders the demo mix the repository ships.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <unistd.h>

namespace
{
struct Options
{
    juce::File input { TALVO_DEMO_MIX };
    juce::File outputFolder;
    juce::File plugin { TALVO_PLUGIN_BUNDLE };
    int blockSize = 1024;
    std::optional<std::array<juce::String, 4>> frame; // low Hz, high Hz, left, right
    bool invert = false;
};

struct Pass
{
    const char* name;           // file suffix
    const char* soloedStem;     // the host name of the stem's switch, or null for all stems
    bool writesInvertedOutput;
};

constexpr Pass passes[] = {
    { "output", nullptr, true },
    { "vocals", "Vocal OnOff", false },
    { "bass", "Bass OnOff", false },
    { "drums", "Drums OnOff", false },
    { "other", "Other OnOff", false },
};

constexpr const char* stemSwitches[] = { "Vocal OnOff", "Bass OnOff", "Drums OnOff", "Other OnOff" };

[[noreturn]] void fail (const juce::String& message)
{
    std::cerr << "talvo-render: " << message << std::endl;
    std::exit (1);
}

void printUsage()
{
    std::cout << "usage: talvo-render [input.wav] [--out FOLDER] [--frame LOW_HZ HIGH_HZ LEFT RIGHT] [--invert]\n"
                 "                    [--block SAMPLES] [--plugin BUNDLE]\n"
                 "Renders the input (default: the demo mix) through TALVO SPLIT 2 and writes the main output,\n"
                 "the inverted output and each stem alone as 32-bit float WAV files into FOLDER (default:\n"
                 "the build's render folder, in a folder named after the input).\n";
}

Options parseArguments (const juce::StringArray& args)
{
    Options options;
    auto haveInput = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto needs = [&] (int count) {
            if (i + count >= args.size())
                fail (arg + " needs " + juce::String (count) + " value(s)");
        };

        if (arg == "--help" || arg == "-h")
        {
            printUsage();
            std::exit (0);
        }
        else if (arg == "--out")
        {
            needs (1);
            options.outputFolder = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
        }
        else if (arg == "--plugin")
        {
            needs (1);
            options.plugin = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
        }
        else if (arg == "--block")
        {
            needs (1);
            options.blockSize = args[++i].getIntValue();

            if (options.blockSize < 1 || options.blockSize > 65536)
                fail ("the block size must be 1 to 65536 samples");
        }
        else if (arg == "--frame")
        {
            needs (4);
            options.frame = std::array<juce::String, 4> { args[i + 1], args[i + 2], args[i + 3], args[i + 4] };
            i += 4;
        }
        else if (arg == "--invert")
        {
            options.invert = true;
        }
        else if (arg.startsWith ("-") || haveInput)
        {
            printUsage();
            fail ("unexpected argument " + arg);
        }
        else
        {
            options.input = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
            haveInput = true;
        }
    }

    if (options.outputFolder == juce::File())
        options.outputFolder = juce::File (TALVO_RENDER_DIR).getChildFile (options.input.getFileNameWithoutExtension());

    return options;
}

class ProgressBar
{
public:
    explicit ProgressBar (juce::int64 totalToDo) : total (juce::jmax ((juce::int64) 1, totalToDo)), interactive (isatty (2) != 0) {}

    void show (juce::int64 done, const char* what)
    {
        const auto percent = (int) (100 * done / total);

        if (percent == lastPercent)
            return;

        lastPercent = percent;

        // A log gets a line every ten percent, a terminal a bar that redraws in place.
        if (! interactive && percent % 10 != 0)
            return;

        constexpr int width = 40;
        const auto filled = width * percent / 100;
        std::fprintf (stderr, "%s[%s%s] %3d%%  %-7s%s", interactive ? "\r" : "", std::string ((size_t) filled, '#').c_str(),
                      std::string ((size_t) (width - filled), '-').c_str(), percent, what, interactive ? "" : "\n");
        std::fflush (stderr);
    }

    void finish()
    {
        if (interactive)
            std::fprintf (stderr, "\n");
    }

private:
    juce::int64 total;
    bool interactive;
    int lastPercent = -1;
};

bool pumpUntil (const std::function<bool()>& condition, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    fail ("the plug-in has no parameter \"" + name + "\"");
}

void setParameterText (juce::AudioPluginInstance& instance, const juce::String& name, const juce::String& text)
{
    auto* parameter = findParameter (instance, name);
    parameter->setValueNotifyingHost (parameter->getValueForText (text));
}

std::unique_ptr<juce::AudioFormatWriter> createWriter (const juce::File& file, double sampleRate, int numChannels)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (! stream->openedOk())
        fail ("cannot write " + file.getFullPathName());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, 32, {}, 0));

    if (writer == nullptr)
        fail ("cannot write a WAV file at " + juce::String (sampleRate) + " Hz to " + file.getFullPathName());

    stream.release(); // the writer owns it now
    return writer;
}

class Renderer
{
public:
    Renderer (const Options& optionsToUse, juce::AudioFormatReader& readerToUse)
        : options (optionsToUse), reader (readerToUse)
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, options.plugin.getFullPathName());

        if (types.isEmpty())
            fail ("no VST3 plug-in found at " + options.plugin.getFullPathName() + " (build it first)");

        description = *types[0];
    }

    // Renders one pass and returns the files it wrote.
    juce::Array<juce::File> render (const Pass& pass, ProgressBar& progress, juce::int64& done)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, reader.sampleRate, options.blockSize, error);

        if (instance == nullptr)
            fail ("cannot load the plug-in: " + error);

        const auto monoInput = reader.numChannels == 1;
        auto layout = instance->getBusesLayout();
        layout.inputBuses.getReference (0) = monoInput ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();

        if (layout.outputBuses.size() > 1)
            layout.outputBuses.getReference (1) = pass.writesInvertedOutput ? juce::AudioChannelSet::stereo()
                                                                            : juce::AudioChannelSet::disabled();

        if (! instance->setBusesLayout (layout))
            fail ("the plug-in refused the bus layout");

        if (options.frame.has_value())
        {
            const auto& frame = *options.frame;
            setParameterText (*instance, "FrequencyRangeLow", frame[0]);
            setParameterText (*instance, "FrequencyRangeHigh", frame[1]);
            setParameterText (*instance, "AzimuthRangeLeft", frame[2]);
            setParameterText (*instance, "AzimuthRangeRight", frame[3]);
        }

        if (options.invert)
            setParameterText (*instance, "InvertEq", "1");

        if (pass.soloedStem != nullptr)
            for (const auto* stemSwitch : stemSwitches)
                findParameter (*instance, stemSwitch)->setValueNotifyingHost (juce::String (stemSwitch) == pass.soloedStem ? 1.0f : 0.0f);

        // Offline: the plug-in waits for its separation instead of dropping what is not ready.
        instance->setNonRealtime (true);
        const auto latencyBefore = instance->getLatencySamples();
        instance->prepareToPlay (reader.sampleRate, options.blockSize);
        pumpUntil ([&] { return instance->getLatencySamples() != latencyBefore; }, 2000);
        const auto latency = (juce::int64) instance->getLatencySamples();

        const auto numBufferChannels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (numBufferChannels, options.blockSize);
        juce::MidiBuffer midi;

        const auto base = options.outputFolder.getChildFile (options.input.getFileNameWithoutExtension());
        juce::Array<juce::File> files { base.withFileExtension (juce::String (pass.name) + ".wav") };
        auto mainWriter = createWriter (files[0], reader.sampleRate, 2);
        std::unique_ptr<juce::AudioFormatWriter> invertedWriter;

        if (pass.writesInvertedOutput)
        {
            files.add (base.withFileExtension ("inverted.wav"));
            invertedWriter = createWriter (files[1], reader.sampleRate, 2);
        }

        // The input, then the latency's worth of silence to flush it out; what comes out during the
        // first latency samples precedes the input and is dropped.
        const auto length = reader.lengthInSamples;
        const auto total = length + latency;

        for (juce::int64 position = 0; position < total;)
        {
            const auto count = (int) juce::jmin ((juce::int64) options.blockSize, total - position);
            buffer.setSize (numBufferChannels, count, false, false, true);
            buffer.clear();

            if (position < length)
                reader.read (&buffer, 0, (int) juce::jmin ((juce::int64) count, length - position), position, true, ! monoInput);

            instance->processBlock (buffer, midi);

            const auto skip = (int) juce::jlimit ((juce::int64) 0, (juce::int64) count, latency - position);

            if (count > skip)
            {
                const float* mainChannels[] = { buffer.getReadPointer (0, skip), buffer.getReadPointer (1, skip) };
                mainWriter->writeFromFloatArrays (mainChannels, 2, count - skip);

                if (invertedWriter != nullptr)
                {
                    const float* invertedChannels[] = { buffer.getReadPointer (2, skip), buffer.getReadPointer (3, skip) };
                    invertedWriter->writeFromFloatArrays (invertedChannels, 2, count - skip);
                }
            }

            position += count;
            done += count - skip;
            progress.show (done, pass.name);
        }

        instance->releaseResources();
        return files;
    }

private:
    const Options& options;
    juce::AudioFormatReader& reader;
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto options = parseArguments (args);
    const juce::ScopedJuceInitialiser_GUI juce;

    if (! options.input.existsAsFile())
        fail ("no input file " + options.input.getFullPathName());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (options.input));

    if (reader == nullptr)
        fail ("cannot read " + options.input.getFullPathName() + " (WAV or AIFF expected)");

    if (reader->numChannels > 2)
        std::cerr << "talvo-render: the input has " << reader->numChannels << " channels; the first two are used" << std::endl;

    if (! options.outputFolder.createDirectory())
        fail ("cannot create " + options.outputFolder.getFullPathName());

    std::cerr << "Rendering " << options.input.getFullPathName() << " (" << reader->lengthInSamples / reader->sampleRate
              << " s at " << reader->sampleRate << " Hz) through " << options.plugin.getFileName() << std::endl;

    Renderer renderer (options, *reader);
    const auto numPasses = (juce::int64) std::size (passes);
    ProgressBar progress (numPasses * reader->lengthInSamples);
    juce::int64 done = 0;
    juce::Array<juce::File> written;

    for (const auto& pass : passes)
        written.addArray (renderer.render (pass, progress, done));

    progress.finish();

    std::cout << "Wrote:\n";

    for (const auto& file : written)
        std::cout << "  " << file.getFullPathName() << "\n";

    if (! options.frame.has_value())
        std::cout << "No Focus EQ frame was set (--frame), so the inverted output is silent.\n";

    return 0;
}
