/*
 * Builds, lays out and paints the panels that open over the editor. The base class owns the frame
 * of three sections: its resized places logo, title, close button and footer, then hands the
 * rectangle left under the title to layoutContent, where the subclass places its children in the
 * overlay's coordinates. Its paint draws the sections from the same design measures, so the two
 * methods have to change together. Clicks go through onClick handlers set in the constructors: the
 * preferences write to the controller and its settings, the about panel calls its launchers, and
 * the close button starts the exit.
 */
#include "Overlays.h"

#include "EditorArtwork.h"
#include "Palette.h"
#include "PlatformFolders.h"
#include "TalvoSplitLookAndFeel.h"

#include <ui-toolkit/DrawableIcon.h>

namespace
{
// The panel's lighter top and bottom sections. Made at paint time: the palette is another file's static.
juce::Colour getPanelSectionColour() { return Palette::overlayPanel.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 0x0D)); }

// An item without a component only takes up room. Use the height in column boxes and the width in
// row boxes, where they lie along the main axis.
juce::FlexItem spacerOfHeight (float height) { return juce::FlexItem().withHeight (height); }
juce::FlexItem spacerOfWidth (float width) { return juce::FlexItem().withWidth (width); }

// Scales the alpha the colour already has instead of replacing it: 128 at a factor of 0.5 becomes
// 64. Results above 255 are capped before the cast, which would wrap them; the factor must not be
// negative.
juce::Colour withAlphaFactor (juce::Colour colour, float factor)
{
    return colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (colour.getAlpha() * factor)));
}
} // namespace

//==============================================================================
void OverlayBase::OverlayButton::paint (juce::Graphics& g)
{
    // The colour id serves as a flag here: setting it on the button turns the outline on and
    // removing it turns it off. The text keeps its palette colour either way.
    const auto outline = isColourSpecified (textColourOnId);
    // The outline is stroked 1 pixel wide along the path's centre, so it reaches half a pixel
    // outside the path; the inset keeps it within the button's bounds.
    const auto inset = outline ? 1.0f : 0.0f;
    const auto alphaFactor = isEnabled() ? 1.0f : 0.5f;

    juce::Path path;
    path.addRoundedRectangle (inset, inset, juce::jmax (0.0f, (float) getWidth() - 2.0f * inset),
                              juce::jmax (0.0f, (float) getHeight() - 2.0f * inset), 3.0f);

    g.setColour (withAlphaFactor (Palette::overlayButton2, alphaFactor));
    g.fillPath (path);

    g.setFont (getSharedFonts()[2]);
    g.setColour (withAlphaFactor (Palette::overlayButton1, alphaFactor));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);

    if (outline)
    {
        g.setColour (findColour (textColourOnId));
        g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

//==============================================================================
OverlayBase::OverlayBase (bool closeButtonVisible)
    : shadower (juce::DropShadow (juce::Colour (0x26000000), 20, { 0, 3 }))
{
    // The shadow falls outside the panel's bounds, where paint cannot draw, so the shadower
    // attaches it to this component and follows it.
    shadower.setOwner (this);

    productLogo.setIcon (tavrin::makeIconFromSvg (EditorArtwork::productLogoSvg), false);
    configureLabel (titleLabel, getSharedFonts()[1], Palette::overlay1);
    makerLogo.setIcon (tavrin::makeIconFromSvg (EditorArtwork::makerLogoSvg), true);

    configureLabel (footerLabel);
    // CharPointer_UTF8 is needed because the literal has bytes above 127, which String does not
    // take from a plain char pointer. The year is read once, when the overlay is made.
    footerLabel.setText (juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 ")) + juce::String (juce::Time::getCurrentTime().getYear())
                             + " tavrin. All rights reserved.",
                         juce::dontSendNotification);

    addAndMakeVisible (productLogo);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (makerLogo);
    addAndMakeVisible (footerLabel);

    // The component is not visible yet, so this call does not reach resized. That matters: resized
    // ends in layoutContent, which is pure virtual while the base constructor runs.
    configureHideButton (closeButtonVisible, "Close", false, {});
}

OverlayBase::~OverlayBase() = default;

void OverlayBase::configureHideButton (bool visible, const juce::String& text, bool, std::function<void()> onHide)
{
    // onHide runs before the exit starts, while the overlay still exists; an empty one is skipped.
    // Calling configureHideButton again replaces this handler.
    closeButton.onClick = [this, onHide = std::move (onHide)] {
        if (onHide)
            onHide();

        // Through a copy: the exit may delete this overlay.
        const auto placer = container;
        // Keep this the last statement: the lambda and its captures belong to closeButton and may
        // go with the overlay.
        tavrin::OverlayPlacer::startExitIfAlive (placer);
    };

    closeButton.setButtonText (text);
    closeButton.setVisible (visible);
    closeButton.setEnabled (true);
    // addChildComponent leaves the visibility set above alone, where addAndMakeVisible would show
    // a button meant to be hidden.
    addChildComponent (closeButton);

    // The bottom section is arranged differently with and without the button, so a panel already
    // showing is laid out again.
    if (isVisible())
        resized();
}

void OverlayBase::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // The whole panel is filled first for its rounded corners, then the middle is painted over it
    // with square ones. At 442 high the middle starts at 79.2 and is 442 - 79.2 - 113.6 = 249.2
    // high.
    g.setColour (getPanelSectionColour());
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, ofWidth (6.0f, w));

    const auto top = ofHeight (79.2f, h);
    g.setColour (Palette::overlayPanel);
    g.fillRect (juce::Rectangle<float> (0.0f, top, w, juce::jmax (0.0f, juce::jmax (0.0f, h - top) - ofHeight (113.6f, h))));
}

