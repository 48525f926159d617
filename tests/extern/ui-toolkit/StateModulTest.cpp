/*
 * Checks that a tree of state modules reports changes upwards and is stored in the application's
 * settings, and that a string list converts between indices and texts. Sub-modules are attached
 * with addSubModul, a change climbs through the parents to the master, and the master writes its
 * tree into a PropertiesFile under its own name. The fixture points the settings at a temporary
 * folder, and savedTree decodes the stored entry so that tests compare what was saved with what
 * was set. Several tests lean on destruction order, because modules hold links to parents and
 * children that may die first. The converter tests stand apart and need no settings.
 */
#include "UiTestHarness.h"

#include "ui-toolkit/InternalStateModul.h"
#include "ui-toolkit/ValueConverter.h"

#include <limits>
#include <memory>
#include <optional>

namespace tavrin
{
namespace
{
    // Application properties in a folder of the test's own, removed afterwards.
    class StateModulTest : public test::UiTest
    {
    protected:
        // Storage parameters must be set before getUserSettings is first called, since the
        // settings object is created from them on demand. The TemporaryFile only supplies a unique
        // path, used here as a directory; being absolute, it replaces the default settings
        // location instead of being appended to it.
        StateModulTest()
        {
            juce::PropertiesFile::Options options;
            options.applicationName = "state-modul-test";
            options.filenameSuffix = ".settings";
            options.folderName = folder.getFile().getFullPathName();
            properties.setStorageParameters (options);
        }

        // The order matters: closing destroys the PropertiesFile, which may write pending changes
        // on its way out. Deleting the folder first could let that late write create it again.
        ~StateModulTest() override
        {
            properties.closeFiles();
            folder.getFile().deleteRecursively();
        }

        // The master's saved tree, decoded as the framework reads it.
        std::optional<juce::ValueTree> savedTree (const juce::String& name)
        {
            // Reads through the same ApplicationProperties object that the masters receive, so it
            // sees a saved value even before it reaches the disk. Returns nullopt when there are
            // no settings, no such key or no decodable text.
            auto* settings = properties.getUserSettings();
            if (settings == nullptr || ! settings->containsKey (name))
                return std::nullopt;

            // The text is the size-prefixed form written by MemoryBlock::toBase64Encoding, not
            // standard Base64. Bytes that do not describe a tree give an invalid ValueTree, so
            // callers check its content as well as has_value().
            juce::MemoryBlock block;
            if (! block.fromBase64Encoding (settings->getValue (name)))
                return std::nullopt;

            return juce::ValueTree::readFromData (block.getData(), block.getSize());
        }

        // Declared before the properties, so it outlives them when the fixture's members are
        // destroyed in reverse order.
        juce::TemporaryFile folder;
        juce::ApplicationProperties properties;
    };

    // Counts the saves of a master.
    struct CountingMaster : InternalStateMasterModul
    {
        using InternalStateMasterModul::InternalStateMasterModul;
        // Records the name first and then forwards to the base class, so the real save still takes
        // place and the tests can look at both the report and its result.
        void stateChanged (const juce::String& name) override
        {
            names.add (name);
            InternalStateMasterModul::stateChanged (name);
        }
        juce::StringArray names;
    };

    // An empty name means "the module that was called": knob.stateChanged ({}) arrives at the
    // master as "Knob". A name that is given passes through unchanged, so "Other" is not replaced
    // by "Panel". The two reports climb two levels and one level.
    TEST_F (StateModulTest, AChangeClimbsToTheMasterWithTheNameOfTheModuleWhereItHappened)
    {
        CountingMaster master ("Master", &properties);
        InternalStateModul panel ("Panel");
        InternalStateModul knob ("Knob");
        ASSERT_TRUE (master.addSubModul (panel));
        ASSERT_TRUE (panel.addSubModul (knob));

        knob.stateChanged ({});
        panel.stateChanged ("Other");
        EXPECT_EQ (master.names, (juce::StringArray { "Knob", "Other" }));
        EXPECT_TRUE (savedTree ("Master").has_value());

        // Loops are refused.
        EXPECT_FALSE (knob.addSubModul (master));
        // The shortest loop, a module under itself. The call before it would close a longer one,
        // master over panel over knob over master.
        EXPECT_FALSE (knob.addSubModul (knob));
    }

