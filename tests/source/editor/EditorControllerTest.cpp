#include "EditorFakes.h"
#include "StemHelpers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using editortest::FakeProcessor;
using editortest::FakeWindow;
using editortest::ParameterRecorder;
using Instrument = StemProperties::Instrument;

const juce::Rectangle<int> area { 0, 0, 480, 400 };

// 20 Hz at the bottom (y = H), 20 kHz at the top, a factor of 1000 over the height.
double expectedFrequencyAt (int y, int height) { return 20.0 * std::pow (1000.0, 1.0 - (double) y / height); }

struct FrameListener final : EditorController::Listener
{
    virtual ~FrameListener() = default;
    void focusFrameChanged() override { ++calls; }
    int calls = 0;
};

class Controller : public ::testing::Test
{
protected:
    Controller() { makeController(); }

    void makeController()
    {
        controller = std::make_unique<EditorController> (window, processor);
        controller->addListener (&frameListener);
    }

    void destroyController()
    {
        controller->removeListener (&frameListener);
        controller.reset();
    }

    ~Controller() override
    {
        if (controller != nullptr)
            destroyController();
    }

    // Lets the posted callbacks run.
    static void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

    juce::ValueTree uiState() { return processor.valueTreeState.state.getChildWithName ("uiState"); }

    const std::vector<juce::ParameterID> frameIds { ParameterIds::freqLow, ParameterIds::freqHigh, ParameterIds::azimuthLeft,
                                                    ParameterIds::azimuthRight };

    editortest::PrivateSettingsFolder folder;
    FakeProcessor processor;
    FakeWindow window;
    FrameListener frameListener;
    std::unique_ptr<EditorController> controller;
};

//==============================================================================
TEST_F (Controller, FrequencyAndYMapLogarithmicallyBothWays)
{
    controller->setFocusAreaBounds (area);

    struct Case
    {
        double hertz;
        int y;
    };
    // sqrt (20 x 20000) = 632.46 Hz is the middle; outside the range the edges.
    const Case toY[] = { { 20000.0, 0 }, { 20.0, 400 }, { 632.4555, 200 }, { 200.0, 267 }, { 2000.0, 133 },
                         { 10.0, 400 },  { 0.0, 400 },  { 30000.0, 0 },     { 1.0e9, 0 } };

    for (const auto& c : toY)
        EXPECT_EQ (controller->frequencyToY (Frequency { c.hertz }), c.y) << c.hertz;

    // No clamping this way: below the area lies below 20 Hz.
    for (const int y : { 0, 1, 133, 200, 267, 399, 400, 500, -100 })
        EXPECT_NEAR (controller->yToFrequency (y).get(), expectedFrequencyAt (y, 400), 1.0e-9 * expectedFrequencyAt (y, 400)) << y;

    for (int y = 0; y <= 400; ++y)
        EXPECT_EQ (controller->frequencyToY (controller->yToFrequency (y)), y);
}

TEST_F (Controller, AzimuthAndXMapLinearlyBothWays)
{
    controller->setFocusAreaBounds (area);

    struct Case
    {
        float azimuth;
        int x;
    };
    const Case cases[] = { { -1.0f, 0 }, { 1.0f, 480 }, { 0.0f, 240 }, { -0.5f, 120 }, { 0.5f, 360 }, { 0.001f, 240 } };

    for (const auto& c : cases)
        EXPECT_EQ (controller->azimuthToX (c.azimuth), c.x) << c.azimuth;

    for (const auto& c : cases)
    {
        if (c.azimuth != 0.001f)
        {
            EXPECT_FLOAT_EQ (controller->xToAzimuth (c.x), c.azimuth) << c.x;
        }
    }

    for (int x = 0; x <= 480; ++x)
        EXPECT_EQ (controller->azimuthToX (controller->xToAzimuth (x)), x);
}

TEST_F (Controller, WithoutAnAreaTheMappingsGiveTheEdgesNotNaN)
{
    EXPECT_EQ (controller->frequencyToY (Frequency { 1000.0 }), 0);
    EXPECT_EQ (controller->azimuthToX (0.3f), 0);
    EXPECT_DOUBLE_EQ (controller->yToFrequency (0).get(), 20.0);
    EXPECT_FLOAT_EQ (controller->xToAzimuth (0), -1.0f);
    EXPECT_FALSE (controller->getFocusFrame().has_value());
}

