/*
 * Opens a combo box's menu inside a plugin editor on a real display and follows the layer that
 * holds it: the layer appears in the editor, the menu arrives in it, and dismissing the menu makes
 * the layer go. The fixture skips the test where there is no display.
 */
#include "TestProcessor.h"
#include "UiTestHarness.h"

#include "ui-toolkit/tvrLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tavrin
{
namespace
{
    // A real menu window needs the display's geometry.
    class ComboBoxPopupDisplayTest : public test::UiTest
    {
    protected:
        void SetUp() override
        {
            if (! hasDisplay())
                GTEST_SKIP() << "needs an X display (scripts/test.sh starts Xvfb)";
        }
    };

    struct Editor : public juce::AudioProcessorEditor
    {
        explicit Editor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) {}
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };

    TEST_F (ComboBoxPopupDisplayTest, AComboBoxInAnEditorOpensItsMenuInALayerThatGoesWithTheMenu)
    {
        TestProcessor processor;
        tvrLookAndFeel lf;
        Editor editor (processor);
        juce::Component inner;
        juce::ComboBox box;
        editor.setBounds (100, 300, 400, 300);
        editor.addAndMakeVisible (inner);
        inner.setBounds (0, 0, 400, 300);
        inner.addAndMakeVisible (box);
        box.setBounds (20, 240, 150, 20); // in the lower half: the menu opens upwards, above the box
        box.addItemList ({ "one", "two", "three" }, 1);
        box.setLookAndFeel (&lf);
        editor.addToDesktop (0);
        editor.setVisible (true);
        pumpMessages (50);

        box.showPopup();
        // The last child is the frontmost one. The layer must be there as soon as showPopup
        // returns; the menu inside it may come later, so that is waited for.
        auto* layer = editor.getChildComponent (editor.getNumChildComponents() - 1);
        ASSERT_NE (layer, &inner) << "no layer in the editor";
        juce::Component::SafePointer<juce::Component> safeLayer (layer);
        // The box ends at y 240 + 20 = 260, so the area is 400 x 260 from the editor's top; grown
        // by 2 on each side it becomes 404 x 264 at (-2, -2).
        EXPECT_EQ (layer->getBounds(), juce::Rectangle<int> (-2, -2, 404, 264));
        ASSERT_TRUE (pumpUntil ([&] { return layer->getNumChildComponents() > 0; }));
        auto* menu = layer->getChildComponent (0);
        EXPECT_EQ (menu->getName(), "menu");
        // In layer coordinates: the layer starts at y -2, so 262 here is 260 in the editor.
        EXPECT_LE (menu->getBottom(), 262) << "the menu stays within the layer, above the box";

        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (pumpUntil ([&] { return safeLayer == nullptr; })) << "the layer outlived its menu";
        EXPECT_EQ (editor.getNumChildComponents(), 1);
        box.setLookAndFeel (nullptr);
        editor.removeFromDesktop();
    }
} // namespace
} // namespace tavrin