void OverlayBase::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    using Direction = juce::FlexBox::Direction;
    using Justify = juce::FlexBox::JustifyContent;

    juce::FlexBox top (Direction::column, juce::FlexBox::Wrap::noWrap, juce::FlexBox::AlignContent::stretch,
                       juce::FlexBox::AlignItems::stretch, Justify::center);
    top.items.add (juce::FlexItem (productLogo).withHeight (ofHeight (24.8f, h)));

    juce::FlexBox middle (Direction::column, juce::FlexBox::Wrap::noWrap, juce::FlexBox::AlignContent::stretch,
                          juce::FlexBox::AlignItems::stretch, Justify::flexStart);

    // An empty title drops out together with its spacers, and the content then starts at the top
    // of the middle section.
    if (titleLabel.getText().isNotEmpty())
    {
        middle.items.add (spacerOfHeight (ofHeight (32.8f, h)));
        middle.items.add (juce::FlexItem (titleLabel).withHeight (titleLabel.getFont().getHeight()));
        middle.items.add (spacerOfHeight (ofHeight (16.4f, h)));
    }

    // This stretching item stands for the subclass's content and has to stay the last one in
    // `middle`, as its bounds are read below.
    middle.items.add (juce::FlexItem().withFlex (1.0f));

    juce::FlexBox footer (Direction::row, juce::FlexBox::Wrap::noWrap, juce::FlexBox::AlignContent::stretch,
                          juce::FlexBox::AlignItems::stretch, Justify::center);
    footer.items.add (juce::FlexItem (makerLogo).withWidth (ofWidth (85.2f, w)));
    footer.items.add (spacerOfWidth (ofWidth (12.4f, w)));
    // The text width is rounded up so that a fraction of a pixel does not cut the notice short;
    // the top margin lowers it against the logo.
    footer.items.add (juce::FlexItem (footerLabel)
                          .withWidth (std::ceil (footerLabel.getFont().getStringWidthFloat (footerLabel.getText())))
                          .withMargin (juce::FlexItem::Margin (ofHeight (9.6f, h), 0.0f, 0.0f, 0.0f)));

    juce::FlexBox bottom (Direction::column, juce::FlexBox::Wrap::noWrap, juce::FlexBox::AlignContent::stretch,
                          juce::FlexBox::AlignItems::stretch, Justify::center);

    // At 442 high the fixed rows take 27.6 + 27.6 + 27.6 + 19.2 = 102 of the 113.6, and the
    // stretching item puts the other 11.6 between button and footer. The button's width is also
    // measured by height, so its shape does not change with the panel's width.
    if (closeButton.isVisible())
    {
        bottom.items.add (spacerOfHeight (ofHeight (27.6f, h)));
        bottom.items.add (juce::FlexItem (closeButton)
                              .withWidth (ofHeight (79.2f, h))
                              .withHeight (ofHeight (27.6f, h))
                              .withAlignSelf (juce::FlexItem::AlignSelf::center));
        bottom.items.add (juce::FlexItem().withFlex (1.0f));
        bottom.items.add (juce::FlexItem (footer).withHeight (ofHeight (27.6f, h)));
        bottom.items.add (spacerOfHeight (ofHeight (19.2f, h)));
    }
    else
    {
        // Alone in the section, the footer is centred: 43 units above and 43 below.
        bottom.items.add (juce::FlexItem (footer).withHeight (ofHeight (27.6f, h)));
    }

    juce::FlexBox outer;
    outer.flexDirection = Direction::column;
    outer.items.add (juce::FlexItem (top).withHeight (ofHeight (79.2f, h)));
    const auto side = ofWidth (41.6f, w);
    outer.items.add (juce::FlexItem (middle).withFlex (1.0f).withMargin (juce::FlexItem::Margin (0.0f, side, 0.0f, side)));
    outer.items.add (juce::FlexItem (bottom).withHeight (ofHeight (113.6f, h)));
    outer.performLayout (juce::Rectangle<float> (0.0f, 0.0f, w, h));

    // Valid only after outer.performLayout, which also lays out the nested boxes and gives their
    // items positions in the overlay's coordinates. The edges are rounded one by one, so each lies
    // within half a pixel of its exact place.
    const auto area = middle.items.getLast().currentBounds;
    contentArea = juce::Rectangle<int>::leftTopRightBottom (juce::roundToInt (area.getX()), juce::roundToInt (area.getY()),
                                                            juce::roundToInt (area.getRight()), juce::roundToInt (area.getBottom()));
    layoutContent (contentArea);
}

