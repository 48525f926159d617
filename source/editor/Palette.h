/*
 * Declares the editor's shared colour constants, whose values are set in Palette.cpp. The extern
 * matters: a const at namespace scope is otherwise private to its translation unit, and the
 * definitions get external linkage by including these declarations first. A new colour takes a
 * line here and a definition there. Static initialisers in other translation units must not read
 * these, as their order against Palette.cpp is not fixed.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

// Every colour the editor draws with, besides the stem colours (getStemColour). Those derived from
// another colour with an alpha are made by one static initialiser, before any editor exists.
namespace Palette
{
extern const juce::Colour background;
extern const juce::Colour text;
extern const juce::Colour stemControls1;
// Follows stemControls1 at 0.8 alpha, so a change to that colour alters this one too.
extern const juce::Colour stemControls2;
extern const juce::Colour stemControls3;
extern const juce::Colour stemKnob1;
extern const juce::Colour stemKnob2;
extern const juce::Colour resizer;
extern const juce::Colour focusBackground;
extern const juce::Colour gridLabel;
extern const juce::Colour frameIcon;
extern const juce::Colour frameIconHighlight;
extern const juce::Colour selection1;
extern const juce::Colour selection2;
extern const juce::Colour selection3;
extern const juce::Colour selection4;
extern const juce::Colour eqButton1;
extern const juce::Colour eqButton2;
extern const juce::Colour eqButton3;
extern const juce::Colour eqButton4;
extern const juce::Colour eqButton5;
extern const juce::Colour frameIconEqOn;
extern const juce::Colour frameIconEqOnHighlight;
extern const juce::Colour frameIconEqOff;
extern const juce::Colour frameIconEqOffHighlight;
extern const juce::Colour tooltipOutline;
extern const juce::Colour helpIcon;
extern const juce::Colour settingsIcon;
extern const juce::Colour dim;
extern const juce::Colour overlay1;
extern const juce::Colour overlayPanel;
extern const juce::Colour overlayButton1;
extern const juce::Colour overlayButton2;
extern const juce::Colour preferences1;
extern const juce::Colour preferencesToggle;
extern const juce::Colour saveClearButton;
extern const juce::Colour about1;
extern const juce::Colour levelKnob1;
extern const juce::Colour levelKnob2;
extern const juce::Colour levelKnob3;
} // namespace Palette
