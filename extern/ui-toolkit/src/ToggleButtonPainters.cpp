#include "ui-toolkit/ToggleButtonPainters.h"

#include "ui-toolkit/DrawHelpers.h"
#include "ui-toolkit/LookAndFeelIdentifiers.h"

#include <algorithm>

namespace tavrin
{
namespace
{
    struct ColourRow
    {
        std::vector<int> off;
        std::vector<int> on;
        juce::Colour fallback;
    };

    const ColourRow& fillRow()
    {
        static const ColourRow row { { toggleOffFillColourId, toggleFillColourId, defaultFillColourId },
                                     { toggleFillColourId, defaultFillColourId },
                                     juce::Colour (0x00FFFFFF) };
        return row;
    }

    const ColourRow& outlineRow()
    {
        static const ColourRow row { { toggleOffOutlineColourId, toggleOutlineColourId, defaultOutlineColourId },
                                     { toggleOutlineColourId, defaultOutlineColourId },
                                     juce::Colour (0xFF9C9C9C) };
        return row;
    }

    const ColourRow& outlineHighlightedRow()
    {
        static const ColourRow row { { toggleOffOutlineHighlightedColourId, toggleOffOutlineColourId,
                                       toggleOutlineColourId, defaultOutlineColourId },
                                     { toggleOutlineHighlightedColourId, toggleOutlineColourId, defaultOutlineColourId },
                                     juce::Colour (0xFF9C9C9C) };
        return row;
    }

    const ColourRow& shadowRow()
    {
        static const ColourRow row { { toggleOffShadowColourId, toggleShadowColourId, defaultShadowColourId },
                                     { toggleShadowColourId, defaultShadowColourId },
                                     juce::Colour (0xFF171817) };
        return row;
    }

    const ColourRow& textRow()
    {
        static const ColourRow row { { toggleOffTextColourId, toggleTextColourId, defaultTextColourId },
                                     { toggleTextColourId, defaultTextColourId },
                                     juce::Colour (0xFFFFFFFF) };
        return row;
    }

    const ColourRow& knobRow()
    {
        static const ColourRow row { { switchOffKnobColourId, switchKnobColourId },
                                     { switchKnobColourId },
                                     juce::Colour (0xFFFFFFFF) };
        return row;
    }

    // What both painters read from the button.
    struct ToggleLook
    {
        explicit ToggleLook (juce::Button& b)
            : button (b),
              on (b.getToggleState()),
              brightness (b.isEnabled() ? 1.0f : 0.5f),
              cornerRadius ((float) b.getProperties()[tvr::roundedOutlineCornerRadiusInPx]),
              shadowWidth ((float) b.getProperties()[tvr::ShadowWidthInPxId]),
              onText (b.getProperties()[tvr::OnTextId].toString()),
              offText (b.getProperties()[tvr::OffTextId].toString())
        {
            auto name = b.getProperties()[tvr::FontNameId].toString();
            const auto style = b.getProperties()[tvr::FontTypefaceNameId].toString();

            // A font without a name resolves to no typeface on some systems.
            if (name.isEmpty())
                name = juce::Font::getDefaultSansSerifFontName();

            font = juce::Font (name, style.isNotEmpty() ? style : juce::String ("Regular"), (float) b.getHeight() * 0.5f);
        }

        juce::Colour colour (const ColourRow& row) const
        {
            const auto c = findFirstSpecifiedColour (&button, on ? row.on : row.off, row.fallback);
            return c.withMultipliedBrightness (brightness);
        }

        juce::Button& button;
        bool on;
        float brightness;
        float cornerRadius;
        float shadowWidth;
        juce::String onText;
        juce::String offText;
        juce::Font font;
    };
} // namespace

juce::Colour findFirstSpecifiedColour (const juce::WeakReference<juce::Component>& component,
                                       const std::vector<int>& colourIds, juce::Colour defaultColour)
{
    auto* c = component.get();

    if (c == nullptr)
        return defaultColour;

    auto& lookAndFeel = c->getLookAndFeel();

    for (const auto id : colourIds)
    {
        if (c->isColourSpecified (id))
            return c->findColour (id, false);

        if (lookAndFeel.isColourSpecified (id))
            return lookAndFeel.findColour (id);
    }

    return defaultColour;
}

void paintSwitchToggle (juce::Graphics& g, juce::Button& button)
{
    const ToggleLook look (button);
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    const auto trackWidth = std::min (w, 0.4f * h);
    drawShadedBox (g, { 0.0f, 0.0f, trackWidth, h }, look.cornerRadius, 1.0f, look.colour (fillRow()),
                   look.colour (outlineRow()), look.shadowWidth, look.colour (shadowRow()));

    const auto inner = std::max (h - 4.0f, 0.0f);
    const auto knobHeight = std::min (inner, (float) juce::roundToInt (inner * 0.4f));
    const auto knobY = look.on ? 2.0f : inner + 2.0f - knobHeight;
    const auto knob = look.colour (knobRow());
    // A track corner below 2 pixels gives a square knob, not a negative radius.
    drawShadedBox (g, { 2.0f, knobY, std::max (trackWidth - 4.0f, 0.0f), knobHeight },
                   std::max (look.cornerRadius - 2.0f, 0.0f), 1.0f, knob, knob, 0.0f, juce::Colours::transparentBlack);

    // Captions only when the space beside the track is wider than the switch is high.
    if (h >= w - trackWidth)
        return;

    const auto gap = std::min (w - trackWidth, 5.0f);
    const auto x = trackWidth + gap;
    const auto captionWidth = w - trackWidth - gap;
    g.setColour (look.colour (textRow()));
    g.fillPath (createFittedTextPath (look.onText, look.font, { x, 0.0f, captionWidth, 0.4f * h },
                                      juce::Justification::topLeft));
    g.fillPath (createFittedTextPath (look.offText, look.font, { x, 0.6f * h, captionWidth, 0.4f * h },
                                      juce::Justification::bottomLeft));
}

void paintTextToggle (juce::Graphics& g, juce::Button& button)
{
    const ToggleLook look (button);
    const auto bounds = button.getLocalBounds();
    const auto& outline = button.isMouseOver (false) ? outlineHighlightedRow() : outlineRow();

    drawShadedBox (g, bounds.toFloat(), look.cornerRadius, 1.0f, look.colour (fillRow()), look.colour (outline),
                   look.shadowWidth, look.colour (shadowRow()));

    const auto& caption = look.on ? look.onText : look.offText;

    if (caption.isEmpty())
        return;

    g.setColour (look.colour (textRow()));
    g.setFont (look.font);
    g.drawFittedText (caption, bounds, juce::Justification::centred, 1);
}
} // namespace tavrin
