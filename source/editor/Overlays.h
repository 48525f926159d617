#pragma once

#include "EditorController.h"

#include <ui-toolkit/IconComponent.h>
#include <ui-toolkit/OverlayPlacer.h>
#include <ui-toolkit/ToggleButton.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The panels shown over the editor's content: a rounded panel with the product logo, a title, a content
// area of the subclass and a footer with the maker's logo, its notice and a "Close" button, the only
// way to close it. Laid out in proportion to a panel of 466.4 x 442. Message thread.
class OverlayBase : public juce::Component,
                    public tavrin::OverlayPlacer::Overlay
{
public:
    // The overlays' flat text button; outlined in its textColourOnId colour when it has one.
    class OverlayButton final : public juce::TextButton
    {
    public:
        using juce::TextButton::TextButton;
        void paint (juce::Graphics& g) override;
    };

    explicit OverlayBase (bool closeButtonVisible);
    ~OverlayBase() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    OverlayButton& getCloseButton() noexcept { return closeButton; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::Rectangle<int> getContentArea() const noexcept { return contentArea; }

    // The panel's measures: n design units of the 466.4-wide or 442-high panel, as a fraction of the size.
    static float ofWidth (float n, float width) { return (float) (n / 466.4) * width; }
    static float ofHeight (float n, float height) { return (float) (n / 442.0) * height; }

protected:
    // Called at the end of every resized with the area between the title and the bottom section.
    virtual void layoutContent (juce::Rectangle<int> contentArea) = 0;

    // The third argument has no effect.
    void configureHideButton (bool visible, const juce::String& text, bool, std::function<void()> onHide);

private:
    tavrin::IconComponent productLogo;
    juce::Label titleLabel;
    OverlayButton closeButton;
    tavrin::IconComponent makerLogo;
    juce::Label footerLabel;
    juce::DropShadower shadower;
    juce::Rectangle<int> contentArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverlayBase)
};

// "PREFERENCES": the inverted output's mute (per instance), tooltips on or off and the user's default
// editor size (both per user).
class PreferencesOverlay final : public OverlayBase
{
public:
    explicit PreferencesOverlay (EditorController& controller);
    ~PreferencesOverlay() override;

    // With true: clears the user's default size when one is stored, else stores the editor's current
    // size. Then shows "Clear" (outlined) or "Save" from the setting as it now is.
    void updateDefaultSizeButtons (bool toggle);

    juce::Button& getMuteToggle() noexcept { return muteToggle; }
    juce::Button& getTooltipsToggle() noexcept { return tooltipsToggle; }
    OverlayButton& getDefaultSizeButton() noexcept { return defaultSizeButton; }

protected:
    void layoutContent (juce::Rectangle<int> area) override;

private:
    EditorController& controller;
    juce::Label muteLabel;
    tavrin::Components::ToggleButton muteToggle;
    juce::Label tooltipsLabel;
    tavrin::Components::ToggleButton tooltipsToggle;
    juce::Label defaultSizeLabel;
    OverlayButton defaultSizeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreferencesOverlay)
};

// "ABOUT": the version line, the user guide and the product's web page.
class AboutOverlay final : public OverlayBase
{
public:
    // What the buttons start: the system's handlers, or a test's own.
    struct Launchers
    {
        std::function<bool (const juce::File&)> openFile;
        std::function<bool (const juce::URL&)> openUrl;
    };

    // The file's default application and the default browser.
    static Launchers getSystemLaunchers();

    // The product's page, the one web address of the editor.
    static constexpr const char* webPageAddress = "https://talvo-split.example.com/";

    explicit AboutOverlay (EditorController& controller);
    AboutOverlay (EditorController& controller, Launchers launchers);
    ~AboutOverlay() override;

    juce::Label& getVersionLabel() noexcept { return versionLabel; }
    OverlayButton& getUserGuideButton() noexcept { return userGuideButton; }
    OverlayButton& getWebPageButton() noexcept { return webPageButton; }

protected:
    void layoutContent (juce::Rectangle<int> area) override;

private:
    juce::Label versionLabel;
    OverlayButton userGuideButton;
    OverlayButton webPageButton;
    Launchers launchers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutOverlay)
};

// The preference toggles' look: a translucent rounded square, with an amber square inside while on.
void drawToggleButton (juce::Graphics& g, juce::Button& button);

// "TALVO SPLIT - Version <build id> - <architecture>"; the build id is the instance state's
// "stateVersion", or the project's version when that is empty.
juce::String getVersionTitle (const juce::String& buildId);

// Opens the guide with the opener when the file exists; a missing guide starts nothing. Whether
// something was started.
bool openUserGuide (const juce::File& guide, const std::function<bool (const juce::File&)>& open);
