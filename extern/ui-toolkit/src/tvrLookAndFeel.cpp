#include "ui-toolkit/tvrLookAndFeel.h"

#include "ui-toolkit/EditablePopupMenu.h"
#include "ui-toolkit/LabelWithoutTextEditorPopup.h"

#include <cmath>

namespace ToolkitFonts
{
extern const unsigned char RobotoThin[];
extern const size_t RobotoThinSize;
extern const unsigned char RobotoLight[];
extern const size_t RobotoLightSize;
extern const unsigned char RobotoRegular[];
extern const size_t RobotoRegularSize;
extern const unsigned char RobotoMedium[];
extern const size_t RobotoMediumSize;
extern const unsigned char RobotoBold[];
extern const size_t RobotoBoldSize;
} // namespace ToolkitFonts

namespace tavrin
{
namespace
{
    constexpr juce::uint32 versionGrey = 0xFF9C9C9C;
    constexpr juce::uint32 titleWhite = 0xFFF1F1F1;
    constexpr float lightening = 0.71428573f;

    // Combo box colours of the editable combo box's buttons while their state flag is set.
    constexpr int addButtonOnColourId = 0x0FEDCBA1;
    constexpr int deleteButtonOnColourId = 0x0FEDCBA2;

    juce::Typeface::Ptr makeTypeface (const unsigned char* data, size_t size)
    {
        return juce::Typeface::createSystemTypefaceFor (data, size);
    }

    // A round badge per dialog type, until the creator sets images of its own.
    juce::Image makeDialogIcon (juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, 32, 32, true);
        juce::Graphics g (image);
        g.setColour (colour);
        g.fillEllipse (1.0f, 1.0f, 30.0f, 30.0f);
        return image;
    }

    bool isDisabledHere (const juce::Component& c) { return ! c.isEnabled(); }
} // namespace

tvrLookAndFeel::tvrLookAndFeel()
    : roboto { makeTypeface (ToolkitFonts::RobotoThin, ToolkitFonts::RobotoThinSize),
               makeTypeface (ToolkitFonts::RobotoLight, ToolkitFonts::RobotoLightSize),
               makeTypeface (ToolkitFonts::RobotoRegular, ToolkitFonts::RobotoRegularSize),
               makeTypeface (ToolkitFonts::RobotoMedium, ToolkitFonts::RobotoMediumSize),
               makeTypeface (ToolkitFonts::RobotoBold, ToolkitFonts::RobotoBoldSize) },
      smallFont (juce::Font (roboto[2]).withHeight (11.0f))
{
    dialogIcons[0] = makeDialogIcon (juce::Colour (0xFF3A8DDE));
    dialogIcons[1] = makeDialogIcon (juce::Colour (0xFFE0A030));
    dialogIcons[2] = makeDialogIcon (juce::Colour (0xFFD04040));
    dialogIcons[4] = makeDialogIcon (juce::Colour (0xFF40A060));
}

tvrLookAndFeel::~tvrLookAndFeel() = default;

juce::Colour tvrLookAndFeel::lighten (juce::Colour colour)
{
    const auto channel = [] (juce::uint8 c) { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - (float) c) * lightening); };
    return juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()), colour.getAlpha());
}

//==============================================================================
juce::Typeface::Ptr tvrLookAndFeel::getRobotoTypeface (RobotoWeight weight) const
{
    return roboto[(size_t) weight];
}

juce::Font tvrLookAndFeel::getRobotoFont (RobotoWeight weight, float height) const
{
    return juce::Font (getRobotoTypeface (weight)).withHeight (height);
}

juce::Typeface::Ptr tvrLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto name = font.getTypefaceName();

    if (name != "Roboto" && name != juce::Font::getDefaultSansSerifFontName())
        return juce::LookAndFeel_V2::getTypefaceForFont (font);

    const auto style = font.getTypefaceStyle();

    if (style.equalsIgnoreCase ("thin"))
        return getRobotoTypeface (RobotoWeight::thin);
    if (style.equalsIgnoreCase ("light"))
        return getRobotoTypeface (RobotoWeight::light);
    if (style.equalsIgnoreCase ("bold"))
        return getRobotoTypeface (RobotoWeight::bold);
    if (style.equalsIgnoreCase ("medium"))
        return getRobotoTypeface (RobotoWeight::medium);

    return getRobotoTypeface (RobotoWeight::regular);
}