    TEST_F (StateModulTest, TheSavedTreeHoldsEveryModuleAndANonPersistentOneKeepsOnlyItsChildrenAndSubModules)
    {
        // States are filled before the modules are attached, so the test also shows that
        // addSubModul carries existing content into what the master saves.
        InternalStateMasterModul master ("Master", &properties);
        InternalStateModul persistent ("Persistent");
        InternalStateModul volatileModule ("Volatile", false);
        InternalStateModul inner ("Inner");
        master.getState().setProperty ("version", 3, nullptr);
        persistent.getState().setProperty ("width", 420, nullptr);
        volatileModule.getState().setProperty ("scroll", 17, nullptr);
        // Row is a child tree of the state, unlike scroll, which is a property. The test needs
        // both, because a non-persistent module treats them differently.
        volatileModule.getState().appendChild (juce::ValueTree ("Row").setProperty ("id", 1, nullptr), nullptr);
        inner.getState().setProperty ("open", true, nullptr);
        master.addSubModul (persistent);
        master.addSubModul (volatileModule);
        // Attached when its parent is already under the master, so a subtree may grow at any level
        // after the first link is made.
        volatileModule.addSubModul (inner);

        ASSERT_TRUE (master.saveState());
        const auto tree = savedTree ("Master");
        ASSERT_TRUE (tree.has_value());
        EXPECT_EQ (tree->getType().toString(), "Master");
        EXPECT_EQ ((int) (*tree)["version"], 3);
        EXPECT_EQ ((int) tree->getChildWithName ("Persistent")["width"], 420);

        // The node of the non-persistent module has to stay in the saved tree although its own
        // property is dropped. Without it, Row and the persistent module Inner below it would have
        // no place to be stored.
        const auto saved = tree->getChildWithName ("Volatile");
        ASSERT_TRUE (saved.isValid());
        EXPECT_FALSE (saved.hasProperty ("scroll"));
        EXPECT_EQ ((int) saved.getChildWithName ("Row")["id"], 1);
        EXPECT_TRUE ((bool) saved.getChildWithName ("Inner")["open"]);
    }

    // The inner blocks end a module's life while the master lives on. Its destructor takes it off
    // the master's list, yet its state stays behind as a child of the master's state, so width 640
    // can still be read and saved later.
    TEST_F (StateModulTest, ARemovedPersistentModuleLeavesItsSettingsWithItsParent)
    {
        InternalStateMasterModul master ("Master", &properties);
        {
            InternalStateModul panel ("Panel");
            panel.getState().setProperty ("width", 640, nullptr);
            master.addSubModul (panel);
        }
        EXPECT_TRUE (master.getSubModules().isEmpty());
        EXPECT_EQ ((int) master.getState().getChildWithName ("Panel")["width"], 640);

        {
            // The counterpart: with false as second argument, the module takes its node away with
            // it.
            InternalStateModul gone ("Gone", false);
            gone.getState().setProperty ("x", 1, nullptr);
            master.addSubModul (gone);
        }
        EXPECT_FALSE (master.getState().getChildWithName ("Gone").isValid());
    }

    TEST_F (StateModulTest, ASubModuleOutlivingItsParentNeverCallsIntoIt)
    {
        // Held by pointers so that the test picks the moment each one dies, independent of the
        // block that holds their parents.
        auto child = std::make_unique<InternalStateModul> ("Child");
        auto grandChild = std::make_unique<InternalStateModul> ("GrandChild");
        {
            InternalStateMasterModul master ("Master", &properties);
            InternalStateModul parent ("Parent");
            master.addSubModul (parent);
            parent.addSubModul (*child);
            child->addSubModul (*grandChild);
        }

        // Both parents are gone: the child was detached, and reports and destruction reach nothing.
        EXPECT_EQ (child->getParent(), nullptr);
        EXPECT_EQ (grandChild->getParent(), child.get());
        // The report goes up to child and ends there, since child no longer has a parent.
        grandChild->stateChanged ({});
        // Destroying the middle module must clear the link of the one below it, or the next reset
        // would reach into freed memory.
        child.reset();
        EXPECT_EQ (grandChild->getParent(), nullptr);
        grandChild.reset();
    }

