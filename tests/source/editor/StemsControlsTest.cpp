/*
 * Checks the four stem strips from both sides: what the user's actions do to the parameters, and
 * how parameter changes come back to buttons, knobs, sliders, read-outs and pixels. The StemStrips
 * fixture sets up a fake processor, a controller and the strips, and finds widgets by their
 * framework type and title, since the strips are seen only as plain components. Clicks and changes
 * from other threads arrive through the message loop, so the tests pump messages between acting
 * and checking. Further tests build the strips on a processor with a wrong and a missing
 * parameter, and check the polled callback alone.
 */
#include "EditorFakes.h"
#include "Palette.h"
#include "PolledCallback.h"
#include "StemHelpers.h"
#include "StemsControls.h"
#include "UiTestHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
using editortest::FakeProcessor;
using editortest::FakeWindow;
using editortest::ParameterRecorder;
using Instrument = StemProperties::Instrument;
using tavrin::test::coloursNear;
using tavrin::test::countPixels;

// Strips of 120 x 150 (four of them with three gaps of 2 in 486), so the knob area is 120 x 90.
constexpr int stripsWidth = 486;
// The knob area starts at 28 and is 60 less high than the strip, which gives the 90 above. The
// pixel positions further down are worked out for this height.
constexpr int stripsHeight = 150;

// The widgets of one strip, found by their framework types.
struct StripWidgets
{
    // Looks at direct children only, so parts inside a slider are not mistaken for the strip's
    // own. A horizontal linear slider is the isolation control and a slider of another style the
    // knob. Labels are told apart by justification: centred is the title, top right the level, the
    // rest the isolation read-out. A strip with different styles or justifications needs this
    // sorting changed too.
    explicit StripWidgets (juce::Component& stripComponent) : strip (stripComponent)
    {
        for (auto* child : strip.getChildren())
        {
            if (auto* b = dynamic_cast<juce::Button*> (child))
                button = b;
            else if (auto* s = dynamic_cast<juce::Slider*> (child))
                (s->getSliderStyle() == juce::Slider::LinearHorizontal ? isolation : knob) = s;
            else if (auto* l = dynamic_cast<juce::Label*> (child))
                (l->getJustificationType() == juce::Justification::centred          ? name
                 : l->getJustificationType() == juce::Justification::topRight ? levelReadout
                                                                                : isolationReadout) = l;
        }
    }

    // Nothing here is owned: the reference and pointers are good as long as the strip and its
    // children live. A pointer stays null when no child matched.
    juce::Component& strip;
    juce::Button* button = nullptr;
    juce::Slider* knob = nullptr;
    juce::Slider* isolation = nullptr;
    juce::Label* name = nullptr;
    juce::Label* levelReadout = nullptr;
    juce::Label* isolationReadout = nullptr;
};

// Press and current position are both the component's centre and both times are equal, so the
// event looks like a click without movement.
juce::MouseEvent makeMouseEvent (juce::Component& component, int numberOfClicks, juce::ModifierKeys modifiers = {})
{
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             centre,
             modifiers,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             centre,
             now,
             numberOfClicks,
             false };
}

// Shift held (or not) as the framework sees the keyboard while a click is handled.
class ScopedModifiers
{
public:
    // The modifier state is a static of the framework, shared by all components, so it is put back
    // on destruction to keep a held shift from leaking into later clicks or tests.
    explicit ScopedModifiers (juce::ModifierKeys modifiers) : previous (juce::ModifierKeys::currentModifiers)
    {
        juce::ModifierKeys::currentModifiers = modifiers;
    }
    ~ScopedModifiers() { juce::ModifierKeys::currentModifiers = previous; }

private:
    juce::ModifierKeys previous;
};

// Public: the step table's actions reach it through a reference.
class StemStrips : public tavrin::test::UiTest
{
public:
    // The size must be set before any bounds or pixels are checked; the strips lay themselves out
    // from it.
    StemStrips() { strips.setBounds (0, 0, stripsWidth, stripsHeight); }

    // Display order: Drums, Bass, Vocal, Other.
    StripWidgets widgetsAt (int position) { return StripWidgets (*strips.getChildComponent (position)); }

    // Finds the strip by the title it shows, so callers do not depend on the display order.
    StripWidgets widgetsOf (Instrument stem)
    {
        for (int position = 0; position < strips.getNumChildComponents(); ++position)
        {
            auto widgets = widgetsAt (position);
            if (widgets.name != nullptr && widgets.name->getText() == getStemDisplayName (stem))
                return widgets;
        }

        // Marks the test as failed but returns a usable strip, because a function with a return
        // value cannot use the ASSERT macros. The caller goes on without a null pointer.
        ADD_FAILURE() << "no strip for stem " << (int) stem;
        return widgetsAt (0);
    }

