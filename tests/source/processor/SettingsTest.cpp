#include "PlatformFolders.h"
#include "Settings.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using TestSupport::CapturingLogger;

struct CountingListener : Settings::Listener
{
    virtual ~CountingListener() = default;
    void settingsChanged() override { ++calls; }
    int calls = 0;
};

// Every test gets an application-data folder of its own that does not exist yet, like a fresh
// account's configuration folder.
class SettingsFile : public ::testing::Test
{
protected:
    SettingsFile()
    {
        // ctest runs every case in a process of its own, several at once: the name must not collide.
        const auto unique = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
        root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("talvo-settings-test-" + unique);
        EXPECT_TRUE (root.createDirectory());
        EXPECT_TRUE (root.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0);
        appData = root.getChildFile ("config");
        PlatformFolders::overrideUserApplicationDataDirectory (appData);
    }

    ~SettingsFile() override
    {
        PlatformFolders::overrideUserApplicationDataDirectory (std::nullopt);
        root.deleteRecursively();
    }

    juce::File settingsFile() const { return appData.getChildFile ("tavrin/TALVO SPLIT 2/TALVO SPLIT 2.settings"); }

    // What another program reading the file would see.
    juce::StringPairArray storedValues() const
    {
        juce::PropertiesFile::Options options;
        juce::PropertiesFile file (settingsFile(), options);
        EXPECT_TRUE (file.isValidFile());
        return file.getAllProperties();
    }

    void writeFile (const juce::StringPairArray& values) const
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsCompressedBinary;
        juce::PropertiesFile file (settingsFile(), options);

        for (const auto& key : values.getAllKeys())
            file.setValue (key, values[key]);

        ASSERT_TRUE (file.save());
    }

    juce::File root, appData;
};

TEST_F (SettingsFile, LivesInTheApplicationDataFolderUnderTheMakerAndProduct)
{
    EXPECT_EQ (Settings::getUserAppDataFolder(), appData.getChildFile ("tavrin").getChildFile ("TALVO SPLIT 2"));
}

TEST_F (SettingsFile, WithoutAFileTooltipsAreOnAndThereIsNoUserSize)
{
    {
        Settings settings;
        EXPECT_TRUE (settings.areTooltipsEnabled());
        EXPECT_FALSE (settings.getCustomUserEditorSpec().has_value());
    }

    // Reading alone writes nothing.
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (SettingsFile, ChangesAreOnDiskWhenTheSetterReturnsAndReadBackByTheNextInstance)
{
    {
        Settings settings;
        settings.setTooltipsEnabled (false);
        settings.setCustomUserEditorSpec (EditorSpec { 600, 1.25f });

        ASSERT_TRUE (settingsFile().existsAsFile());
        const auto stored = storedValues();
        EXPECT_EQ (stored.size(), 2);
        EXPECT_EQ (stored["areTooltipsEnabled"], "0");
        EXPECT_EQ (stored["customUserEditorSpec"], "600|1.25");

        // Compressed binary storage: the framework's magic "CPRP" comes first.
        juce::MemoryBlock bytes;
        ASSERT_TRUE (settingsFile().loadFileAsData (bytes));
        EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), 4), "CPRP");
    }

    Settings next;
    EXPECT_FALSE (next.areTooltipsEnabled());
    ASSERT_TRUE (next.getCustomUserEditorSpec().has_value());
    EXPECT_EQ (*next.getCustomUserEditorSpec(), (EditorSpec { 600, 1.25f }));

    next.setTooltipsEnabled (true);
    EXPECT_EQ (storedValues()["areTooltipsEnabled"], "1");
}

TEST_F (SettingsFile, EmptySizeRemovesTheKey)
{
    Settings settings;
    settings.setCustomUserEditorSpec (EditorSpec { 700, 1.5f });
    settings.setCustomUserEditorSpec (std::nullopt);
    EXPECT_FALSE (settings.getCustomUserEditorSpec().has_value());
    EXPECT_FALSE (storedValues().containsKey ("customUserEditorSpec"));
    EXPECT_FALSE (Settings().getCustomUserEditorSpec().has_value());
}

TEST_F (SettingsFile, KeysAreCaseSensitiveAndMalformedSizesReadAsTheFallback)
{
    juce::StringPairArray values (false);
    values.set ("AreTooltipsEnabled", "0");
    values.set ("CustomUserEditorSpec", "600|1.25");
    writeFile (values);

    {
        Settings settings;
        EXPECT_TRUE (settings.areTooltipsEnabled());
        EXPECT_FALSE (settings.getCustomUserEditorSpec().has_value());
    }

    values.set ("customUserEditorSpec", "wide");
    writeFile (values);
    Settings settings;
    ASSERT_TRUE (settings.getCustomUserEditorSpec().has_value());
    EXPECT_EQ (*settings.getCustomUserEditorSpec(), (EditorSpec { 0, 1.0f }));
}

TEST_F (SettingsFile, TooltipChangesNotifyEveryListenerEvenWhenUnchanged)
{
    Settings settings;
    CountingListener first, second;
    settings.addListener (&first);
    settings.addListener (&second);
    settings.addListener (&first); // no duplicates

    settings.setTooltipsEnabled (false);
    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 1);
    ASSERT_TRUE (settingsFile().existsAsFile());

    // The same value again: everyone hears of it, but the file is not rewritten.
    const juce::Time longAgo (2001, 0, 1, 0, 0);
    ASSERT_TRUE (settingsFile().setLastModificationTime (longAgo));
    settings.setTooltipsEnabled (false);
    EXPECT_EQ (first.calls, 2);
    EXPECT_EQ (second.calls, 2);
    EXPECT_EQ (settingsFile().getLastModificationTime(), longAgo);

    // The size is nobody's business but the editor's, which asks for it when it needs it.
    settings.setCustomUserEditorSpec (EditorSpec { 600, 1.0f });
    EXPECT_EQ (first.calls, 2);

    settings.removeListener (&second);
    settings.setTooltipsEnabled (true);
    EXPECT_EQ (first.calls, 3);
    EXPECT_EQ (second.calls, 2);
    EXPECT_EQ (storedValues()["areTooltipsEnabled"], "1");
}

