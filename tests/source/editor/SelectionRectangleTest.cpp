/*
 * Sends hand-made mouse events to a SelectionRectangle and checks the frame it ends up with, the
 * parameter traffic a host would see, and the painted pixels. The fixture joins a fake processor
 * and window through a real EditorController, with a listener on the processor's parameters that
 * counts gestures and values. A test usually places a frame with setFrame, which also resets those
 * counts, then plays a press, drag and release and compares rectangles. Button clicks, and
 * parameter changes from another thread, take effect when messages are pumped, so those tests wait
 * before they check.
 */
#include "EditorFakes.h"
#include "FocusFrameGeometry.h"
#include "FocusIcons.h"
#include "Palette.h"
#include "SelectionRectangle.h"
#include "UiTestHarness.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

namespace
{
using editortest::FakeProcessor;
using editortest::FakeWindow;

// The four edges that together make a frame. Invert and bypass are not among them, so the loops
// over this list say nothing about those two.
const juce::ParameterID* const frameParameters[] = { &ParameterIds::freqLow, &ParameterIds::freqHigh, &ParameterIds::azimuthLeft,
                                                     &ParameterIds::azimuthRight };

// What the host sees of the parameters: gestures begun and ended, and values, per id.
class HostView final : public juce::AudioProcessorParameter::Listener
{
public:
    // Listens to each parameter itself, so gesture begins and ends arrive as well as values. The
    // state is held by reference and must outlive this object.
    explicit HostView (juce::AudioProcessorValueTreeState& state) : tree (state)
    {
        for (auto* parameter : state.processor.getParameters())
            parameter->addListener (this);
    }

    // Unregisters while the processor still exists. The fixture declares the processor before this
    // object, so it is destroyed after it.
    ~HostView() override
    {
        for (auto* parameter : tree.processor.getParameters())
            parameter->removeListener (this);
    }

    // Every gesture begun was ended, and no value changed outside a gesture.
    ::testing::AssertionResult balanced() const
    {
        // The map holds the parameters that have reported something since the last clear(). With
        // no events at all the result is success, so tests that need proof of traffic also check
        // begins() or values().
        for (const auto& [id, counts] : byId)
        {
            if (counts.begins != counts.ends)
                return ::testing::AssertionFailure() << id << ": " << counts.begins << " begins, " << counts.ends << " ends";
            if (counts.valuesOutsideGesture > 0)
                return ::testing::AssertionFailure() << id << ": " << counts.valuesOutsideGesture << " values outside a gesture";
        }

        return ::testing::AssertionSuccess();
    }

    int begins (const juce::ParameterID& id) const { return get (id).begins; }
    int values (const juce::ParameterID& id) const { return get (id).values; }

    // Also forgets whether a gesture is open. Cleared in the middle of one, the next value would
    // count as outside a gesture and the end would have no begin, so end the gestures first, as
    // setFrame does.
    void clear() { byId.clear(); }

private:
    struct Counts
    {
        int begins = 0, ends = 0, values = 0, valuesOutsideGesture = 0;
        bool open = false;
    };

    // An id that has not reported gives zero counts, and the lookup adds no entry for it.
    Counts get (const juce::ParameterID& id) const
    {
        const auto found = byId.find (id.getParamID());
        return found != byId.end() ? found->second : Counts {};
    }

    // Listener callbacks carry the parameter's index, while the tests ask by id. The cast relies
    // on parameters that carry an id, as those of a value tree state do.
    juce::String idOf (int index) const
    {
        return dynamic_cast<juce::AudioProcessorParameterWithID*> (tree.processor.getParameters()[index])->getParameterID();
    }

    void parameterValueChanged (int index, float) override
    {
        auto& c = byId[idOf (index)];
        ++c.values;
        // Judged by the state at this moment: a value that comes before the begin or after the end
        // is counted here, even if begins and ends match in number.
        c.valuesOutsideGesture += c.open ? 0 : 1;
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        auto& c = byId[idOf (index)];
        (starting ? c.begins : c.ends) += 1;
        c.open = starting;
    }