    // Reads the parameter, not the button, so that the two can be compared with each other.
    bool onOff (Instrument stem) { return processor.getPlain (getStemOnOffParameterID (stem)) > 0.5f; }

    std::vector<bool> allOnOff()
    {
        // Not the display order: Vocal comes first here and Drums third. The expected lists in the
        // tests use this order.
        return { onOff (Instrument::Vocal), onOff (Instrument::Bass), onOff (Instrument::Drums), onOff (Instrument::Other) };
    }

    void click (Instrument stem, bool shift)
    {
        // Must live until the pumping below is over. triggerClick only posts the click, and the
        // modifiers are read when it is handled; released earlier, a shift-click would arrive as a
        // plain one.
        const ScopedModifiers modifiers (shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys());
        auto& button = *widgetsOf (stem).button;
        button.triggerClick();
        pumpMessages (30);
    }

    // Every button shows its stem's parameter.
    ::testing::AssertionResult buttonsFollowParameters()
    {
        for (const auto stem : StemProperties::allInstruments)
            if (widgetsOf (stem).button->getToggleState() != onOff (stem))
                return ::testing::AssertionFailure() << "button of stem " << (int) stem;

        return ::testing::AssertionSuccess();
    }

    // Built from top to bottom and destroyed in reverse: the strips go before the controller they
    // use, and the controller before the processor and window.
    editortest::PrivateSettingsFolder folder;
    FakeProcessor processor;
    FakeWindow window;
    EditorController controller { window, processor };
    StemsControls strips { controller };
};

TEST_F (StemStrips, OrderCornersAndLayout)
{
    const char* expectedNames[] = { "Drums", "Bass", "Vocals", "Other" };
    ASSERT_EQ (strips.getNumChildComponents(), 4);

    for (int position = 0; position < 4; ++position)
    {
        auto widgets = widgetsAt (position);
        // ASSERT rather than EXPECT, because the pointers are used right below and a null one
        // would end the whole run instead of this test.
        ASSERT_NE (widgets.button, nullptr);
        ASSERT_NE (widgets.knob, nullptr);
        ASSERT_NE (widgets.isolation, nullptr);
        ASSERT_NE (widgets.name, nullptr);
        ASSERT_NE (widgets.levelReadout, nullptr);
        ASSERT_NE (widgets.isolationReadout, nullptr);
        EXPECT_EQ (widgets.name->getText(), expectedNames[position]);

        // Equal widths, 2-pixel gaps, full height.
        EXPECT_EQ (widgets.strip.getBounds(), juce::Rectangle<int> (position * 122, 0, 120, stripsHeight));

        const int w = 120, h = stripsHeight;
        EXPECT_EQ (widgets.name->getBounds(), juce::Rectangle<int> (8, 8, w - 16, 20));
        EXPECT_EQ (widgets.button->getBounds(), juce::Rectangle<int> (8, 8, 20, 20));
        EXPECT_EQ (widgets.knob->getBounds(), juce::Rectangle<int> (0, 28, w, h - 60));
        EXPECT_EQ (widgets.isolation->getBounds(), juce::Rectangle<int> (12, h - 20, w - 24, 8));
        EXPECT_EQ (widgets.levelReadout->getBounds(), widgets.knob->getBounds());
        EXPECT_EQ (widgets.isolationReadout->getBounds(), widgets.knob->getBounds());
        // The read-outs share the knob's area, which ends at 28 + 90 = 118, while the slider
        // starts at 150 - 20 = 130.
        EXPECT_FALSE (widgets.isolationReadout->getBounds().intersects (widgets.isolation->getBounds()));

        // The read-outs start hidden and let clicks through to the knob.
        EXPECT_FALSE (widgets.levelReadout->isVisible());
        EXPECT_FALSE (widgets.isolationReadout->isVisible());
        // Both start as true, so the check below fails unless the call really reports that clicks
        // are not taken.
        bool clicksSelf = true, clicksChildren = true;
        widgets.levelReadout->getInterceptsMouseClicks (clicksSelf, clicksChildren);
        EXPECT_FALSE (clicksSelf);

        // The button lies in front of the title it overlaps.
        EXPECT_GT (widgets.strip.getIndexOfChildComponent (widgets.button), widgets.strip.getIndexOfChildComponent (widgets.name));
    }

    // The outer corners are rounded, the inner ones square: a corner pixel of the leftmost strip is
    // empty on its left side only.
    const auto left = paintToImage (widgetsAt (0).strip);
    // One inner strip stands for both: positions 1 and 2 have neighbours on either side. Strips
    // are 120 x 150, so 119 and 149 are the last column and row.
    const auto middle = paintToImage (widgetsAt (1).strip);
    const auto right = paintToImage (widgetsAt (3).strip);
    EXPECT_LT (left.getPixelAt (0, 0).getAlpha(), 0x40);
    // (Edge pixels of a filled path come out a few steps short of opaque.)
    EXPECT_GE (left.getPixelAt (119, 0).getAlpha(), 0xF0);
    EXPECT_GE (middle.getPixelAt (0, 0).getAlpha(), 0xF0);
    EXPECT_GE (middle.getPixelAt (119, stripsHeight - 1).getAlpha(), 0xF0);
    EXPECT_LT (right.getPixelAt (119, stripsHeight - 1).getAlpha(), 0x40);
    EXPECT_GE (right.getPixelAt (0, stripsHeight - 1).getAlpha(), 0xF0);
}

