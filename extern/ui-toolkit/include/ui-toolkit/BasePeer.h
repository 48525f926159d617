#pragma once

#include "JuceHeaders.h"

namespace tavrin
{
// The toolkit's plug-in window type: the component that stands for a plug-in's window, which floating
// panels look for on the desktop.
class BasePeer : public juce::Component
{
public:
    using juce::Component::Component;
    ~BasePeer() override = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BasePeer)
};
} // namespace tavrin
