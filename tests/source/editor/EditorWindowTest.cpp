#include "Editor.h"
#include "EditorFakes.h"
#include "Overlays.h"
#include "Palette.h"
#include "PlatformFolders.h"
#include "TalvoSplitProcessor.h"
#include "TestSupport.h"
#include "UiTestHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// The editor window, its header and overlays, laid out and driven in-process.
namespace
{
using editortest::FakeProcessor;
using editortest::PrivateSettingsFolder;
using tavrin::test::coloursNear;

struct Rect
{
    float x, y, w, h;
};

// Within half a pixel of the layout's own float rectangle, whichever way the framework rounded it.
::testing::AssertionResult near (juce::Rectangle<int> actual, Rect expected, float tolerance = 0.5f)
{
    const auto off = [&] (float a, float e) { return std::abs (a - e) > tolerance + 1.0e-3f; };

    if (off ((float) actual.getX(), expected.x) || off ((float) actual.getY(), expected.y)
        || off ((float) actual.getWidth(), expected.w) || off ((float) actual.getHeight(), expected.h))
        return ::testing::AssertionFailure() << actual.toString() << " is not " << expected.x << " " << expected.y << " "
                                             << expected.w << " " << expected.h;

    return ::testing::AssertionSuccess();
}

juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::Point<float> downPosition,
                             int clicks = 1, juce::ModifierKeys modifiers = {})
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, modifiers, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, downPosition, now, clicks, position != downPosition };
}

// The corner resizer dragged by (dx, dy) from its centre.
void dragResizer (Editor& editor, int dx, int dy)
{
    juce::Component& resizer = editor.getResizer();
    const auto start = resizer.getLocalBounds().getCentre().toFloat();
    const auto end = start + juce::Point<float> ((float) dx, (float) dy);
    resizer.mouseDown (mouseEvent (resizer, start, start));
    resizer.mouseDrag (mouseEvent (resizer, end, start));
    resizer.mouseUp (mouseEvent (resizer, end, start));
}

class EditorWindow : public tavrin::test::UiTest
{
protected:
    PrivateSettingsFolder folder;
    FakeProcessor processor;
    std::unique_ptr<Editor> editor = std::make_unique<Editor> (processor);

    Editor::EditorContent& content() { return editor->getContent(); }
};

//==============================================================================
TEST_F (EditorWindow, OpensAtTheDesignSizeWithContentHeaderAndFocusViewInPlace)
{
    EXPECT_EQ (editor->getWidth(), 518);
    EXPECT_EQ (editor->getHeight(), 605);
    EXPECT_EQ (editor->getEditorSpec(), (EditorSpec { 518, 1.0f }));
    EXPECT_EQ (content().getBounds(), juce::Rectangle<int> (0, 0, 518, 605));
    EXPECT_EQ (content().getHeader().getBounds(), juce::Rectangle<int> (0, 15, 518, 34));
    EXPECT_EQ (content().getFocusView().getBounds(), juce::Rectangle<int> (19, 59, 480, 527));
    EXPECT_EQ (content().getBackground().getBounds(), juce::Rectangle<int> (0, 0, 518, 605));
    EXPECT_EQ (editor->getResizer().getBounds(), juce::Rectangle<int> (498, 585, 20, 20));
    EXPECT_EQ (editor->getResizer().getAlpha(), 0.0f);
    EXPECT_TRUE (editor->getResizer().isAlwaysOnTop());
    EXPECT_FALSE (editor->isResizable());
}