TEST_F (StemStrips, KnobScaleBothWays)
{
    auto& knob = *widgetsOf (Instrument::Bass).knob;
    EXPECT_DOUBLE_EQ (knob.getMinimum(), -120.0);
    EXPECT_DOUBLE_EQ (knob.getMaximum(), 6.0);

    struct Case
    {
        double level;
        double proportion;
    };
    // From the angles 240, 270, 360, 450, 480 degrees at -120, -40, -20, 0, 6 dB, over a travel of 240.
    const Case cases[] = { { -120.0, 0.0 },  { -80.0, 0.0625 }, { -40.0, 0.125 }, { -30.0, 0.3125 },
                           { -20.0, 0.5 },   { -10.0, 0.6875 }, { -5.0, 0.78125 }, { 0.0, 0.875 },
                           { 3.0, 0.9375 },  { 6.0, 1.0 } };

    // The scale is linear between the listed points. -80 dB lies halfway between -120 and -40, so
    // its angle is 255 and its proportion (255 - 240) / 240 = 0.0625. -5 dB is three quarters of
    // the way from -20 to 0, at 427.5, which gives 187.5 / 240 = 0.78125. Each pair is checked in
    // both directions, as dragging needs the one and drawing a value the other.
    for (const auto& c : cases)
    {
        EXPECT_NEAR (knob.valueToProportionOfLength (c.level), c.proportion, 1e-6) << c.level;
        EXPECT_NEAR (knob.proportionOfLengthToValue (c.proportion), c.level, 1e-4) << c.proportion;
    }

    // Clamped outside the range.
    EXPECT_DOUBLE_EQ (knob.valueToProportionOfLength (-200.0), 0.0);
    EXPECT_DOUBLE_EQ (knob.valueToProportionOfLength (12.0), 1.0);
    EXPECT_NEAR (knob.proportionOfLengthToValue (-0.5), -120.0, 1e-4);
    EXPECT_NEAR (knob.proportionOfLengthToValue (1.5), 6.0, 1e-4);

    // The attachment carries a drag to the host parameter in dB.
    knob.setValue (knob.proportionOfLengthToValue (0.0625), juce::sendNotificationSync);
    // Proportion 0.0625 is the -80 dB row of the table. The parameter must receive decibels, not
    // the knob's proportion.
    EXPECT_NEAR (processor.getPlain (getStemGainParameterID (Instrument::Bass)), -80.0f, 1e-3f);

    // Host automation moves the knob.
    processor.setPlain (getStemGainParameterID (Instrument::Bass), -10.0f);
    ASSERT_TRUE (pumpUntil ([&] { return std::abs (knob.getValue() + 10.0) < 1e-3; }));
}

