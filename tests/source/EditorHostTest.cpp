#include "EditorScreen.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>

// The built bundle's editor, opened by the test host on the X display and driven by real pointer and
// key events (XTest). What it shows is read back from the screen and checked by sampling pixels; the
// pictures are kept in the build folder (TALVO_SCREENSHOT_DIR).
namespace
{
using namespace HostedPlugin;
using EditorScreen::pump;

constexpr float designHeight = 605.0f;

const juce::Colour stemColours[] = { juce::Colour (0xFFEAD985), juce::Colour (0xFFFFAB5B), juce::Colour (0xFF49FBDC),
                                     juce::Colour (0xFF47A0FF) };

bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Pixels of the image inside the area (in image pixels) within the tolerance of the colour.
int count (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += near (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;

    return n;
}

juce::File screenshotFolder() { return juce::File (TALVO_SCREENSHOT_DIR); }

// Connected before main, so before the framework copies of the host and the plug-in.
[[maybe_unused]] const auto& screenReady = EditorScreen::XScreen::shared();

class HostedEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! screen.isOpen())
            GTEST_SKIP() << "needs an X display with XTest";

        instance = load();
        ASSERT_NE (instance, nullptr);
        ASSERT_TRUE (instance->hasEditor());
        instance->setRateAndBufferSizeDetails (44100.0, 512);
        instance->prepareToPlay (44100.0, 512);
        player = std::make_unique<EditorScreen::RealtimePlayer> (*instance, makeNoise (2, 44100, 11), 44100.0, 512);
        open();
    }

    void TearDown() override
    {
        window.reset();
        player.reset();

        if (instance != nullptr)
            instance->releaseResources();
    }

    void open()
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        window = std::make_unique<EditorScreen::HostWindow> (std::move (editor));
        pump (1500);
    }

    void close()
    {
        window.reset();
        pump (300);
    }

    float scale() const { return (float) window->getEditor().getHeight() / designHeight; }

    // A point of the design (518 x 605 units) on the screen.
    juce::Point<int> onScreen (float x, float y) const
    {
        const auto origin = window->getEditorScreenBounds().getPosition();
        return origin + juce::Point<float> (x * scale(), y * scale()).roundToInt();
    }

    // A rectangle of the design in the picture's pixels.
    juce::Rectangle<int> inPicture (float x, float y, float w, float h) const
    {
        return juce::Rectangle<float> (x, y, w, h).transformedBy (juce::AffineTransform::scale (scale())).getSmallestIntegerContainer();
    }

    juce::Image takePicture (const juce::String& name)
    {
        pump (200);
        auto picture = screen.capture (window->getEditorScreenBounds());
        EXPECT_TRUE (picture.isValid());
        EXPECT_TRUE (EditorScreen::writePng (picture, screenshotFolder().getChildFile (name + ".png")));
        return picture;
    }

    float value (const char* name) { return parameter (*instance, name).getValue(); }

    juce::String plainText (const char* name)
    {
        auto& p = parameter (*instance, name);
        return p.getText (p.getValue(), 100);
    }

    EditorScreen::XScreen& screen = EditorScreen::XScreen::shared();
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<EditorScreen::RealtimePlayer> player;
    std::unique_ptr<EditorScreen::HostWindow> window;
};

//==============================================================================
TEST_F (HostedEditor, OpensAtTheDesignSizeShowingLogoStripsAndPlane)
{
    EXPECT_EQ (window->getEditor().getWidth(), 518);
    EXPECT_EQ (window->getEditor().getHeight(), 605);

    pump (2000); // the dots of the playing noise
    const auto picture = takePicture ("editor-open");
    ASSERT_EQ (picture.getWidth(), 518);

    // The logo's light grey in its box (the T's bar), none of it in the header's empty middle.
    EXPECT_TRUE (near (picture.getPixelAt (22, 22), juce::Colour (0xFFD0D0D0), 12));
    EXPECT_GT (count (picture, { 20, 20, 208, 24 }, juce::Colour (0xFFD0D0D0), 12), 600);
    EXPECT_EQ (count (picture, { 240, 15, 200, 34 }, juce::Colour (0xFFD0D0D0), 40), 0);

    // The two header buttons: white at 0.6 over the dark background.
    EXPECT_GT (count (picture, { 452, 23, 17, 17 }, juce::Colour (0xFF9E9FA0), 40), 10);
    EXPECT_GT (count (picture, { 481, 23, 17, 17 }, juce::Colour (0xFF9E9FA0), 40), 20);

    // Strips, left to right Drums, Bass, Vocals, Other: each shows its stem's colour.
    const int stripOrder[] = { 2, 1, 0, 3 };

    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        const auto strip = juce::Rectangle<int> (19 + i * 120, 436, 118, 150);
        EXPECT_GT (count (picture, strip, stemColours[stripOrder[i]], 30), 30);
    }

    // The plane: darker than the header, with the noise's dots in the stems' colours.
    int dots = 0;
    for (const auto& colour : stemColours)
        dots += count (picture, { 19, 59, 480, 377 }, colour, 60);

    EXPECT_GT (dots, 20);
}

