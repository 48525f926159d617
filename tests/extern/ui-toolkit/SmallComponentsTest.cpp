#include "UiTestHarness.h"

#include "ui-toolkit/BasePeer.h"
#include "ui-toolkit/BlurredPath.h"
#include "ui-toolkit/ComponentHelpers.h"
#include "ui-toolkit/KeyMappingAutoSaver.h"
#include "ui-toolkit/MultiTextButton.h"

#include <algorithm>
#include <vector>

namespace tavrin
{
namespace
{
    using SmallComponentsTest = test::UiTest;

    TEST_F (SmallComponentsTest, BlurredPathKeepsThePathAndALocalCopyAtTheRoundedCorner)
    {
        juce::Path path;
        path.addRectangle (10.4f, 20.6f, 5.0f, 5.0f);
        const juce::DropShadow shadow (juce::Colours::black, 3, { 1, 1 });
        BlurredPath blurred (path, shadow);

        EXPECT_EQ (blurred.getDrawableBounds(), path.getBounds());
        EXPECT_EQ (blurred.getOutlineAsPath(), path);
        const auto local = blurred.getLocalPath().getBounds();
        EXPECT_NEAR (local.getX(), 0.4f, 1e-5f); // moved by (-10, -21)
        EXPECT_NEAR (local.getY(), -0.4f, 1e-5f);

        juce::Path other;
        other.addRectangle (0.0f, 0.0f, 1.0f, 1.0f);
        BlurredPath given (path, other, shadow);
        EXPECT_EQ (given.getLocalPath(), other) << "both paths as given";

        const auto copy = blurred.createCopy();
        auto* blurredCopy = dynamic_cast<BlurredPath*> (copy.get());
        ASSERT_NE (blurredCopy, nullptr);
        EXPECT_EQ (blurredCopy->getPath(), path);
        EXPECT_EQ (blurredCopy->getLocalPath(), blurred.getLocalPath());
        EXPECT_EQ (blurredCopy->getShadow().colour, shadow.colour);
        EXPECT_EQ (blurredCopy->getShadow().radius, shadow.radius);
        EXPECT_EQ (blurredCopy->getShadow().offset, shadow.offset);
    }

    TEST_F (SmallComponentsTest, BlurredPathPaintsOnlyTheShadowWhereThePathLies)
    {
        juce::Path path;
        path.addRectangle (20.0f, 20.0f, 20.0f, 20.0f);
        juce::DrawableComposite root;
        root.addAndMakeVisible (new BlurredPath (path, juce::DropShadow (juce::Colours::red, 2, { 0, 10 })));

        juce::Image image (juce::Image::ARGB, 60, 80, true);
        {
            juce::Graphics g (image);
            root.draw (g, 1.0f);
        }
        EXPECT_TRUE (test::coloursNear (image.getPixelAt (30, 40), juce::Colours::red)) << "moved down by 10";
        EXPECT_EQ (image.getPixelAt (30, 22).getAlpha(), 0) << "the path itself is not filled";
        EXPECT_GT (image.getPixelAt (30, 51).getAlpha(), 0) << "past the path's own bounds";
    }

    struct Counter : MultiTextButton::Listener
    {
        void multiTextButtonStateChanged (MultiTextButton& b) override { seen.push_back (b.getState()); }
        std::vector<int> seen;
    };

    TEST_F (SmallComponentsTest, MultiTextButtonSwitchesCaptionsAndTellsItsListeners)
    {
        MultiTextButton button ({ "One", "Two", "Three" }, 1);
        Counter counter;
        button.addListener (&counter);
        EXPECT_EQ (button.getButtonText(), "Two");

        struct Step
        {
            int index; // -1: nextState
            int state;
            const char* text;
            bool told;
        };

        for (const auto& s : { Step { 1, 1, "Two", false }, Step { 5, 1, "Two", false }, Step { -2, 1, "Two", false },
                               Step { 0, 0, "One", true }, Step { -1, 1, "Two", true }, Step { -1, 2, "Three", true },
                               Step { -1, 0, "One", true } })
        {
            const auto before = counter.seen.size();
            if (s.index == -1)
                button.nextState();
            else
                button.setState (s.index);

            EXPECT_EQ (button.getState(), s.state);
            EXPECT_EQ (button.getButtonText(), s.text);
            EXPECT_EQ (counter.seen.size() > before, s.told) << s.index;
        }

        button.removeListener (&counter);
        button.nextState();
        EXPECT_EQ (counter.seen.size(), 4u);

        MultiTextButton single ({ "Only" });
        single.addListener (&counter);
        single.nextState();
        EXPECT_EQ (counter.seen.size(), 4u) << "wrapping onto the same caption tells no one";

        MultiTextButton none ({});
        none.nextState();
        EXPECT_EQ (none.getIdealWidth(), 16);
        EXPECT_EQ (none.getButtonText(), "");
    }

