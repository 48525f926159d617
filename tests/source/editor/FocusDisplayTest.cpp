/*
 * Checks the focus display at two levels: the pixel layout of the plane and its label strips, and
 * the software renderer that draws stem points on its own thread. A fake processor supplies points
 * under a mutex and a fake window supplies the background, with one controller joining them to the
 * displays under test. The renderer tests follow a handshake: input signal starts the thread, each
 * paint lets one more frame through, and a later paint shows that frame. Start and stop are seen
 * only while the test pumps messages, so expectations on them wait with pumpUntil.
 */
#include "EditorFakes.h"
#include "FocusView.h"
#include "Palette.h"
#include "StemHelpers.h"
#include "UiTestHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>

namespace
{
using Instrument = StemProperties::Instrument;

// The processor as the renderer sees it: a point source that any thread may pull from, repeating the
// snapshot it was given on every pull while it emits, and counting pulls.
class PointSource final : public TestProcessor, public EditorProcessorInterface
{
public:
    // The TestProcessor base is complete when the tree is created from *this, but the members
    // declared after valueTreeState, the mutex and snapshots among them, are not.
    PointSource() : valueTreeState (createValueTreeState (*this)) {}

    juce::AudioProcessor& getAudioProcessor() noexcept override { return *this; }
    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept override { return valueTreeState; }
    Settings& getSettings() noexcept override { return settings; }
    // Read without the mutex, hence the atomic: a test can flip the signal while the renderer is
    // running.
    bool hasInputSignal() const noexcept override { return inputSignal.load(); }
    bool isInvertedOutputMuted() const override { return false; }
    void applyInvertedOutputMuted() override {}

    std::optional<Model::Measurement> pullMeasurement (StemProperties::Instrument stem) override
    {
        const std::scoped_lock lock (mutex);
        ++pulls;

        // The enum value is the array index, so the instruments must number from 0 to
        // numInstruments - 1.
        const auto& snapshot = snapshots[static_cast<size_t> (stem)];
        if (! emitting || snapshot.points.empty())
            return std::nullopt;

        // The copy is made before the lock is released, so the caller can read its points while a
        // test adds more.
        return snapshot;
    }

    // Points pile up per stem: a second call for the same stem adds to its snapshot. Emission is
    // one switch for all stems, so a call made after silence() also brings back the points stored
    // earlier.
    void emit (Instrument stem, double hertz, float azimuth, float amplitude)
    {
        const std::scoped_lock lock (mutex);
        snapshots[static_cast<size_t> (stem)].points.push_back ({ Frequency { hertz }, azimuth, amplitude });
        emitting = true;
    }

    void silence()
    {
        const std::scoped_lock lock (mutex);
        emitting = false;
    }

    // Takes the value in the parameter's own units, such as 0 for off, and converts it because
    // setValueNotifyingHost expects 0 to 1. The ID must exist in the tree, as the result of the
    // lookup is used unchecked.
    void setPlain (const juce::ParameterID& id, float value)
    {
        auto* parameter = valueTreeState.getParameter (id.getParamID());
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    Settings settings;
    juce::AudioProcessorValueTreeState valueTreeState;
    std::atomic<bool> inputSignal { false };

private:
    std::mutex mutex;
    std::array<Model::Measurement, StemProperties::numInstruments> snapshots;
    bool emitting = false;
    int pulls = 0;
};

// A window with a background image: a gradient whose every pixel tells where it is.
class WindowWithBackground final : public juce::Component, public EditorController::Window
{
public:
    WindowWithBackground()
    {
        background = juce::Image (juce::Image::ARGB, 600, 700, true, juce::SoftwareImageType());
        // Red holds x and green holds y, each repeating after 256 pixels, so a position is
        // unambiguous only within a 256 by 256 block. The pixels compared below, up to (182, 89),
        // stay inside the first one.
        for (int y = 0; y < background.getHeight(); ++y)
            for (int x = 0; x < background.getWidth(); ++x)
                background.setPixelAt (x, y, juce::Colour ((juce::uint8) (x % 256), (juce::uint8) (y % 256), (juce::uint8) 40));
        setSize (518, 605);
    }

