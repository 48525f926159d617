#pragma once

#include "JuceHeaders.h"

namespace tavrin
{
// One node of a tree of state modules, each keeping its settings in a value tree whose type is the
// module's name. A change reported anywhere climbs to the root (the master), which gathers the whole tree
// and stores it. A module does not own its sub-modules; whichever of a parent and a child is destroyed
// first detaches itself from the other. Message thread only.
class InternalStateModul
{
public:
    explicit InternalStateModul (const juce::Identifier& name, bool isPersistent = true);
    virtual ~InternalStateModul();

    // Reports a change to the parent, with this module's name when the name is empty.
    virtual void stateChanged (const juce::String& name);

    // Detaches the module; a persistent one leaves its settings behind in this module's tree, in the
    // child named after it.
    virtual void removeSubModul (InternalStateModul& module);

    // Attaches the module below this one (detaching it from its former parent). Refused for this module
    // itself or one of its ancestors, which would make the tree a loop.
    bool addSubModul (InternalStateModul& module);

    juce::String getModulName() const;
    void clearParent() noexcept { parent = nullptr; }

    // The module's properties (when persistent), its tree's children and, in the child named after each
    // sub-module, that sub-module's state.
    void writeStateTo (juce::ValueTree& target) const;

    juce::ValueTree& getState() noexcept { return state; }
    bool getIsPersistent() const noexcept { return isPersistent; }
    InternalStateModul* getParent() const noexcept { return parent; }
    const juce::Array<InternalStateModul*>& getSubModules() const noexcept { return subModules; }

protected:
    juce::ValueTree state;
    bool isPersistent;
    InternalStateModul* parent = nullptr;
    juce::Array<InternalStateModul*> subModules;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalStateModul)
};

// The root of a module tree: it saves the whole tree into the user settings of the application
// properties, under its name in the framework's binary value-tree form as base-64 text, at every
// reported change and on its timer (startTimer sets the interval).
class InternalStateMasterModul : public InternalStateModul, public juce::Timer
{
public:
    // The properties stay with the caller and must outlive the master; without them nothing can be
    // saved, and every save says so in the log.
    InternalStateMasterModul (const juce::Identifier& name, juce::ApplicationProperties* properties);
    ~InternalStateMasterModul() override;

    void stateChanged (const juce::String& name) override;
    virtual bool isMasterModul() const { return true; }

    // False (and logged) without application properties or user settings.
    bool saveState();

    // Saves, except while a standalone application is still starting up; a plug-in has no application
    // object and saves.
    void timerCallback() override;

    // The tree that a save stores.
    juce::ValueTree createStateTree() const;

private:
    juce::ApplicationProperties* properties;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalStateMasterModul)
};
} // namespace tavrin