    TEST_F (SmallComponentsTest, MultiTextButtonIdealWidthIsTheWidestCaptionPlusSixteen)
    {
        MultiTextButton button ({ "i", "WWWWWW", "ab" });
        button.setSize (100, 24);
        const auto font = button.getLookAndFeel().getTextButtonFont (button, 24);
        const auto widest = (int) std::ceil (font.getStringWidthFloat ("WWWWWW"));
        EXPECT_GT (widest, 30);
        EXPECT_EQ (button.getIdealWidth(), widest + 16);
    }

    TEST_F (SmallComponentsTest, FindsTheFirstBasePeerDepthFirst)
    {
        juce::Component root, a, a1;
        BasePeer deep, shallow;
        root.addChildComponent (a);
        a.addChildComponent (a1);
        a1.addChildComponent (deep);
        root.addChildComponent (shallow);

        EXPECT_EQ (findFirstBasePeer (root), &deep) << "depth first, in child order";
        EXPECT_EQ (findFirstBasePeer (a1), &deep);
        a1.removeChildComponent (&deep);
        EXPECT_EQ (findFirstBasePeer (root), &shallow);
        EXPECT_EQ (findFirstBasePeer (shallow), nullptr) << "only descendants";
    }

    TEST_F (SmallComponentsTest, SortingByIndexInParentGivesTheZOrder)
    {
        juce::Component parent, a, b, c, orphan;
        parent.addChildComponent (a);
        parent.addChildComponent (b);
        parent.addChildComponent (c);
        b.toBack();

        std::vector<juce::Component*> components { &a, &c, &b };
        std::sort (components.begin(), components.end(), compareByIndexInParent);
        EXPECT_EQ (components, (std::vector<juce::Component*> { &b, &a, &c }));

        EXPECT_FALSE (compareByIndexInParent (&orphan, &orphan));
        EXPECT_FALSE (compareByIndexInParent (&orphan, &a)) << "one without a parent";
        EXPECT_FALSE (compareByIndexInParent (&a, &orphan));
    }

    TEST_F (SmallComponentsTest, FitsADrawableCentredKeepingProportions)
    {
        juce::Component component;
        component.setSize (40, 20);
        juce::DrawablePath drawable;
        juce::Path square;
        square.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
        drawable.setPath (square);

        fitDrawableOnResize (component, &drawable);
        const auto fitted = drawable.getDrawableBounds().transformedBy (drawable.getTransform());
        EXPECT_EQ (fitted, juce::Rectangle<float> (10.0f, 0.0f, 20.0f, 20.0f));
        fitDrawableOnResize (component, nullptr);
    }

    class KeyMappingAutoSaverTest : public test::UiTest
    {
    protected:
        KeyMappingAutoSaverTest()
        {
            juce::PropertiesFile::Options options;
            options.applicationName = "KeyMappingAutoSaverTest";
            options.filenameSuffix = ".settings";
            options.folderName = folder.getFullPathName(); // absolute: stays inside the test's folder
            properties.setStorageParameters (options);

            juce::ApplicationCommandInfo info (1);
            info.setInfo ("Do", "Does it", "Test", 0);
            info.addDefaultKeypress ('d', juce::ModifierKeys::commandModifier);
            commands.registerCommand (info);
        }

        ~KeyMappingAutoSaverTest() override
        {
            properties.closeFiles();
            folder.deleteRecursively();
        }

        juce::String stored() { return properties.getUserSettings()->getValue (KeyMappingAutoSaver::settingsKey); }

        juce::File folder = juce::File::createTempFile ("key-mapping-test");
        juce::ApplicationProperties properties;
        juce::ApplicationCommandManager commands;
    };

    TEST_F (KeyMappingAutoSaverTest, StoresOnlyTheChangesFromTheDefaultMappings)
    {
        auto& mappings = *commands.getKeyMappings();
        KeyMappingAutoSaver saver (mappings, properties);

        mappings.addKeyPress (1, juce::KeyPress ('x', juce::ModifierKeys::commandModifier, 0));
        ASSERT_TRUE (pumpUntil ([&] { return stored().isNotEmpty(); }));
        const auto xml = juce::parseXML (stored());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getNumChildElements(), 1) << stored();
        EXPECT_TRUE (stored().containsIgnoreCase ("x")) << stored();

        // Another broadcaster's change is not the watched mappings'.
        properties.getUserSettings()->removeValue (KeyMappingAutoSaver::settingsKey);
        saver.changeListenerCallback (nullptr);
        EXPECT_TRUE (stored().isEmpty());
    }

    TEST_F (KeyMappingAutoSaverTest, StopsListeningWhenDestroyedAndCopesWithoutASettingsFile)
    {
        auto& mappings = *commands.getKeyMappings();
        {
            KeyMappingAutoSaver saver (mappings, properties);
        }
        mappings.addKeyPress (1, juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0));
        pumpMessages (100);
        EXPECT_TRUE (stored().isEmpty());

        juce::ApplicationProperties unconfigured; // no file options: nothing to store into
        KeyMappingAutoSaver saver (mappings, unconfigured);
        saver.changeListenerCallback (&mappings);
        SUCCEED();
    }
} // namespace
} // namespace tavrin
