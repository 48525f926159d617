/*
 * Links modules into a tree and gathers their states into one ValueTree. A change notice climbs
 * from parent to parent until a master module turns it into a save, and the master's timer saves
 * as well. The links are plain pointers in both directions, which the destructor undoes on both
 * sides.
 */
#include "ui-toolkit/InternalStateModul.h"

namespace tavrin
{
InternalStateModul::InternalStateModul (const juce::Identifier& name, bool persistent)
    : state (name), isPersistent (persistent)
{
}

InternalStateModul::~InternalStateModul()
{
    // The parent still sees this module whole: its sub-modules are detached only afterwards.
    if (parent != nullptr)
        parent->removeSubModul (*this);

    // Sub-modules destroyed later must not call back into this one.
    for (auto* sub : subModules)
        if (sub != nullptr && sub->parent == this)
            sub->clearParent();

    subModules.clear();
}

juce::String InternalStateModul::getModulName() const
{
    return state.getType().toString();
}

void InternalStateModul::stateChanged (const juce::String& name)
{
    // An empty name is filled in by the first module on the way up, so the ancestors learn where
    // the change began.
    if (parent != nullptr)
        parent->stateChanged (name.isEmpty() ? getModulName() : name);
}

bool InternalStateModul::addSubModul (InternalStateModul& module)
{
    // Refuses the module itself and any of its ancestors, which would close a loop and make the
    // walks up and down endless.
    for (auto* m = this; m != nullptr; m = m->parent)
        if (m == &module)
            return false;

    if (module.parent == this)
        return true;

    // Leaving the old parent first also lets it keep a copy of a persistent module's state.
    if (module.parent != nullptr)
        module.parent->removeSubModul (module);

    module.parent = this;
    subModules.add (&module);
    return true;
}

void InternalStateModul::removeSubModul (InternalStateModul& module)
{
    module.parent = nullptr;
    subModules.removeFirstMatchingValue (&module);

    if (module.isPersistent)
    {
        // The state stays behind in this module's tree, so later saves still contain it.
        auto child = state.getOrCreateChildWithName (module.state.getType(), nullptr);
        module.writeStateTo (child);
    }
}

void InternalStateModul::writeStateTo (juce::ValueTree& target) const
{
    if (isPersistent && target != state)
    {
        if (state.isValid())
            target.copyPropertiesFrom (state, nullptr);
        else
            target.removeAllProperties (nullptr);
    }

    // Children go in whatever isPersistent says.
    for (const auto& child : state)
        target.appendChild (child.createCopy(), nullptr);

    // Sub-modules come after the stored children, so a persistent one replaces the properties of a
    // child with its name that was just copied.
    for (auto* sub : subModules)
    {
        auto child = target.getOrCreateChildWithName (sub->state.getType(), nullptr);
        sub->writeStateTo (child);
    }
}

InternalStateMasterModul::InternalStateMasterModul (const juce::Identifier& name, juce::ApplicationProperties* props)
    : InternalStateModul (name, true), properties (props)
{
}

InternalStateMasterModul::~InternalStateMasterModul()
{
    stopTimer();
}

void InternalStateMasterModul::stateChanged (const juce::String&)
{
    saveState();
}

void InternalStateMasterModul::timerCallback()
{
    // The timer is not stopped, so a later tick saves once the application has started.
    if (auto* app = juce::JUCEApplicationBase::getInstance(); app != nullptr && app->isInitialising())
        return;

    saveState();
}

juce::ValueTree InternalStateMasterModul::createStateTree() const
{
    juce::ValueTree tree (state.getType());
    writeStateTo (tree);
    return tree;
}

bool InternalStateMasterModul::saveState()
{
    juce::MemoryBlock block;
    {
        // The inner scope destroys the stream before the block is read, which trims the block to
        // the size written.
        juce::MemoryOutputStream stream (block, false);
        createStateTree().writeToStream (stream);
    }

    if (properties == nullptr)
    {
        juce::Logger::writeToLog ("InternalStateMasterModul '" + getModulName()
                                  + "': no application properties to save the state into");
        return false;
    }

    auto* settings = properties->getUserSettings();

    if (settings == nullptr)
    {
        juce::Logger::writeToLog ("InternalStateMasterModul '" + getModulName() + "': no user settings to save the state into");
        return false;
    }

    // The module name is the key, so masters with equal names would overwrite each other. The true
    // below means the value was handed to the settings, not that a file was written.
    settings->setValue (getModulName(), block.toBase64Encoding());
    return true;
}
} // namespace tavrin
