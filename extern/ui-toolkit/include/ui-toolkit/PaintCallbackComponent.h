#pragma once

#include "JuceHeaders.h"

#include <functional>

namespace tavrin
{
// A component painted by a function of its owner, given the graphics context and the local bounds.
class PaintCallbackComponent : public juce::Component
{
public:
    using PaintFunction = std::function<void (juce::Graphics&, juce::Rectangle<int>)>;

    explicit PaintCallbackComponent (PaintFunction function = {});

    void setPaintFunction (PaintFunction function);

    // Without a function nothing is painted: an exception thrown out of a paint call would end the host.
    void paint (juce::Graphics& g) override;

private:
    PaintFunction paintFunction;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PaintCallbackComponent)
};
} // namespace tavrin