TEST_F (StemStrips, ReadoutTexts)
{
    struct Case
    {
        float level;
        const char* levelText;
        float isolation;
        const char* isolationText;
    };
    // Values are rounded to the nearest whole number, not cut off: 5.6 reads 6, -12.6 reads -13,
    // and 0.006 is 0.6 percent and reads 1. -0.4 must read "0dB" without a minus sign. No case
    // lies exactly on a half, so the direction of rounding there is left open.
    const Case cases[] = { { -12.4f, "-12dB", 0.354f, "35" }, { -0.4f, "0dB", 0.0f, "0" },
                           { 6.0f, "6dB", 1.0f, "100" },      { -120.0f, "-120dB", 0.006f, "1" },
                           { 5.6f, "6dB", 0.996f, "100" },    { -12.6f, "-13dB", 0.5f, "50" } };

    auto widgets = widgetsOf (Instrument::Other);

    for (const auto& c : cases)
    {
        processor.setPlain (getStemGainParameterID (Instrument::Other), c.level);
        processor.setPlain (getStemIsolationParameterID (Instrument::Other), c.isolation);
        // EXPECT lets the remaining cases run after a failure, and the streamed text shows what
        // the label read instead.
        EXPECT_TRUE (pumpUntil ([&] { return widgets.levelReadout->getText() == c.levelText; }))
            << c.level << " reads " << widgets.levelReadout->getText();
        EXPECT_TRUE (pumpUntil ([&] { return widgets.isolationReadout->getText() == c.isolationText; }))
            << c.isolation << " reads " << widgets.isolationReadout->getText();
    }
}

TEST_F (StemStrips, TooltipsNameTheResetValues)
{
    auto widgets = widgetsOf (Instrument::Vocal);
    EXPECT_EQ (widgets.button->getTooltip(), "Stem on/off. Shift-click: Solo on/off");
    // The values in brackets are the ones DoubleClickResetsInsideAGesture expects. They are part
    // of the text, so a changed default has to be changed in both tests.
    EXPECT_EQ (widgets.knob->getTooltip(), "Adjusts stem level. Double-click to reset (0dB)");
    EXPECT_EQ (widgets.isolation->getTooltip(), "Adjusts separation precision. Double-click to reset (0)");
}

// Clicks, shift-clicks and host automation in between: the parameters the host sees, and the buttons.
TEST_F (StemStrips, OnOffAndSoloSequence)
{
    using I = Instrument;
    // The steps run on the same strips without a reset in between, so each expected list depends
    // on all the steps before it. A new step in the middle changes those that follow.
    struct Step
    {
        const char* what;
        std::function<void (StemStrips&)> action;
        std::vector<bool> expected; // Vocal, Bass, Drums, Other
    };
    // All stems start on. A plain click switches its own stem and leaves the others. A shift-click
    // leaves its stem alone on, or, if it is already alone, switches all four on. Bass was off
    // before the first solo, yet it comes back on with the others: the state before a solo is not
    // restored. In the sixth step Vocal is no longer alone, since the host switched Other on, so
    // the shift-click makes a solo again.
    const Step steps[] = {
        { "click Bass", [] (StemStrips& t) { t.click (I::Bass, false); }, { true, false, true, true } },
        { "shift-click Drums", [] (StemStrips& t) { t.click (I::Drums, true); }, { false, false, true, false } },
        { "shift-click Drums again", [] (StemStrips& t) { t.click (I::Drums, true); }, { true, true, true, true } },
        { "shift-click Vocal", [] (StemStrips& t) { t.click (I::Vocal, true); }, { true, false, false, false } },
        { "host switches Other on",
          [] (StemStrips& t) {
              std::thread audio ([&t] { t.processor.setPlain (getStemOnOffParameterID (I::Other), 1.0f); });
              audio.join();
              // The change came from another thread, so the button follows at a later poll. Three
              // intervals leave room for that.
              pumpMessages (3 * PolledCallback::pollIntervalMilliseconds);
          },
          { true, false, false, true } },
        { "shift-click Vocal, no longer alone", [] (StemStrips& t) { t.click (I::Vocal, true); }, { true, false, false, false } },
        { "click Vocal", [] (StemStrips& t) { t.click (I::Vocal, false); }, { false, false, false, false } },
        { "shift-click Other", [] (StemStrips& t) { t.click (I::Other, true); }, { false, false, false, true } },
        { "click Drums", [] (StemStrips& t) { t.click (I::Drums, false); }, { false, false, true, true } },
    };

    for (const auto& step : steps)
    {
        step.action (*this);
        // The parameters are checked first and the buttons after, so a failure tells whether the
        // logic or the display is wrong.
        EXPECT_EQ (allOnOff(), step.expected) << step.what;
        EXPECT_TRUE (buttonsFollowParameters()) << step.what;
    }
}