//==============================================================================
TEST_F (Controller, DefaultsAndDegenerateParametersGiveNoFrameAndNoDimming)
{
    controller->setFocusAreaBounds (area);
    pump();
    EXPECT_FALSE (controller->getFocusFrame().has_value());
    EXPECT_FALSE (controller->getFocusFrameFrequencyRange().has_value());
    ASSERT_TRUE (window.dimmed.has_value());
    EXPECT_FALSE (*window.dimmed);

    struct Case
    {
        float freqLow, freqHigh, left, right;
        bool frame;
    };
    // The test is >=: equal edges give no frame.
    const Case cases[] = { { 200.0f, 2000.0f, -0.5f, 0.5f, true },  { 1000.0f, 1000.0f, -0.5f, 0.5f, false },
                           { 200.0f, 2000.0f, 0.25f, 0.25f, false }, { 2000.0f, 200.0f, -0.5f, 0.5f, false },
                           { 200.0f, 2000.0f, 0.5f, -0.5f, false } };

    for (const auto& c : cases)
    {
        processor.setPlain (ParameterIds::freqLow, c.freqLow);
        processor.setPlain (ParameterIds::freqHigh, c.freqHigh);
        processor.setPlain (ParameterIds::azimuthLeft, c.left);
        processor.setPlain (ParameterIds::azimuthRight, c.right);
        pump();
        EXPECT_EQ (controller->getFocusFrame().has_value(), c.frame) << c.freqLow << " " << c.freqHigh << " " << c.left << " " << c.right;
    }
}

TEST_F (Controller, DrawnFrameIsClippedToTheAreaAndWrittenToTheFourParameters)
{
    controller->setFocusAreaBounds (area);

    struct Case
    {
        juce::Rectangle<int> drawn, clipped;
    };
    const Case cases[] = {
        { { 120, 133, 240, 134 }, { 120, 133, 240, 134 } },
        { { -50, -20, 200, 100 }, { 0, 0, 150, 80 } },
        { { 400, 300, 200, 200 }, { 400, 300, 80, 100 } },
    };

    for (const auto& c : cases)
    {
        auto frame = c.drawn;
        controller->setFocusFrame (frame);
        controller->endParameterGestures();
        EXPECT_EQ (frame, c.clipped);
        ASSERT_TRUE (controller->getFocusFrame().has_value());
        EXPECT_EQ (*controller->getFocusFrame(), c.clipped);

        // Through the parameters' own ranges, which hold floats: a relative 1e-5.
        const auto low = expectedFrequencyAt (c.clipped.getBottom(), 400);
        const auto high = expectedFrequencyAt (c.clipped.getY(), 400);
        EXPECT_NEAR (processor.getPlain (ParameterIds::freqLow), low, 1.0e-5 * low);
        EXPECT_NEAR (processor.getPlain (ParameterIds::freqHigh), high, 1.0e-5 * high);
        EXPECT_NEAR (processor.getPlain (ParameterIds::azimuthLeft), c.clipped.getX() / 240.0 - 1.0, 1.0e-6);
        EXPECT_NEAR (processor.getPlain (ParameterIds::azimuthRight), c.clipped.getRight() / 240.0 - 1.0, 1.0e-6);

        const auto range = controller->getFocusFrameFrequencyRange();
        ASSERT_TRUE (range.has_value());
        EXPECT_NEAR (range->start, low, 1.0e-4 * low);
        EXPECT_NEAR (range->end, high, 1.0e-4 * high);
    }
}