//==============================================================================
void drawToggleButton (juce::Graphics& g, juce::Button& button)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    g.setColour (Palette::overlayButton2);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.0f);

    if (button.getToggleState())
    {
        g.setColour (Palette::preferencesToggle);
        // Centred at three quarters of the size: a 12-pixel button gets a 9-pixel square starting
        // at 1.5.
        g.fillRoundedRectangle (w / 2.0f - 0.375f * w, h / 2.0f - 0.375f * h, 0.75f * w, 0.75f * h, 1.5f);
    }
}

//==============================================================================
PreferencesOverlay::PreferencesOverlay (EditorController& controllerToUse)
    : OverlayBase (true),
      controller (controllerToUse),
      muteToggle (drawToggleButton, {}, {}),
      tooltipsToggle (drawToggleButton, {}, {})
{
    getTitleLabel().setText ("PREFERENCES", juce::dontSendNotification);

    const auto& font = getSharedFonts()[4];

    configureLabel (muteLabel, font, Palette::preferences1);
    muteLabel.setText ("Mute inverted output", juce::dontSendNotification);
    addAndMakeVisible (muteLabel);

    // Shows the stored setting without a notification, so opening the panel writes nothing back;
    // only a click does. The tooltips toggle below works the same way.
    muteToggle.setToggleState (controller.isInvertedOutputMuted(), juce::dontSendNotification);
    muteToggle.onClick = [this] { controller.setInvertedOutputMuted (muteToggle.getToggleState()); };
    addAndMakeVisible (muteToggle);

    configureLabel (tooltipsLabel, font, Palette::preferences1);
    tooltipsLabel.setText ("Enable tooltips", juce::dontSendNotification);
    addAndMakeVisible (tooltipsLabel);

    tooltipsToggle.setToggleState (controller.getSettings().areTooltipsEnabled(), juce::dontSendNotification);
    tooltipsToggle.onClick = [this] { controller.getSettings().setTooltipsEnabled (tooltipsToggle.getToggleState()); };
    addAndMakeVisible (tooltipsToggle);

    configureLabel (defaultSizeLabel, font, Palette::preferences1);
    defaultSizeLabel.setText ("Use current UI size as default for new instances (global)", juce::dontSendNotification);
    addAndMakeVisible (defaultSizeLabel);

    defaultSizeButton.onClick = [this] { updateDefaultSizeButtons (true); };
    addAndMakeVisible (defaultSizeButton);
    // With false this only sets the button's text and outline from the stored state.
    updateDefaultSizeButtons (false);
}

PreferencesOverlay::~PreferencesOverlay() = default;

void PreferencesOverlay::updateDefaultSizeButtons (bool toggle)
{
    if (toggle)
    {
        if (controller.hasCustomUserEditorSpec())
            controller.clearCustomUserEditorSpec();
        else
            controller.saveEditorSizeAsDefault();
    }

    // Asked again after the change rather than assumed, so the button shows what is really stored.
    // Setting textColourOnId is what makes OverlayButton::paint draw the outline.
    if (controller.hasCustomUserEditorSpec())
    {
        defaultSizeButton.setButtonText ("Clear");
        defaultSizeButton.setColour (juce::TextButton::textColourOnId, Palette::saveClearButton);
    }
    else
    {
        defaultSizeButton.setButtonText ("Save");
        defaultSizeButton.removeColour (juce::TextButton::textColourOnId);
        defaultSizeButton.repaint();
    }
}

