// talvo-render: renders a WAV file through the built "TALVO SPLIT 2.vst3", loaded through the
// framework's VST3 hosting as any host loads it, offline. It writes the main output, the inverted
// output and each stem alone (soloed through the stems' on/off switches), all aligned with the input
// (the plug-in's latency is taken off) and as long as it.
//
//     talvo-render [input.wav] [--out FOLDER] [--frame LOW_HZ HIGH_HZ LEFT RIGHT] [--invert]
//                  [--block SAMPLES] [--plugin BUNDLE]
//
// Without an input it renders the demo mix the repository ships. A run that fails exits with 1 and a
// message, and leaves no file of its own that looks complete; the results of an earlier run stay until
// the new ones, all rendered, replace them.

#include "ToolFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <iostream>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace
{
using ToolFiles::ToolError;

// The rates the plug-in separates at; at others it passes its input through.
constexpr double minimumSampleRate = 11025.0;
constexpr double maximumSampleRate = 192000.0;

// The edges of the Focus EQ frame the plug-in's parameters take.
constexpr double minimumFrequency = 20.0;
constexpr double maximumFrequency = 20000.0;

struct Options
{
    juce::File input { TALVO_DEMO_MIX };
    juce::File outputFolder;
    juce::File plugin { TALVO_PLUGIN_BUNDLE };
    int blockSize = 1024;
    std::optional<std::array<double, 4>> frame; // low Hz, high Hz, left, right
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

[[noreturn]] void fail (const juce::String& message) { throw ToolError (message); }

// The whole text as a finite number, or nothing.
std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return {};

    char* end = nullptr;
    const auto value = std::strtod (trimmed.toRawUTF8(), &end);

    if (end == nullptr || *end != 0 || ! std::isfinite (value))
        return {};

    return value;
}

std::array<double, 4> parseFrame (const juce::StringArray& values)
{
    constexpr const char* names[] = { "LOW_HZ", "HIGH_HZ", "LEFT", "RIGHT" };
    std::array<double, 4> frame {};

    for (int i = 0; i < 4; ++i)
    {
        const auto value = parseNumber (values[i]);

        if (! value.has_value())
            fail ("--frame " + juce::String (names[i]) + " must be a finite number, not \"" + values[i] + "\"");

        frame[(size_t) i] = *value;
    }

    for (int i : { 0, 1 })
        if (frame[(size_t) i] < minimumFrequency || frame[(size_t) i] > maximumFrequency)
            fail ("--frame " + juce::String (names[i]) + " must lie between 20 and 20000 Hz, not " + values[i]);

    for (int i : { 2, 3 })
        if (frame[(size_t) i] < -1.0 || frame[(size_t) i] > 1.0)
            fail ("--frame " + juce::String (names[i]) + " must lie between -1 (left) and 1 (right), not " + values[i]);

    if (frame[0] > frame[1])
        fail ("--frame LOW_HZ (" + values[0] + ") lies above HIGH_HZ (" + values[1] + ")");

    if (frame[2] > frame[3])
        fail ("--frame LEFT (" + values[2] + ") lies to the right of RIGHT (" + values[3] + ")");

    return frame;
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

            // It would name the current folder.
            if (args[++i].isEmpty())
                fail ("--out needs a folder, not an empty path");

            options.outputFolder = juce::File::getCurrentWorkingDirectory().getChildFile (args[i]);
        }
        else if (arg == "--plugin")
        {
            needs (1);

            if (args[++i].isEmpty())
                fail ("--plugin needs a bundle, not an empty path");

            options.plugin = juce::File::getCurrentWorkingDirectory().getChildFile (args[i]);
        }
        else if (arg == "--block")
        {
            needs (1);
            const auto value = parseNumber (args[++i]);

            if (! value.has_value() || *value != std::floor (*value) || *value < 1 || *value > 65536)
                fail ("the block size must be a whole number of 1 to 65536 samples, not \"" + args[i] + "\"");

            options.blockSize = (int) *value;
        }
        else if (arg == "--frame")
        {
            needs (4);
            options.frame = parseFrame (juce::StringArray { args[i + 1], args[i + 2], args[i + 3], args[i + 4] });
            i += 4;
        }
        else if (arg == "--invert")
        {
            options.invert = true;
        }
        else if (arg.startsWith ("-") || haveInput)
        {
            printUsage();
            fail ("unexpected argument \"" + arg + "\"");
        }
        else
        {
            if (arg.isEmpty())
                fail ("the input file is an empty path");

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

class Renderer
{
public:
    Renderer (const Options& optionsToUse, juce::AudioFormatReader& readerToUse, juce::int64 lengthToRender)
        : options (optionsToUse), reader (readerToUse), length (lengthToRender)
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, options.plugin.getFullPathName());

        if (types.isEmpty())
            fail (describeUnloadable (options.plugin));

        description = *types[0];
    }

    using Results = std::vector<std::unique_ptr<ToolFiles::WavOutputFile>>;

    // Renders one pass and returns its files, each finished under its temporary name.
    Results render (const Pass& pass, ProgressBar& progress, juce::int64& done)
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
            setParameterText (*instance, "FrequencyRangeLow", juce::String (frame[0]));
            setParameterText (*instance, "FrequencyRangeHigh", juce::String (frame[1]));
            setParameterText (*instance, "AzimuthRangeLeft", juce::String (frame[2]));
            setParameterText (*instance, "AzimuthRangeRight", juce::String (frame[3]));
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
        Results results;
        results.push_back (std::make_unique<ToolFiles::WavOutputFile> (base.withFileExtension (juce::String (pass.name) + ".wav"),
                                                                       reader.sampleRate, 2));
        auto& mainFile = *results.front();
        ToolFiles::WavOutputFile* invertedFile = nullptr;

        if (pass.writesInvertedOutput)
        {
            results.push_back (std::make_unique<ToolFiles::WavOutputFile> (base.withFileExtension ("inverted.wav"), reader.sampleRate, 2));
            invertedFile = results.back().get();
        }

        // The input, then the latency's worth of silence to flush it out; what comes out during the
        // first latency samples precedes the input and is dropped.
        const auto total = length + latency;

        for (juce::int64 position = 0; position < total;)
        {
            const auto count = (int) juce::jmin ((juce::int64) options.blockSize, total - position);
            buffer.setSize (numBufferChannels, count, false, false, true);
            buffer.clear();

            if (position < length
                && ! reader.read (&buffer, 0, (int) juce::jmin ((juce::int64) count, length - position), position, true, ! monoInput))
                fail ("cannot read " + options.input.getFullPathName() + " at frame " + juce::String (position));

            instance->processBlock (buffer, midi);

            const auto skip = (int) juce::jlimit ((juce::int64) 0, (juce::int64) count, latency - position);

            if (count > skip)
            {
                const float* mainChannels[] = { buffer.getReadPointer (0, skip), buffer.getReadPointer (1, skip) };
                mainFile.write (mainChannels, count - skip);

                if (invertedFile != nullptr)
                {
                    const float* invertedChannels[] = { buffer.getReadPointer (2, skip), buffer.getReadPointer (3, skip) };
                    invertedFile->write (invertedChannels, count - skip);
                }
            }

            position += count;
            done += count - skip;
            progress.show (done, pass.name);
        }

        instance->releaseResources();

        for (auto& result : results)
            result->finish();

        return results;
    }

