#pragma once

#include "JuceHeaders.h"

// Names of the per-component appearance values that painters read from a component's property set.
// Inline constants: every translation unit that includes this header before its own statics sees them
// initialised, whatever order the linker gives the translation units.
namespace tvr
{
inline const juce::Identifier FontNameId { "tvr::FontNameId" };
inline const juce::Identifier FontTypefaceNameId { "tvr::FontTypefaceNameId" };
inline const juce::Identifier roundedOutlineCornerRadiusInPx { "tvr::roundedOutlineCornerRadiusInPx" };
inline const juce::Identifier ShadowWidthInPxId { "tvr::ShadowWidthInPxId" };
inline const juce::Identifier OnTextId { "tvr::OnTextId" };
inline const juce::Identifier OffTextId { "tvr::OffTextId" };
} // namespace tvr
