#pragma once

#include "EditorController.h"

#include <ui-toolkit/AsyncCallback.h>
#include <ui-toolkit/IconButton.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

// The "EQ" switch of the Focus EQ frame.
class EqButton final : public juce::Button
{
public:
    EqButton();

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

// The Focus EQ frame on the focus display: draws it with its veil and outline, shows its edge
// frequencies, carries the "EQ", invert and delete buttons, and turns the left mouse button's gestures
// on the plane into frames proposed to the controller (draw, move, resize by edges and corners,
// double-click inside to delete). It covers the whole plane; its pixels are the controller's focus area.
//
// Message thread, except parameterChanged (any thread: it only triggers the colour update).
class SelectionRectangle final : public juce::Component,
                                 public juce::SettableTooltipClient,
                                 public EditorController::Listener,
                                 public juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit SelectionRectangle (EditorController& controllerToUse);
    ~SelectionRectangle() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void focusFrameChanged() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // For tests and the editor's inspection.
    std::optional<juce::Rectangle<int>> getFrame() const { return frame; }
    int getHoverZones() const noexcept { return hoverZones; }
    juce::Button& getEqButton() noexcept { return eqButton; }
    juce::Button& getInvertButton() noexcept { return invertButton; }
    juce::Button& getDeleteButton() noexcept { return deleteButton; }
    juce::Label& getUpperLabel() noexcept { return upperLabel; }
    juce::Label& getLowerLabel() noexcept { return lowerLabel; }

private:
    void updateHoverState (juce::Point<int> mousePosition);
    void updateMouseCursor();
    void updateEdgeLabelVisibility (juce::Point<int> mousePosition);
    void createFrameFromDrag (const juce::MouseEvent& e);
    void resizeFrameFromEdge (const juce::MouseEvent& e);
    void moveFrame (const juce::MouseEvent& e);
    void updateButtonColours();
    void layOutFrameChildren();
    void proposeFrame (juce::Rectangle<int> proposed);
    bool isEqOn() const;
    bool isInverted() const;

    EditorController& controller;
    std::optional<juce::Rectangle<int>> frame;
    juce::Point<int> grabOffset;
    int hoverZones = 0;
    int dragZones = 1;
    juce::Label upperLabel;
    juce::Label lowerLabel;
    EqButton eqButton;
    std::unique_ptr<juce::ButtonParameterAttachment> eqAttachment;
    tavrin::IconButton invertButton;
    std::unique_ptr<juce::ButtonParameterAttachment> invertAttachment;
    tavrin::IconButton deleteButton;
    bool isCreating = false;

    // Set by a left press that drew a frame on the empty plane: the double-click that press begins
    // must not delete the frame it just made.
    bool frameCreatedByThisClickSequence = false;

    // Set by a drag from the delete button that moved the frame (the button moves along, so the release
    // would otherwise count as its click).
    bool deleteClickCancelled = false;

    tavrin::AsyncCallback colourUpdater;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectionRectangle)
};