TEST_F (HostedEditor, ADrawnFrameSetsTheFourFrameParameters)
{
    ASSERT_EQ (value ("FrequencyRangeLow"), 1.0f); // the defaults: no frame
    screen.drag (onScreen (140.0f, 120.0f), onScreen (380.0f, 300.0f));
    pump (300);

    const auto left = parameter (*instance, "AzimuthRangeLeft").getValue();
    const auto right = parameter (*instance, "AzimuthRangeRight").getValue();
    const auto low = parameter (*instance, "FrequencyRangeLow").getValue();
    const auto high = parameter (*instance, "FrequencyRangeHigh").getValue();

    // A frame left of the centre to right of it, in the middle frequencies.
    EXPECT_LT (left, 0.5f);
    EXPECT_GT (right, 0.5f);
    EXPECT_LT (left, right);
    EXPECT_GT (low, 0.0f);
    EXPECT_LT (high, 1.0f);
    EXPECT_LT (low, high);
    // The corner where the drag ended: the plane spans x 51 to 467 (azimuth -1 to 1) and y 78 to 417
    // (20 kHz to 20 Hz, logarithmic) of the design.
    const auto endAzimuth = -1.0 + 2.0 * (380.0 - 51.0) / 416.0;
    const auto endFrequency = 20000.0 * std::pow (20.0 / 20000.0, (300.0 - 78.0) / 339.0);
    EXPECT_NEAR (plainText ("AzimuthRangeRight").getDoubleValue(), endAzimuth, 0.02);
    EXPECT_NEAR (std::log2 (plainText ("FrequencyRangeLow").getDoubleValue() / endFrequency), 0.0, 0.1);

    std::cout << "frame: " << plainText ("FrequencyRangeLow") << " to " << plainText ("FrequencyRangeHigh") << ", "
              << plainText ("AzimuthRangeLeft") << " to " << plainText ("AzimuthRangeRight") << "\n";

    const auto picture = takePicture ("editor-frame");
    EXPECT_TRUE (picture.isValid());
}

TEST_F (HostedEditor, ShiftClickOnAStripSolosItsStem)
{
    // The Bass strip's switch (second from the left).
    const auto bassSwitch = onScreen (19.0f + 120.5f + 18.0f, 436.0f + 18.0f);
    screen.click (bassSwitch, true);
    pump (200);

    EXPECT_EQ (value ("Bass OnOff"), 1.0f);
    EXPECT_EQ (value ("Vocal OnOff"), 0.0f);
    EXPECT_EQ (value ("Drums OnOff"), 0.0f);
    EXPECT_EQ (value ("Other OnOff"), 0.0f);
    takePicture ("editor-solo");

    // Again: all four on.
    screen.click (bassSwitch, true);
    pump (200);

    for (const auto* name : { "Vocal OnOff", "Bass OnOff", "Drums OnOff", "Other OnOff" })
        EXPECT_EQ (value (name), 1.0f) << name;
}