juce::TextLayout* tvrLookAndFeel::createVersionLayout()
{
    if (versionLayout != nullptr)
        return versionLayout.get();

    const auto font = smallFont.withHeight (11.0f);
    const juce::Colour grey (versionGrey);
    juce::AttributedString text;
    text.append ("Version: ", font, grey);
    text.append (juce::StringArray { "2", "0", "0" }.joinIntoString ("."), font, grey);
    text.append (" (", font, grey);
    text.append ("e77397a", font, grey);
    text.append (")", font, grey);
    text.append (" - ", font, grey);
    text.append ("x64", font, grey);
    text.append ("\nDate: ", font, grey);
    text.append (juce::Time::getCompilationDate().formatted ("%d-%m-%Y"), font, grey);
    text.setJustification (juce::Justification::left);
    text.setWordWrap (juce::AttributedString::byWord);

    versionLayout = std::make_unique<juce::TextLayout>();
    versionLayout->createLayout (text, 1000.0f);
    return versionLayout.get();
}

juce::TextLayout tvrLookAndFeel::createTwoWeightTitle (const juce::String& first, const juce::String& second) const
{
    auto split = second.length();

    for (int i = 0; i < second.length(); ++i)
    {
        if (juce::CharacterFunctions::isUpperCase (second[i]))
        {
            split = i;
            break;
        }
    }

    const auto medium = getRobotoFont (RobotoWeight::medium, 17.0f);
    const auto light = getRobotoFont (RobotoWeight::light, 17.0f);
    juce::AttributedString text;
    text.append (first, medium, juce::Colour (titleWhite));
    text.append (" " + second.substring (0, split), light, juce::Colour (versionGrey));
    text.append (second.substring (split), medium, juce::Colour (versionGrey));
    text.setJustification (juce::Justification (juce::Justification::left | juce::Justification::top));

    juce::TextLayout layout;
    layout.createLayout (text, 1000.0f);
    return layout;
}

//==============================================================================
juce::Image tvrLookAndFeel::getDialogIcon (int dialogType) const
{
    if (dialogType < 0 || dialogType >= (int) dialogIcons.size() || dialogType == 3)
        return {};

    return dialogIcons[(size_t) dialogType];
}

void tvrLookAndFeel::setDialogIcon (int dialogType, const juce::Image& icon)
{
    if (dialogType >= 0 && dialogType < (int) dialogIcons.size() && dialogType != 3)
        dialogIcons[(size_t) dialogType] = icon;
}

juce::Rectangle<int> tvrLookAndFeel::getDialogTitleArea (const juce::Component& dialog, int dialogType) const
{
    const auto icon = getDialogIcon (dialogType);
    const auto d = icon.isValid() ? icon.getWidth() : 0;
    return { d / 2 + 23, 10, std::max (dialog.getWidth() - 40 - d / 2 - 3, 0), std::max (dialog.getHeight() - 20, 0) };
}

juce::Rectangle<int> tvrLookAndFeel::drawDialogTitle (juce::Graphics& g, const juce::Component& dialog, int dialogType,
                                                      const juce::AttributedString& title) const
{
    const auto icon = getDialogIcon (dialogType);
    const auto iconWidth = icon.isValid() ? icon.getWidth() : 0;
    const auto iconHeight = icon.isValid() ? icon.getHeight() : 0;
    const auto r = juce::roundToInt (iconWidth / 2.0 + 10.0);
    const auto width = std::max (std::max (dialog.getWidth() - 40, 0) - r, 0);

    juce::TextLayout layout;
    layout.createLayout (title, (float) width);
    const auto textHeight = (int) std::ceil (layout.getHeight());

    // The shorter of icon and text moves down so that the two are centred against each other.
    auto iconY = 10;
    auto textY = 10;
    const auto halfIconHeight = iconHeight / 2;

    if (icon.isValid())
    {
        if (halfIconHeight < textHeight)
            iconY += juce::roundToInt ((textHeight - halfIconHeight) / 2.0);
        else
            textY += juce::roundToInt ((halfIconHeight - textHeight) / 2.0);

        g.drawImage (icon, 20, iconY, iconWidth / 2, halfIconHeight, 0, 0, iconWidth, iconHeight);
    }

    const juce::Rectangle<int> textArea (iconWidth / 2 + 20, textY, width, textHeight);
    layout.draw (g, textArea.toFloat());
    return textArea;
}

