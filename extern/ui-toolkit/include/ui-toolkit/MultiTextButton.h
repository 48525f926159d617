#pragma once

#include "JuceHeaders.h"

namespace tavrin
{
// A text button that shows one of several captions; setState and nextState switch between them and
// tell the listeners. Message thread only.
class MultiTextButton : public juce::TextButton
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void multiTextButtonStateChanged (MultiTextButton& button) = 0;
    };

    // Shows the caption of firstState (clamped into the list); no caption without captions.
    explicit MultiTextButton (const juce::StringArray& captions, int firstState = 0);
    ~MultiTextButton() override;

    // Ignores an index outside the captions or equal to the current one.
    void setState (int index);
    void nextState(); // wraps after the last caption
    int getState() const noexcept { return currentState; }
    const juce::StringArray& getStates() const noexcept { return states; }

    // The widest caption in the look-and-feel's text-button font at the button's height, plus 16.
    int getIdealWidth();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

private:
    juce::StringArray states;
    int currentState = 0;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiTextButton)
};
} // namespace tavrin
