/*
 * A component that leaves its painting to a replaceable function, repaints when that function
 * changes, and draws nothing without one.
 */
#include "ui-toolkit/PaintCallbackComponent.h"

namespace tavrin
{
PaintCallbackComponent::PaintCallbackComponent (PaintFunction function) : paintFunction (std::move (function))
{
}

void PaintCallbackComponent::setPaintFunction (PaintFunction function)
{
    paintFunction = std::move (function);
    repaint();
}

void PaintCallbackComponent::paint (juce::Graphics& g)
{
    if (paintFunction)
        paintFunction (g, getLocalBounds());
}
} // namespace tavrin