void tvrLookAndFeel::drawDialogHeader (juce::Graphics& g, const juce::Component& component, bool withVersion)
{
    const auto content = component.getLocalBounds().withTrimmedLeft (30).withTrimmedRight (30).withTrimmedTop (20).withTrimmedBottom (20);

    if (header.image.isValid())
    {
        const auto w = header.image.getWidth() / 2;
        const auto h = header.image.getHeight() / 2;
        const juce::Rectangle<int> box (content.getRight() - w, content.getY(), w, h);
        g.drawImageWithin (header.image, box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                           juce::RectanglePlacement::xRight | juce::RectanglePlacement::yTop
                               | juce::RectanglePlacement::onlyReduceInSize);
    }

    if (header.logo.isValid())
    {
        const auto raise = juce::roundToInt (getPopupMenuFont().getHeight());
        const juce::Rectangle<int> box (content.getRight() - 101, content.getBottom() - 41 - raise, 101, 41);
        g.drawImageWithin (header.logo, box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                           juce::RectanglePlacement::xRight | juce::RectanglePlacement::yBottom
                               | juce::RectanglePlacement::onlyReduceInSize);
    }

    if (auto* texts = dynamic_cast<const HeaderTexts*> (&component))
    {
        if (auto* top = texts->getHeaderTopText())
            top->draw (g, { (float) content.getX(), (float) content.getY(), (float) content.getWidth(), top->getHeight() });

        if (auto* bottom = texts->getHeaderBottomText())
            bottom->draw (g, { (float) content.getX(), (float) content.getBottom() - bottom->getHeight(),
                               (float) content.getWidth(), bottom->getHeight() });
    }

    if (withVersion)
        createVersionLayout()->draw (g, { 30.0f, 75.0f, (float) content.getWidth(), 25.0f });
}

void tvrLookAndFeel::drawDialogBackground (juce::Graphics& g, int width, int height)
{
    fillPanelBackground (g, width, height);
    drawPanelOutline (g, width, height);
}

//==============================================================================
void tvrLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                           bool highlighted, bool)
{
    const DrawHelpers::ScopedConfiguration scope (drawHelpers);

    if (! ignoreButtonColour)
        drawHelpers.getConfiguration().enabled.fill = backgroundColour;

    drawHelpers.drawBox (g, button.getLocalBounds().toFloat(), button.getToggleState(), highlighted, button.isEnabled(),
                         button.getConnectedEdgeFlags());
}

void tvrLookAndFeel::drawPlainButtonBackground (juce::Graphics& g, juce::Button& button, bool highlighted, bool down)
{
    drawStateOutline (g, button, highlighted, down);
    drawInsetShade (g, { 1.0f, 1.0f, (float) std::max (button.getWidth() - 2, 0), (float) std::max (button.getHeight() - 2, 0) },
                    4.0f);
}

void tvrLookAndFeel::drawPlainTextEditorOutline (juce::Graphics& g, juce::TextEditor& editor)
{
    drawStateOutline (g, editor, editor.isMouseOver (false), false);
    drawInsetShade (g, { 1.0f, 1.0f, (float) std::max (editor.getWidth() - 2, 0), (float) std::max (editor.getHeight() - 2, 0) },
                    4.0f);
}

void tvrLookAndFeel::drawArrowButtonBackground (juce::Graphics& g, juce::Button& button, bool highlighted, bool)
{
    const auto flags = button.getConnectedEdgeFlags();
    const auto on = button.getToggleState();
    drawHelpers.drawBox (g, button.getLocalBounds().toFloat(), on, highlighted, button.isEnabled(), flags);

    const auto connectedLeft = (flags & juce::Button::ConnectedOnLeft) != 0;
    const auto connectedRight = (flags & juce::Button::ConnectedOnRight) != 0;
    const juce::Image* arrow = nullptr;

    if (connectedRight && ! connectedLeft)
        arrow = &leftArrow;
    else if (! connectedRight)
        arrow = &rightArrow;

    if (arrow == nullptr || ! arrow->isValid())
        return;

    g.setColour (drawHelpers.getOutlineColour (on, highlighted, button.isEnabled()));
    drawIconCentred (g, *arrow, { 0, 1, button.getWidth(), std::max (button.getHeight() - 1, 0) });
}

