#pragma once

#include "ui-toolkit/layout/SizeLimits.h"

namespace tavrin::Layout
{
class Section;

// Sizes and places the children of one section. The lists come by value: implementations extend their
// copy with temporary spacer sections. Message thread only.
class ArrangerBase
{
public:
    virtual ~ArrangerBase() = default;

    virtual SizeLimits computeSizeLimits (juce::Array<Section*> children) = 0;
    virtual void arrange (juce::Array<Section*> children, juce::Rectangle<int> area) = 0;
    virtual juce::Rectangle<int> getContentBounds (juce::Array<Section*> children) = 0;
};
} // namespace tavrin::Layout
