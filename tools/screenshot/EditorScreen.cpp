#include "EditorScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <thread>

namespace EditorScreen
{
namespace
{
Display* asDisplay (void* d) { return static_cast<Display*> (d); }
} // namespace

XScreen::XScreen()
{
    auto* d = XOpenDisplay (nullptr);

    if (d == nullptr)
        return;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    if (! XTestQueryExtension (d, &eventBase, &errorBase, &major, &minor))
    {
        XCloseDisplay (d);
        return;
    }

    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE" })
        XInternAtom (d, name, False);

    XSync (d, False);
    display = d;
}

XScreen& XScreen::shared()
{
    static XScreen screen;
    return screen;
}

XScreen::~XScreen()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

juce::Image XScreen::capture (juce::Rectangle<int> area) const
{
    if (display == nullptr || area.isEmpty())
        return {};

    auto* d = asDisplay (display);
    XSync (d, False);
    auto* xImage = XGetImage (d, DefaultRootWindow (d), area.getX(), area.getY(), (unsigned) area.getWidth(),
                              (unsigned) area.getHeight(), AllPlanes, ZPixmap);

    if (xImage == nullptr)
        return {};

    // The masks of the server's visual give each channel's place in a pixel.
    const auto channel = [] (unsigned long pixel, unsigned long mask) {
        if (mask == 0)
            return (juce::uint8) 0;

        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;

        const auto value = (pixel & mask) >> shift;
        const auto maximum = mask >> shift;
        return (juce::uint8) ((value * 255 + maximum / 2) / maximum);
    };

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto p = XGetPixel (xImage, x, y);
                pixels.setPixelColour (x, y, juce::Colour (channel (p, xImage->red_mask), channel (p, xImage->green_mask),
                                                           channel (p, xImage->blue_mask)));
            }
    }

    XDestroyImage (xImage);
    return image;
}

void XScreen::settle (int milliseconds) const
{
    if (display != nullptr)
        XSync (asDisplay (display), False);

    pump (milliseconds);
}

void XScreen::moveTo (juce::Point<int> p)
{
    if (display == nullptr)
        return;

    XTestFakeMotionEvent (asDisplay (display), -1, p.x, p.y, CurrentTime);
    settle();
}

void XScreen::button (bool down)
{
    if (display == nullptr)
        return;

    XTestFakeButtonEvent (asDisplay (display), 1, down ? True : False, CurrentTime);
    settle();
}

void XScreen::shift (bool down)
{
    if (display == nullptr)
        return;

    auto* d = asDisplay (display);
    XTestFakeKeyEvent (d, XKeysymToKeycode (d, XK_Shift_L), down ? True : False, CurrentTime);
    settle();
}

void XScreen::click (juce::Point<int> p, bool withShift)
{
    moveTo (p);

    if (withShift)
        shift (true);

    button (true);
    button (false);

    if (withShift)
        shift (false);

    settle (100);
}

void XScreen::doubleClick (juce::Point<int> p)
{
    moveTo (p);

    for (int i = 0; i < 2; ++i)
    {
        XTestFakeButtonEvent (asDisplay (display), 1, True, CurrentTime);
        XTestFakeButtonEvent (asDisplay (display), 1, False, CurrentTime);
        settle (20);
    }

    settle (100);
}

void XScreen::drag (juce::Point<int> from, juce::Point<int> to, int steps)
{
    moveTo (from);
    button (true);

    for (int i = 1; i <= steps; ++i)
        moveTo (from + (to - from) * i / steps);

    button (false);
    settle (100);
}

//==============================================================================
HostWindow::HostWindow (std::unique_ptr<juce::AudioProcessorEditor> editorToShow) : editor (std::move (editorToShow))
{
    setOpaque (true);
    addAndMakeVisible (*editor);
    setBounds (editor->getLocalBounds());
    addToDesktop (0);
    setTopLeftPosition (0, 0);
    setVisible (true);
    toFront (false);
}

HostWindow::~HostWindow()
{
    removeChildComponent (editor.get());
    editor.reset();
}

void HostWindow::childBoundsChanged (juce::Component* child)
{
    if (child == editor.get())
        setSize (editor->getWidth(), editor->getHeight());
}

//==============================================================================
RealtimePlayer::RealtimePlayer (juce::AudioProcessor& processorToUse, juce::AudioBuffer<float> inputToPlay, double rate, int block)
    : juce::Thread ("Editor screen player"), processor (processorToUse), input (std::move (inputToPlay)), sampleRate (rate),
      blockSize (block)
{
    startThread();
}

RealtimePlayer::~RealtimePlayer() { stopThread (4000); }

void RealtimePlayer::run()
{
    const auto channels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    const auto blockTime = std::chrono::duration<double> (blockSize / sampleRate);
    auto due = std::chrono::steady_clock::now();
    int position = 0;

    while (! threadShouldExit() && input.getNumSamples() > 0)
    {
        buffer.clear();

        for (int i = 0; i < blockSize; ++i, position = (position + 1) % input.getNumSamples())
            for (int c = 0; c < juce::jmin (2, channels); ++c)
                buffer.setSample (c, i, input.getSample (c % input.getNumChannels(), position));

        processor.processBlock (buffer, midi);
        ++blocksPlayed;

        due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockTime);
        std::this_thread::sleep_until (due);
    }
}

//==============================================================================
void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

bool writePng (const juce::Image& image, const juce::File& file)
{
    if (! image.isValid() || ! file.getParentDirectory().createDirectory().wasOk())
        return false;

    juce::TemporaryFile temporary (file);
    {
        auto stream = temporary.getFile().createOutputStream();

        if (stream == nullptr)
            return false;

        juce::PNGImageFormat png;

        if (! png.writeImageToStream (image, *stream))
            return false;

        stream->flush();

        if (! stream->getStatus().wasOk())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace EditorScreen