void tvrLookAndFeel::drawFramedField (juce::Graphics& g, juce::Rectangle<float> area, bool highlighted, bool enabled)
{
    drawHelpers.drawBox (g, area, false, highlighted, enabled, DrawHelpers::connectedLeft);
}

void tvrLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const auto enabled = ! isDisabledHere (button);
    auto colour = button.findColour (juce::ToggleButton::textColourId);

    if (! enabled)
        colour = colour.withMultipliedAlpha (0.3f);

    drawHelpers.drawBox (g, button.getLocalBounds().toFloat(), button.getToggleState(), highlighted, enabled, 0);

    if (onText.isEmpty() && offText.isEmpty())
        return;

    g.setColour (colour);
    g.setFont (getRobotoFont (RobotoWeight::regular, std::min (15.0f, (float) button.getHeight() * 0.75f)));
    g.drawText (button.getToggleState() ? onText : offText, button.getLocalBounds(), juce::Justification::centred, true);
}

void tvrLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const auto enabled = editor.isEnabled();
    drawHelpers.drawBox (g, { 0.0f, 0.0f, (float) width, (float) height }, false, editor.isMouseOver (true) && enabled,
                         enabled, DrawHelpers::connectedRight);
}

void tvrLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    drawHelpers.drawBox (g, { 0.0f, 0.0f, (float) width, (float) height }, false, editor.isMouseOver (true),
                         editor.isEnabled(), 0);

    if (hintText.isEmpty())
        return;

    g.setColour (editor.findColour (juce::TextEditor::textColourId));
    g.setFont (editor.getFont());
    g.drawText (hintText, juce::Rectangle<int> (4, 5, std::max (width - 4, 0), std::max (height - 5, 0)),
                juce::Justification::topLeft, true);
}

tvrLookAndFeel::PopupPlacement tvrLookAndFeel::getAttachedPopupPlacement (const juce::Component& box)
{
    auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);

    if (modal == nullptr || modal->getName() != "menu")
        return PopupPlacement::none;

    return getPopupPlacement (box, *modal);
}

tvrLookAndFeel::PopupPlacement tvrLookAndFeel::getPopupPlacement (const juce::Component& box, const juce::Component& menu)
{
    const auto menuArea = menu.getScreenBounds();
    const auto boxArea = box.getScreenBounds();

    if (menuArea.intersects (boxArea))
        return PopupPlacement::none;

    return boxArea.getCentreY() >= menuArea.getCentreY() ? PopupPlacement::above : PopupPlacement::below;
}

void tvrLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY, int buttonW,
                                   int buttonH, juce::ComboBox& box)
{
    const auto open = box.isPopupActive();
    const auto placement = open ? getAttachedPopupPlacement (box) : PopupPlacement::none;
    auto flags = comboConnectionFlags;

    if (placement == PopupPlacement::above)
        flags |= DrawHelpers::connectedTop;
    else if (placement == PopupPlacement::below)
        flags |= DrawHelpers::connectedBottom;

    const auto enabled = box.isEnabled();
    const auto highlighted = box.isMouseOver (true) || open;
    drawHelpers.drawBox (g, { 0.0f, 0.0f, (float) width, (float) height }, false, highlighted, enabled, flags);

    const auto style = drawHelpers.getStyle (true);
    const auto arrowColour = highlighted ? style.outlineHighlighted : style.outline;
    const juce::Rectangle<float> buttonArea ((float) buttonX, (float) buttonY, (float) buttonW, (float) buttonH);
    drawArrow (g, buttonArea.reduced (0.5f), arrowColour, 0.4f, 0.707f, placement != PopupPlacement::below);

    g.setColour (arrowColour);
    g.drawLine ((float) buttonX + 0.5f, 0.0f, (float) buttonX + 0.5f, (float) std::max (buttonH - 1, 0),
                style.outlineThickness);
}

void tvrLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const auto w = box.getWidth();
    const auto h = box.getHeight();
    label.setBounds (0, 1, w - std::min (w, (int) (0.8f * (float) (h - 1))), h - 1);
    label.setFont (getComboBoxFont (box));
    label.setColour (juce::Label::textColourId, findColour (juce::Label::textColourId));
}

juce::Font tvrLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return juce::Font (0.8f * (float) box.getHeight(), juce::Font::plain);
}

juce::Label* tvrLookAndFeel::createComboBoxTextBox (juce::ComboBox&)
{
    auto* label = new juce::Label ({}, {});
    label->setBorderSize ({});
    return label;
}

juce::Label* tvrLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = new LabelWithoutTextEditorPopup();
    label->setBorderSize ({});
    label->setColour (juce::Label::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    label->setJustificationType (juce::Justification::centred);
    label->setInterceptsMouseClicks (false, true);
    return label;
}

void tvrLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    drawPopupMenuBackgroundWithOptions (g, width, height, juce::PopupMenu::Options());
}

void tvrLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                         const juce::PopupMenu::Options& options)
{
    if (popupStyle == PopupStyle::plain)
    {
        drawDialogBackground (g, width, height);
        return;
    }

    const auto w = (float) width;
    const auto h = (float) height;
    auto placement = PopupPlacement::none;

    if (auto* box = dynamic_cast<juce::ComboBox*> (options.getTargetComponent()))
        placement = getAttachedPopupPlacement (*box);

    juce::Path outline;

    if (placement == PopupPlacement::above)
    {
        // Open at the bottom, where the box joins it.
        outline.startNewSubPath (0.0f, h + 1.0f);
        outline.lineTo (0.0f, 0.0f);
        outline.lineTo (w, 0.0f);
        outline.lineTo (w, h + 1.0f);
    }
    else if (placement == PopupPlacement::below)
    {
        outline.startNewSubPath (0.0f, -1.0f);
        outline.lineTo (0.0f, h);
        outline.lineTo (w, h);
        outline.lineTo (w, -1.0f);
    }
    else
    {
        outline.addRectangle (0.0f, 0.0f, w, h);
    }

    const auto style = drawHelpers.getStyle (true);
    outline = outline.createPathWithRoundedCorners (style.cornerRadius);

    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillPath (outline);
    drawHelpers.drawOutline (g, outline, false, false, true);
}

void tvrLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool,
                                        bool isHighlighted, bool isTicked, bool, const juce::String& text,
                                        const juce::String&, const juce::Drawable* icon, const juce::Colour*)
{
    if (popupStyle == PopupStyle::combo)
    {
        if (isHighlighted)
        {
            const auto t = (int) drawHelpers.getStyle (true).outlineThickness;
            g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
            g.fillRect (area.reduced (t, 0));
        }

        g.setColour (findColour (isHighlighted ? juce::PopupMenu::highlightedTextColourId : juce::PopupMenu::textColourId));
        auto font = getPopupMenuFont();
        g.setFont (isTicked ? font.boldened() : font);
        g.drawText (text, area, juce::Justification::centred, true);
        return;
    }

    g.setColour (findColour (isHighlighted || isTicked ? juce::PopupMenu::highlightedTextColourId
                                                       : juce::PopupMenu::textColourId));
    const auto inset = area.reduced (4);
    auto textStart = inset.getX();

    if (icon != nullptr)
    {
        const auto side = std::min (inset.getWidth(), inset.getHeight());
        const juce::Rectangle<int> iconBox (inset.getX(), inset.getY(), side, inset.getHeight());
        icon->drawWithin (g, iconBox.toFloat(),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        textStart = iconBox.getRight() + std::min (4, std::max (inset.getRight() - iconBox.getRight(), 0));
    }

    if (isSeparator)
    {
        const auto x0 = textStart - area.getX();
        g.fillRect (area.getX() + x0, area.getY() + 4 + juce::roundToInt (inset.getHeight() / 2.0),
                    std::max (inset.getWidth() - x0, 0), 1);
        return;
    }

    g.setFont (getPopupMenuFont());
    g.drawText (text, juce::Rectangle<int> (textStart, inset.getY(), std::max (inset.getRight() - textStart, 0), inset.getHeight()),
                juce::Justification::centredLeft, true);
}

void tvrLookAndFeel::getIdealPopupMenuItemSize (const juce::String&, bool, int standardMenuItemHeight, int& idealWidth,
                                                int& idealHeight)
{
    idealHeight = standardMenuItemHeight;
    idealWidth = 2 * standardMenuItemHeight;
}

void tvrLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int, int width, int,
                                    bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                                    bool isMouseDown)
{
    if (! isScrollbarVertical)
        return;

    auto colour = bar.findColour (juce::ScrollBar::thumbColourId);

    if (isMouseOver || isMouseDown)
        colour = lighten (colour);

    g.setColour (colour);
    g.fillRect (x + 2, thumbStartPosition, std::max (width - 4, 0), thumbSize);
}

void tvrLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                       float startAngle, float endAngle, juce::Slider& slider)
{
    const auto enabled = slider.isEnabled();
    const auto style = drawHelpers.getStyle (enabled);
    const auto enabledStyle = drawHelpers.getStyle (true);
    const auto side = (float) std::min (width, height);
    const juce::Rectangle<float> pie ((float) x + 0.5f, (float) y + 0.5f, std::max (side - 1.0f, 0.0f), std::max (side - 1.0f, 0.0f));
    const auto valueAngle = startAngle + position * (endAngle - startAngle);
    constexpr float inner = 0.7f;

    const auto segment = [&] (float from, float to, juce::Colour colour) {
        juce::Path p;
        p.addPieSegment (pie, from, to, inner);
        g.setColour (colour);
        g.fillPath (p);
    };

    segment (startAngle, endAngle, slider.findColour (juce::Slider::backgroundColourId));
    segment (startAngle, valueAngle, slider.findColour (juce::Slider::trackColourId));
    segment (valueAngle, std::min (endAngle, valueAngle + 0.05f), slider.findColour (juce::Slider::thumbColourId));

    juce::Path ring;
    ring.addPieSegment (pie, startAngle, endAngle, inner);
    const auto centre = pie.getCentre();
    const auto radius = pie.getWidth() / 2.0f;
    {
        juce::ColourGradient shade (enabledStyle.topShade, centre, juce::Colours::transparentBlack,
                                    centre.translated (radius, 0.0f), true);
        shade.clearColours();
        shade.addColour (0.0, enabledStyle.topShade);
        shade.addColour (0.7, enabledStyle.topShade);
        shade.addColour (0.757, juce::Colours::transparentBlack);
        shade.addColour (1.0, juce::Colours::transparentBlack);
        g.setGradientFill (shade);
        g.fillPath (ring);
    }
    {
        const auto lowered = centre.translated (0.0f, 2.0f);
        juce::ColourGradient shade (juce::Colours::transparentBlack, lowered, enabledStyle.topShade,
                                    lowered.translated (radius + 1.0f, 0.0f), true);
        shade.clearColours();
        shade.addColour (0.0, juce::Colours::transparentBlack);
        shade.addColour (0.886, juce::Colours::transparentBlack);
        shade.addColour (1.0, enabledStyle.topShade);
        g.setGradientFill (shade);
        g.fillPath (ring);
    }

    juce::Path outline;
    const auto innerRadius = radius * inner;
    outline.startNewSubPath (centre.getPointOnCircumference (innerRadius, startAngle));
    outline.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, startAngle, endAngle, false);
    outline.lineTo (centre.getPointOnCircumference (innerRadius, endAngle));
    g.setColour (enabled && slider.isMouseOver (true) ? style.outlineOn : style.outlineHighlighted);
    g.strokePath (outline, juce::PathStrokeType (enabledStyle.outlineThickness));

    g.setColour (slider.findColour (juce::Slider::textBoxTextColourId));
    g.setFont (getRobotoFont (RobotoWeight::regular, std::max (side * 0.2f, 1.0f)));
    g.drawText (slider.getProperties()["unit"].toString(), juce::Rectangle<int> (x, y, width, height),
                juce::Justification (juce::Justification::horizontallyCentred | juce::Justification::bottom), true);
}