    juce::AudioProcessorValueTreeState& tree;
    std::map<juce::String, Counts> byId;
};

// Test coordinates are pixels of the frame component, which covers a plane of 454 x 300. The
// expected clipping, button places and label frequencies depend on this size.
class SelectionRectangleTest : public tavrin::test::UiTest
{
protected:
    SelectionRectangleTest()
    {
        frame.setSize (454, 300);
        pumpMessages (10);
    }

    // Positions are relative to c, which is both the event's component and its originator. Press
    // time and event time are the same, so no time seems to pass during a gesture.
    static juce::MouseEvent event (juce::Component& c, juce::Point<int> p, juce::Point<int> down, juce::ModifierKeys mods, int clicks, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                 down.toFloat(), now, clicks, dragged };
    }

    // A press, drags through the points and a release, with the given button, as JUCE delivers them.
    void gesture (const std::vector<juce::Point<int>>& points, juce::ModifierKeys mods = left, int clicks = 1,
                  juce::Component* from = nullptr)
    {
        // The points are given in the frame's coordinates. With a child as source the events carry
        // positions relative to that child, yet are still handed to the frame's handlers. The
        // offset is read once, so it stays that of the child's place before the drag.
        auto& c = from != nullptr ? *from : static_cast<juce::Component&> (frame);
        const auto offset = from != nullptr ? from->getPosition() : juce::Point<int>();
        const auto down = *points.begin() - offset;

        frame.mouseMove (event (c, down, down, {}, 1, false));
        frame.mouseDown (event (c, down, down, mods, clicks, false));

        // A single point leaves this loop empty, which makes the gesture a plain click; the
        // release below then also reports that the mouse was not dragged.
        for (auto p = points.begin() + 1; p != points.end(); ++p)
            frame.mouseDrag (event (c, *p - offset, down, mods, clicks, true));

        const auto last = *(points.end() - 1) - offset;
        frame.mouseUp (event (c, last, down, mods, clicks, points.size() > 1));

        // JUCE sends the double-click after the release of the second press, so the frame has
        // already handled a complete press and release by now.
        if (clicks >= 2)
            frame.mouseDoubleClick (event (c, last, down, mods, clicks, false));
    }

    void click (juce::Point<int> p, juce::ModifierKeys mods = left) { gesture ({ p }, mods); }

    // The first click runs to its end with a count of 1 before the second starts with a count of
    // 2. What the first one creates is therefore there for the second.
    void doubleClick (juce::Point<int> p)
    {
        gesture ({ p }, left, 1);
        gesture ({ p }, left, 2);
    }

    // An empty rectangle leaves the plane without a frame. The gestures are ended before the
    // counts are cleared, so that the test starts from zero with nothing open.
    void setFrame (juce::Rectangle<int> r)
    {
        controller.setFocusFrame (r);
        controller.endParameterGestures();
        host.clear();
    }

    float plain (const juce::ParameterID& id) const { return processor.getPlain (id); }

    ::testing::AssertionResult parametersAtDefaults() const
    {
        // Both values compared are normalised, and the comparison is exact: a reset must give back
        // the default itself, not a value close to it.
        for (const auto* id : frameParameters)
        {
            auto* parameter = processor.valueTreeState.getParameter (id->getParamID());
            if (parameter->getValue() != parameter->getDefaultValue())
                return ::testing::AssertionFailure() << id->getParamID() << " is " << plain (*id);
        }
        return ::testing::AssertionSuccess();
    }

    static inline const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
    static inline const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };
    static inline const juce::ModifierKeys middle { juce::ModifierKeys::middleButtonModifier };

    // Members are built in this order and destroyed in reverse. The folder comes before the
    // processor, and the controller, listener and frame, which refer to what stands above them, go
    // first.
    editortest::PrivateSettingsFolder folder;
    FakeProcessor processor;
    FakeWindow window;
    EditorController controller { window, processor };
    HostView host { processor.valueTreeState };
    SelectionRectangle frame { controller };
};