    juce::Component& getWindowComponent() override { return *this; }
    void setEditorSpec (std::optional<EditorSpec>) override {}
    EditorSpec getEditorSpec() const override { return {}; }
    void enableBackgroundDimming (bool) override {}

    juce::Image getBackgroundImageClip (juce::Rectangle<int> screenArea) const override
    {
        // Recorded even when no background is handed out, and mutable because the interface makes
        // this getter const.
        lastArea = screenArea;
        // The screen area is turned into window coordinates, which match the image's own since
        // both start at the window's top left. A null image stands for no background.
        return withBackground ? background.getClippedImage (getLocalArea (nullptr, screenArea)) : juce::Image();
    }

    juce::Image background;
    bool withBackground = true;
    mutable juce::Rectangle<int> lastArea;
};

class FocusDisplayTest : public tavrin::test::UiTest
{
protected:
    using SoftwareRenderer = AnimatedFocusDisplay::SoftwareRenderer;

    // Casting to a reference makes a display with another kind of renderer fail with std::bad_cast
    // instead of yielding a null pointer.
    static SoftwareRenderer& rendererOf (AnimatedFocusDisplay& display) { return dynamic_cast<SoftwareRenderer&> (display.getRenderer()); }

    // Members are built top down and destroyed bottom up: the folder exists before the processor
    // creates its Settings, and the controller, built from the window and the processor, is gone
    // before either.
    editortest::PrivateSettingsFolder folder;
    PointSource processor;
    WindowWithBackground window;
    EditorController controller { window, processor };
};

//==============================================================================
TEST_F (FocusDisplayTest, PlaneAndLabelStripsAroundIt)
{
    FocusDisplay display (controller);
    display.setSize (518, 300);

    // The strips take 32 pixels on each side and 19 above and below: 518 - 64 = 454 wide, 300 - 38
    // = 262 high.
    EXPECT_EQ (display.getAnimatedDisplay().getBounds(), juce::Rectangle<int> (32, 19, 454, 262));
    EXPECT_EQ (display.getAzimuthLabels().getBounds(), juce::Rectangle<int> (32, 0, 454, 19));
    EXPECT_EQ (display.getLeftFrequencyLabels().getBounds(), juce::Rectangle<int> (0, 19, 32, 262));
    EXPECT_EQ (display.getRightFrequencyLabels().getBounds(), juce::Rectangle<int> (486, 19, 32, 262));
    EXPECT_EQ (display.getAnimatedDisplay().getSelectionRectangle().getBounds(), juce::Rectangle<int> (0, 0, 454, 262));

    // "1 k" on row round ((1 - ln 50 / ln 1000) x 262) = 114, its box 10 high around it.
    EXPECT_EQ (display.getLeftFrequencyLabels().getLabel (4).getText(), "1 k");
    EXPECT_EQ (display.getLeftFrequencyLabels().getLabel (4).getBounds(), juce::Rectangle<int> (0, 109, 32, 10));
    EXPECT_EQ (display.getRightFrequencyLabels().getLabel (4).getBounds(), juce::Rectangle<int> (0, 109, 32, 10));
    EXPECT_EQ (display.getLeftFrequencyLabels().getLabel (4).getJustificationType(), juce::Justification::centredRight);
    EXPECT_EQ (display.getRightFrequencyLabels().getLabel (4).getJustificationType(), juce::Justification::centredLeft);

    // The eight rows on a plane 300 high.
    display.setSize (518, 338);
    // Height 338 less the two 19-pixel margins leaves 300. Rows fall as the index rises, so label
    // 0 is the lowest frequency; index 4, 1 kHz, gives 0.434 x 300 = 130. Subtracting 5 turns a
    // row into the top of its 10-pixel box.
    const int rows[] = { 260, 230, 200, 160, 130, 100, 60, 30 };
    for (size_t i = 0; i < FrequencyGridLabels::numLabels; ++i)
        EXPECT_EQ (display.getLeftFrequencyLabels().getLabel (i).getY(), rows[i] - 5) << i;

    // "L", "C", "R": 20-pixel boxes on their positions, kept inside the strip.
    auto& azimuth = display.getAzimuthLabels();
    // Centred on position 0 the box would start at -10, so it is pushed to 0. The middle one
    // starts at 227 - 10 = 217, and the right one is pushed back to 454 - 20 = 434.
    EXPECT_EQ (azimuth.getLabel (0).getBounds(), juce::Rectangle<int> (0, 0, 20, 19));
    EXPECT_EQ (azimuth.getLabel (1).getBounds(), juce::Rectangle<int> (217, 0, 20, 19));
    EXPECT_EQ (azimuth.getLabel (2).getBounds(), juce::Rectangle<int> (434, 0, 20, 19));
    EXPECT_EQ (azimuth.getLabel (2).findColour (juce::Label::textColourId), Palette::gridLabel);
}

TEST_F (FocusDisplayTest, TooSmallDisplaysCollapseThePlane)
{
    FocusDisplay display (controller);
    display.setSize (50, 30);
    // The margins exceed the size, 50 - 64 = -14 and 30 - 38 = -8, and the result must be zero and
    // not negative.
    EXPECT_EQ (display.getAnimatedDisplay().getWidth(), 0);
    EXPECT_EQ (display.getAnimatedDisplay().getHeight(), 0);

    AzimuthGridLabels strip;
    // Narrower than one 20-pixel box, so all three labels shrink to the strip's full width and lie
    // on top of each other.
    strip.setSize (15, 19);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (strip.getLabel (i).getBounds(), juce::Rectangle<int> (0, 0, 15, 19)) << i;
}

TEST_F (FocusDisplayTest, FocusViewStacksTheDisplayAboveTheStemStrips)
{
    FocusView view (controller);
    view.setSize (518, 455);
    // The stem strips keep 150 pixels at the bottom and the display gets the rest, 455 - 150 =
    // 305.
    EXPECT_EQ (view.getFocusDisplay().getBounds(), juce::Rectangle<int> (0, 0, 518, 305));
    EXPECT_EQ (view.getStemsControls().getBounds(), juce::Rectangle<int> (0, 305, 518, 150));
}

TEST_F (FocusDisplayTest, PlaneContinuesTheWindowBackground)
{
    AnimatedFocusDisplay display (controller);
    window.addAndMakeVisible (display);
    display.setBounds (32, 19, 200, 100);

    // The plane's area, one pixel taller.
    EXPECT_EQ (window.lastArea, juce::Rectangle<int> (32, 19, 200, 101));

    const auto image = paintToImage (display);
    // Plane pixel (0, 0) lies at (32, 19) in the window, and (150, 70) at (182, 89); a clip taken
    // from the wrong place would show other colours.
    EXPECT_TRUE (tavrin::test::coloursNear (image.getPixelAt (0, 0), window.background.getPixelAt (32, 19)));
    EXPECT_TRUE (tavrin::test::coloursNear (image.getPixelAt (150, 70), window.background.getPixelAt (182, 89)));

    // A resize clips anew; no background gives the plain colour.
    window.withBackground = false;
    // The width changes too, from 200 to 210, because JUCE calls resized() only when the size
    // really differs.
    display.setBounds (40, 19, 210, 100);
    EXPECT_TRUE (tavrin::test::coloursNear (paintToImage (display).getPixelAt (10, 10), Palette::focusBackground));
    window.removeChildComponent (&display);
}

//==============================================================================
class FocusRendererTest : public FocusDisplayTest
{
protected:
    FocusRendererTest()
    {
        // Switched off before the display gets its size, so that the resize finds no image and the
        // pixel checks can compare against one flat colour.
        window.withBackground = false;
        display.setSize (200, 300);
    }

