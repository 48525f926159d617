/*
 * Gives both children the same controller and restacks them on each resize: the strips keep their
 * fixed height and the display takes the height left.
 */
#include "FocusView.h"

FocusView::FocusView (EditorController& controller) : focusDisplay (controller), stemsControls (controller)
{
    addAndMakeVisible (focusDisplay);
    addAndMakeVisible (stemsControls);
}

void FocusView::resized()
{
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.items.add (juce::FlexItem (focusDisplay).withFlex (1.0f));
    box.items.add (juce::FlexItem (stemsControls).withHeight (stemsControlsHeight));
    box.performLayout (getLocalBounds().toFloat());
}