TEST_F (Controller, FrameOutsideTheAreaOrEmptyResetsTheParametersToNoFrame)
{
    controller->setFocusAreaBounds (area);

    for (auto drawn : { juce::Rectangle<int> { 500, 10, 40, 40 }, juce::Rectangle<int> { 10, 10, 0, 40 },
                        juce::Rectangle<int> { 10, -60, 40, 40 } })
    {
        auto frame = juce::Rectangle<int> { 100, 100, 100, 100 };
        controller->setFocusFrame (frame);
        const auto callsBefore = frameListener.calls;

        controller->setFocusFrame (drawn);
        controller->endParameterGestures();

        EXPECT_FALSE (controller->getFocusFrame().has_value()) << drawn.toString();
        EXPECT_EQ (frameListener.calls, callsBefore + 1);
        EXPECT_FLOAT_EQ (processor.getPlain (ParameterIds::freqLow), 20000.0f);
        EXPECT_FLOAT_EQ (processor.getPlain (ParameterIds::freqHigh), 20.0f);
        EXPECT_FLOAT_EQ (processor.getPlain (ParameterIds::azimuthLeft), 1.0f);
        EXPECT_FLOAT_EQ (processor.getPlain (ParameterIds::azimuthRight), -1.0f);
    }

    // Clearing an existing frame ends its gestures too.
    auto frame = juce::Rectangle<int> { 100, 100, 100, 100 };
    controller->setFocusFrame (frame);
    ParameterRecorder recorder (processor.valueTreeState, frameIds);
    controller->clearFocusFrame();
    EXPECT_FALSE (controller->getFocusFrame().has_value());
    EXPECT_EQ (recorder.count (ParameterRecorder::Event::end), 4);
}

TEST_F (Controller, SameFrameAgainWritesNothingAndNotifiesNobody)
{
    controller->setFocusAreaBounds (area);
    auto frame = juce::Rectangle<int> { 120, 133, 240, 134 };
    controller->setFocusFrame (frame);
    controller->endParameterGestures();

    ParameterRecorder recorder (processor.valueTreeState, frameIds);
    const auto calls = frameListener.calls;
    auto again = frame;
    controller->setFocusFrame (again);

    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (frameListener.calls, calls);
}

TEST_F (Controller, DraggingOneEdgeWritesOnlyThatParameterInOneGesture)
{
    controller->setFocusAreaBounds (area);
    auto frame = juce::Rectangle<int> { 120, 133, 240, 134 };
    controller->setFocusFrame (frame);
    controller->endParameterGestures();

    const auto freqLow = processor.getPlain (ParameterIds::freqLow);
    const auto freqHigh = processor.getPlain (ParameterIds::freqHigh);
    const auto right = processor.getPlain (ParameterIds::azimuthRight);

    ParameterRecorder recorder (processor.valueTreeState, frameIds);

    // The left edge dragged over three mouse moves: x 110, 100, 90, the right edge staying at 360.
    for (const int x : { 110, 100, 90 })
    {
        auto moved = juce::Rectangle<int> { x, 133, 360 - x, 134 };
        controller->setFocusFrame (moved);
    }
    controller->endParameterGestures();

    EXPECT_EQ (processor.getPlain (ParameterIds::freqLow), freqLow);
    EXPECT_EQ (processor.getPlain (ParameterIds::freqHigh), freqHigh);
    EXPECT_EQ (processor.getPlain (ParameterIds::azimuthRight), right);
    EXPECT_NEAR (processor.getPlain (ParameterIds::azimuthLeft), 90.0 / 240.0 - 1.0, 1.0e-6);

    EXPECT_EQ (recorder.count ("AzimuthLeft", ParameterRecorder::Event::begin), 1);
    EXPECT_EQ (recorder.count ("AzimuthLeft", ParameterRecorder::Event::value), 3);
    EXPECT_EQ (recorder.count ("AzimuthLeft", ParameterRecorder::Event::end), 1);
    EXPECT_EQ (recorder.events.size(), 5u);
}

TEST_F (Controller, GesturesEndInIdOrderAndOnlyOnce)
{
    controller->setFocusAreaBounds (area);
    ParameterRecorder recorder (processor.valueTreeState, frameIds);
    auto frame = juce::Rectangle<int> { 120, 133, 240, 134 };
    controller->setFocusFrame (frame);
    EXPECT_EQ (recorder.count (ParameterRecorder::Event::begin), 4);
    EXPECT_EQ (recorder.count (ParameterRecorder::Event::end), 0);

    controller->endParameterGestures();
    controller->endParameterGestures();
    EXPECT_EQ (recorder.idsOf (ParameterRecorder::Event::end),
               (std::vector<juce::String> { "AzimuthLeft", "AzimuthRight", "FreqHigh", "FreqLow" }));
}

