#pragma once

#include "JuceHeaders.h"

namespace tavrin
{
// Stores a key-mapping set in the user settings, under "KeyMapping", each time the set changes: only
// the differences from the default mappings. Neither object is owned; both must outlive the saver.
// Message thread only.
class KeyMappingAutoSaver : public juce::ChangeListener
{
public:
    static constexpr const char* settingsKey = "KeyMapping";

    KeyMappingAutoSaver (juce::KeyPressMappingSet& mappingsToWatch, juce::ApplicationProperties& propertiesToSaveInto);
    ~KeyMappingAutoSaver() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    juce::KeyPressMappingSet& mappings;
    juce::ApplicationProperties& properties;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyMappingAutoSaver)
};
} // namespace tavrin
