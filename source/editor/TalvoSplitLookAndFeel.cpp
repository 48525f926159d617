/*
 * Turns the editor's font names into typefaces built from embedded font data, and supplies the
 * shared fonts, tooltips, label style and icon highlight that go with them. The shared fonts carry
 * only names and sizes; when text is drawn, the look-and-feel matches the name and hands out a
 * face loaded in its constructor. The names written into the fonts and those tested in the lookup
 * therefore have to stay identical. Tooltips are measured and painted through one layout helper,
 * so both passes wrap the text alike.
 */
#include "TalvoSplitLookAndFeel.h"

#include "Palette.h"

#include <cmath>
#include <cstddef>

namespace EditorFonts
{
// The array types are incomplete here, so sizeof cannot give a length and each face needs its
// separate size symbol.
extern const unsigned char NunitoSansRegular[];
extern const size_t NunitoSansRegularSize;
extern const unsigned char NunitoSansItalic[];
extern const size_t NunitoSansItalicSize;
extern const unsigned char RedHatDisplayRegular[];
extern const size_t RedHatDisplayRegularSize;
extern const unsigned char RedHatDisplaySemiBold[];
extern const size_t RedHatDisplaySemiBoldSize;
} // namespace EditorFonts

namespace
{
// This name is a prefix of the next two, so a prefix match alone cannot tell the three apart.
const juce::String redHatDisplayName { "Red Hat Display" };
const juce::String redHatDisplay600Name { "Red Hat Display 600" };
const juce::String redHatDisplay400Name { "Red Hat Display 400" };
const juce::String nunitoSansName { "Nunito Sans" };

constexpr float tooltipMaximumWidth = 600.0f;
// Effectively no height limit: only the width makes text wrap, and the layout reports the height
// it used.
constexpr float tooltipMaximumHeight = 10000000.0f;

// The colour does not influence the measured size, so a caller that only measures may pass any.
juce::TextLayout layOutTooltip (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString string;
    string.setJustification (juce::Justification::centredLeft);
    string.setWordWrap (juce::AttributedString::byWord);
    string.setLineSpacing (0.0f);
    string.append (text, getSharedFonts()[3], colour);

    juce::TextLayout layout;
    layout.createLayout (string, tooltipMaximumWidth, tooltipMaximumHeight);
    return layout;
}
} // namespace

TalvoSplitLookAndFeel::TalvoSplitLookAndFeel()
{
    using namespace EditorFonts;
    // The 400 face appears twice: once as the family's regular face, once under its weight's name.
    typefaces[nunitoSansRegular] = juce::Typeface::createSystemTypefaceFor (NunitoSansRegular, NunitoSansRegularSize);
    typefaces[nunitoSansItalic] = juce::Typeface::createSystemTypefaceFor (NunitoSansItalic, NunitoSansItalicSize);
    typefaces[redHatDisplayRegular] = juce::Typeface::createSystemTypefaceFor (RedHatDisplayRegular, RedHatDisplayRegularSize);
    typefaces[redHatDisplaySemiBold] = juce::Typeface::createSystemTypefaceFor (RedHatDisplaySemiBold, RedHatDisplaySemiBoldSize);
    typefaces[redHatDisplay400] = juce::Typeface::createSystemTypefaceFor (RedHatDisplayRegular, RedHatDisplayRegularSize);
}

TalvoSplitLookAndFeel::~TalvoSplitLookAndFeel()
{
    // Drops this table's references only; typefaces are reference counted, so another holder keeps
    // its face alive.
    for (auto& typeface : typefaces)
        typeface = nullptr;
}

juce::Typeface::Ptr TalvoSplitLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto name = font.getTypefaceName();

    if (name.startsWith (redHatDisplayName))
    {
        if (name == redHatDisplay600Name)
            return typefaces[redHatDisplaySemiBold];

        if (name == redHatDisplay400Name)
            return typefaces[redHatDisplay400];

        // Reached by the bare family name and by any unknown suffix: "Red Hat Display 500" passes
        // the prefix test, equals neither weight name and gets the regular face.
        return typefaces[redHatDisplayRegular];
    }

    // The editor's other fonts are all plain; an italic one (the framework's own texts may ask for it)
    // gets the italic face, a bold one the regular face, as there is no bold face.
    return typefaces[font.isItalic() ? nunitoSansItalic : nunitoSansRegular];
}

