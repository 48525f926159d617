/*
 * Defines the editor's fixed colours as constants, built during static initialisation from
 * 0xAARRGGBB literals. Most are opaque, with a leading FF; the translucent ones take an opaque
 * colour and replace its alpha. Nothing here changes after start-up, so components read the
 * constants straight while painting. Several names share one value, and changing one of them
 * leaves its twins as they were.
 */
#include "Palette.h"

// In this order: the derived colours need theirs first, and one translation unit initialises in order.
// White and black are spelt out: the framework's named colours may not exist yet at this point.
namespace Palette
{
const juce::Colour background { 0xFF1D2023 };
const juce::Colour text { 0xFF80878C };
const juce::Colour stemControls1 { 0xFF292B2E };
// Must stay below stemControls1, from which it copies red, green and blue. An alpha of 0.8 becomes
// 204 of 255, giving 0xCC292B2E.
const juce::Colour stemControls2 { stemControls1.withAlpha (0.8f) };
const juce::Colour stemControls3 { 0xFF7A8599 };
const juce::Colour stemKnob1 { 0xFF666F80 };
const juce::Colour stemKnob2 { 0xFF3B3E3F };
const juce::Colour resizer { 0xFF333740 };
const juce::Colour focusBackground { 0xFF1D2023 };
const juce::Colour gridLabel { 0xFF656D80 };
const juce::Colour frameIcon { 0xFF9A9B9C };
const juce::Colour frameIconHighlight { 0xFFCACACA };
const juce::Colour selection1 { 0xFF9A9B9C };
const juce::Colour selection2 { 0xFF555D70 };
const juce::Colour selection3 { 0xFFCACACA };
const juce::Colour selection4 { 0xFF9A9B9C };
const juce::Colour eqButton1 { 0xFF9A9B9C };
const juce::Colour eqButton2 { 0xFFCACACA };
const juce::Colour eqButton3 { 0xFF2F333E };
const juce::Colour eqButton4 { 0xFF555D70 };
const juce::Colour eqButton5 { 0xFF9A9B9C };
const juce::Colour frameIconEqOn { 0xFF9A9B9C };
const juce::Colour frameIconEqOnHighlight { 0xFFCACACA };
const juce::Colour frameIconEqOff { 0xFF555D70 };
const juce::Colour frameIconEqOffHighlight { 0xFF9A9B9C };
const juce::Colour tooltipOutline { 0xFF555D70 };
const juce::Colour helpIcon { juce::Colour (0xFFFFFFFF).withAlpha (0.6f) };
const juce::Colour settingsIcon { juce::Colour (0xFFFFFFFF).withAlpha (0.6f) };
// Black at 0.4 alpha is 102 of 255; drawn over a pixel it leaves about 60 percent of that pixel's
// brightness.
const juce::Colour dim { juce::Colour (0xFF000000).withAlpha (0.4f) };
const juce::Colour overlay1 { 0xFFFFA900 };
const juce::Colour overlayPanel { 0xFF303235 };
const juce::Colour overlayButton1 { juce::Colour (0xFFFFFFFF).withAlpha (0.8f) };
const juce::Colour overlayButton2 { juce::Colour (0xFFFFFFFF).withAlpha (0.3f) };
const juce::Colour preferences1 { juce::Colour (0xFFFFFFFF).withAlpha (0.8f) };
const juce::Colour preferencesToggle { 0xFFD49200 };
const juce::Colour saveClearButton { 0xFFFFB000 };
const juce::Colour about1 { juce::Colour (0xFFFFFFFF).withAlpha (0.8f) };
const juce::Colour levelKnob1 { 0xFFFFFFFF };
const juce::Colour levelKnob2 { 0xFF000000 };
const juce::Colour levelKnob3 { 0xFFFF0000 };
} // namespace Palette
