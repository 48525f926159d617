#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look-and-feel of the whole user interface, one object shared by every instance of the process
// (see getSharedLookAndFeel).
class TalvoSplitLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TalvoSplitLookAndFeel();
    ~TalvoSplitLookAndFeel() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvoSplitLookAndFeel)
};
