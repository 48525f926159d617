/*
 * Builds the header from a vector logo and two icon buttons and places them whenever it is
 * resized. The buttons' handlers hand a newly made overlay to the editor; the logo has no click
 * handler of its own, as the header listens to its children's mouse events and tests where a
 * double-click fell. The constructor's registrations are undone in the destructor, so the
 * controller must outlive the header.
 */
#include "Header.h"

#include "Editor.h"
#include "EditorArtwork.h"
#include "Overlays.h"
#include "Palette.h"
#include "TalvoSplitLookAndFeel.h"

#include <ui-toolkit/DrawableIcon.h>

Header::Logo::Logo()
{
    // Null when the data cannot be read as a drawing; the logo then stays an empty component,
    // which the methods below allow for.
    drawable = juce::Drawable::createFromImageData (EditorArtwork::productLogoSvg, std::strlen (EditorArtwork::productLogoSvg));

    if (drawable != nullptr)
        addAndMakeVisible (*drawable);

    setTooltip ("Double-click to reset window size");
}

Header::Logo::~Logo() = default;

juce::Rectangle<float> Header::Logo::getDrawableBounds() const
{
    // The empty rectangle has height 0, which makes Header::resized give the logo no width instead
    // of dividing by zero.
    return drawable != nullptr ? drawable->getDrawableBounds() : juce::Rectangle<float>();
}

void Header::Logo::resized()
{
    if (drawable == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;

    // Scales the drawing evenly, so spare width falls on its right and spare height is split above
    // and below.
    drawable->setTransformToFit (getLocalBounds().toFloat(),
                                 juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid);
}

//==============================================================================
Header::Header (Editor& editorToUse, EditorController& controllerToUse) : editor (editorToUse), controller (controllerToUse)
{
    addAndMakeVisible (logo);

    setUpButton (helpButton, EditorArtwork::helpIconSvg, Palette::helpIcon, "Opens help dialog",
                 [this] { editor.showOverlay (std::make_unique<AboutOverlay> (controller)); });
    setUpButton (settingsButton, EditorArtwork::settingsIconSvg, Palette::settingsIcon, "Opens settings dialog",
                 [this] { editor.showOverlay (std::make_unique<PreferencesOverlay> (controller)); });

    controller.addListener (this);
    // The true brings in events of nested children; without it a double-click on the logo would
    // reach only the Logo.
    addMouseListener (this, true);
}

Header::~Header()
{
    removeMouseListener (this);
    controller.removeListener (this);
}

void Header::setUpButton (tavrin::IconButton& button, const char* svg, juce::Colour colour, const juce::String& tooltip,
                          std::function<void()> onClick)
{
    button.setIcon (tavrin::IconButton::Icons (tavrin::makeIconFromSvg (svg), std::nullopt, juce::RectanglePlacement::centred));
    button.setColour (tavrin::IconButton::iconColourId, colour);
    button.setColour (tavrin::IconButton::iconHighlightedColourId, adjustColourForState (colour));
    button.setTooltip (tooltip);
    button.onClick = std::move (onClick);
    addAndMakeVisible (button);
}

void Header::resized()
{
    const auto area = juce::Rectangle<float> (20.0f, 5.0f, juce::jmax (0.0f, (float) getWidth() - 40.0f),
                                              juce::jmax (0.0f, (float) getHeight() - 10.0f));

    juce::FlexBox buttons;
    buttons.flexDirection = juce::FlexBox::Direction::row;
    buttons.flexWrap = juce::FlexBox::Wrap::noWrap;
    buttons.alignContent = juce::FlexBox::AlignContent::stretch;
    buttons.alignItems = juce::FlexBox::AlignItems::center;
    buttons.justifyContent = juce::FlexBox::JustifyContent::flexEnd;
    buttons.items.add (juce::FlexItem (helpButton).withWidth (17.0f).withHeight (17.0f));
    buttons.items.add (juce::FlexItem().withWidth (12.0f));
    buttons.items.add (juce::FlexItem (settingsButton).withWidth (17.0f).withHeight (17.0f));

    const auto drawableBounds = logo.getDrawableBounds();
    // Keeps the drawing's proportions at the full height of the area: in a header 34 high the area
    // is 24 high, so a 100 x 25 drawing gets 24 * 4 = 96.
    const auto logoWidth = drawableBounds.getHeight() > 0.0f
                               ? area.getHeight() * (drawableBounds.getWidth() / drawableBounds.getHeight())
                               : 0.0f;

    juce::FlexBox outer;
    outer.flexDirection = juce::FlexBox::Direction::row;
    outer.flexWrap = juce::FlexBox::Wrap::noWrap;
    outer.alignContent = juce::FlexBox::AlignContent::stretch;
    outer.alignItems = juce::FlexBox::AlignItems::stretch;
    outer.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    outer.items.add (juce::FlexItem (logo).withWidth (logoWidth));
    // The item only refers to the nested box, so `buttons` has to live until performLayout has
    // run.
    outer.items.add (juce::FlexItem (buttons).withFlex (1.0f));
    outer.performLayout (area);
}

void Header::mouseDoubleClick (const juce::MouseEvent& event)
{
    // The position is relative to the component that was clicked, so it is converted before it is
    // compared with the logo's bounds in the header.
    const auto position = event.getEventRelativeTo (this).position.roundToInt();

    if (logo.getBounds().contains (position))
        editor.setEditorSpec (std::nullopt);
}