// The header's rectangles in design units, and the same on the window at each scale: the content is
// drawn through one transform.
TEST_F (EditorWindow, HeaderRectanglesAtTheDesignSizeAndScaled)
{
    struct Row
    {
        const char* name;
        std::function<juce::Component&()> component;
        Rect design; // in the header
    };

    auto& header = content().getHeader();
    const Row rows[] = {
        { "logo", [&]() -> juce::Component& { return header.getLogo(); }, { 20.0f, 5.0f, 208.0f, 24.0f } },
        { "help", [&]() -> juce::Component& { return header.getHelpButton(); }, { 452.0f, 8.5f, 17.0f, 17.0f } },
        { "settings", [&]() -> juce::Component& { return header.getSettingsButton(); }, { 481.0f, 8.5f, 17.0f, 17.0f } },
    };

    for (const auto scale : { 1.0f, 0.8f, 1.25f, 2.0f })
    {
        editor->setEditorSpec (EditorSpec { 518, scale });
        const auto actualScale = (float) editor->getHeight() / 605.0f;

        for (const auto& row : rows)
        {
            SCOPED_TRACE (juce::String (row.name) + " at scale " + juce::String (scale));
            auto& component = row.component();
            EXPECT_TRUE (near (component.getBounds(), row.design));

            // On the window: the header sits 15 units down the content.
            const auto onWindow = editor->getLocalArea (&component, component.getLocalBounds());
            const Rect expected { row.design.x * actualScale, (row.design.y + 15.0f) * actualScale,
                                  row.design.w * actualScale, row.design.h * actualScale };
            EXPECT_TRUE (near (onWindow, expected, 1.0f + actualScale)); // both rounded out
        }
    }
}

TEST_F (EditorWindow, AHeaderTooLowForItsMarginsGivesTheLogoNoWidth)
{
    auto& header = content().getHeader();
    header.setSize (518, 10);
    EXPECT_EQ (header.getLogo().getWidth(), 0);
    EXPECT_EQ (header.getLogo().getHeight(), 0);
}

// The window's pixel size for a stored size, and the size it then reports: scale = height / 605, the
// content always 518 units across.
TEST_F (EditorWindow, WindowSizeForEachStoredSize)
{
    struct Row
    {
        EditorSpec spec;
        int width, height;
    };

    const Row rows[] = {
        { { 518, 1.0f }, 518, 605 },  { { 518, 2.0f }, 1036, 1210 }, { { 600, 1.0f }, 600, 701 },
        { { 518, 1.25f }, 648, 757 }, { { 518, 0.8f }, 414, 484 },   { { 518, 0.5f }, 414, 484 },
        { { 0, 0.0f }, 414, 484 },    { { 1, 1.0f }, 414, 484 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (EditorSpec::toVar (row.spec).toString());
        editor->setEditorSpec (EditorSpec { 518, 1.7f }); // from another size each time
        editor->setEditorSpec (row.spec);
        EXPECT_EQ (editor->getWidth(), row.width);
        EXPECT_EQ (editor->getHeight(), row.height);

        const auto spec = editor->getEditorSpec();
        EXPECT_EQ (spec.width, 518);
        EXPECT_FLOAT_EQ (spec.scale, (float) row.height / 605.0f);
        EXPECT_EQ (content().getHeight(), 605);

        // Applied again, the reported size reproduces the window within a pixel.
        editor->setEditorSpec (spec);
        EXPECT_NEAR (editor->getWidth(), row.width, 1);
        EXPECT_NEAR (editor->getHeight(), row.height, 1);
    }
}

// A stored size without a usable scale (none, 0, negative, not a number, beyond a float's range) opens
// the window at its minimum, as a stored width of 0 or a malformed text does.
TEST_F (EditorWindow, AStoredSizeWithoutAScaleOpensTheWindowAtItsMinimum)
{
    struct Row
    {
        const char* stored;
        int width, height;
    };

    const Row rows[] = {
        { "518|", 414, 484 },     { "518|0", 414, 484 }, { "600|-1.5", 414, 484 }, { "518|nan", 414, 484 },
        { "518|inf", 414, 484 },  { "518|1e39", 414, 484 }, { "0|1.5", 414, 484 }, { "abc", 414, 484 },
        { "518|1.25", 648, 757 }, // a usable size beside them
    };

    auto uiState = processor.valueTreeState.state.getOrCreateChildWithName ("uiState", nullptr);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.stored);
        editor->setEditorSpec (EditorSpec { 518, 1.7f }); // from another size each time
        uiState.setProperty ("uiStateLastEditorSpec", row.stored, nullptr);
        editor->getController().restoreEditorSize();

        EXPECT_EQ (editor->getWidth(), row.width);
        EXPECT_EQ (editor->getHeight(), row.height);
        EXPECT_EQ (editor->getEditorSpec().width, 518);
        EXPECT_FLOAT_EQ (editor->getEditorSpec().scale, (float) row.height / 605.0f);
    }
}