TEST_F (StemStrips, ClicksReachTheHostInsideGestures)
{
    // Listens to all four switches, so a click that also touches another stem adds events and
    // breaks the counts below.
    ParameterRecorder recorder (processor.valueTreeState,
                                { getStemOnOffParameterID (Instrument::Vocal), getStemOnOffParameterID (Instrument::Bass),
                                  getStemOnOffParameterID (Instrument::Drums), getStemOnOffParameterID (Instrument::Other) });
    click (Instrument::Bass, false);
    const auto bass = getStemOnOffParameterID (Instrument::Bass).getParamID();
    // Three events over four watched parameters: Bass was written once, and the other stems were
    // left alone. ASSERT protects the indexing that follows.
    ASSERT_EQ (recorder.events.size(), 3u);
    EXPECT_EQ (recorder.events[0].kind, ParameterRecorder::Event::begin);
    EXPECT_EQ (recorder.events[1].kind, ParameterRecorder::Event::value);
    EXPECT_EQ (recorder.events[2].kind, ParameterRecorder::Event::end);
    EXPECT_EQ (recorder.events[1].id, bass);

    recorder.events.clear();
    click (Instrument::Drums, true);
    // A solo opens and closes a gesture on all four stems, also on those that already have the
    // wanted value: Drums is on and Bass is off before this click. The number of values is not
    // checked here.
    EXPECT_EQ (recorder.count (ParameterRecorder::Event::begin), 4);
    EXPECT_EQ (recorder.count (ParameterRecorder::Event::end), 4);
}

// Host automation on another thread reaches the widgets only on the message thread.
TEST_F (StemStrips, AutomationOffTheMessageThreadWaitsForTheMessageThread)
{
    auto bass = widgetsOf (Instrument::Bass);
    ASSERT_TRUE (bass.button->getToggleState());

    std::thread audio ([this] {
        for (int i = 0; i < 100; ++i)
        {
            // The last round has i = 99, an odd number, so the switch ends at 0. The button must
            // end up off, whatever it passed through.
            processor.setPlain (getStemOnOffParameterID (Instrument::Bass), (i % 2) == 0 ? 1.0f : 0.0f);
            processor.setPlain (getStemIsolationParameterID (Instrument::Bass), 0.25f);
        }
    });
    audio.join();

    // Nothing changed on the other thread.
    EXPECT_TRUE (bass.button->getToggleState());
    // Still the default, although the parameter has been 0.25 since the first round. Nothing was
    // pumped, so the slider has not been told yet.
    EXPECT_DOUBLE_EQ (bass.isolation->getValue(), 0.0);

    // Both conditions in one wait: the two widgets may be updated by different messages.
    ASSERT_TRUE (pumpUntil ([&] { return ! bass.button->getToggleState() && std::abs (bass.isolation->getValue() - 0.25) < 1e-6; }));
    // With the stem off, its read-outs and title change colour as well, not just the button.
    EXPECT_EQ (bass.levelReadout->findColour (juce::Label::textColourId), juce::Colour (0xFF464B55));
    EXPECT_EQ (bass.isolationReadout->findColour (juce::Label::textColourId), juce::Colour (0xFF464B55));
    EXPECT_EQ (bass.name->findColour (juce::Label::textColourId), Palette::stemControls3);
}

TEST_F (StemStrips, IsolationSliderWritesTheParameterInsideADragGesture)
{
    auto vocal = widgetsOf (Instrument::Vocal);
    const auto id = getStemIsolationParameterID (Instrument::Vocal);
    ParameterRecorder recorder (processor.valueTreeState, { id });

    // Calls the slider's own drag hooks instead of sending mouse events, so the value is exact and
    // does not depend on pixels. The begin and end counted below must come from these two hooks.
    vocal.isolation->startedDragging();
    vocal.isolation->setValue (0.75, juce::sendNotificationSync);
    vocal.isolation->stoppedDragging();
    EXPECT_FLOAT_EQ (processor.getPlain (id), 0.75f);
    EXPECT_EQ (recorder.count (ParameterRecorder::Event::begin), 1);
    EXPECT_EQ (recorder.count (ParameterRecorder::Event::end), 1);

    // A value from the host is shown, not written back.
    recorder.events.clear();
    processor.setPlain (id, 0.5f);
    pumpMessages (30);
    EXPECT_DOUBLE_EQ (vocal.isolation->getValue(), 0.5);
    // The one value is the host's own change. If the slider answered it by writing the parameter
    // again, there would be a second.
    EXPECT_EQ (recorder.count (ParameterRecorder::Event::value), 1);
}

