/*
 * Keeps the preferences in a properties file, or in memory when there is no folder for one;
 * userSettings points at whichever is in use. A setter hands its change to write, which records it
 * in unsavedChanges and calls flush. flush rereads the file, lays the pending changes over it and
 * saves, and forgets them only once the save has succeeded. Listeners are told afterwards, so they
 * read the new values.
 */
#include "Settings.h"

#include "PlatformFolders.h"

namespace
{
// These strings make up the file's path and the keys in it; changing one leaves users' saved
// values behind under the old name.
const juce::String applicationName { "TALVO SPLIT 2" };
const juce::String tooltipsKey { "areTooltipsEnabled" };
const juce::String customUserEditorSpecKey { "customUserEditorSpec" };

juce::PropertiesFile::Options makeOptions (const juce::File& folder)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    // A full path takes the place of the framework's own base folder, because appending an
    // absolute path to a folder yields that absolute path.
    options.folderName = folder.getFullPathName();
    options.osxLibrarySubFolder = "Application Support/" + applicationName;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // flush saves at once, so this delay is only a fallback. With 0 the framework would save
    // inside each setValue, before all pending changes have been merged.
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsCompressedBinary;
    options.processLock = nullptr;
    return options;
}

void log (const juce::String& message) { juce::Logger::writeToLog (applicationName + " settings: " + message); }
} // namespace

Settings::Settings()
{
    const auto folder = getUserAppDataFolder();
    const auto options = makeOptions (folder);

    if (folder == juce::File())
    {
        // Without a base folder the path would lose its root and land in whatever folder is current
        // (or at the drive's root); a properties file without a file is kept in memory instead.
        log ("no per-user application-data folder; settings are kept for this session only");
        sessionSettings = std::make_unique<juce::PropertiesFile> (juce::File(), options);
        userSettings = sessionSettings.get();
        return;
    }

    // Must come before getUserSettings, which opens the file from these options. The returned
    // object belongs to properties.
    properties.setStorageParameters (options);
    userSettings = properties.getUserSettings();

    // A file that does not exist yet counts as valid, so a first run logs nothing.
    if (! userSettings->isValidFile())
        log ("could not read " + userSettings->getFile().getFullPathName() + "; using the defaults");
}

Settings::~Settings()
{
    // A last attempt for changes whose earlier write failed; with none pending it does not touch
    // the file.
    flush();
}

juce::File Settings::getUserAppDataFolder()
{
    const auto base = PlatformFolders::getUserApplicationDataDirectory();

    if (base == juce::File())
        return {};

    return base.getChildFile ("tavrin").getChildFile (applicationName);
}

bool Settings::areTooltipsEnabled() const
{
    return userSettings->getBoolValue (tooltipsKey, true);
}

void Settings::setTooltipsEnabled (bool enabled)
{
    // getBoolValue reads the text as an integer, so it has to be a digit: "true" would read as 0
    // and so as false.
    write (tooltipsKey, juce::String (enabled ? "1" : "0"));
    notifyListeners();
}

std::optional<EditorSpec> Settings::getCustomUserEditorSpec() const
{
    // Held across both calls so that the key cannot vanish between the check and the read; the
    // lock is re-entrant, so the calls can take it again.
    const juce::ScopedLock lock (userSettings->getLock());

    if (! userSettings->containsKey (customUserEditorSpecKey))
        return {};

    return EditorSpec::fromVar (userSettings->getValue (customUserEditorSpecKey));
}

void Settings::setCustomUserEditorSpec (std::optional<EditorSpec> spec)
{
    // Read before the write, because write may bring in another instance's values. If this copy
    // says true and the file says false, saving a size flips the tooltips and listeners are told;
    // a new size alone notifies nobody.
    const auto tooltipsBefore = areTooltipsEnabled();

    write (customUserEditorSpecKey, spec.has_value() ? std::optional (EditorSpec::toVar (*spec).toString()) : std::nullopt);

    // Another instance may have switched the tooltips since this one last looked at the file.
    if (areTooltipsEnabled() != tooltipsBefore)
        notifyListeners();
}

// Listeners are not owned, so each must remove itself before it is destroyed.
void Settings::addListener (Listener* listener) { listeners.add (listener); }
void Settings::removeListener (Listener* listener) { listeners.remove (listener); }

// GCC 12 takes the framework's self-unlinking listener iterator for a dangling pointer.
#if defined(__GNUC__) && ! defined(__clang__) && __GNUC__ >= 12
    #pragma GCC diagnostic push
    #pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
void Settings::notifyListeners()
{
    listeners.call ([] (Listener& listener) { listener.settingsChanged(); });
}
#if defined(__GNUC__) && ! defined(__clang__) && __GNUC__ >= 12
    #pragma GCC diagnostic pop
#endif

void Settings::write (const juce::String& key, std::optional<juce::String> value)
{
    // One entry per key, so a later change replaces a pending one. An empty value is a recorded
    // removal, not the absence of a change.
    unsavedChanges[key] = std::move (value);
    flush();
}

void Settings::flush()
{
    if (unsavedChanges.empty())
        return;

    // Has to run before the pending changes are applied, since it replaces the whole set and would
    // wipe them out.
    takeStoredValues();

    {
        const juce::ScopedLock lock (userSettings->getLock());

        for (const auto& [key, value] : unsavedChanges)
        {
            if (value.has_value())
                userSettings->setValue (key, *value);
            else
                userSettings->removeValue (key);
        }
    }

    // An unchanged value leaves nothing to write.
    if (userSettings->saveIfNeeded())
    {
        properties.saveIfNeeded();
        unsavedChanges.clear();
    }
    else
    {
        const auto file = userSettings->getFile();
        log ("could not write " + (file == juce::File() ? juce::String ("the settings (no folder)") : file.getFullPathName())
             + "; the change is kept for this session");
    }
}

void Settings::takeStoredValues()
{
    const auto file = userSettings->getFile();

    // Settings held in memory have no file from which to take newer values, so they stay as they
    // are.
    if (file == juce::File())
        return;

    // A missing file holds nothing, so it replaces everything; one that cannot be read replaces nothing.
    juce::PropertiesFile stored (file, makeOptions (file.getParentDirectory()));

    if (! stored.isValidFile())
        return;

    const juce::ScopedLock lock (userSettings->getLock());
    // Assigning the whole set bypasses setValue, so taking over the file's values does not by
    // itself mark anything for saving; only a pending change that differs from them does.
    userSettings->getAllProperties() = stored.getAllProperties();
}