TEST_F (SelectionRectangleTest, AClickOnTheEmptyPlaneCreatesTheDefaultFrame)
{
    click ({ 100, 100 });

    ASSERT_TRUE (frame.getFrame().has_value());
    // The frame starts 30 pixels left of the click and 20 above it: (100, 100) gives the corner
    // (70, 80).
    EXPECT_EQ (*frame.getFrame(), juce::Rectangle<int> (70, 80, 59, 39));

    // The host got the frame's edges, each inside one complete gesture.
    EXPECT_NEAR (plain (ParameterIds::freqHigh), controller.yToFrequency (80).get(), 0.5);
    // Rows grow downwards, so the top row 80 holds the higher frequency and the bottom, 80 + 39 =
    // 119, the lower. The right edge is 70 + 59 = 129.
    EXPECT_NEAR (plain (ParameterIds::freqLow), controller.yToFrequency (119).get(), 0.5);
    EXPECT_NEAR (plain (ParameterIds::azimuthLeft), controller.xToAzimuth (70), 1.0e-4);
    EXPECT_NEAR (plain (ParameterIds::azimuthRight), controller.xToAzimuth (129), 1.0e-4);
    for (const auto* id : frameParameters)
        EXPECT_EQ (host.begins (*id), 1) << id->getParamID();
    EXPECT_TRUE (host.balanced());

    // The buttons show with a frame.
    EXPECT_TRUE (frame.getDeleteButton().isVisible());
    EXPECT_TRUE (frame.getEqButton().isVisible());
    EXPECT_TRUE (frame.getInvertButton().isVisible());
}

TEST_F (SelectionRectangleTest, DrawMoveAndResizeGestures)
{
    struct Case
    {
        const char* what;
        std::optional<juce::Rectangle<int>> start;
        std::vector<juce::Point<int>> path;
        juce::Rectangle<int> expected;
    };

    // Its edges are x 100 and 220, y 80 and 170; the presses below are aimed at them.
    const juce::Rectangle<int> r { 100, 80, 120, 90 };

    // A drawn frame keeps its corner 30 left and 20 above the press, and its far corner follows
    // the pointer: a drag to (250, 200) gives 180 x 120. A move stops at 454 - 120 = 334 with its
    // size kept. The top edge stops at 170 - 59 = 111 because the bottom stays in place. A right
    // edge dragged too far ends at 454, which is a width of 354.
    const std::vector<Case> cases = {
        { "draw", std::nullopt, { { 100, 100 }, { 180, 150 }, { 250, 200 } }, { 70, 80, 180, 120 } },
        { "draw beyond the plane: clipped", std::nullopt, { { 100, 100 }, { 600, 400 } }, { 70, 80, 384, 220 } },
        { "move from inside", r, { { 150, 120 }, { 200, 150 } }, { 150, 110, 120, 90 } },
        { "move from 20 pixels outside", r, { { 80, 120 }, { 130, 150 } }, { 150, 110, 120, 90 } },
        { "move against the plane's edge", r, { { 150, 120 }, { 600, 120 } }, { 334, 80, 120, 90 } },
        { "top edge down stops at 59", r, { { 160, 80 }, { 160, 299 } }, { 100, 111, 120, 59 } },
        { "right edge out, clipped", r, { { 220, 120 }, { 500, 120 } }, { 100, 80, 354, 90 } },
        { "bottom-left corner", r, { { 100, 170 }, { 50, 200 } }, { 50, 80, 170, 120 } },
    };

    for (const auto& c : cases)
    {
        if (c.start.has_value())
            setFrame (*c.start);
        else
            setFrame ({});

        gesture (c.path);

        ASSERT_TRUE (frame.getFrame().has_value()) << c.what;
        EXPECT_EQ (*frame.getFrame(), c.expected) << c.what;
        EXPECT_TRUE (host.balanced()) << c.what;
    }
}