void PreferencesOverlay::layoutContent (juce::Rectangle<int> area)
{
    // In an area 400 wide the label takes 320 and the gap 15, which leaves 65 for the control.
    // Gaps and row heights are plain pixels here, unlike the base's proportional measures.
    const auto labelWidth = (float) area.getWidth() * 0.8f;
    const auto toggleSize = 0.68f * getSharedFonts()[4].getHeight();
    const auto centre = juce::FlexItem::AlignSelf::center;

    const auto toggleRow = [&] (juce::Label& label, juce::Button& toggle) {
        juce::FlexBox row;
        row.flexDirection = juce::FlexBox::Direction::row;
        row.items.add (juce::FlexItem (label).withWidth (labelWidth));
        row.items.add (spacerOfWidth (15.0f));
        row.items.add (juce::FlexItem (toggle).withWidth (toggleSize).withHeight (toggleSize).withAlignSelf (centre));
        return row;
    };

    // The rows need to be named variables: the column's items refer to them until performLayout.
    auto muteRow = toggleRow (muteLabel, muteToggle);
    auto tooltipsRow = toggleRow (tooltipsLabel, tooltipsToggle);

    juce::FlexBox sizeRow;
    sizeRow.flexDirection = juce::FlexBox::Direction::row;
    sizeRow.items.add (juce::FlexItem (defaultSizeLabel).withWidth (labelWidth));
    sizeRow.items.add (spacerOfWidth (15.0f));
    sizeRow.items.add (juce::FlexItem (defaultSizeButton).withFlex (1.0f).withHeight (17.0f).withAlignSelf (centre));

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.items.add (spacerOfHeight (30.0f));
    column.items.add (juce::FlexItem (muteRow).withHeight (40.0f));
    column.items.add (juce::FlexItem (tooltipsRow).withHeight (40.0f));
    column.items.add (juce::FlexItem (sizeRow).withHeight (30.0f));
    column.performLayout (area.toFloat());
}

//==============================================================================
juce::String getVersionTitle (const juce::String& buildId)
{
#if defined(__x86_64__) || defined(_M_X64)
    // Settled at compile time, so it names the build's target and not the machine: an x64 build
    // run under translation on an ARM computer still says x64.
    constexpr const char* architecture = "x64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    constexpr const char* architecture = "arm64";
#else
    constexpr const char* architecture = "x86";
#endif

    return "TALVO SPLIT - Version " + (buildId.isNotEmpty() ? buildId : juce::String (TALVO_PROJECT_VERSION)) + " - "
           + architecture;
}

bool openUserGuide (const juce::File& guide, const std::function<bool (const juce::File&)>& open)
{
    // existsAsFile also turns down a folder, and the last test avoids calling an empty
    // std::function, which would throw.
    if (guide == juce::File() || ! guide.existsAsFile() || ! open)
        return false;

    return open (guide);
}

AboutOverlay::Launchers AboutOverlay::getSystemLaunchers()
{
    return { [] (const juce::File& file) { return file.startAsProcess(); },
             [] (const juce::URL& url) { return url.launchInDefaultBrowser(); } };
}

AboutOverlay::AboutOverlay (EditorController& controller) : AboutOverlay (controller, getSystemLaunchers()) {}

AboutOverlay::AboutOverlay (EditorController& controller, Launchers launchersToUse)
    : OverlayBase (true), launchers (std::move (launchersToUse))
{
    getTitleLabel().setText ("ABOUT", juce::dontSendNotification);

    // A state without the property gives an empty string, for which getVersionTitle falls back to
    // the project's version.
    const auto buildId = controller.getValueTreeState().state.getProperty ("stateVersion").toString();
    configureLabel (versionLabel, getSharedFonts()[7], Palette::about1);
    versionLabel.setText (getVersionTitle (buildId) + " - " + controller.getWrapperTypeName(), juce::dontSendNotification);
    addAndMakeVisible (versionLabel);

    userGuideButton.setButtonText ("Open User Guide");
    // The guide's path is looked up at each click, so a guide installed while the panel is open is
    // found. An empty opener is handled in openUserGuide, while the web button has to check its
    // own.
    userGuideButton.onClick = [this] { openUserGuide (PlatformFolders::getUserGuideFile(), launchers.openFile); };
    addAndMakeVisible (userGuideButton);

    webPageButton.setButtonText ("Visit tavrin online");
    webPageButton.onClick = [this] {
        if (launchers.openUrl)
            launchers.openUrl (juce::URL (webPageAddress));
    };
    addAndMakeVisible (webPageButton);
}

AboutOverlay::~AboutOverlay() = default;

void AboutOverlay::layoutContent (juce::Rectangle<int> area)
{
    const auto centre = juce::FlexItem::AlignSelf::center;

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    column.items.add (spacerOfHeight (10.0f));
    column.items.add (juce::FlexItem (versionLabel).withHeight (versionLabel.getFont().getHeight()));
    column.items.add (spacerOfHeight (10.0f));
    // Takes the spare height, which keeps the version line at the top and pushes both buttons to
    // the bottom. The other items need 107 pixels plus the height of the version line's font.
    column.items.add (juce::FlexItem().withFlex (1.0f));
    column.items.add (juce::FlexItem (userGuideButton).withWidth (188.0f).withHeight (28.0f).withAlignSelf (centre));
    column.items.add (spacerOfHeight (3.0f));
    column.items.add (juce::FlexItem (webPageButton).withWidth (188.0f).withHeight (29.0f).withAlignSelf (centre));
    column.items.add (spacerOfHeight (27.0f));
    column.performLayout (area.toFloat());
}
