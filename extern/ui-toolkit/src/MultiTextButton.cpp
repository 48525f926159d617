/*
 * A button that steps through a list of captions and shows the current one as its text. Both
 * stepping and direct selection go through one setter, which ignores invalid or unchanged indices,
 * updates the text and then tells the listeners.
 */
#include "ui-toolkit/MultiTextButton.h"

#include <cmath>

namespace tavrin
{
MultiTextButton::MultiTextButton (const juce::StringArray& captions, int firstState) : states (captions)
{
    if (! states.isEmpty())
    {
        // An index outside the list is clamped: with three captions, 7 becomes 2 and -1 becomes 0.
        currentState = juce::jlimit (0, states.size() - 1, firstState);
        setButtonText (states[currentState]);
    }
}

MultiTextButton::~MultiTextButton() = default;

// GCC 12 takes the framework's self-unlinking listener iterator for a dangling pointer.
#if defined(__GNUC__) && ! defined(__clang__) && __GNUC__ >= 12
    #pragma GCC diagnostic push
    #pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
void MultiTextButton::setState (int index)
{
    if (index < 0 || index >= states.size() || index == currentState)
        return;

    currentState = index;
    // The text is set before the listeners run, so they see the new caption.
    setButtonText (states[index]);
    listeners.call ([this] (Listener& l) { l.multiTextButtonStateChanged (*this); });
}
#if defined(__GNUC__) && ! defined(__clang__) && __GNUC__ >= 12
    #pragma GCC diagnostic pop
#endif

void MultiTextButton::nextState()
{
    // An empty list would make the modulo divide by zero.
    if (! states.isEmpty())
        setState ((currentState + 1) % states.size());
}

int MultiTextButton::getIdealWidth()
{
    // The font is chosen for the current height, so the height should be set before asking for the
    // width.
    const auto font = getLookAndFeel().getTextButtonFont (*this, getHeight());
    int widest = 0;

    for (const auto& caption : states)
        widest = std::max (widest, (int) std::ceil (font.getStringWidthFloat (caption)));

    // Measured over all captions, so the width suits every state: a widest caption of 40.2 pixels
    // gives 41 + 16 = 57.
    return widest + 16;
}

void MultiTextButton::addListener (Listener* listener)
{
    listeners.add (listener);
}

void MultiTextButton::removeListener (Listener* listener)
{
    listeners.remove (listener);
}
} // namespace tavrin