TEST_F (Controller, AutomationOfADraggedEdgeIsNotFedBackButOtherEdgesFollow)
{
    controller->setFocusAreaBounds (area);
    auto frame = juce::Rectangle<int> { 120, 133, 240, 134 };
    controller->setFocusFrame (frame);
    controller->endParameterGestures();

    // The user holds the left edge.
    auto dragged = juce::Rectangle<int> { 100, 133, 260, 134 };
    controller->setFocusFrame (dragged);

    processor.setPlain (ParameterIds::azimuthLeft, 0.0f); // x 240, were it followed
    processor.setPlain (ParameterIds::freqHigh, 20000.0f); // the top edge to y 0
    pump();

    ASSERT_TRUE (controller->getFocusFrame().has_value());
    EXPECT_EQ (controller->getFocusFrame()->getX(), 100);
    EXPECT_EQ (controller->getFocusFrame()->getY(), 0);
    EXPECT_EQ (controller->getFocusFrame()->getBottom(), 267);

    // Released: automation moves that edge again.
    controller->endParameterGestures();
    processor.setPlain (ParameterIds::azimuthLeft, -0.5f);
    pump();
    EXPECT_EQ (controller->getFocusFrame()->getX(), 120);
    EXPECT_EQ (controller->getFocusFrame()->getRight(), 360);
}

TEST_F (Controller, AutomationFromNoFrameMovesOnlyTheChangedEdgeUntilTheAreaChanges)
{
    controller->setFocusAreaBounds (area);
    processor.setPlain (ParameterIds::azimuthLeft, -0.5f);
    processor.setPlain (ParameterIds::azimuthRight, 0.5f);
    processor.setPlain (ParameterIds::freqLow, 200.0f);
    pump();
    EXPECT_FALSE (controller->getFocusFrame().has_value());

    processor.setPlain (ParameterIds::freqHigh, 2000.0f);
    pump();
    EXPECT_FALSE (controller->getFocusFrame().has_value()); // the azimuth edges are still at zero width

    controller->setFocusAreaBounds (area.withWidth (240));
    ASSERT_TRUE (controller->getFocusFrame().has_value());
    EXPECT_EQ (*controller->getFocusFrame(), (juce::Rectangle<int> { 60, 133, 120, 134 }));
}

TEST_F (Controller, ParameterChangesOnAnotherThreadReachTheFrameOnlyOnTheMessageThread)
{
    controller->setFocusAreaBounds (area);
    auto frame = juce::Rectangle<int> { 120, 133, 240, 134 };
    controller->setFocusFrame (frame);
    controller->endParameterGestures();
    pump();
    const auto calls = frameListener.calls;

    std::thread automation ([this] { processor.setPlain (ParameterIds::azimuthRight, 1.0f); });
    automation.join();

    EXPECT_EQ (controller->getFocusFrame()->getRight(), 360);
    EXPECT_EQ (frameListener.calls, calls);

    pump();
    EXPECT_EQ (controller->getFocusFrame()->getRight(), 480);
    EXPECT_EQ (frameListener.calls, calls + 1);
    EXPECT_FALSE (window.touchedOffMessageThread);
}

TEST_F (Controller, DimsOnlyWhileAFrameActsOnTheMainOutput)
{
    controller->setFocusAreaBounds (area);

    struct Case
    {
        bool frame, invert, enabled, dimmed;
    };
    const Case cases[] = { { true, false, true, true },   { true, true, true, false },   { true, false, false, false },
                           { false, false, true, false }, { true, true, false, false }, { false, true, false, false } };

    for (const auto& c : cases)
    {
        auto frame = c.frame ? juce::Rectangle<int> { 100, 100, 100, 100 } : juce::Rectangle<int> {};
        controller->setFocusFrame (frame);
        controller->endParameterGestures();
        processor.setPlain (ParameterIds::invert, c.invert ? 1.0f : 0.0f);
        processor.setPlain (ParameterIds::bypass, c.enabled ? 1.0f : 0.0f);
        pump();
        ASSERT_TRUE (window.dimmed.has_value());
        EXPECT_EQ (*window.dimmed, c.dimmed) << c.frame << c.invert << c.enabled;
    }
}

