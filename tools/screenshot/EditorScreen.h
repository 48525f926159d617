#pragma once

// The plug-in's editor on a real X display, as a user sees and drives it: pictures of the screen, the
// pointer and the keyboard through the XTest extension, a top-level window for a hosted editor and a
// player that feeds a hosted instance audio in real time. Shared by talvo-screenshot and the tests that
// drive the built bundle's editor. Message thread, except the player's own thread.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace EditorScreen
{
// A connection of its own to the display named by $DISPLAY, kept for the whole run.
class XScreen
{
public:
    // The one connection of the process. Made before any framework copy in the process connects (call
    // it first thing): on a bare X server (Xvfb without a window manager) the window-manager atoms do
    // not exist yet, and the framework sets them on every window it makes without checking, which the
    // server refuses. It creates them, and stays connected, because Xvfb resets its atoms when its
    // last client leaves.
    static XScreen& shared();

    ~XScreen();

    // False when there is no display or it lacks the XTest extension; every other call then does nothing.
    bool isOpen() const noexcept { return display != nullptr; }

    // The screen's pixels in the area (opaque RGB); an invalid image when it cannot be read.
    juce::Image capture (juce::Rectangle<int> screenArea) const;

    // Each step is flushed to the server and then the message loop runs for a while, so that the
    // windows of every framework copy in the process see it.
    void moveTo (juce::Point<int> screenPosition);
    void click (juce::Point<int> screenPosition, bool withShift = false);
    void doubleClick (juce::Point<int> screenPosition);
    void drag (juce::Point<int> from, juce::Point<int> to, int steps = 12);

private:
    XScreen();
    void button (bool down);
    void shift (bool down);
    void settle (int milliseconds = 40) const;

    void* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (XScreen)
};

// A window without decorations at the screen's top-left that shows a host's editor and takes its size
// whenever the editor changes it.
class HostWindow final : public juce::Component
{
public:
    explicit HostWindow (std::unique_ptr<juce::AudioProcessorEditor> editor);
    ~HostWindow() override;

    juce::AudioProcessorEditor& getEditor() const noexcept { return *editor; }

    // Where the editor is on the screen.
    juce::Rectangle<int> getEditorScreenBounds() const { return editor->getScreenBounds(); }

    void childBoundsChanged (juce::Component* child) override;

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// Plays the input through the instance on a thread of its own, block by block at the pace of the audio
// (looping the input), the way a host's audio thread calls it. The instance must be prepared.
class RealtimePlayer final : private juce::Thread
{
public:
    RealtimePlayer (juce::AudioProcessor& processor, juce::AudioBuffer<float> input, double sampleRate, int blockSize);
    ~RealtimePlayer() override;

    int getBlocksPlayed() const noexcept { return blocksPlayed.load(); }

private:
    void run() override;

    juce::AudioProcessor& processor;
    juce::AudioBuffer<float> input;
    double sampleRate;
    int blockSize;
    std::atomic<int> blocksPlayed { 0 };
};

// Runs the message loop for the time given.
void pump (int milliseconds);

// Writes the image as PNG through a temporary file that takes the name only once it is complete;
// false (and no file) on failure.
bool writePng (const juce::Image& image, const juce::File& file);
} // namespace EditorScreen
