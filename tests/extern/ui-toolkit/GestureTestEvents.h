#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavrin::test
{
// Mouse events of the main mouse source on a component, at local positions and given times. A component
// without a parent and off the desktop has its screen position at its bounds' origin: tests place it far
// from every display, where the toolkit converts at 300 dots per inch and scale 1.
inline juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<int> position, juce::int64 timeMs,
                                        juce::Point<int> downPosition, juce::int64 downTimeMs, bool dragged = false,
                                        int clicks = 1, juce::ModifierKeys mods = {})
{
    using Source = juce::MouseInputSource;
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), mods,
                             Source::defaultPressure, Source::defaultOrientation, Source::defaultRotation,
                             Source::defaultTiltX, Source::defaultTiltY, &component, &component, juce::Time (timeMs),
                             downPosition.toFloat(), juce::Time (downTimeMs), clicks, dragged);
}

// Far from any display: 300 dpi, so 1 mm is 300 / 25.4 = 11.81 pixels.
inline const juce::Point<int> farAway { 20000, 20000 };
constexpr double pixelsPerMm = 300.0 / 25.4;
} // namespace tavrin::test
