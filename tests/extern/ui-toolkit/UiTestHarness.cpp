/*
 * Sets up what a UI test needs before its body runs and offers helpers to drive and inspect
 * components. The fixture's members are built in declaration order: the X connection is readied
 * first, then JUCE starts, then the look-and-feel is made, and only then does the constructor body
 * install it. Tests then alternate between changing components, pumping messages and painting into
 * images, whose pixels the colour helpers judge. The X connection is a function-local static,
 * shared by the display check and the pointer moves.
 */
#include "UiTestHarness.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace tavrin::test
{
extern const unsigned char testTypefaceData[];
extern const int testTypefaceSize;

juce::Typeface::Ptr getTestTypeface()
{
    // Created on the first call and shared from then on, so the font data is parsed once per
    // process.
    static auto typeface = juce::Typeface::createSystemTypefaceFor (testTypefaceData, (size_t) testTypefaceSize);
    return typeface;
}

TestLookAndFeel::TestLookAndFeel()
{
    setDefaultSansSerifTypeface (getTestTypeface());
}

// The requested font is ignored, so a bold or differently named font gets the same typeface too.
juce::Typeface::Ptr TestLookAndFeel::getTypefaceForFont (const juce::Font&)
{
    return getTestTypeface();
}

UiTest::UiTest()
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    // Typefaces cached under an earlier look-and-feel would otherwise still be handed out for the
    // same fonts.
    juce::Typeface::clearTypefaceCache();
}

UiTest::~UiTest()
{
    // This body runs before the members are destroyed, so JUCE drops its default while lookAndFeel
    // still exists.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void UiTest::pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// The condition is tested before any pumping, so one that already holds returns without delivering
// messages. It is called repeatedly and must bear that; with a time-out of 0 it may be called
// twice with no pump in between.
bool UiTest::pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();

        pumpMessages (5);
    }

    return true;
}

juce::Image UiTest::paintToImage (juce::Component& component, juce::Colour background)
{
    // At least 1 x 1, because JUCE images need a positive size; an unsized component therefore
    // gives a single pixel.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (background);
    component.paintEntireComponent (g, false);
    return image;
}

namespace
{
    // On a bare X server (Xvfb without a window manager) the window-manager atoms do not exist yet, and
    // JUCE sets WM_PROTOCOLS on every window it makes without checking. Create them, and keep this
    // connection open for the whole run: Xvfb resets its atoms when its last client leaves.
    ::Display* prepareConnection()
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return nullptr;

        // One attempt per process: a failed open is remembered as null as well.
        static ::Display* const connection = [] {
            auto* d = XOpenDisplay (nullptr);

            if (d != nullptr)
            {
                for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                          "WM_CHANGE_STATE", "WM_STATE" })
                    XInternAtom (d, name, False);

                XSync (d, False);
            }

            return d;
        }();

        return connection;
    }

    bool prepareDisplay()
    {
        return prepareConnection() != nullptr;
    }
} // namespace

void UiTest::moveMouseTo (juce::Point<int> screenPosition)
{
    // Through the harness's own connection, flushed at once: JUCE's setMousePosition leaves the request
    // in its connection's buffer until something else flushes it.
    if (auto* d = prepareConnection())
    {
        // With no source window and the root as destination, the coordinates are absolute screen
        // positions.
        XWarpPointer (d, None, DefaultRootWindow (d), 0, 0, 0, 0, screenPosition.x, screenPosition.y);
        XSync (d, False);
    }

    pumpMessages (50);
}

UiTest::DisplayPreparation::DisplayPreparation()
{
    prepareDisplay();
}

bool UiTest::hasDisplay()
{
    // The order matters: an unset or empty variable ends the check, and JUCE's desktop is asked
    // only once a connection could be opened.
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty() && prepareDisplay()
           && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

::testing::AssertionResult coloursNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    // The channels are widened to int, so the difference can go negative before abs.
    const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };

    if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
        && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " is not within "
                                         << tolerance << " of " << expected.toDisplayString (true);
}

int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& predicate)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += predicate (pixels.getPixelColour (x, y)) ? 1 : 0;

    return count;
}
} // namespace tavrin::test
