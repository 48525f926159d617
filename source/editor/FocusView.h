#pragma once

#include "FocusDisplay.h"
#include "StemsControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The focus display above the four stem strips (150 high). Message thread.
class FocusView final : public juce::Component
{
public:
    explicit FocusView (EditorController& controller);

    void resized() override;

    FocusDisplay& getFocusDisplay() noexcept { return focusDisplay; }
    StemsControls& getStemsControls() noexcept { return stemsControls; }

    static constexpr float stemsControlsHeight = 150.0f;

private:
    FocusDisplay focusDisplay;

    StemsControls stemsControls;
};
