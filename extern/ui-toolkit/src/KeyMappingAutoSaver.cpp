#include "ui-toolkit/KeyMappingAutoSaver.h"

namespace tavrin
{
KeyMappingAutoSaver::KeyMappingAutoSaver (juce::KeyPressMappingSet& mappingsToWatch,
                                          juce::ApplicationProperties& propertiesToSaveInto)
    : mappings (mappingsToWatch), properties (propertiesToSaveInto)
{
    mappings.addChangeListener (this);
}

KeyMappingAutoSaver::~KeyMappingAutoSaver()
{
    mappings.removeChangeListener (this);
}

void KeyMappingAutoSaver::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &mappings)
        return;

    // Opens the settings files when they are not open yet; null when the properties have no file options.
    auto* settings = properties.getUserSettings();

    if (settings == nullptr)
    {
        juce::Logger::writeToLog ("KeyMappingAutoSaver: no user settings file to store the key mappings in");
        return;
    }

    const auto xml = mappings.createXml (true);
    settings->setValue (settingsKey, xml.get());
}
} // namespace tavrin