TEST_F (SelectionRectangleTest, DoubleClicks)
{
    // Inside the frame: deleted, the four parameters back to their defaults, every gesture ended.
    setFrame ({ 100, 80, 120, 90 });
    doubleClick ({ 160, 125 });
    EXPECT_FALSE (frame.getFrame().has_value());
    EXPECT_TRUE (parametersAtDefaults());
    EXPECT_TRUE (host.balanced());
    // Shows that the reset was sent to the host as values, not just that the parameters hold their
    // defaults.
    EXPECT_GT (host.values (ParameterIds::freqLow), 0);

    // On an edge or outside: nothing changes.
    for (const auto p : { juce::Point<int> (100, 125), juce::Point<int> (300, 250) })
    {
        setFrame ({ 100, 80, 120, 90 });
        doubleClick (p);
        ASSERT_TRUE (frame.getFrame().has_value()) << p.toString();
        EXPECT_EQ (*frame.getFrame(), juce::Rectangle<int> (100, 80, 120, 90)) << p.toString();
        EXPECT_TRUE (host.balanced());
    }

    // On the empty plane: the first press draws a frame, and the second press, inside it, keeps it.
    setFrame ({});
    // The first click makes a frame from (170, 130) to (229, 169), so the second press falls
    // inside it. A double-click inside a frame normally deletes it; this one must not, as the
    // frame was born in the same double-click.
    doubleClick ({ 200, 150 });
    ASSERT_TRUE (frame.getFrame().has_value());
    EXPECT_EQ (*frame.getFrame(), juce::Rectangle<int> (170, 130, 59, 39));
    EXPECT_TRUE (host.balanced());

    // A later double-click on it deletes it.
    doubleClick ({ 200, 150 });
    EXPECT_FALSE (frame.getFrame().has_value());
}

TEST_F (SelectionRectangleTest, OnlyTheLeftButtonDrawsAndMoves)
{
    for (const auto mods : { right, middle })
    {
        setFrame ({});
        click ({ 100, 100 }, mods);
        EXPECT_FALSE (frame.getFrame().has_value());

        setFrame ({ 100, 80, 120, 90 });
        // With the left button these three would move the frame, pull its top edge down and delete
        // it.
        gesture ({ { 150, 120 }, { 200, 150 } }, mods);
        gesture ({ { 160, 80 }, { 160, 200 } }, mods);
        gesture ({ { 160, 125 } }, mods, 2);
        ASSERT_TRUE (frame.getFrame().has_value());
        EXPECT_EQ (*frame.getFrame(), juce::Rectangle<int> (100, 80, 120, 90));
        // Counts cannot be negative, so a sum of zero means neither parameter was written, not
        // even with its old value.
        EXPECT_EQ (host.values (ParameterIds::freqLow) + host.values (ParameterIds::azimuthLeft), 0);
    }
}

TEST_F (SelectionRectangleTest, DeleteButton)
{
    // Beside the frame, 5 pixels right of it, on the frame's top row.
    setFrame ({ 100, 80, 120, 90 });
    auto& button = frame.getDeleteButton();
    // The column starts at 100 + 120 + 5 = 225. The buttons are 25 high with gaps of 2, which puts
    // the next ones at 80 + 27 = 107 and 107 + 27 = 134.
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (225, 80, 25, 25));
    EXPECT_EQ (frame.getEqButton().getBounds(), juce::Rectangle<int> (225, 107, 25, 25));
    EXPECT_EQ (frame.getInvertButton().getBounds(), juce::Rectangle<int> (225, 134, 25, 25));

    // A drag that starts on it moves the frame, and the release on it (it moved along) deletes nothing.
    gesture ({ { 235, 90 }, { 255, 100 } }, left, 1, &button);
    ASSERT_TRUE (frame.getFrame().has_value());
    // Moved by (20, 10), the difference between the two points of the drag.
    EXPECT_EQ (*frame.getFrame(), juce::Rectangle<int> (120, 90, 120, 90));
    button.onClick(); // the button's own release, which the framework sends before the frame's
    ASSERT_TRUE (frame.getFrame().has_value());

    // A click deletes the frame as one complete gesture per parameter.
    host.clear();
    // triggerClick posts a message instead of clicking at once, hence the pumping below.
    button.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! frame.getFrame().has_value(); }));
    EXPECT_TRUE (parametersAtDefaults());
    EXPECT_TRUE (host.balanced());
    EXPECT_FALSE (button.isVisible());

    // Near the right edge the buttons go left of the frame; with no room on either side, inside it.
    setFrame ({ 200, 80, 230, 90 });
    // On the right the button would end at 430 + 5 + 25 = 460, beyond 454, so it goes to 200 - 5 -
    // 25 = 170.
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (170, 80, 25, 25));
    setFrame ({ 10, 250, 430, 50 });
    // Right would end at 470 and left would start at -20, so it sits inside, at 440 - 5 - 25 =
    // 410. The three buttons need 3 * 25 + 2 * 2 = 79 rows, so the column is raised to 300 - 79 =
    // 221 to fit the plane.
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (410, 221, 25, 25));
}