//==============================================================================
TEST_F (Controller, SoloAndOnOffCombinations)
{
    struct Case
    {
        std::array<bool, 4> on;
        Instrument clicked;
        bool soloedBefore;
        std::array<bool, 4> after;
    };
    const Case cases[] = {
        { { true, true, true, true }, Instrument::Vocal, false, { true, false, false, false } },
        { { true, false, false, false }, Instrument::Vocal, true, { true, true, true, true } },
        { { true, false, false, false }, Instrument::Bass, false, { false, true, false, false } },
        { { true, true, false, false }, Instrument::Vocal, false, { true, false, false, false } },
        { { false, false, false, false }, Instrument::Drums, false, { false, false, true, false } },
        { { false, true, true, true }, Instrument::Vocal, false, { true, false, false, false } },
        { { false, false, false, true }, Instrument::Other, true, { true, true, true, true } },
    };

    std::vector<juce::ParameterID> onOffIds;
    forEachInstrument ([&] (Instrument stem) { onOffIds.push_back (getStemOnOffParameterID (stem)); });

    for (const auto& c : cases)
    {
        for (size_t i = 0; i < 4; ++i)
            processor.setPlain (onOffIds[i], c.on[i] ? 1.0f : 0.0f);

        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ (controller->isStemEnabled (StemProperties::allInstruments[i]), c.on[i]);

        EXPECT_EQ (controller->isStemSoloed (c.clicked), c.soloedBefore);

        ParameterRecorder recorder (processor.valueTreeState, onOffIds);
        controller->toggleStemSolo (c.clicked);

        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ (controller->isStemEnabled (StemProperties::allInstruments[i]), c.after[i]) << i;

        // One closed gesture per stem.
        EXPECT_EQ (recorder.count (ParameterRecorder::Event::begin), 4);
        EXPECT_EQ (recorder.count (ParameterRecorder::Event::end), 4);
    }
}

//==============================================================================
TEST_F (Controller, StoredSizeComesFromTheInstanceThenTheUserThenTheDesign)
{
    struct Case
    {
        const char* stored; // nullptr: no "uiStateLastEditorSpec"
        std::optional<EditorSpec> userDefault;
        EditorSpec applied;
    };
    const Case cases[] = {
        { "700|1.25", EditorSpec { 600, 1.1f }, { 700, 1.25f } },
        { nullptr, EditorSpec { 600, 1.1f }, { 600, 1.1f } },
        { nullptr, std::nullopt, { 518, 1.0f } },
        { "518|", EditorSpec { 600, 1.1f }, { 518, 0.0f } },          // no scale: the constrainer's minimum
        { "518|inf", EditorSpec { 600, 1.1f }, { 518, 0.0f } },
        { "600|-2", EditorSpec { 600, 1.1f }, { 600, 0.0f } },
        { "abc", std::nullopt, { 0, 1.0f } },                          // the window's constrainer takes over
        { "100000|50", std::nullopt, { 8192, 1.0f } },                 // at most 8192 pixels across
        { "-5|0.01", EditorSpec { 600, 1.1f }, { 0, 0.1f } },
    };

    for (const auto& c : cases)
    {
        destroyController();
        processor.valueTreeState.state.removeChild (uiState(), nullptr);
        processor.settings.setCustomUserEditorSpec (c.userDefault);
        makeController();

        if (c.stored != nullptr)
            uiState().setProperty ("uiStateLastEditorSpec", c.stored, nullptr); // also restores
        controller->restoreEditorSize();

        EXPECT_EQ (window.currentSpec, c.applied) << (c.stored != nullptr ? c.stored : "none");
        EXPECT_EQ (controller->hasCustomUserEditorSpec(), c.userDefault.has_value());
    }
}

TEST_F (Controller, ClosingStoresTheSizeAndReopeningRestoresIt)
{
    controller->restoreEditorSize();
    window.resizeTo ({ 600, 1.2f });
    destroyController();
    EXPECT_EQ (uiState().getProperty ("uiStateLastEditorSpec").toString(), "600|1.2");

    window.resizeTo ({ 518, 1.0f });
    makeController();
    controller->onUIIsBecomingVisible();
    EXPECT_EQ (window.currentSpec, (EditorSpec { 600, 1.2f }));

    // The user's default: saved from the current size, cleared again.
    controller->saveEditorSizeAsDefault();
    EXPECT_EQ (processor.settings.getCustomUserEditorSpec(), (EditorSpec { 600, 1.2f }));
    controller->clearCustomUserEditorSpec();
    EXPECT_FALSE (controller->hasCustomUserEditorSpec());
}

