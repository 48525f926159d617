#pragma once

#include "EditorSpec.h"

#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <memory>
#include <optional>

// The per-user preferences shared by every instance the user runs: whether tooltips are shown and the
// default editor size. They live in "TALVO SPLIT 2.settings" under the per-user application-data
// folder, and every change is on disk when its setter returns.
//
// Each processor owns one Settings, all on the same file. Before writing, a Settings takes over what
// the others have written since, so that a stale copy never overwrites them; what one instance changes
// is otherwise seen by the others only once they write or are constructed anew.
//
// Message thread only.
class Settings
{
public:
    class Listener
    {
    public:
        virtual void settingsChanged() = 0;

    protected:
        ~Listener() = default;
    };

    Settings();
    ~Settings();

    // True when the file has no value yet.
    bool areTooltipsEnabled() const;
    // Notifies every listener, also when the value did not change.
    void setTooltipsEnabled (bool enabled);

    // Empty when the user has saved no default size.
    std::optional<EditorSpec> getCustomUserEditorSpec() const;
    // An empty optional removes the user's default size.
    void setCustomUserEditorSpec (std::optional<EditorSpec> spec);

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // <application data>/tavrin/TALVO SPLIT 2, or an empty juce::File when the system has no
    // application-data folder; the settings are then kept in memory for the session.
    static juce::File getUserAppDataFolder();

private:
    void write (const juce::String& key, std::optional<juce::String> value);
    void flush();
    void takeStoredValues();
    void notifyListeners();

    juce::ApplicationProperties properties;
    std::unique_ptr<juce::PropertiesFile> sessionSettings; // only when there is no folder to keep a file in
    juce::PropertiesFile* userSettings = nullptr;
    juce::ListenerList<Listener> listeners;

    // Changes made here that are not yet on disk; they survive a failed write and are merged again
    // into what the file holds at the next attempt.
    std::map<juce::String, std::optional<juce::String>> unsavedChanges;

    JUCE_DECLARE_NON_COPYABLE (Settings)
};
