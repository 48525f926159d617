/*
 * Tests a dialog's button layout, its result and default button, its ideal size and the drawing of
 * its message. Most layout numbers rest on a helper that builds a dialog of fixed height, so only
 * the width and the buttons vary. Results are read after a modal run that ends with a click or
 * Escape, and these need the message loop to be pumped. The message is checked by counting pixels
 * of its colour in a rendered image.
 */
#include "UiTestHarness.h"

#include "ui-toolkit/Dialog.h"
#include "ui-toolkit/tvrLookAndFeel.h"

#include <limits>
#include <optional>

namespace tavrin
{
namespace
{
    using DialogTest = test::UiTest;

    // Empty texts and a content 130 pixels high: the dialog wants 30 + 130 + 40 = 200 pixels, so a
    // dialog of that height keeps it whether or not a display is there to clamp it.
    std::unique_ptr<Dialog> makeDialog (int width, const std::vector<std::pair<const char*, int>>& buttons)
    {
        auto dialog = std::make_unique<Dialog> ("", "", 3, nullptr);
        auto content = std::make_unique<juce::Component>();
        content->setSize (10, 130);
        dialog->setContent (std::move (content));
        for (const auto& [text, id] : buttons)
            dialog->addButton (text, id);
        dialog->setSize (width, 200);
        // setSize() calls resized() only when the size really changes, so the explicit call makes
        // sure the buttons and content are laid out.
        dialog->resized();
        return dialog;
    }

    TEST_F (DialogTest, ButtonsShareTheRowInSlotsOfEqualWidth)
    {
        struct Case
        {
            int width;
            std::vector<std::pair<const char*, int>> buttons;
            std::vector<int> xs; // each 50 wide (the minimum button width 60 less 10), 21 high at y 169
        };
        // The row is the width less 20 on each side, and a button is centred in its slot. At 300
        // wide, two slots of 130 give 20 + (130 - 50) / 2 = 60 and 150 + 40 = 190. With three, 20
        // + 37 / 2 rounds down to 38. At 60 wide the slot is only 20, so the offset turns
        // negative: 20 - 15 = 5.
        const Case cases[] = {
            { 300, { { "OK", 1 } }, { 125 } },                                // one slot of 260
            { 300, { { "OK", 1 }, { "No", 2 } }, { 60, 190 } },               // slots of 130
            { 300, { { "A", 1 }, { "B", 2 }, { "C", 3 } }, { 38, 125, 212 } }, // 87, 87 and the 86 left
            { 60, { { "OK", 1 } }, { 5 } },                                   // a slot narrower than the button
        };
        for (const auto& c : cases)
        {
            const auto dialog = makeDialog (c.width, c.buttons);
            ASSERT_EQ (dialog->getHeight(), 200);
            ASSERT_EQ (dialog->getNumButtons(), (int) c.xs.size());
            for (int i = 0; i < dialog->getNumButtons(); ++i)
            {
                EXPECT_EQ (dialog->getButton (i)->getBounds(), juce::Rectangle<int> (c.xs[(size_t) i], 169, 50, 21))
                    << c.width << " wide, button " << i;
                EXPECT_EQ (dialog->getButton (i)->getComponentID(), juce::String (c.buttons[(size_t) i].second));
            }
            EXPECT_EQ (dialog->getTextArea(), juce::Rectangle<int> (20, 10, juce::jmax (c.width - 40, 0), 159));
            // This is y 29, so the content of height 130 ends at 159, 10 pixels above the buttons
            // at 169.
            EXPECT_EQ (dialog->getContent()->getPosition(), juce::Point<int> (20, 159 - 140 + 10)) << "above the buttons";
        }
    }

