#pragma once

#include "EditorController.h"

#include <ui-toolkit/IconButton.h>

#include <juce_gui_basics/juce_gui_basics.h>

class Editor;

// The strip across the top of the editor's content (34 high): the product logo on the left, the help
// and settings buttons on the right, which open the About and Preferences overlays. A double-click on
// the logo resets the editor to its design size. Message thread.
class Header final : public juce::Component,
                     private EditorController::Listener
{
public:
    class Logo final : public juce::Component,
                       public juce::SettableTooltipClient
    {
    public:
        Logo();
        ~Logo() override;

        void resized() override;

        // The drawing's own bounds: its width over its height gives the logo's width in the header.
        juce::Rectangle<float> getDrawableBounds() const;

    private:
        std::unique_ptr<juce::Drawable> drawable;

        JUCE_DECLARE_NON_COPYABLE (Logo)
    };

    Header (Editor& editor, EditorController& controller);
    ~Header() override;

    void resized() override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;

    Logo& getLogo() noexcept { return logo; }
    tavrin::IconButton& getHelpButton() noexcept { return helpButton; }
    tavrin::IconButton& getSettingsButton() noexcept { return settingsButton; }

private:
    void focusFrameChanged() override {}
    void setUpButton (tavrin::IconButton& button, const char* svg, juce::Colour colour, const juce::String& tooltip,
                      std::function<void()> onClick);

    Editor& editor;
    EditorController& controller;
    tavrin::IconButton helpButton;
    tavrin::IconButton settingsButton;
    Logo logo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Header)
};