// Every save stores the size and the state's listener applies it again: that must be a fixed point,
// or the window creeps a pixel wider and higher with each save.
TEST_F (EditorWindow, StoringAndReapplyingTheSizeNeverDrifts)
{
    for (int drag = -120; drag <= 400; drag += 7)
    {
        SCOPED_TRACE (drag);
        editor->setEditorSpec (std::nullopt);
        dragResizer (*editor, drag, drag);
        const auto bounds = editor->getBounds();

        for (int i = 0; i < 10; ++i)
            editor->setEditorSpec (editor->getEditorSpec());

        EXPECT_EQ (editor->getBounds(), bounds);
        EXPECT_EQ (editor->getEditorSpec().width, 518);
    }
}

// A size the window already has must still be reported as what it is, not as the request.
TEST_F (EditorWindow, AZeroSizeAtTheMinimumReportsTheMinimum)
{
    editor->setEditorSpec (EditorSpec { 518, 0.8f });
    ASSERT_EQ (editor->getHeight(), 484);
    editor->setEditorSpec (EditorSpec { 0, 0.0f });
    EXPECT_EQ (editor->getEditorSpec().width, 518);
    EXPECT_FLOAT_EQ (editor->getEditorSpec().scale, 484.0f / 605.0f);
}

// Dragging the corner: width and height together at 518 : 605, never below 414 x 484.
TEST_F (EditorWindow, TheCornerResizerKeepsTheAspectRatioAndTheMinimum)
{
    const std::pair<int, int> drags[] = { { 100, 100 }, { 300, 0 }, { 0, 300 }, { -50, -50 }, { -400, -400 }, { 37, -11 }, { 900, 900 } };

    for (const auto& [dx, dy] : drags)
    {
        SCOPED_TRACE (juce::String (dx) + ", " + juce::String (dy));
        editor->setEditorSpec (std::nullopt);
        dragResizer (*editor, dx, dy);

        EXPECT_GE (editor->getWidth(), 414);
        EXPECT_GE (editor->getHeight(), 484);
        EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 518.0 / 605.0, 1.5 / editor->getHeight());
        EXPECT_FLOAT_EQ (editor->getEditorSpec().scale, (float) editor->getHeight() / 605.0f);
        EXPECT_EQ (editor->getEditorSpec().width, 518);
    }

    editor->setEditorSpec (std::nullopt);
    dragResizer (*editor, 100, 100);
    EXPECT_GT (editor->getWidth(), 518);
}

TEST_F (EditorWindow, DoubleClickingTheLogoAloneRestoresTheDesignSize)
{
    auto& header = content().getHeader();
    const auto doubleClickAt = [&] (juce::Component& target) {
        const auto centre = target.getLocalBounds().getCentre().toFloat();
        header.mouseDoubleClick (mouseEvent (target, centre, centre, 2));
    };

    editor->setEditorSpec (EditorSpec { 518, 1.5f });
    const auto scaled = editor->getBounds();

    doubleClickAt (header.getSettingsButton());
    EXPECT_EQ (editor->getBounds(), scaled);
    doubleClickAt (header); // the empty middle of the header
    EXPECT_EQ (editor->getBounds(), scaled);

    doubleClickAt (header.getLogo());
    EXPECT_EQ (editor->getWidth(), 518);
    EXPECT_EQ (editor->getHeight(), 605);
}