void tvrLookAndFeel::drawLinearSlider (juce::Graphics& g, int, int, int, int, float sliderPos, float, float,
                                       juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto w = slider.getWidth();
    const auto h = slider.getHeight();
    const auto enabled = ! isDisabledHere (slider);
    const auto style = drawHelpers.getStyle (enabled);
    const auto enabledStyle = drawHelpers.getStyle (true);
    const auto t = (int) style.outlineThickness;
    const juce::Rectangle<int> inner (t, t, std::max (w - 2 * t, 0), std::max (h - 2 * t, 0));

    const auto background = makeRoundedRectPath ({ 0.0f, 0.0f, (float) w, (float) h }, enabledStyle.cornerRadius);
    g.setColour (enabledStyle.fill);
    g.fillPath (background);

    const auto xd = (float) inner.getWidth() * juce::jlimit (0.0f, 1.0f, defaultProportion) + (float) t;

    if (valueToText)
        barText = valueToText (slider.getValue()) + slider.getTextValueSuffix();

    auto textArea = inner;

    if (bipolar)
    {
        const auto split = juce::roundToInt (xd);
        textArea = sliderPos > xd ? inner.withRight (std::max (split, inner.getX()))
                                  : inner.withLeft (std::min (split, inner.getRight()));
    }

    const auto font = getRobotoFont (RobotoWeight::regular, std::max ((float) inner.getHeight() * 0.7f, 1.0f));

    if (barText.isNotEmpty())
    {
        g.setColour (slider.findColour (juce::Slider::textBoxTextColourId));
        g.setFont (font);
        g.drawText (barText, textArea, juce::Justification::centred, true);
    }

    auto fill = slider.findColour (juce::Slider::trackColourId);

    if (! enabled)
        fill = fill.withSaturation (0.1f).withAlpha (0.2f);

    const auto left = juce::roundToInt (std::min (sliderPos, xd));
    const auto right = juce::roundToInt (std::max (sliderPos, xd));
    const juce::Rectangle<int> filled (left, inner.getY(), std::max (right - left, 0), inner.getHeight());

    if (fillBar)
    {
        g.setColour (fill);
        g.fillRect (filled);
    }

    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    const auto lineX = (float) (int) sliderPos;
    g.drawLine (lineX, (float) t, lineX, (float) (h - t), lineWidth);

    drawHelpers.drawShades (g, background, enabled);
    drawHelpers.drawOutline (g, background, false, enabled && slider.isMouseOver (true), enabled);

    if (barText.isNotEmpty() && fillBar)
    {
        const juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (filled);
        g.setColour (fill.contrasting (1.0f));
        g.setFont (font);
        g.drawText (barText, textArea, juce::Justification::centred, true);
    }

    const auto drawSideImage = [&] (const juce::Image& image, bool atLeft) {
        if (! image.isValid() || image.getHeight() <= 0)
            return;

        const auto ih = 0.8f * (float) h;
        const auto iw = ih * (float) image.getWidth() / (float) image.getHeight();
        const auto ix = atLeft ? 5.0f : (float) w - 5.0f - iw;
        auto tint = lighten (style.fill);

        if (! enabled)
            tint = tint.withMultipliedAlpha (0.4f);

        g.setColour (tint);
        g.drawImage (image, { ix, ((float) h - ih) / 2.0f, iw, ih }, juce::RectanglePlacement::stretchToFit, true);
    };

    drawSideImage (barLeftImage, true);
    drawSideImage (barRightImage, false);
}

//==============================================================================
void tvrLookAndFeel::drawAddButton (juce::Graphics& g, juce::Button& button)
{
    drawComboButton (g, button, 0);
}

void tvrLookAndFeel::drawDeleteButton (juce::Graphics& g, juce::Button& button)
{
    drawComboButton (g, button, 1);
}

void tvrLookAndFeel::drawItemDeleteButton (juce::Graphics& g, juce::Component& button)
{
    drawComboButton (g, button, 2);
}