TEST_F (SelectionRectangleTest, EdgeLabelsShowTheFrequenciesOfThePixelRows)
{
    processor.setPlain (ParameterIds::freqLow, 250.0f);
    processor.setPlain (ParameterIds::freqHigh, 4000.0f);
    processor.setPlain (ParameterIds::azimuthLeft, -0.5f);
    processor.setPlain (ParameterIds::azimuthRight, 0.5f);
    ASSERT_TRUE (pumpUntil ([&] { return frame.getFrame().has_value(); }));

    // Rows 70 to 190 of 300.
    EXPECT_EQ (frame.getFrame()->getY(), 70);
    EXPECT_EQ (frame.getFrame()->getBottom(), 190);
    // The text comes from the pixel row and not from the parameter, so 4000 Hz reads 3991. The
    // numbers fit a logarithmic axis from 20 to 20000 Hz: row 70 is 20 * 10^(3 * 230 / 300) =
    // 3990.5, and row 190 is 251.8.
    EXPECT_EQ (frame.getUpperLabel().getText(), "3991Hz");
    EXPECT_EQ (frame.getLowerLabel().getText(), "252Hz");
    const auto f = *frame.getFrame();
    EXPECT_EQ (frame.getUpperLabel().getBounds(), juce::Rectangle<int> (f.getX(), 70, f.getWidth(), 25));
    EXPECT_EQ (frame.getLowerLabel().getBounds(), juce::Rectangle<int> (f.getX(), 165, f.getWidth(), 25));

    // Shown only while the pointer is within 5 pixels of the frame.
    const auto move = [&] (juce::Point<int> p) { frame.mouseMove (event (frame, p, p, {}, 1, false)); };
    EXPECT_FALSE (frame.getUpperLabel().isVisible());
    move ({ f.getX() - 5, 130 });
    EXPECT_TRUE (frame.getUpperLabel().isVisible());
    EXPECT_TRUE (frame.getLowerLabel().isVisible());
    // The limit is inclusive: 5 pixels still shows the labels, 6 hides them.
    move ({ f.getX() - 6, 130 });
    EXPECT_FALSE (frame.getUpperLabel().isVisible());
}

TEST_F (SelectionRectangleTest, VeilAndIconColoursFollowEqAndInvert)
{
    setFrame ({ 100, 80, 120, 90 });
    // Paints the component anew for each pixel asked for, so it shows the state at that moment.
    const auto veilAt = [&] (juce::Point<int> p) { return paintToImage (frame).getPixelAt (p.x, p.y); };
    const juce::Point<int> outside { 20, 20 }, inside { 160, 125 };

    // EQ on (the default), not inverted: the outside is veiled.
    EXPECT_TRUE (tavrin::test::coloursNear (veilAt (outside), Palette::dim));
    EXPECT_EQ (veilAt (inside).getAlpha(), 0);
    EXPECT_EQ (frame.getInvertButton().findColour (tavrin::IconButton::iconColourId), Palette::frameIconEqOn);

    // Inverted: the inside is veiled, a little darker.
    processor.setPlain (ParameterIds::invert, 1.0f);
    // Read without pumping: a parameter set on the message thread has already reached the frame
    // when setPlain returns.
    EXPECT_EQ (veilAt (outside).getAlpha(), 0);
    EXPECT_EQ (veilAt (inside).getAlpha(), 0x7A);
    EXPECT_TRUE (frame.getInvertButton().getToggleState());

    // EQ off: no veil, the invert icon dimmed.
    processor.setPlain (ParameterIds::bypass, 0.0f);
    // The bypass parameter works against its name here: 0 switches the EQ off, 1 is on. Invert is
    // still on, so this also shows that EQ off removes the veil in both states.
    EXPECT_EQ (veilAt (outside).getAlpha(), 0);
    EXPECT_EQ (veilAt (inside).getAlpha(), 0);
    EXPECT_EQ (frame.getInvertButton().findColour (tavrin::IconButton::iconColourId), Palette::frameIconEqOff);
    EXPECT_EQ (frame.getInvertButton().findColour (tavrin::IconButton::iconHighlightedColourId), Palette::frameIconEqOffHighlight);
    EXPECT_FALSE (frame.getEqButton().getToggleState());
}