TEST_F (EditorWindow, TheResizerDrawsFourDiagonalsInItsColour)
{
    auto& resizer = editor->getResizer();
    resizer.setAlpha (1.0f);
    const auto image = paintToImage (resizer);
    // The first line runs corner to corner; the area above the last one is empty.
    EXPECT_TRUE (coloursNear (image.getPixelAt (10, 10), Palette::resizer, 40));
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
}

TEST_F (EditorWindow, AnActiveFrameDimsTheBackgroundGlowOnly)
{
    using namespace ParameterIds;
    pumpMessages();
    EXPECT_EQ (content().getBackground().getComponentEffect(), nullptr);

    processor.setPlain (freqLow, 200.0f);
    processor.setPlain (freqHigh, 5000.0f);
    processor.setPlain (azimuthLeft, -0.5f);
    processor.setPlain (azimuthRight, 0.5f);
    processor.setPlain (bypass, 1.0f);
    processor.setPlain (invert, 0.0f);
    ASSERT_TRUE (pumpUntil ([&] { return content().getBackground().getComponentEffect() != nullptr; }));

    // Dimmed: the glow's pixels darkened by black at 0.4.
    const auto plain = content().getBackground().getImage().getPixelAt (259, 300);
    const auto dimmed = paintToImage (content().getBackground()).getPixelAt (259, 300);
    EXPECT_TRUE (coloursNear (dimmed, plain.overlaidWith (Palette::dim), 2));

    processor.setPlain (invert, 1.0f);
    EXPECT_TRUE (pumpUntil ([&] { return content().getBackground().getComponentEffect() == nullptr; }));
}

//==============================================================================
// Overlays.
TEST_F (EditorWindow, AnOverlayCoversTheContentWithThePanelInPlaceAtEveryScale)
{
    struct Row
    {
        float scale;
        int contentWidth;
        juce::Rectangle<int> panel;
    };

    // The panel is 480/518 of the content's width and 450/605 of its height, placed at 38/518 of half
    // the width and 155/605 of the height over 2.8; at 1.5 the window's rounding leaves the content 519
    // units across.
    const Row rows[] = {
        { 1.0f, 518, { 19, 55, 480, 451 } },
        { 2.0f, 518, { 19, 55, 480, 451 } },
        { 0.8f, 518, { 19, 55, 480, 451 } },
        { 1.5f, 519, { 19, 55, 481, 451 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.scale);
        editor->setEditorSpec (EditorSpec { 518, row.scale });
        ASSERT_EQ (content().getWidth(), row.contentWidth);
        editor->showOverlay (std::make_unique<PreferencesOverlay> (editor->getController()));

        auto* overlay = dynamic_cast<PreferencesOverlay*> (content().getShownOverlay());
        ASSERT_NE (overlay, nullptr);
        auto* container = overlay->getParentComponent();
        EXPECT_EQ (container->getParentComponent(), &content());
        EXPECT_EQ (container->getBounds(), content().getLocalBounds());
        EXPECT_EQ (overlay->getBounds(), row.panel);
        EXPECT_FALSE (content().getFocusView().isVisible());

        // The Close button's size follows the panel height: 79.2 and 27.6 of 442.
        EXPECT_TRUE (near (overlay->getCloseButton().getBounds().withPosition (0, 0), { 0.0f, 0.0f, 80.8f, 28.2f }, 1.0f));

        // Neither a backdrop click nor Escape closes it.
        container->mouseUp (mouseEvent (*container, { 2.0f, 2.0f }, { 2.0f, 2.0f }));
        container->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        pumpMessages();
        ASSERT_EQ (content().getShownOverlay(), overlay);

        overlay->getCloseButton().triggerClick();
        EXPECT_TRUE (pumpUntil ([&] { return content().getShownOverlay() == nullptr; }));
        EXPECT_TRUE (content().getFocusView().isVisible());
    }
}

TEST_F (EditorWindow, TheBackdropIsThePictureTakenBeforeTheOverlayDarkenedTowardsTheCentre)
{
    const auto before = content().createComponentSnapshot (content().getLocalBounds(), true, 1.0f);
    editor->showOverlay (std::make_unique<AboutOverlay> (editor->getController()));
    auto* container = content().getShownOverlay()->getParentComponent();

    juce::Image backdrop (juce::Image::ARGB, 518, 605, true);
    {
        juce::Graphics g (backdrop);
        container->paint (g);
    }

    // At the bottom edge the gradient has reached black at 76/255; at the centre it is opaque.
    const auto edge = backdrop.getPixelAt (259, 604);
    EXPECT_TRUE (coloursNear (edge, before.getPixelAt (259, 604).overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 76)), 3));
    EXPECT_TRUE (coloursNear (backdrop.getPixelAt (259, 302), juce::Colours::black, 2));
}

