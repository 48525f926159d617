#include "ui-toolkit/RotarySliderGlintV1.h"

#include "ui-toolkit/RotaryArcPainter.h"
#include "ui-toolkit/ToolkitUtilities.h"

#include <vector>

namespace tavrin
{
float RotarySliderGlintV1::Options::getDiscSide (const juce::Component& c) const
{
    return (float) juce::jmin (c.getWidth(), c.getHeight()) - 2.0f * (float) shadow.radius;
}

juce::Rectangle<float> RotarySliderGlintV1::Options::getDiscSquare (const juce::Component& c) const
{
    const auto s = getDiscSide (c);
    return { ((float) c.getWidth() - s) * 0.5f, ((float) c.getHeight() - s) * 0.5f, s, s };
}

juce::Rectangle<float> RotarySliderGlintV1::Options::getRingSquare (const juce::Component& c) const
{
    const auto disc = getDiscSquare (c);
    const auto n = ringGap + ringThickness * 0.5f;
    const auto side = juce::jmax (disc.getWidth() + 2.0f * n, 0.0f);
    return { disc.getX() - n, disc.getY() - n, side, side };
}

bool RotarySliderGlintV1::Options::hitTestRing (const juce::Component& c, int x, int y) const
{
    const auto ring = getRingSquare (c);
    return juce::Rectangle<int>::leftTopRightBottom (juce::roundToInt (ring.getX()), juce::roundToInt (ring.getY()),
                                                     juce::roundToInt (ring.getRight()),
                                                     juce::roundToInt (ring.getBottom()))
        .contains (x, y);
}

float RotarySliderGlintV1::Options::getAngle (juce::Slider& slider, float startAngle, float endAngle)
{
    return startAngle + (endAngle - startAngle) * (float) slider.valueToProportionOfLength (slider.getValue());
}

namespace
{
    juce::Colour fullContrastTo (juce::Colour c)
    {
        return c.getPerceivedBrightness() >= 0.5f ? juce::Colours::black : juce::Colours::white;
    }

    struct ArcPiece
    {
        double from, to;
        bool highlighted;
    };

    // The arc from `start` to `end` (either way round) cut where it enters and leaves the highlight
    // range, in arc order. Only called when the range covers part of the arc.
    std::vector<ArcPiece> cutAtHighlight (double start, double end, double lo, double hi)
    {
        std::vector<double> cuts { start };
        const auto ascending = start <= end;
        for (auto v : ascending ? std::vector<double> { lo, hi } : std::vector<double> { hi, lo })
            if (v > juce::jmin (start, end) && v < juce::jmax (start, end))
                cuts.push_back (v);
        cuts.push_back (end);

        std::vector<ArcPiece> pieces;
        for (size_t i = 0; i + 1 < cuts.size(); ++i)
        {
            const auto middle = (cuts[i] + cuts[i + 1]) * 0.5;
            pieces.push_back ({ cuts[i], cuts[i + 1], middle >= lo && middle <= hi });
        }
        return pieces;
    }
} // namespace

void RotarySliderGlintV1::Options::paint (juce::Slider& slider, juce::Graphics& g) const
{
    const auto disc = getDiscSquare (slider);

    if (disc.getWidth() > 0.0f)
    {
        juce::Path ellipse;
        ellipse.addEllipse (disc);
        shadow.drawForPath (g, ellipse);

        g.setColour (lookUpColour (slider, juce::Slider::backgroundColourId));
        g.fillPath (ellipse);

        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0x1AFFFFFFu), disc.getY(),
                                                           juce::Colour (0x00FFFFFFu), disc.getBottom()));
        g.strokePath (ellipse, juce::PathStrokeType (1.0f));
        g.setColour (juce::Colour (0x26000000u));
        g.strokePath (ellipse, juce::PathStrokeType (1.0f));
    }

    const auto arcColour = lookUpColour (slider, juce::Slider::thumbColourId);
    const auto highlightColour = slider.isColourSpecified (arcHighlightColourId) ? slider.findColour (arcHighlightColourId)
                                                                                 : fullContrastTo (arcColour);

    const RotaryArcPainter painter { slider, g, getRingSquare (slider), ringThickness };
    const auto start = useOrigin ? origin : slider.getMinimum();
    const auto value = slider.getValue();
    painter.drawArcSegment (start, value, arcColour, true, true);

    const auto* knob = dynamic_cast<const RotarySliderGlintV1*> (&slider);
    if (knob == nullptr || knob->highlightStart >= knob->highlightEnd)
    {
        painter.drawArcSegment (start, value, arcColour, true, true);
        return;
    }

    const auto lo = juce::jmin (start, value), hi = juce::jmax (start, value);
    const auto hs = knob->highlightStart, he = knob->highlightEnd;

    if (hs <= lo && hi <= he)
        painter.drawArcSegment (start, value, highlightColour, true, true);
    else if (juce::jmax (lo, hs) < juce::jmin (hi, he))
    {
        const auto pieces = cutAtHighlight (start, value, hs, he);
        for (size_t i = 0; i < pieces.size(); ++i)
        {
            const auto& piece = pieces[i];
            const auto last = i + 1 == pieces.size();
            painter.drawArcSegment (piece.from, piece.to, piece.highlighted ? highlightColour : arcColour, i == 0, last);
        }
    }
    else
        painter.drawArcSegment (start, value, arcColour, true, true);
}