    // Paints, then waits for the render thread's next frame.
    bool paintAndAwaitFrame (int timeoutMs = 2000)
    {
        // Counted before painting, since the paint is what releases the renderer: a quick frame
        // could otherwise be counted already, and the wait would look for another that needs a
        // further paint.
        const auto before = renderer().getFramesRendered();
        // This picture predates the awaited frame. To see that frame, a test must paint once more
        // after this returns.
        lastImage = paintToImage (display);
        return pumpUntil ([&] { return renderer().getFramesRendered() > before; }, timeoutMs);
    }

    SoftwareRenderer& renderer() { return rendererOf (display); }

    // How far a pixel of the painted plane is from the background.
    static int distanceFromBackground (juce::Colour c)
    {
        // Sum of the three channel differences: 0 is the background itself, and a fading dot moves
        // towards it.
        return std::abs (c.getRed() - Palette::focusBackground.getRed()) + std::abs (c.getGreen() - Palette::focusBackground.getGreen())
             + std::abs (c.getBlue() - Palette::focusBackground.getBlue());
    }

    // Built from the base fixture's controller and, as a member of the derived class, destroyed
    // before it.
    AnimatedFocusDisplay display { controller };
    juce::Image lastImage;
};

TEST_F (FocusRendererTest, DrawsTheEnabledStemsAndFadesWhatNoLongerComes)
{
    // Vocals at the middle of the plane (1 kHz: row 130 of 300), bass to the left of it, switched off.
    processor.emit (Instrument::Vocal, 1000.0, 0.0f, 1.0f);
    // Azimuth runs from -1 to 1 across the plane, so -0.5 on a width of 200 falls at x = 0.25 x
    // 200 = 50, and the vocal's 0 at x = 100.
    processor.emit (Instrument::Bass, 1000.0, -0.5f, 1.0f);
    processor.setPlain (getStemOnOffParameterID (Instrument::Bass), 0.0f);

    // Points are on offer, but without input signal nothing may be drawn.
    EXPECT_TRUE (tavrin::test::coloursNear (paintToImage (display).getPixelAt (100, 130), Palette::focusBackground));

    // The timer starts the thread once the processor sees signal.
    processor.inputSignal = true;
    ASSERT_TRUE (pumpUntil ([&] { return renderer().getFramesRendered() > 0; }));

    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE (paintAndAwaitFrame());

    lastImage = paintToImage (display);
    // Saturation drops towards the top of the plane, from full at the bottom row to 0.6 at row 0.
    // At row 130 of 300 the factor is 1 - 0.4 x 0.567 = 0.773.
    const auto vocal = getStemColour (Instrument::Vocal).withMultipliedSaturation (1.0f - 0.4f * (1.0f - 130.0f / 300.0f));
    EXPECT_TRUE (tavrin::test::coloursNear (lastImage.getPixelAt (100, 130), vocal, 3));
    EXPECT_TRUE (tavrin::test::coloursNear (lastImage.getPixelAt (50, 130), Palette::focusBackground));
    EXPECT_TRUE (tavrin::test::coloursNear (lastImage.getPixelAt (10, 10), Palette::focusBackground));

    // No new points: the dot fades frame by frame.
    processor.silence();
    // Lets a further frame pass before the reference reading, which would otherwise risk repeating
    // the picture from before the silence.
    ASSERT_TRUE (paintAndAwaitFrame());
    auto previous = distanceFromBackground (paintToImage (display).getPixelAt (100, 130));

    for (int frame = 0; frame < 4; ++frame)
    {
        ASSERT_TRUE (paintAndAwaitFrame());
        // This paint releases a frame as well, so more than one fade step may lie between two
        // readings. That is why only a strict decrease is expected, not an amount.
        const auto now = distanceFromBackground (paintToImage (display).getPixelAt (100, 130));
        EXPECT_LT (now, previous) << frame;
        previous = now;
    }

    // The signal goes: at most a tick later the thread stops and the plane shows its background.
    processor.inputSignal = false;
    ASSERT_TRUE (pumpUntil ([&] { return ! renderer().isRendering(); }));
    EXPECT_TRUE (tavrin::test::coloursNear (paintToImage (display).getPixelAt (100, 130), Palette::focusBackground));
}

TEST_F (FocusRendererTest, RestartBeginsWithoutTrails)
{
    processor.emit (Instrument::Drums, 1000.0, 0.0f, 1.0f);
    processor.inputSignal = true;
    ASSERT_TRUE (pumpUntil ([&] { return renderer().getFramesRendered() > 0; }));
    ASSERT_TRUE (paintAndAwaitFrame());

    processor.inputSignal = false;
    ASSERT_TRUE (pumpUntil ([&] { return ! renderer().isRendering(); }));

    // Silenced only after the thread has stopped, so a dot seen after the restart could come only
    // from the first run.
    processor.silence();
    // The first run has already counted frames, so the restart is recognised by growth over this
    // value, not by a count above 0.
    const auto before = renderer().getFramesRendered();
    processor.inputSignal = true;
    ASSERT_TRUE (pumpUntil ([&] { return renderer().getFramesRendered() > before; }));
    EXPECT_TRUE (tavrin::test::coloursNear (paintToImage (display).getPixelAt (100, 130), Palette::focusBackground));
}

TEST_F (FocusRendererTest, NeverRendersAheadOfThePaint)
{
    processor.emit (Instrument::Other, 1000.0, 0.0f, 1.0f);
    processor.inputSignal = true;
    ASSERT_TRUE (pumpUntil ([&] { return renderer().getFramesRendered() > 0; }));

    // Nothing paints (the display is on no screen, so repaint requests paint nothing): one frame only.
    pumpMessages (400);
    // The first frame needs no paint; the second one waits for it.
    EXPECT_EQ (renderer().getFramesRendered(), 1);

    // Each paint lets exactly one more frame through.
    for (int paints = 1; paints <= 4; ++paints)
    {
        ASSERT_TRUE (paintAndAwaitFrame());
        // The wait above proves at least one new frame. This pause gives a surplus frame time to
        // show up, so the count, 2 after the first paint and 5 after the fourth, is exact.
        pumpMessages (150);
        EXPECT_EQ (renderer().getFramesRendered(), paints + 1);
    }
}

TEST_F (FocusRendererTest, StopsAndDiesWhileWaitingForAPaintThatNeverComes)
{
    processor.inputSignal = true;
    ASSERT_TRUE (pumpUntil ([&] { return renderer().getFramesRendered() > 0; }));
    pumpMessages (100); // now blocked in its wait

    const auto started = std::chrono::steady_clock::now();
    renderer().setActive (false);
    // Checked before any message is pumped: the signal is still on, so a timer tick could start
    // the thread again.
    EXPECT_FALSE (renderer().isRendering());
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (1));