    TEST_F (DialogTest, TheClickedButtonsIdIsTheResultAndTheSmallestIdTheDefault)
    {
        struct Case
        {
            std::vector<std::pair<const char*, int>> buttons;
            int defaultId;
            int clicked; // index, or -1
            int result;
        };
        // The default depends on the IDs and not on the order of adding: 1 wins over the earlier
        // 3, and -5 over 10. Without buttons the default is -1, and Escape gives the result 0.
        const Case cases[] = {
            { { { "Three", 3 }, { "One", 1 } }, 1, 0, 3 },
            { { { "Three", 3 }, { "One", 1 } }, 1, 1, 1 },
            { { { "OK", 1 } }, 1, 0, 1 },
            { { { "Minus", -5 }, { "Ten", 10 } }, -5, 1, 10 },
            { {}, -1, -1, 0 },
        };
        for (const auto& c : cases)
        {
            auto dialog = makeDialog (300, c.buttons);
            EXPECT_EQ (dialog->getDefaultButtonId(), c.defaultId);

            juce::Component parent;
            parent.addChildComponent (*dialog);
            if (c.defaultId != -1)
                EXPECT_EQ (dialog->getChildren().getLast()->getComponentID(), juce::String (c.defaultId))
                    << "the default button is brought to the front";

            std::optional<int> modalResult;
            // The last argument keeps the dialog from being deleted when it is dismissed; the
            // unique_ptr owns it and getResult() is still read afterwards. Both the click and the
            // modal callback arrive through the message loop, hence the wait below.
            dialog->enterModalState (false, juce::ModalCallbackFunction::create ([&] (int r) { modalResult = r; }), false);
            if (c.clicked >= 0)
                dialog->getButton (c.clicked)->triggerClick();
            else
                dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); // the panel's Escape
            ASSERT_TRUE (pumpUntil ([&] { return modalResult.has_value(); }));
            EXPECT_EQ (*modalResult, c.result);
            EXPECT_EQ (dialog->getResult(), c.result);
            parent.removeChildComponent (dialog.get());
        }
    }

    TEST_F (DialogTest, IdealBoundsFitTheTextOrTheContentWithAMargin)
    {
        Dialog shortText ("Title", "Message", 0, nullptr);
        // The margin is 20 on the left and right and 10 above and below, so the minimum text width
        // of 200 becomes 240.
        EXPECT_EQ (shortText.getBounds().getTopLeft(), juce::Point<int> (-20, -10)) << "the constructor's bounds";
        EXPECT_EQ (shortText.getWidth(), 240) << "at least 200 wide";
        EXPECT_EQ (shortText.getIdealBounds(), juce::Rectangle<int> (-20, -10, 240, shortText.getHeight() + 20))
            << "the height grows by 20";

        const juce::String longTitle ("A title far longer than two hundred pixels of text");
        Dialog longText (longTitle, "", 0, nullptr);
        // Oracle: the width of the title alone in the title font (the empty message adds an empty line).
        const auto textWidth = juce::Font ("Roboto", "Light", 18.0f).getStringWidthFloat (longTitle);
        // Without this the minimum width could decide the result and the comparison below would
        // say nothing about the title.
        ASSERT_GT (textWidth, 200.0f);
        EXPECT_NEAR (longText.getIdealBounds().getWidth(), textWidth + 40.0f, 2.0f);
        EXPECT_EQ (longText.getIdealBounds().getPosition(), juce::Point<int> (-20, -10));

        auto content = std::make_unique<juce::Component>();
        content->setSize (300, 50);
        Dialog withContent ("Title", "Message", 0, nullptr);
        withContent.setContent (std::move (content));
        EXPECT_EQ (withContent.getIdealBounds(), juce::Rectangle<int> (-20, -10, 340, juce::jmax (withContent.getHeight(), 50) + 20))
            << "the content's width, the larger height";

        // Adding the margins of 40 to a width 10 short of the largest int would overflow. This
        // content also replaces the one set above.
        auto huge = std::make_unique<juce::Component>();
        huge->setSize (std::numeric_limits<int>::max() - 10, 50);
        withContent.setContent (std::move (huge));
        EXPECT_EQ (withContent.getIdealBounds().getWidth(), 0) << "an overflowing width becomes 0";
    }

    TEST_F (DialogTest, MessageIsDrawnOnlyWhenTheDialogHasButtons)
    {
        tvrLookAndFeel lookAndFeel;
        juce::Component owner;
        owner.setLookAndFeel (&lookAndFeel);
        Dialog dialog ("", "Some message text to see", 3, &owner);
        dialog.setSize (300, 200);
        dialog.resized();

        // Counts pixels close to the message colour, with a tolerance for antialiased edges. The
        // clip ends at y 160, so the text on a button cannot be counted as message text.
        const auto messagePixels = [&] {
            const auto image = paintToImage (dialog).getClippedImage ({ 0, 0, 300, 160 }); // above the button row
            return test::countPixels (image, [] (juce::Colour c) { return test::coloursNear (c, juce::Colour (Dialog::messageColour), 40); });
        };
        EXPECT_EQ (messagePixels(), 0);
        // Shows that the zero above comes from the painting being left out, not from an empty
        // layout.
        EXPECT_GT (dialog.getMessageLayout().getNumLines(), 0) << "laid out all the same";

        dialog.addButton ("OK", 1);
        // One pixel higher than before, because an unchanged size would not trigger a new layout.
        dialog.setSize (300, 201); // lays the button out
        EXPECT_GT (messagePixels(), 20);
        owner.setLookAndFeel (nullptr);
        dialog.setLookAndFeel (nullptr);
    }
} // namespace
} // namespace tavrin
