/*
 * Copies a command's stored details into the framework's info record.
 */
#include "ui-toolkit/CommandDescription.h"

namespace tavrin
{
void CommandDescription::fillCommandInfo (juce::ApplicationCommandInfo& info) const
{
    info.commandID = commandID;
    info.shortName = shortName;
    info.description = description;
    info.categoryName = category;
    info.defaultKeypresses = defaultKeypresses;
    info.flags = flags;
    // Must follow the flags assignment, which would overwrite the disabled bit set here.
    info.setActive (isEnabled == nullptr || isEnabled());
}
} // namespace tavrin
