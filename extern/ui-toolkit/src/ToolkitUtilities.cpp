#include "ui-toolkit/ToolkitUtilities.h"

namespace tavrin
{
void writeToLog (const juce::String& text)
{
    juce::Logger::writeToLog (text); // the debug output when no logger is set
}

void clearLookAndFeel (juce::Component& component)
{
    // The framework compares with its weak reference: nothing happens when no look-and-feel of the
    // component's own is set or when it has been deleted.
    component.setLookAndFeel (nullptr);
}
} // namespace tavrin