TEST_F (HostedEditor, BothOverlaysOpenFromTheHeaderAndCloseThroughTheirButton)
{
    const struct
    {
        const char* name;
        float buttonX;
    } overlays[] = { { "editor-about", 452.0f + 8.5f }, { "editor-preferences", 481.0f + 8.5f } };

    // The panel (19, 55, 480, 451): its darker middle band, and the amber title.
    const auto panelBand = juce::Rectangle<int> (60, 200, 400, 150);
    const juce::Colour panel (0xFF303235);

    for (const auto& overlay : overlays)
    {
        SCOPED_TRACE (overlay.name);
        const auto before = screen.capture (window->getEditorScreenBounds());
        EXPECT_LT (count (before, panelBand, panel, 2), panelBand.getWidth() * panelBand.getHeight() / 2);

        screen.click (onScreen (overlay.buttonX, 15.0f + 16.5f));
        pump (300);
        const auto shown = takePicture (overlay.name);
        EXPECT_GT (count (shown, panelBand, panel, 2), panelBand.getWidth() * panelBand.getHeight() / 2);
        EXPECT_GT (count (shown, { 60, 165, 400, 30 }, juce::Colour (0xFFFFA900), 40), 20); // the title

        // A click on the backdrop leaves it; "Close" (centred, 377 down the 451-high panel) ends it.
        screen.click (onScreen (5.0f, 300.0f));
        pump (200);
        EXPECT_GT (count (screen.capture (window->getEditorScreenBounds()), panelBand, panel, 2),
                   panelBand.getWidth() * panelBand.getHeight() / 2);

        screen.click (onScreen (259.0f, 55.0f + 377.4f));
        pump (500);
        const auto after = screen.capture (window->getEditorScreenBounds());
        EXPECT_LT (count (after, panelBand, panel, 2), panelBand.getWidth() * panelBand.getHeight() / 2);
    }
}

TEST_F (HostedEditor, TheCornerDragIsStoredInTheStateAndComesBackWhenReopened)
{
    const auto corner = window->getEditorScreenBounds().getBottomRight() - juce::Point<int> (6, 6);
    screen.moveTo (corner); // the resizer fades in under the pointer
    pump (600);
    screen.drag (corner, corner + juce::Point<int> (120, 120), 20);
    pump (800);

    const auto width = window->getEditor().getWidth();
    const auto height = window->getEditor().getHeight();
    EXPECT_GT (height, 605 + 60);
    EXPECT_NEAR ((double) width / height, 518.0 / 605.0, 2.0 / height);
    takePicture ("editor-resized");

    // The size, as the host saves it with the project; saving again and again changes nothing.
    juce::MemoryBlock saved;
    for (int i = 0; i < 5; ++i)
    {
        instance->getStateInformation (saved);
        pump (50);
    }

    EXPECT_EQ (window->getEditor().getWidth(), width);
    EXPECT_EQ (window->getEditor().getHeight(), height);
    const auto stored = readPluginTree (saved).getChildWithName ("uiState").getProperty ("uiStateLastEditorSpec").toString();
    ASSERT_TRUE (stored.contains ("|")) << stored;
    EXPECT_EQ (stored.upToFirstOccurrenceOf ("|", false, false).getIntValue(), 518);
    EXPECT_NEAR (stored.fromFirstOccurrenceOf ("|", false, false).getFloatValue(), (float) height / designHeight, 1.0e-4f);

    close();
    open();
    EXPECT_NEAR (window->getEditor().getWidth(), width, 1);
    EXPECT_NEAR (window->getEditor().getHeight(), height, 1);

    // And in a fresh instance given the saved project.
    close();
    window.reset();
    player.reset();
    instance->releaseResources();
    instance = load();
    ASSERT_NE (instance, nullptr);
    instance->setStateInformation (saved.getData(), (int) saved.getSize());
    open();
    EXPECT_NEAR (window->getEditor().getHeight(), height, 1);
}

// The host closes and reopens the editor while audio plays and it saves the project from a thread of
// its own; an overlay is open each time the editor goes.
TEST_F (HostedEditor, ClosingWithAnOverlayOpenWhileTheHostSavesLeavesTheInstanceWorking)
{
    // The framework's host takes the message-manager lock to save from another thread: the message
    // loop keeps running until the saver has stopped.
    std::atomic<bool> stop { false };
    std::atomic<bool> stopped { false };
    std::atomic<int> saves { 0 };
    std::thread saver ([&] {
        while (! stop.load())
        {
            juce::MemoryBlock state;
            instance->getStateInformation (state);
            ++saves;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        stopped = true;
    });

    const auto finish = [&] {
        stop = true;
        while (! stopped.load())
            pump (10);
        saver.join();
    };

    for (int round = 0; round < 6; ++round)
    {
        screen.click (onScreen (round % 2 == 0 ? 489.5f : 460.5f, 31.5f));
        pump (100);
        close();
        open();

        if (window == nullptr)
            break;
    }

    finish();
    ASSERT_NE (window, nullptr);
    EXPECT_GT (saves.load(), 6);

    const auto played = player->getBlocksPlayed();
    pump (300);
    EXPECT_GT (player->getBlocksPlayed(), played);
    const auto picture = takePicture ("editor-reopened");
    EXPECT_GT (count (picture, { 20, 20, 208, 24 }, juce::Colour (0xFFD0D0D0), 12), 600);
}
} // namespace