// Hosts record a reset only inside a gesture: both controls reset to the default with begin, value, end.
TEST_F (StemStrips, DoubleClickResetsInsideAGesture)
{
    struct Case
    {
        const char* what;
        juce::ParameterID id;
        float moved;
        float expected;
        // A pointer to a member of StripWidgets, which lets a single loop run the same steps on
        // the knob and on the slider.
        juce::Slider* StripWidgets::*control;
    };
    // Both start away from the default of 0, so the reset has a value to change.
    const Case cases[] = { { "knob", getStemGainParameterID (Instrument::Drums), -30.0f, 0.0f, &StripWidgets::knob },
                           { "slider", getStemIsolationParameterID (Instrument::Drums), 0.8f, 0.0f, &StripWidgets::isolation } };

    for (const auto& c : cases)
    {
        processor.setPlain (c.id, c.moved);
        pumpMessages (30);
        auto widgets = widgetsOf (Instrument::Drums);
        auto& control = *(widgets.*(c.control));

        // Created after the parameter was moved, so that change is not among the three events
        // expected below.
        ParameterRecorder recorder (processor.valueTreeState, { c.id });
        // Called without a press before it, so no drag is open and the reset has to begin and end
        // a gesture of its own.
        control.mouseDoubleClick (makeMouseEvent (control, 2));

        EXPECT_FLOAT_EQ (processor.getPlain (c.id), c.expected) << c.what;
        ASSERT_EQ (recorder.events.size(), 3u) << c.what;
        EXPECT_EQ (recorder.events[0].kind, ParameterRecorder::Event::begin) << c.what;
        EXPECT_EQ (recorder.events[1].kind, ParameterRecorder::Event::value) << c.what;
        EXPECT_EQ (recorder.events[2].kind, ParameterRecorder::Event::end) << c.what;
    }
}

// The double-click's second press begins a drag: the reset joins that gesture instead of nesting one.
TEST_F (StemStrips, DoubleClickDuringADragMakesOneGesture)
{
    auto widgets = widgetsOf (Instrument::Drums);
    const auto id = getStemIsolationParameterID (Instrument::Drums);
    processor.setPlain (id, 0.6f);
    pumpMessages (30);
    ParameterRecorder recorder (processor.valueTreeState, { id });

    // Opens the gesture that the reset below has to use. A begin of its own would be counted as a
    // second one, and its end would close the drag's gesture too early.
    widgets.isolation->startedDragging();
    widgets.isolation->mouseDoubleClick (makeMouseEvent (*widgets.isolation, 2));
    widgets.isolation->stoppedDragging();

    EXPECT_FLOAT_EQ (processor.getPlain (id), 0.0f);
    EXPECT_EQ (recorder.count (ParameterRecorder::Event::begin), 1);
    EXPECT_EQ (recorder.count (ParameterRecorder::Event::end), 1);
    // Needed before back(), which must not be called on an empty list.
    ASSERT_FALSE (recorder.events.empty());
    EXPECT_EQ (recorder.events.back().kind, ParameterRecorder::Event::end);
}

//==============================================================================
// Pixels of a painted strip, stem on and off. Geometry of a 120 x 150 strip: knob area (0, 28, 120, 90)
// gives R = 35, the value arc at radius 34 about (60, 73); the button (8, 8, 20, 20) has its ring at
// radius 6.5 about (18, 18); the slider is (12, 130, 96, 8).
class StripPixels : public StemStrips
{
protected:
    // Painted on black because the background of a switched-off strip lets it through; on another
    // colour the expected values would not fit.
    juce::Image paintStrip (Instrument stem) { return paintToImage (widgetsOf (stem).strip, juce::Colours::black); }

    void setOn (Instrument stem, bool on)
    {
        processor.setPlain (getStemOnOffParameterID (stem), on ? 1.0f : 0.0f);
        // Lets the strip take over the new state before it is painted.
        pumpMessages (30);
    }

    // Pixels that only the red over-zero arc gives (the Drums colour and the greys hold no such red).
    static int reddish (const juce::Image& image)
    {
        // Red must lead both green and blue by more than 40. The grey of a switched-off stem,
        // 0x66, 0x6F, 0x80, has less red than either, so it is not counted.
        return countPixels (image, [] (juce::Colour c) { return c.getRed() > c.getGreen() + 40 && c.getRed() > c.getBlue() + 40; });
    }
};