TEST_F (EditorWindow, HeaderButtonsOpenTheirOverlays)
{
    content().getHeader().getHelpButton().triggerClick();
    pumpMessages();
    EXPECT_NE (dynamic_cast<AboutOverlay*> (content().getShownOverlay()), nullptr);
    dynamic_cast<OverlayBase*> (content().getShownOverlay())->getCloseButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return content().getShownOverlay() == nullptr; }));

    content().getHeader().getSettingsButton().triggerClick();
    pumpMessages();
    EXPECT_NE (dynamic_cast<PreferencesOverlay*> (content().getShownOverlay()), nullptr);
}

// A panel of its own to see the base layout with and without a title and a Close button.
class PlainOverlay final : public OverlayBase
{
public:
    PlainOverlay (bool closeVisible, const juce::String& title) : OverlayBase (closeVisible)
    {
        getTitleLabel().setText (title, juce::dontSendNotification);
    }

    juce::Rectangle<int> laidOut;

protected:
    void layoutContent (juce::Rectangle<int> area) override { laidOut = area; }
};

TEST_F (EditorWindow, OverlayBaseLayoutAtTheDesignPanel)
{
    struct Row
    {
        bool closeVisible;
        const char* title;
        juce::Rectangle<int> content;
    };

    // 466 x 442: the side margins are 41.6 of 466.4 (41.56); the middle runs from 79.2 to 442 - 113.6 =
    // 328.4; a title takes 32.8 + 22 + 16.4 of it.
    const Row rows[] = {
        { true, "ABOUT", { 42, 150, 382, 178 } },
        { true, "", { 42, 79, 382, 249 } },
        { false, "ABOUT", { 42, 150, 382, 178 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.title) + (row.closeVisible ? " with Close" : ""));
        PlainOverlay overlay (row.closeVisible, row.title);
        overlay.setBounds (0, 0, 466, 442);
        EXPECT_EQ (overlay.laidOut, row.content);
        EXPECT_EQ (overlay.getContentArea(), row.content);
        EXPECT_EQ (overlay.getCloseButton().isVisible(), row.closeVisible);
    }
}

TEST_F (EditorWindow, OverlayButtonIsOutlinedOnlyWithItsOnColour)
{
    OverlayBase::OverlayButton button ("Save");
    button.setSize (60, 20);
    const auto plain = paintToImage (button);
    EXPECT_TRUE (coloursNear (plain.getPixelAt (0, 10), juce::Colours::transparentBlack.overlaidWith (Palette::overlayButton2), 60));

    button.setColour (juce::TextButton::textColourOnId, Palette::saveClearButton);
    const auto outlined = paintToImage (button);

    // The 1-pixel amber line along the inset edge, where the plain button is white.
    const auto edge = outlined.getPixelAt (30, 1);
    EXPECT_GT (edge.getRed() - edge.getBlue(), 120) << edge.toString();
    EXPECT_EQ (plain.getPixelAt (30, 1).getRed(), plain.getPixelAt (30, 1).getBlue());

    button.setEnabled (false);
    button.removeColour (juce::TextButton::textColourOnId);
    const auto disabled = paintToImage (button);
    EXPECT_NEAR (disabled.getPixelAt (30, 1).getAlpha(), Palette::overlayButton2.getAlpha() / 2, 2);
}