TEST_F (SelectionRectangleTest, EqAndInvertClicksAreCompleteGestures)
{
    setFrame ({ 100, 80, 120, 90 });

    frame.getEqButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return plain (ParameterIds::bypass) < 0.5f; }));
    frame.getInvertButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return plain (ParameterIds::invert) > 0.5f; }));

    EXPECT_EQ (host.begins (ParameterIds::bypass), 1);
    EXPECT_EQ (host.begins (ParameterIds::invert), 1);
    EXPECT_TRUE (host.balanced());
}

TEST_F (SelectionRectangleTest, ColourUpdateFromAnotherThreadIsPosted)
{
    setFrame ({ 100, 80, 120, 90 });

    // Joined before the check and with no pumping in between, so the change is complete but its
    // message has not been handled.
    std::thread automation ([&] { processor.setPlain (ParameterIds::bypass, 0.0f); });
    automation.join();

    // Not yet: the update runs on the message thread.
    EXPECT_EQ (frame.getInvertButton().findColour (tavrin::IconButton::iconColourId), Palette::frameIconEqOn);
    ASSERT_TRUE (pumpUntil ([&] { return frame.getInvertButton().findColour (tavrin::IconButton::iconColourId) == Palette::frameIconEqOff; }));
}
TEST_F (SelectionRectangleTest, FrameIconsAreOnePathEachDrawnAtTheirOwnSize)
{
    struct Case
    {
        const char* svg;
        float width, height;
    };

    for (const auto& c : { Case { FocusIcons::invertOffSvg, 21.34f, 21.34f }, Case { FocusIcons::invertOnSvg, 21.25f, 21.25f },
                           Case { FocusIcons::deleteSvg, 21.21f, 21.24f } })
    {
        const auto icon = FocusIcons::makeIcon (c.svg);
        ASSERT_NE (icon.drawable, nullptr);
        const auto bounds = icon.drawable->getDrawableBounds();
        EXPECT_NEAR (bounds.getWidth(), c.width, 0.05f);
        EXPECT_NEAR (bounds.getHeight(), c.height, 0.05f);
    }

    // In a 25-pixel button: the "keep inside" icon has a filled middle, the "remove inside" one a hole
    // in a wide frame, the cross a filled middle and empty edge centres.
    setFrame ({ 100, 80, 120, 90 });
    auto& invert = frame.getInvertButton();
    // (12, 12) is the centre of the 25-pixel button.
    EXPECT_GT (paintToImage (invert).getPixelAt (12, 12).getAlpha(), 200);
    processor.setPlain (ParameterIds::invert, 1.0f);
    const auto on = paintToImage (invert);
    EXPECT_EQ (on.getPixelAt (12, 12).getAlpha(), 0);
    EXPECT_GT (on.getPixelAt (12, 7).getAlpha(), 200);

    const auto cross = paintToImage (frame.getDeleteButton());
    EXPECT_GT (cross.getPixelAt (12, 12).getAlpha(), 200);
    EXPECT_EQ (cross.getPixelAt (12, 4).getAlpha(), 0);
    EXPECT_TRUE (tavrin::test::coloursNear (cross.getPixelAt (12, 12), Palette::frameIcon, 2));
}
} // namespace