    // Destruction while running and blocked.
    auto another = std::make_unique<AnimatedFocusDisplay> (controller);
    another->setSize (100, 100);
    // Started directly, without waiting for this display's timer to notice the signal.
    rendererOf (*another).setActive (true);
    ASSERT_TRUE (pumpUntil ([&] { return rendererOf (*another).getFramesRendered() > 0; }));
    pumpMessages (100);

    const auto destroying = std::chrono::steady_clock::now();
    // The destructor has to end a thread that is waiting for a paint, and must do so promptly
    // instead of hanging.
    another.reset();
    EXPECT_LT (std::chrono::steady_clock::now() - destroying, std::chrono::seconds (1));
}

TEST_F (FocusRendererTest, FollowsResizesWhileRunning)
{
    processor.emit (Instrument::Vocal, 1000.0, 0.0f, 1.0f);
    processor.inputSignal = true;
    ASSERT_TRUE (pumpUntil ([&] { return renderer().getFramesRendered() > 0; }));

    // Resized between frames, many times, while the thread reads the size.
    for (int i = 0; i < 20; ++i)
    {
        // Both dimensions change on each pass, from 100 x 80 up to 347 x 213.
        display.setSize (100 + 13 * i, 80 + 7 * i);
        ASSERT_TRUE (paintAndAwaitFrame());
    }

    // A frame of the new size: the dot in the middle of the new plane (1 kHz at row 130 of 300).
    display.setSize (300, 300);
    ASSERT_TRUE (paintAndAwaitFrame());
    // A second round, as the frame awaited by the first may have been begun at the previous size.
    ASSERT_TRUE (paintAndAwaitFrame());
    lastImage = paintToImage (display);
    // The wide tolerance of 20 demands a dot clearly apart from the background, without fixing its
    // exact colour.
    EXPECT_FALSE (tavrin::test::coloursNear (lastImage.getPixelAt (150, 130), Palette::focusBackground, 20));
    EXPECT_TRUE (tavrin::test::coloursNear (lastImage.getPixelAt (100, 200), Palette::focusBackground));
}
} // namespace