TEST_F (EditorWindow, ToggleLookShowsTheAmberSquareOnlyWhenOn)
{
    tavrin::Components::ToggleButton toggle (drawToggleButton, {}, {});
    toggle.setSize (20, 20);
    EXPECT_EQ (paintToImage (toggle).getPixelAt (10, 10).getAlpha(), Palette::overlayButton2.getAlpha());
    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (coloursNear (paintToImage (toggle).getPixelAt (10, 10), Palette::preferencesToggle, 1));
    EXPECT_EQ (paintToImage (toggle).getPixelAt (1, 10).getAlpha(), Palette::overlayButton2.getAlpha());
}

//==============================================================================
// Preferences.
TEST_F (EditorWindow, TooltipsSwitchedOffRemoveTheTooltipWindowAtOnceAndStaySo)
{
    ASSERT_NE (content().getTooltipWindow(), nullptr);
    EXPECT_EQ (content().getTooltipWindow()->getParentComponent(), &content());

    PreferencesOverlay preferences (editor->getController());
    EXPECT_TRUE (preferences.getTooltipsToggle().getToggleState());
    preferences.getTooltipsToggle().triggerClick();
    pumpMessages();
    EXPECT_EQ (content().getTooltipWindow(), nullptr);
    EXPECT_FALSE (processor.settings.areTooltipsEnabled());

    // Read again by a later editor, from the file.
    Settings later;
    EXPECT_FALSE (later.areTooltipsEnabled());
    editor.reset();
    editor = std::make_unique<Editor> (processor);
    EXPECT_EQ (content().getTooltipWindow(), nullptr);
    EXPECT_FALSE (PreferencesOverlay (editor->getController()).getTooltipsToggle().getToggleState());

    processor.settings.setTooltipsEnabled (true);
    EXPECT_NE (content().getTooltipWindow(), nullptr);
}

TEST_F (EditorWindow, DefaultSizeButtonSavesAndClearsTheUsersSize)
{
    editor->setEditorSpec (EditorSpec { 518, 1.25f });
    const auto current = editor->getEditorSpec();

    {
        PreferencesOverlay preferences (editor->getController());
        auto& button = preferences.getDefaultSizeButton();
        EXPECT_EQ (button.getButtonText(), "Save");
        EXPECT_FALSE (button.isColourSpecified (juce::TextButton::textColourOnId));

        button.triggerClick();
        pumpMessages();
        ASSERT_TRUE (processor.settings.getCustomUserEditorSpec().has_value());
        EXPECT_EQ (processor.settings.getCustomUserEditorSpec()->width, current.width);
        EXPECT_NEAR (processor.settings.getCustomUserEditorSpec()->scale, current.scale, 1.0e-5f); // six digits
        EXPECT_EQ (button.getButtonText(), "Clear");
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId), juce::Colour (0xFFFFB000));
    }

    // A new overlay reads the stored size; Clear removes it.
    PreferencesOverlay again (editor->getController());
    auto& button = again.getDefaultSizeButton();
    EXPECT_EQ (button.getButtonText(), "Clear");
    button.triggerClick();
    pumpMessages();
    EXPECT_FALSE (processor.settings.getCustomUserEditorSpec().has_value());
    EXPECT_EQ (button.getButtonText(), "Save");
    EXPECT_FALSE (button.isColourSpecified (juce::TextButton::textColourOnId));
}

TEST_F (EditorWindow, MuteToggleSetsTheInstancesPropertyAndAppliesIt)
{
    PreferencesOverlay preferences (editor->getController());
    EXPECT_FALSE (preferences.getMuteToggle().getToggleState());
    preferences.getMuteToggle().triggerClick();
    pumpMessages();
    EXPECT_TRUE (processor.isInvertedOutputMuted());
    EXPECT_EQ (processor.mutesApplied, 1);
    EXPECT_TRUE (PreferencesOverlay (editor->getController()).getMuteToggle().getToggleState());
}