TEST_F (StripPixels, StemColourWhenOnGreyWhenOff)
{
    const auto stem = Instrument::Drums;
    const auto stemColour = getStemColour (stem);
    const auto grey = juce::Colour (0xFF666F80);
    const auto background = Palette::stemControls1;
    // The colour as it comes out on the black that paintStrip fills in, not the palette entry
    // itself.
    const auto offBackground = juce::Colours::black.overlaidWith (Palette::stemControls2);
    // Puts the marker in the middle of the slider, at 12 + 96 / 2 = 60, where the last sample
    // looks for it.
    processor.setPlain (getStemIsolationParameterID (stem), 0.5f);
    pumpMessages (30);

    struct Sample
    {
        const char* what;
        int x, y;
        bool stemColoured; // else the background
    };
    // The arc's leftmost point is near 60 - 34 = 26, and pixel 25 lies on the stroke. Nine o'clock
    // is the angle 270, which is -40 dB, so the arc at the default level of 0 dB covers it. The
    // ring's rightmost point is 18 + 6.5 = 24.5, inside pixel 24. The marker is sampled at half
    // the slider's height, 130 + 4.
    const Sample samples[] = {
        { "background below the slider", 4, 146, false },
        { "background beside the title", 110, 4, false },
        { "value arc at nine o'clock", 25, 73, true },
        { "power ring at three o'clock", 24, 18, true },
        { "slider marker", 12 + 48, 134, true },
    };

    for (const bool on : { true, false })
    {
        setOn (stem, on);
        const auto image = paintStrip (stem);

        for (const auto& s : samples)
        {
            // The tolerance of 24 is for smoothed edges: the arc and the ring are thin, so a
            // sampled pixel need not have the full colour.
            const auto expected = s.stemColoured ? (on ? stemColour : grey) : (on ? background : offBackground);
            EXPECT_TRUE (coloursNear (image.getPixelAt (s.x, s.y), expected, 24)) << s.what << (on ? " (on)" : " (off)");
        }
    }
}

TEST_F (StripPixels, RedArcOnlyAboveZeroDecibelsAndOnlyWhenOn)
{
    const auto stem = Instrument::Drums;
    const auto gain = getStemGainParameterID (stem);

    // Exactly 0 dB is the limit and must give no red at all, which is why the count is compared
    // with zero.
    processor.setPlain (gain, 0.0f);
    pumpMessages (30);
    EXPECT_EQ (reddish (paintStrip (stem)), 0);

    processor.setPlain (gain, 6.0f);
    pumpMessages (30);
    EXPECT_GT (reddish (paintStrip (stem)), 20);

    // The level is still 6 dB here, so it is the switch alone that takes the red away.
    setOn (stem, false);
    EXPECT_EQ (reddish (paintStrip (stem)), 0);
}

//==============================================================================
// A processor whose Vocal "Isolation" is a switch and whose Vocal "Gain" is missing.
class OddParametersProcessor final : public TestProcessor, public EditorProcessorInterface
{
public:
    // The state registers the parameters with *this, so it is a member that lives and dies with
    // the processor. There is no undo manager.
    OddParametersProcessor() : valueTreeState (*this, nullptr, "PARAMETERS", makeLayout()) {}

    juce::AudioProcessor& getAudioProcessor() noexcept override { return *this; }
    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept override { return valueTreeState; }
    Settings& getSettings() noexcept override { return settings; }
    bool hasInputSignal() const noexcept override { return false; }
    bool isInvertedOutputMuted() const override { return false; }
    void applyInvertedOutputMuted() override {}
    std::optional<Model::Measurement> pullMeasurement (StemProperties::Instrument) override { return std::nullopt; }

    Settings settings;
    juce::AudioProcessorValueTreeState valueTreeState;

private:
    // Static because it runs in the constructor's initialiser list, before the state exists.
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        const auto frequency = makeFrequencyParameterRange();
        // The defaults are crossed: low is 20000 and high is 20, and left is 1 while right is -1.
        // They describe no rectangle, so no focus frame is set at the start.
        layout.add (std::make_unique<juce::AudioParameterFloat> (ParameterIds::freqLow, "Low", frequency, 20000.0f));
        layout.add (std::make_unique<juce::AudioParameterFloat> (ParameterIds::freqHigh, "High", frequency, 20.0f));
        layout.add (std::make_unique<juce::AudioParameterFloat> (ParameterIds::azimuthLeft, "Left", juce::NormalisableRange<float> (-1.0f, 1.0f), 1.0f));
        layout.add (std::make_unique<juce::AudioParameterFloat> (ParameterIds::azimuthRight, "Right", juce::NormalisableRange<float> (-1.0f, 1.0f), -1.0f));

