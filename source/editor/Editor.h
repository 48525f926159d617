#pragma once

#include "EditorController.h"
#include "FocusView.h"
#include "Header.h"

#include <ui-toolkit/MouseOverEaseAnimator.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

// The plug-in's editor window. Designed at 518 x 605 units, it scales as a whole: its height over 605
// gives the factor by which its one content component (laid out in design units) is drawn. It owns the
// controller, a constrainer that keeps the aspect ratio and a minimum of 414 x 484, a corner resizer
// that fades in while hovered, and the content: the background glow, the header, the focus view and
// the tooltip window. The content also shows the About and Preferences overlays over a picture of
// itself. Message thread.
class Editor final : public juce::AudioProcessorEditor,
                     public EditorController::Window,
                     private EditorController::Listener
{
public:
    static constexpr int designWidth = 518;
    static constexpr int designHeight = 605;
    static constexpr double aspectRatio = (double) (518.0f / 605.0f);

    class Resizer final : public juce::ResizableCornerComponent,
                          public juce::SettableTooltipClient
    {
    public:
        Resizer (juce::Component& componentToResize, juce::ComponentBoundsConstrainer& constrainer);
        ~Resizer() override;

        void paint (juce::Graphics& g) override;
    };

    class EditorContent final : public juce::Component,
                                private Settings::Listener
    {
    public:
        explicit EditorContent (Editor& editor);
        ~EditorContent() override;

        void resized() override;

        // Places the overlay over a frozen picture of the content and hides the focus view until the
        // overlay leaves. The container that shows it is a child of this content and goes with it.
        void showOverlay (std::unique_ptr<juce::Component>&& overlay);

        juce::ImageComponent& getBackground() noexcept { return background; }
        Header& getHeader() noexcept { return header; }
        FocusView& getFocusView() noexcept { return focusView; }
        juce::TooltipWindow* getTooltipWindow() const noexcept { return tooltipWindow.get(); }

        // The overlay shown now, or null.
        juce::Component* getShownOverlay() const;

    private:
        void settingsChanged() override;

        juce::ImageComponent background;
        Header header;
        FocusView focusView;
        std::unique_ptr<juce::TooltipWindow> tooltipWindow;
        EditorController& controller;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorContent)
    };

    explicit Editor (EditorProcessorInterface& processor);
    ~Editor() override;

    void resized() override;

    // Applies a stored size, or the design size without one; the constrainer has the last word.
    void setEditorSpec (std::optional<EditorSpec> spec) override;
    EditorSpec getEditorSpec() const override { return currentSpec; }
    void enableBackgroundDimming (bool enable) override;
    juce::Image getBackgroundImageClip (juce::Rectangle<int> screenArea) const override;
    juce::Component& getWindowComponent() override { return *this; }

    void showOverlay (std::unique_ptr<juce::Component>&& overlay);

    EditorController& getController() noexcept { return controller; }
    EditorContent& getContent() noexcept { return content; }
    Resizer& getResizer() noexcept { return resizer; }
    juce::ComponentBoundsConstrainer& getConstrainer() noexcept { return constrainer; }

private:
    void focusFrameChanged() override {}
    void updateCurrentSpec();

    EditorController controller;
    juce::ComponentBoundsConstrainer constrainer;
    EditorSpec currentSpec;
    Resizer resizer;
    tavrin::MouseOverEaseAnimator resizerFade;
    std::unique_ptr<juce::ImageEffectFilter> backgroundDimming; // the background's effect while dimmed
    EditorContent content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};