RotarySliderGlintV1::RotarySliderGlintV1()
    : RotarySliderGlintV1 (Options())
{
}

RotarySliderGlintV1::RotarySliderGlintV1 (Options optionsToUse, animation::Ticker* ticker)
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow),
      options (std::move (optionsToUse)),
      fader (*this, [this] (float v) { fadeValueLabel (*this, v); }, EaseAnimator::Options(), ticker)
{
    attachValueLabel();
}

RotarySliderGlintV1::~RotarySliderGlintV1()
{
    clearLookAndFeel (*this);
}

void RotarySliderGlintV1::setHighlightRange (double start, double end)
{
    highlightStart = start;
    highlightEnd = end;
    valueChanged();
    repaint();
}

juce::Colour RotarySliderGlintV1::lookUpColour (const juce::Component& c, int colourId)
{
    if (c.isColourSpecified (colourId))
        return c.findColour (colourId);

    if (auto* parent = c.getParentComponent(); parent != nullptr && parent->isColourSpecified (colourId))
        return parent->findColour (colourId);

    return c.getLookAndFeel().findColour (colourId);
}

void RotarySliderGlintV1::attachValueLabel()
{
    valueLabel = findValueLabel (*this);

    if (auto* label = valueLabel.getComponent())
        label->setAlpha (fader.getEasedValue());

    valueChanged();
}

void RotarySliderGlintV1::parentHierarchyChanged()
{
    lookAndFeelChanged();
    updateText();
}

void RotarySliderGlintV1::lookAndFeelChanged()
{
    juce::Slider::lookAndFeelChanged(); // makes a new value label
    attachValueLabel();
}

bool RotarySliderGlintV1::hitTest (int x, int y)
{
    return options.hitTestRing (*this, x, y);
}

void RotarySliderGlintV1::paint (juce::Graphics& g)
{
    options.paint (*this, g);
}

void RotarySliderGlintV1::valueChanged()
{
    auto* label = valueLabel.getComponent();
    if (label == nullptr)
        return;

    const auto value = getValue();
    const auto inRange = value >= highlightStart && value < highlightEnd;
    label->setColour (juce::Label::textColourId,
                      inRange && isColourSpecified (textHighlightColourId)
                          ? findColour (textHighlightColourId)
                          : findColour (juce::Slider::textBoxTextColourId, true));
}
} // namespace tavrin