        for (const auto stem : StemProperties::allInstruments)
        {
            layout.add (std::make_unique<juce::AudioParameterBool> (getStemOnOffParameterID (stem), "On", true));

            if (stem == StemProperties::Instrument::Vocal)
            {
                // A switch under an id where the strips want a float. The continue then skips the
                // gain, so Vocal has one parameter of the wrong type and one that does not exist.
                layout.add (std::make_unique<juce::AudioParameterBool> (getStemIsolationParameterID (stem), "Isolation", false));
                continue;
            }

            layout.add (std::make_unique<juce::AudioParameterFloat> (getStemGainParameterID (stem), "Gain", juce::NormalisableRange<float> (-120.0f, 6.0f), 0.0f));
            layout.add (std::make_unique<juce::AudioParameterFloat> (getStemIsolationParameterID (stem), "Isolation", juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));
        }

        return layout;
    }
};

// Makes itself the current JUCE logger for as long as it lives. The destructor sets no logger
// rather than the previous one, so two of these must not overlap.
class CapturingLogger final : public juce::Logger
{
public:
    CapturingLogger() { juce::Logger::setCurrentLogger (this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

// Holds neither the controller nor the strips: the test has to install its logger before it builds
// them.
class OddParameters : public tavrin::test::UiTest
{
protected:
    editortest::PrivateSettingsFolder folder;
    OddParametersProcessor processor;
    FakeWindow window;
};

TEST_F (OddParameters, WrongOrMissingParametersLeaveTheirControlsUnboundWithAnError)
{
    // Comes first so that it catches what is logged while the controller and strips are built, and
    // is destroyed after them.
    CapturingLogger logger;
    EditorController controller { window, processor };
    StemsControls strips { controller };
    strips.setBounds (0, 0, stripsWidth, stripsHeight);

    const auto joined = logger.messages.joinIntoString ("\n");
    EXPECT_TRUE (joined.contains ("\"StemsVocalIsolation\" is not a float parameter")) << joined;
    EXPECT_TRUE (joined.contains ("no parameter \"StemsVocalGain\"")) << joined;

    // Position 2 is Vocal in the display order Drums, Bass, Vocals, Other.
    auto* vocalStrip = strips.getChildComponent (2);
    StripWidgets vocal (*vocalStrip);
    ASSERT_NE (vocal.isolation, nullptr);

    // Using the unbound controls changes nothing and crashes nothing; the switch keeps its value.
    auto* isolationSwitch = processor.valueTreeState.getParameter (getStemIsolationParameterID (Instrument::Vocal).getParamID());
    vocal.isolation->startedDragging();
    // Sent to the maximum because the switch is off: a value that got through would turn it on and
    // show up in the check below.
    vocal.isolation->setValue (vocal.isolation->getMaximum(), juce::sendNotificationSync);
    vocal.isolation->stoppedDragging();
    vocal.isolation->mouseDoubleClick (makeMouseEvent (*vocal.isolation, 2));
    vocal.knob->setValue (vocal.knob->getMaximum(), juce::sendNotificationSync);
    EXPECT_EQ (isolationSwitch->getValue(), 0.0f);
    EXPECT_FALSE (paintToImage (*vocalStrip).isNull());

    // The other stems are bound as usual.
    StripWidgets bass (*strips.getChildComponent (1));
    bass.isolation->setValue (0.5, juce::sendNotificationSync);
    // getValue gives the normalised value, which equals the plain one here because the range is 0
    // to 1.
    EXPECT_FLOAT_EQ (processor.valueTreeState.getParameter (getStemIsolationParameterID (Instrument::Bass).getParamID())->getValue(), 0.5f);
}

//==============================================================================
TEST_F (StemStrips, PolledCallbackRunsOnTheMessageThreadOnce)
{
    // Atomic because a callback that ran on the wrong thread would touch these while the test
    // reads them.
    std::atomic<int> calls { 0 };
    std::atomic<bool> offMessageThread { false };
    PolledCallback callback ([&] {
        ++calls;
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            offMessageThread = true;
    });

    // On the message thread: at once.
    callback.request();
    EXPECT_EQ (calls.load(), 1);

    // From another thread: many requests, one call, later, on the message thread.
    std::thread other ([&] {
        for (int i = 0; i < 1000; ++i)
            callback.request();
    });
    other.join();
    // Nothing has been pumped since the requests, so none of the thousand may have run the
    // callback yet, neither on that thread nor here.
    EXPECT_EQ (calls.load(), 1);
    ASSERT_TRUE (pumpUntil ([&] { return calls.load() == 2; }));
    // The wait above stops at the second call. Pumping for three more intervals gives a surplus
    // call the time to appear before the count is checked again.
    pumpMessages (3 * PolledCallback::pollIntervalMilliseconds);
    EXPECT_EQ (calls.load(), 2);
    EXPECT_FALSE (offMessageThread.load());
}
} // namespace