void tvrLookAndFeel::drawComboButton (juce::Graphics& g, juce::Component& button, int kind)
{
    const DrawHelpers::ScopedConfiguration scope (drawHelpers);
    auto& configuration = drawHelpers.getConfiguration();
    configuration.enabled.cornerRadius = std::max (configuration.enabled.cornerRadius - 2.0f, 0.0f);
    configuration.disabled.cornerRadius = std::max (configuration.disabled.cornerRadius - 2.0f, 0.0f);

    const auto w = button.getWidth();
    const auto h = button.getHeight();
    const auto enabled = button.isEnabled();
    auto* asButton = dynamic_cast<juce::Button*> (&button);
    const auto stateFlag = kind == 2 ? (button.getParentComponent() != nullptr && button.getParentComponent()->isMouseOver (true))
                                     : (asButton != nullptr && asButton->getToggleState());

    // The buttons live in the editable combo box's popup, a window of its own on the desktop: the box
    // whose colours they take and against which the popup opened is the popup's owner.
    const juce::Component* colourSource = &button;
    auto placement = PopupPlacement::none;

    if (auto* menu = button.findParentComponentOfClass<EditablePopupMenu>())
    {
        colourSource = &menu->getComboBox();
        placement = getPopupPlacement (menu->getComboBox(), *menu);
    }
    else if (auto* box = button.findParentComponentOfClass<juce::ComboBox>(); box != nullptr && box->isPopupActive())
    {
        placement = getAttachedPopupPlacement (*box);
    }

    const auto openBelow = placement == PopupPlacement::below;
    const auto e = openBelow ? 1 : 0;

    juce::Rectangle<float> shape;
    juce::Path path;
    const auto radius = configuration.enabled.cornerRadius;

    if (kind == 2)
    {
        const auto insetX = 2 + (w % 2);
        const auto insetY = 2 + (h % 2);
        shape = juce::Rectangle<int> (2, 2, std::max (w - 2 - insetX, 0), std::max (h - 2 - insetY, 0)).toFloat();
        path.addRectangle (shape);
    }
    else
    {
        shape = juce::Rectangle<int> (kind == 0 ? 3 : 1, 0, std::max (w - 4, 0), std::max (h - 2 - e, 0)).toFloat();
        path.addRoundedRectangle (shape.getX(), shape.getY(), shape.getWidth(), shape.getHeight(), radius, radius,
                                  false, false, openBelow && kind == 0, openBelow && kind == 1);
    }

    juce::Colour fill;

    if (stateFlag)
    {
        fill = colourSource->findColour (kind == 0 ? addButtonOnColourId : deleteButtonOnColourId);

        if (kind == 2)
            fill = fill.withSaturation (std::min (fill.getSaturation() * 1.5f, 1.0f));
    }
    else
    {
        fill = drawHelpers.getStyle (enabled).fill;

        if (enabled && button.isMouseOver (true))
            fill = lighten (fill);
    }

    g.setColour (fill);
    g.fillPath (path);

    const auto centre = shape.getCentre();
    const auto reach = 0.35f * std::min (shape.getWidth(), shape.getHeight());
    g.setColour (stateFlag && kind != 0 ? juce::Colour (0xFFFFFFFF) : juce::Colour (0xFF000000));
    g.drawLine (centre.x - reach, centre.y, centre.x + reach, centre.y, 2.0f);

    if (kind == 0)
        g.drawLine (centre.x, centre.y - reach, centre.x, centre.y + reach, 2.0f);
}

//==============================================================================
juce::Rectangle<int> tvrLookAndFeel::getTickBoxArea (int width, int height)
{
    const auto s = std::min (width, height);
    return { 0, 0, s, s };
}

juce::Rectangle<int> tvrLookAndFeel::getTickMarkArea (int width, int height)
{
    const auto s = std::min (width, height);
    const auto mx = (int) (0.2f * (float) height);
    const auto my = (int) (0.23f * (float) height);
    return { mx, my, std::max (s - 2 * mx, 0), std::max (s - 2 * my, 0) };
}

juce::Rectangle<int> tvrLookAndFeel::getTextArea (int width, int height) const
{
    return { textMargin, 0, width <= textMargin ? 0 : std::max (width - 2 * textMargin, 0), height };
}

void tvrLookAndFeel::fillBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (drawHelpers.getStyle (true).fill);
    g.fillRect (0, 0, width, height);
}

//==============================================================================
void ComboBoxLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    tvrLookAndFeel::positionComboBoxText (box, label);

    if (label.getBorderSize() != labelBorder)
        label.setBorderSize (labelBorder);
}

juce::Font ComboBoxLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return comboFont.has_value() ? *comboFont : tvrLookAndFeel::getComboBoxFont (box);
}

juce::Label* ComboBoxLookAndFeel::createComboBoxTextBox (juce::ComboBox&)
{
    return new MouseTransparentLabel();
}
} // namespace tavrin