TEST_F (EditorWindow, PreferencesRowsInTheContentArea)
{
    PreferencesOverlay preferences (editor->getController());
    preferences.setBounds (0, 0, 480, 451);
    const auto area = preferences.getContentArea();
    const auto toggle = preferences.getTooltipsToggle().getBounds();

    // Rows of 40, 40 and 30 after 30; toggles 0.68 of 16 square, centred in their row.
    EXPECT_TRUE (near (preferences.getMuteToggle().getBounds(),
                       { area.getX() + area.getWidth() * 0.8f + 15.0f, area.getY() + 30.0f + 14.56f, 10.88f, 10.88f }, 1.0f));
    EXPECT_TRUE (near (toggle, { area.getX() + area.getWidth() * 0.8f + 15.0f, area.getY() + 70.0f + 14.56f, 10.88f, 10.88f }, 1.0f));
    EXPECT_TRUE (near (preferences.getDefaultSizeButton().getBounds(),
                       { area.getX() + area.getWidth() * 0.8f + 15.0f, area.getY() + 110.0f + 6.5f,
                         area.getWidth() * 0.2f - 15.0f, 17.0f }, 1.0f));
}

//==============================================================================
// About.
TEST_F (EditorWindow, AboutShowsTheVersionOfThisBuildAndFormat)
{
    EXPECT_EQ (getVersionTitle ("2.0.0+e77397a"), "TALVO SPLIT - Version 2.0.0+e77397a - x64");
    EXPECT_EQ (getVersionTitle ({}), "TALVO SPLIT - Version " TALVO_PROJECT_VERSION " - x64");

    processor.getValueTreeState().state.setProperty ("stateVersion", "9.9.9+abc", nullptr);
    AboutOverlay about (editor->getController());
    EXPECT_EQ (about.getVersionLabel().getText(),
               "TALVO SPLIT - Version 9.9.9+abc - x64 - " + editor->getController().getWrapperTypeName());
    EXPECT_EQ (about.getTitleLabel().getText(), "ABOUT");

    about.setBounds (0, 0, 480, 451);
    EXPECT_EQ (about.getUserGuideButton().getWidth(), 188);
    EXPECT_EQ (about.getUserGuideButton().getHeight(), 28);
    EXPECT_EQ (about.getWebPageButton().getHeight(), 29);
    EXPECT_NEAR (about.getWebPageButton().getBottom(), about.getContentArea().getBottom() - 27, 1);
    EXPECT_NEAR (about.getUserGuideButton().getBottom() + 3, about.getWebPageButton().getY(), 1);
    EXPECT_EQ (about.getUserGuideButton().getBounds().getCentreX(), about.getContentArea().getCentreX());
}

// The guide is opened only when the file is there; a missing guide starts nothing.
TEST_F (EditorWindow, UserGuideOpensOnlyWhenTheFileExists)
{
    const auto dataHome = juce::File::createTempFile ("talvo-guide");
    const auto previous = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);

    const auto guide = PlatformFolders::getUserGuideFile();
    EXPECT_EQ (guide, dataHome.getChildFile ("tavrin/TALVO SPLIT 2/TALVO SPLIT 2 User Manual.pdf"));

    std::vector<juce::File> opened;
    std::vector<juce::URL> browsed;
    AboutOverlay::Launchers launchers;
    launchers.openFile = [&] (const juce::File& f) { opened.push_back (f); return true; };
    launchers.openUrl = [&] (const juce::URL& u) { browsed.push_back (u); return true; };
    AboutOverlay about (editor->getController(), launchers);

    about.getUserGuideButton().triggerClick();
    pumpMessages();
    EXPECT_TRUE (opened.empty());
    EXPECT_FALSE (openUserGuide (guide, launchers.openFile));
    EXPECT_FALSE (openUserGuide (juce::File(), launchers.openFile));

    ASSERT_TRUE (guide.create().wasOk());
    about.getUserGuideButton().triggerClick();
    pumpMessages();
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened[0], guide);

    about.getWebPageButton().triggerClick();
    pumpMessages();
    ASSERT_EQ (browsed.size(), 1u);
    EXPECT_EQ (browsed[0].toString (false), AboutOverlay::webPageAddress);

    dataHome.deleteRecursively();
    if (previous.isEmpty())
        unsetenv ("XDG_DATA_HOME");
    else
        setenv ("XDG_DATA_HOME", previous.toRawUTF8(), 1);
}

