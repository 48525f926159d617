// talvo-screenshot: a picture of the built "TALVO SPLIT 2.vst3"'s editor while it plays the demo mix.
// The bundle is loaded through the framework's VST3 hosting as a host loads it, the input is played
// through it in real time, the editor is opened on the X display ($DISPLAY) and, after a few seconds
// of playing, the screen under it is written as a PNG file.
//
//     talvo-screenshot FILE.png [--seconds N] [--input WAV] [--plugin BUNDLE]

#include "EditorScreen.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{
struct Options
{
    juce::File output;
    juce::File input { TALVO_DEMO_MIX };
    juce::File plugin { TALVO_PLUGIN_BUNDLE };
    double seconds = 4.0;
};

constexpr const char* usage = "usage: talvo-screenshot FILE.png [--seconds N] [--input WAV] [--plugin BUNDLE]";

std::optional<Options> parse (const juce::StringArray& args, juce::String& error)
{
    Options options;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto next = [&]() -> juce::String { return i + 1 < args.size() ? args[++i] : juce::String(); };

        if (arg == "--seconds")
        {
            const auto text = next();
            options.seconds = text.getDoubleValue();

            if (! text.containsOnly ("0123456789.") || options.seconds <= 0.0 || options.seconds > 600.0)
            {
                error = "--seconds takes a time from 0 to 600 seconds, not \"" + text + "\"";
                return std::nullopt;
            }
        }
        else if (arg == "--input")
            options.input = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--plugin")
            options.plugin = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg.startsWith ("--") || options.output != juce::File())
        {
            error = "unexpected argument \"" + arg + "\"";
            return std::nullopt;
        }
        else
            options.output = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
    }

    if (options.output == juce::File())
    {
        error = "no output file given";
        return std::nullopt;
    }

    return options;
}

int run (const Options& options)
{
    auto& screen = EditorScreen::XScreen::shared();

    if (! screen.isOpen())
    {
        std::cerr << "talvo-screenshot: needs an X display with the XTest extension ($DISPLAY is \""
                  << juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}) << "\")\n";
        return 1;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (options.input));

    if (reader == nullptr)
    {
        std::cerr << "talvo-screenshot: cannot read " << options.input.getFullPathName() << "\n";
        return 1;
    }

    // A few seconds of the input are enough: it is played in a loop.
    const auto length = (int) juce::jmin<juce::int64> (reader->lengthInSamples, (juce::int64) (reader->sampleRate * 30.0));
    juce::AudioBuffer<float> input ((int) juce::jmax (1u, reader->numChannels), length);
    reader->read (&input, 0, length, 0, true, true);

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, options.plugin.getFullPathName());

    if (types.isEmpty())
    {
        std::cerr << "talvo-screenshot: no plug-in in " << options.plugin.getFullPathName() << "\n";
        return 1;
    }

    constexpr int blockSize = 512;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], reader->sampleRate, blockSize, error);

    if (instance == nullptr)
    {
        std::cerr << "talvo-screenshot: cannot instantiate the plug-in: " << error << "\n";
        return 1;
    }

    instance->setRateAndBufferSizeDetails (reader->sampleRate, blockSize);
    instance->prepareToPlay (reader->sampleRate, blockSize);

    bool written = false;
    {
        EditorScreen::RealtimePlayer player (*instance, std::move (input), reader->sampleRate, blockSize);
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());

        if (editor == nullptr)
        {
            std::cerr << "talvo-screenshot: the plug-in opened no editor\n";
            return 1;
        }

        EditorScreen::HostWindow window (std::move (editor));
        EditorScreen::pump ((int) (options.seconds * 1000.0));
        // Away from the editor, so that no hover look is in the picture.
        screen.moveTo (window.getEditorScreenBounds().getBottomRight() + juce::Point<int> (50, 50));
        EditorScreen::pump (1500);

        written = EditorScreen::writePng (screen.capture (window.getEditorScreenBounds()), options.output);
    }

    instance->releaseResources();

    if (! written)
    {
        std::cerr << "talvo-screenshot: cannot write " << options.output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << options.output.getFullPathName() << "\n";
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.contains ("--help"))
    {
        std::cout << usage << "\n";
        return 0;
    }

    juce::String error;
    const auto options = parse (args, error);

    if (! options)
    {
        std::cerr << "talvo-screenshot: " << error << "\n" << usage << "\n";
        return 1;
    }

    EditorScreen::XScreen::shared(); // before the framework connects
    const juce::ScopedJuceInitialiser_GUI gui;
    return run (*options);
}