TEST_F (SettingsFile, ListenerMayRemoveItselfDuringTheNotification)
{
    Settings settings;

    struct Leaving : Settings::Listener
    {
        explicit Leaving (Settings& s) : owner (s) {}
        virtual ~Leaving() = default;
        void settingsChanged() override
        {
            ++calls;
            owner.removeListener (this);
        }
        Settings& owner;
        int calls = 0;
    } leaving { settings };

    CountingListener staying;
    settings.addListener (&leaving);
    settings.addListener (&staying);
    settings.setTooltipsEnabled (false);
    settings.setTooltipsEnabled (true);
    EXPECT_EQ (leaving.calls, 1);
    EXPECT_EQ (staying.calls, 2);
}

TEST_F (SettingsFile, InstancesOfOneProcessDoNotOverwriteEachOthersChanges)
{
    Settings first;
    Settings second;
    CountingListener secondsEditor;
    second.addListener (&secondsEditor);

    first.setTooltipsEnabled (false);
    // Reads still come from what an instance loaded, until it writes.
    EXPECT_TRUE (second.areTooltipsEnabled());

    second.setCustomUserEditorSpec (EditorSpec { 600, 1.25f });
    EXPECT_EQ (storedValues()["areTooltipsEnabled"], "0");
    EXPECT_EQ (storedValues()["customUserEditorSpec"], "600|1.25");

    // Writing took over the other's tooltip change, and the editor hears of it.
    EXPECT_FALSE (second.areTooltipsEnabled());
    EXPECT_EQ (secondsEditor.calls, 1);

    // A removal made elsewhere is not brought back by a stale copy either.
    first.setCustomUserEditorSpec (std::nullopt);
    second.setTooltipsEnabled (true);
    EXPECT_FALSE (storedValues().containsKey ("customUserEditorSpec"));
    EXPECT_EQ (storedValues()["areTooltipsEnabled"], "1");

    Settings third;
    EXPECT_TRUE (third.areTooltipsEnabled());
    EXPECT_FALSE (third.getCustomUserEditorSpec().has_value());
}

TEST_F (SettingsFile, FailedWriteIsLoggedAndKeptUntilAWriteSucceeds)
{
    // A plain file where the folder should be: the folder can never be created, whoever runs the test.
    ASSERT_TRUE (appData.create());

    CapturingLogger logger;
    {
        Settings settings;
        settings.setTooltipsEnabled (false);
        EXPECT_TRUE (logger.contains ("could not write"));
        EXPECT_TRUE (logger.contains (settingsFile().getFullPathName()));
        EXPECT_FALSE (settings.areTooltipsEnabled());

        // Once the folder can be made, the next write carries the earlier change too.
        ASSERT_TRUE (appData.deleteFile());
        settings.setCustomUserEditorSpec (EditorSpec { 600, 1.25f });
    }

    EXPECT_EQ (storedValues()["areTooltipsEnabled"], "0");
    EXPECT_EQ (storedValues()["customUserEditorSpec"], "600|1.25");
}

TEST_F (SettingsFile, PendingChangeIsWrittenWhenTheSettingsGo)
{
    ASSERT_TRUE (appData.create());
    {
        CapturingLogger logger;
        Settings settings;
        settings.setCustomUserEditorSpec (EditorSpec { 500, 2.0f });
        ASSERT_TRUE (appData.deleteFile());
    }

    EXPECT_EQ (storedValues()["customUserEditorSpec"], "500|2");
}

TEST_F (SettingsFile, UnreadableFileGivesTheDefaultsAndIsReplacedOnTheNextWrite)
{
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (settingsFile().replaceWithText ("not a settings file"));

    CapturingLogger logger;
    Settings settings;
    EXPECT_TRUE (logger.contains ("could not read"));
    EXPECT_TRUE (settings.areTooltipsEnabled());

    settings.setTooltipsEnabled (false);
    EXPECT_EQ (storedValues()["areTooltipsEnabled"], "0");
}

TEST_F (SettingsFile, WithoutAnApplicationDataFolderNothingIsWrittenAnywhere)
{
    PlatformFolders::overrideUserApplicationDataDirectory (juce::File());
    const auto previousWorkingDirectory = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (root.setAsCurrentWorkingDirectory());

    CapturingLogger logger;
    {
        EXPECT_EQ (Settings::getUserAppDataFolder(), juce::File());

        Settings settings;
        EXPECT_TRUE (logger.contains ("no per-user application-data folder"));
        settings.setTooltipsEnabled (false);
        settings.setCustomUserEditorSpec (EditorSpec { 600, 1.25f });

        // The values hold for the session.
        EXPECT_FALSE (settings.areTooltipsEnabled());
        EXPECT_EQ (settings.getCustomUserEditorSpec(), (EditorSpec { 600, 1.25f }));
        EXPECT_TRUE (logger.contains ("could not write"));
    }

    previousWorkingDirectory.setAsCurrentWorkingDirectory();

    juce::Array<juce::File> created;
    root.findChildFiles (created, juce::File::findFilesAndDirectories, true);
    EXPECT_TRUE (created.isEmpty()) << created.getFirst().getFullPathName();
    EXPECT_FALSE (juce::File ("/tavrin").exists());
    EXPECT_FALSE (juce::File ("~/.TALVO SPLIT 2").exists());
}
} // namespace