TEST_F (EditorWindow, ArtworkHasTheBoxesTheLayoutExpects)
{
    const auto logo = content().getHeader().getLogo().getDrawableBounds();
    EXPECT_EQ (logo, juce::Rectangle<float> (0.0f, 0.0f, 208.0f, 24.0f));

    // The logo in its light grey, painted into the header.
    const auto header = paintToImage (content().getHeader());
    EXPECT_TRUE (coloursNear (header.getPixelAt (20 + 2, 5 + 2), juce::Colour (0xFFD0D0D0), 2)); // the T's bar
    EXPECT_EQ (header.getPixelAt (20 + 2, 5 + 12).getAlpha(), 0);                               // beside its stem
}

//==============================================================================
// The editor's lifetime on the real processor: opened and closed many times with an overlay open,
// while a thread renders audio and another saves the state. Nothing may outlive the editor: no
// overlay container, no callback into a closed editor.
using EditorLifetime = tavrin::test::UiTest;

TEST_F (EditorLifetime, OpenAndCloseWithOverlaysWhileAudioRunsAndTheHostSaves)
{
    PrivateSettingsFolder folder;
    TalvoSplitProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> stop { false };
    std::vector<std::thread> threads;

    // Stops and joins the threads however the test ends.
    struct Joiner
    {
        std::atomic<bool>& stop;
        std::vector<std::thread>& threads;
        ~Joiner()
        {
            stop = true;
            for (auto& t : threads)
                if (t.joinable())
                    t.join();
        }
    } joiner { stop, threads };

    threads.emplace_back ([&] {
        const auto noise = TestSupport::makeNoise (2, 256, 3);
        juce::AudioBuffer<float> buffer (4, 256);
        juce::MidiBuffer midi;

        while (! stop.load())
        {
            for (int c = 0; c < 4; ++c)
                buffer.copyFrom (c, 0, noise, c % 2, 0, 256);
            processor.processBlock (buffer, midi);
        }
    });

    std::atomic<int> saves { 0 };
    threads.emplace_back ([&] {
        while (! stop.load())
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            ++saves;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    std::vector<juce::WeakReference<tavrin::OverlayPlacer::Container>> containers;

    for (int round = 0; round < 30; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<Editor*> (editor.get()), nullptr);
        auto& window = dynamic_cast<Editor&> (*editor);
        window.setEditorSpec (EditorSpec { 518, 1.0f + (float) (round % 3) * 0.25f });

        auto& header = window.getContent().getHeader();
        (round % 2 == 0 ? header.getSettingsButton() : header.getHelpButton()).triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return window.getContent().getShownOverlay() != nullptr; }));
        auto* overlay = window.getContent().getShownOverlay();
        ASSERT_NE (overlay, nullptr);
        containers.push_back (tavrin::OverlayPlacer::getWeakReference (
            dynamic_cast<tavrin::OverlayPlacer::Container*> (overlay->getParentComponent())));

        // Every few rounds the Close click is still on its way when the editor goes.
        if (round % 5 == 0)
            dynamic_cast<OverlayBase*> (overlay)->getCloseButton().triggerClick();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        editor.reset();
        EXPECT_EQ (containers.back().get(), nullptr);
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    stop = true;
    for (auto& t : threads)
        t.join();

    for (const auto& container : containers)
        EXPECT_EQ (container.get(), nullptr);

    EXPECT_GT (saves.load(), 0);

    // The state callbacks outlive every editor and do nothing.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
    EXPECT_TRUE (processor.hasEditor());
    processor.releaseResources();
}
} // namespace