private:
    // Why the host's format found no plug-in in the bundle: a missing bundle, a missing library in it, or
    // the system's reason for not loading that library (a library it needs that is not there).
    static juce::String describeUnloadable (const juce::File& bundle)
    {
        const auto where = bundle.getFullPathName();

        if (! bundle.exists())
            return "no VST3 plug-in found at " + where + " (build it first)";

        const auto library = bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");

        if (! library.existsAsFile())
            return "no VST3 plug-in found at " + where + ": the bundle has no " + library.getFullPathName();

        if (auto* handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL))
        {
            dlclose (handle);
            return "no VST3 plug-in found at " + where + ": its library loads, but offers no plug-in";
        }

        const auto* reason = dlerror();
        return "cannot load the plug-in " + where + ": " + juce::String::fromUTF8 (reason != nullptr ? reason : "the system gives no reason");
    }

    const Options& options;
    juce::AudioFormatReader& reader;
    juce::int64 length;
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};

int run (const juce::StringArray& args)
{
    const auto options = parseArguments (args);
    const juce::ScopedJuceInitialiser_GUI juce;

    if (! options.input.existsAsFile())
        fail ("no input file " + options.input.getFullPathName());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto opened = ToolFiles::openChecked (formats, options.input);

    if (opened.reader == nullptr)
        fail ("cannot read " + options.input.getFullPathName() + ": " + ToolFiles::describeUnreadable (options.input, true));

    auto& reader = *opened.reader;

    if (! (reader.sampleRate >= minimumSampleRate && reader.sampleRate <= maximumSampleRate))
        fail (options.input.getFullPathName() + " is at " + juce::String (reader.sampleRate) + " Hz; TALVO SPLIT 2 separates at 11025 to 192000 Hz only");

    if (reader.numChannels < 1)
        fail (options.input.getFullPathName() + " has no channels");

    if (reader.numChannels > 2)
        std::cerr << "talvo-render: the input has " << reader.numChannels << " channels; the first two are used" << std::endl;

    // A header that promises more than the file holds: only what is there is rendered.
    const auto length = opened.framesPresent;

    if (length < reader.lengthInSamples)
        std::cerr << "talvo-render: warning: " << options.input.getFullPathName() << " is truncated: its header promises "
                  << reader.lengthInSamples << " frames, the file holds " << length << "; only those are rendered" << std::endl;

    ToolFiles::checkLevels (reader, length, juce::jmin (2, (int) reader.numChannels), options.input);

    // The plug-in before the folder: a run that cannot render leaves nothing behind.
    Renderer renderer (options, reader, length);

    if (! ToolFiles::createFolder (options.outputFolder))
        fail ("cannot create " + options.outputFolder.getFullPathName());

    std::cerr << "Rendering " << options.input.getFullPathName() << " (" << (double) length / reader.sampleRate
              << " s at " << reader.sampleRate << " Hz) through " << options.plugin.getFileName() << std::endl;

    const auto numPasses = (juce::int64) std::size (passes);
    ProgressBar progress (numPasses * length);
    juce::int64 done = 0;
    Renderer::Results results;

    for (const auto& pass : passes)
        for (auto& result : renderer.render (pass, progress, done))
            results.push_back (std::move (result));

    progress.finish();

    // Every result complete: only now do they replace an earlier run's, each in one step.
    juce::Array<juce::File> written;

    for (auto& result : results)
    {
        result->commit();
        written.add (result->getFile());
    }

    std::cout << "Wrote:\n";

    for (const auto& file : written)
        std::cout << "  " << file.getFullPathName() << "\n";

    if (! options.frame.has_value())
        std::cout << "No Focus EQ frame was set (--frame), so the inverted output is silent.\n";

    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // Errors unwind, so that what a failed pass had begun to write is removed.
    try
    {
        return run (args);
    }
    catch (const std::exception& e)
    {
        std::cerr << "talvo-render: " << e.what() << std::endl;
        return 1;
    }
}