    TEST_F (StateModulTest, WithoutApplicationPropertiesASaveFailsWithAClearMessage)
    {
        struct Capture : juce::Logger
        {
            void logMessage (const juce::String& m) override { messages.add (m); }
            juce::StringArray messages;
        } capture;
        // The logger is kept as a raw pointer and not owned. It must be reset before capture goes
        // out of scope, and here that happens ahead of the ASSERT, which would leave the function
        // on failure.
        juce::Logger::setCurrentLogger (&capture);

        InternalStateMasterModul master ("Orphan", nullptr);
        InternalStateModul sub ("Sub");
        master.addSubModul (sub);
        EXPECT_FALSE (master.saveState());
        sub.stateChanged ({});
        // No standalone application here: the timer saves (and reports the missing properties).
        master.timerCallback();
        juce::Logger::setCurrentLogger (nullptr);

        // One message for each attempt to save: the direct call, the report from sub and the timer
        // callback. A failed save is thus reported each time, not just once.
        ASSERT_EQ (capture.messages.size(), 3);
        EXPECT_TRUE (capture.messages[0].contains ("no application properties")) << capture.messages[0];
        EXPECT_TRUE (capture.messages[0].contains ("Orphan"));
    }

    TEST_F (StateModulTest, TheTimerSavesWithoutAnApplicationObject)
    {
        InternalStateMasterModul master ("Timed", &properties);
        master.getState().setProperty ("n", 5, nullptr);
        // A precondition of the test: with no application object, the callback goes straight to
        // saving. Calling it directly avoids waiting for a running message loop.
        ASSERT_EQ (juce::JUCEApplicationBase::getInstance(), nullptr);
        master.timerCallback();
        const auto tree = savedTree ("Timed");
        ASSERT_TRUE (tree.has_value());
        EXPECT_EQ ((int) (*tree)["n"], 5);
        EXPECT_TRUE (master.isMasterModul());
    }

    TEST (StringListConverterTest, ConvertsIndicesAndTextsBothWays)
    {
        // "Low" stands at 1 and 3 on purpose. Both indices convert to the same text, but the text
        // converts back to 1, the first match.
        StringListConverter converter ({ "Off", "Low", "High", "Low" });

        struct Case
        {
            int index;
            bool ok;
            std::string text; // expected after convert, starting from "unchanged"
        };

        // With four entries the valid indices are 0 to 3, so -1 and 4 are the nearest wrong ones.
        // A refused index must leave the output text as it was.
        for (const auto& c : { Case { 0, true, "Off" }, Case { 2, true, "High" }, Case { 3, true, "Low" },
                               Case { -1, false, "unchanged" }, Case { 4, false, "unchanged" },
                               Case { std::numeric_limits<int>::min(), false, "unchanged" } })
        {
            std::string text = "unchanged";
            EXPECT_EQ (converter.convert (c.index, text), c.ok) << c.index;
            EXPECT_EQ (text, c.text) << c.index;
        }

        struct BackCase
        {
            std::string text;
            bool ok;
            int index; // expected after convertBack, starting from 99
        };

        // Matching is exact: case and trailing blanks count. The last text has five characters
        // with a zero in the middle; a comparison that stopped at the zero would take it for "Off"
        // and return 0.
        for (const auto& c : { BackCase { "Off", true, 0 }, BackCase { "High", true, 2 }, BackCase { "Low", true, 1 },
                               BackCase { "low", false, 99 }, BackCase { "", false, 99 }, BackCase { "Off ", false, 99 },
                               BackCase { std::string ("Off\0x", 5), false, 99 } })
        {
            int index = 99;
            EXPECT_EQ (converter.convertBack (c.text, index), c.ok) << c.text;
            EXPECT_EQ (index, c.index) << c.text;
        }

        // Both ways round for every choice of a list without repeats.
        StringListConverter unique ({ "a", "bb", "ccc" });
        for (int i = 0; i < 3; ++i)
        {
            std::string text;
            int back = -1;
            ASSERT_TRUE (unique.convert (i, text));
            ASSERT_TRUE (unique.convertBack (text, back));
            EXPECT_EQ (back, i);
        }

        // A default-constructed converter has no entries, so even index 0 is out of range.
        StringListConverter empty;
        std::string text = "x";
        EXPECT_FALSE (empty.convert (0, text));
    }
} // namespace
} // namespace tavrin