juce::Rectangle<int> TalvoSplitLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                              juce::Rectangle<int> parentArea)
{
    const auto layout = layOutTooltip (tipText, juce::Colours::black);
    // Drawing insets the text by 6 on each side, which takes 12 of the 14; the other 2 absorb the
    // truncation to int. A layout 100.6 wide gives a box of 114 and leaves 102 for the text.
    const auto w = static_cast<int> (layout.getWidth() + 14.0f);
    const auto h = static_cast<int> (layout.getHeight() + 6.0f);

    // With a parent from 0 to 1000 and a box 214 wide, a pointer at 800 puts the left edge at 574,
    // and one at 300 puts it at 324. A pointer exactly on the centre counts as the left half.
    const auto x = screenPos.x > parentArea.getX() + parentArea.getWidth() / 2 ? screenPos.x - w - 12 : screenPos.x + 24;
    const auto y = screenPos.y > parentArea.getY() + parentArea.getHeight() / 2 ? screenPos.y - h - 6 : screenPos.y + 6;

    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void TalvoSplitLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<int> bounds (width, height);

    g.setColour (Palette::background);
    g.fillRect (bounds);

    g.setColour (Palette::tooltipOutline);
    g.drawRect (bounds, 1);

    // The insets must stay in step with the padding added in getTooltipBounds. The clamps keep a
    // box smaller than the padding from producing a negative size.
    layOutTooltip (text, Palette::text)
        .draw (g, { 6.0f, 3.0f, static_cast<float> (juce::jmax (0, width - 12)), static_cast<float> (juce::jmax (0, height - 6)) });
}

//==============================================================================
const SharedFonts& getSharedFonts()
{
    // A function-local static, so concurrent first callers wait for one initialisation. Callers
    // select fonts by position, as this file does with 0 and 3, so a new entry belongs at the end,
    // with numFonts raised.
    static const SharedFonts fonts = [] {
        const auto plain = juce::Font::plain;
        return SharedFonts { {
            juce::Font (nunitoSansName, 18.0f, plain),
            juce::Font (redHatDisplayName, 22.0f, plain).withExtraKerningFactor (0.225f),
            juce::Font (redHatDisplayName, 18.0f, plain),
            juce::Font (nunitoSansName, 18.0f, plain),
            juce::Font (redHatDisplay600Name, 16.0f, plain),
            juce::Font (redHatDisplay400Name, 14.0f, plain),
            juce::Font (redHatDisplayName, 16.0f, plain),
            juce::Font (redHatDisplay400Name, 16.0f, plain),
            juce::Font (redHatDisplay600Name, 18.0f, plain),
            juce::Font (redHatDisplay400Name, 16.0f, plain),
        } };
    }();

    return fonts;
}

void configureLabel (juce::Label& label, std::optional<juce::Font> font, std::optional<juce::Colour> colour)
{
    const auto border = label.getBorderSize();

    if (border.getTop() != 0 || border.getLeft() != 0 || border.getBottom() != 0 || border.getRight() != 0)
    {
        label.setBorderSize ({});
        label.repaint();
    }

    label.setMinimumHorizontalScale (1.0f);
    label.setFont (font.value_or (getSharedFonts()[0]));
    label.setColour (juce::Label::textColourId, colour.value_or (Palette::text));
}

juce::Colour adjustColourForState (juce::Colour colour)
{
    const auto r = colour.getRed() / 255.0f;
    const auto g = colour.getGreen() / 255.0f;
    const auto b = colour.getBlue() / 255.0f;
    // Perceived brightness from weighted squares; the weights add up to 1, so black gives 0 and
    // white 1. Alpha plays no part.
    const auto brightness = std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);

    // For a grey this admits channel values 0 to 2, as 3 / 255 is already about 0.012.
    if (brightness < 0.01f)
    {
        const auto lighten = [] (juce::uint8 channel) {
            // Shrinks the distance to white to five sevenths: 0 becomes 72 (255 - 182.14,
            // truncated) and 255 stays 255.
            return static_cast<juce::uint8> (static_cast<int> (255.0f - (255.0f - channel) * 0.71428573f));
        };
        return juce::Colour (lighten (colour.getRed()), lighten (colour.getGreen()), lighten (colour.getBlue()), colour.getAlpha());
    }

    // An opaque colour goes from alpha 255 to 166. The cast selects the withAlpha overload that
    // takes 0 to 255, not the float one that takes 0 to 1.
    return colour.withAlpha (static_cast<juce::uint8> (juce::jmin (255, juce::roundToInt (colour.getAlpha() * 0.65f))));
}