TEST_F (Controller, SaveOnAnotherThreadNeverTouchesTheWindowThere)
{
    controller->restoreEditorSize();
    window.resizeTo ({ 700, 1.25f });

    std::thread saver ([this] { processor.beforeGetStateCallback(); });
    saver.join();

    EXPECT_EQ (uiState().getProperty ("uiStateLastEditorSpec").toString(), "700|1.25");
    const auto applied = window.specsApplied;
    pump();
    EXPECT_EQ (window.specsApplied, applied + 1); // restored on the message thread
    EXPECT_EQ (window.currentSpec, (EditorSpec { 700, 1.25f }));
    EXPECT_FALSE (window.touchedOffMessageThread);
}

TEST_F (Controller, RefusedLoadLeavesTheWindowAppliedLoadRestoresItsSize)
{
    controller->restoreEditorSize();
    window.resizeTo ({ 600, 1.1f });
    processor.beforeGetStateCallback();
    window.resizeTo ({ 700, 1.2f });

    processor.loadState ({});
    pump();
    EXPECT_EQ (window.currentSpec, (EditorSpec { 700, 1.2f }));

    // A chunk that stores the same size as the last save still restores it.
    auto chunk = processor.valueTreeState.copyState();
    processor.loadState (chunk);
    pump();
    EXPECT_EQ (window.currentSpec, (EditorSpec { 600, 1.1f }));

    chunk.getOrCreateChildWithName ("uiState", nullptr).setProperty ("uiStateLastEditorSpec", "650|1", nullptr);
    processor.loadState (chunk);
    pump();
    EXPECT_EQ (window.currentSpec, (EditorSpec { 650, 1.0f }));
}

TEST_F (Controller, CallbacksOfAClosedEditorDoNothing)
{
    auto save = processor.beforeGetStateCallback;
    auto load = processor.afterSetStateCallback;
    destroyController();
    uiState().removeProperty ("uiStateLastEditorSpec", nullptr);
    const auto applied = window.specsApplied;

    save();
    processor.loadState (processor.valueTreeState.copyState());
    load();
    pump();

    EXPECT_FALSE (uiState().hasProperty ("uiStateLastEditorSpec"));
    EXPECT_EQ (window.specsApplied, applied);
}

TEST_F (Controller, ClosingMidDragEndsTheOpenGestures)
{
    controller->setFocusAreaBounds (area);
    ParameterRecorder recorder (processor.valueTreeState, frameIds);
    auto frame = juce::Rectangle<int> { 120, 133, 240, 134 };
    controller->setFocusFrame (frame);
    EXPECT_EQ (recorder.count (ParameterRecorder::Event::end), 0);

    destroyController();
    EXPECT_EQ (recorder.count (ParameterRecorder::Event::begin), 4);
    EXPECT_EQ (recorder.count (ParameterRecorder::Event::end), 4);
}

//==============================================================================
TEST_F (Controller, PointsArePulledOncePerStemInStemOrder)
{
    Model::Measurement bass;
    bass.level = 0.5f;
    bass.points = { { Frequency { 100.0 }, -0.25f, 0.75f }, { Frequency { 200.0 }, 0.5f, 0.125f } };
    processor.snapshots[1].push_back (bass);

    auto points = controller->getFrequencyAzimuthPoints();
    EXPECT_TRUE (points[0].points.empty());
    ASSERT_EQ (points[1].points.size(), 2u);
    EXPECT_EQ (points[1].points[1].frequency, Frequency { 200.0 });
    EXPECT_FLOAT_EQ (points[1].level, 0.5f);
    EXPECT_TRUE (points[2].points.empty());
    EXPECT_TRUE (points[3].points.empty());

    points = controller->getFrequencyAzimuthPoints();
    EXPECT_TRUE (points[1].points.empty());
}

TEST_F (Controller, OptionsGoThroughTheProcessor)
{
    EXPECT_FALSE (controller->isInvertedOutputMuted());
    controller->setInvertedOutputMuted (true);
    EXPECT_TRUE (controller->isInvertedOutputMuted());
    EXPECT_EQ (processor.mutesApplied, 1);

    EXPECT_FALSE (controller->hasInputSignal());
    processor.inputSignal = true;
    EXPECT_TRUE (controller->hasInputSignal());

    EXPECT_EQ (controller->getWrapperTypeName(), "Undefined");
}
} // namespace
