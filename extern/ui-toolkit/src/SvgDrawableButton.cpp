#include "ui-toolkit/SvgDrawableButton.h"

#include "ui-toolkit/ComponentPathQueries.h"
#include "ui-toolkit/HoverImageEffect.h"

#include <algorithm>
#include <cmath>

namespace tavrin
{
SvgDrawableButton::SvgDrawableButton (const juce::String& name, const Options& options,
                                      juce::DrawableButton::ButtonStyle style)
    : juce::DrawableButton (name, style),
      offSvg (options.offSvg),
      onSvg (options.onSvg),
      offColourId (options.offColourId),
      onColourId (options.onColourId),
      glow (options.glow),
      onImageIsHoverImage (options.onImageIsHoverImage),
      imageJustification (options.imageJustification),
      imageScale (options.imageScale)
{
    updateImages();
}

SvgDrawableButton::~SvgDrawableButton() = default;

std::unique_ptr<juce::Drawable> SvgDrawableButton::createImage (const char* svg, int colourId) const
{
    if (svg == nullptr)
        return {};

    const auto xml = juce::XmlDocument::parse (juce::String::fromUTF8 (svg));

    if (xml == nullptr)
        return {};

    auto drawable = juce::Drawable::createFromSVG (*xml);

    if (drawable == nullptr)
        return {};

    if (colourId >= 0)
        recolourDrawableShapes (*drawable, findColour (colourId, true));

    if (auto* composite = dynamic_cast<juce::DrawableComposite*> (drawable.get()))
        addShadowsBehindDrawablePaths (*composite, glow);

    return drawable;
}

void SvgDrawableButton::updateImages()
{
    auto normal = createImage (offSvg, offColourId);

    // The button needs a normal image; a missing one draws nothing, as an empty drawing does.
    if (normal == nullptr)
        normal = std::make_unique<juce::DrawableComposite>();

    if (onSvg != nullptr)
    {
        const auto second = createImage (onSvg, onColourId);
        const auto* hover = onImageIsHoverImage ? second.get() : nullptr;
        const auto* toggledOn = onImageIsHoverImage ? nullptr : second.get();
        setImages (normal.get(), hover, hover, nullptr, toggledOn);
    }
    else
    {
        setImages (normal.get());
    }
}

void SvgDrawableButton::updateImagesWithHoverEffect()
{
    updateImages();
    attachHoverAndDisableStateEffect (*this, 0.7f);
}

juce::Rectangle<float> SvgDrawableButton::getImageBounds() const
{
    const auto e = (float) getEdgeIndent();
    const auto aw = std::max ((float) getWidth() - 2.0f * e, 0.0f);
    const auto ah = std::max ((float) getHeight() - 2.0f * e, 0.0f);
    const auto* image = getCurrentImage();

    if (image == nullptr)
        return { e, e, aw, ah };

    const auto b = image->getDrawableBounds();
    const auto x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    const auto s = imageScale;
    const auto sw = std::max (w + (s - 1.0f) * w, 0.0f);
    const auto sh = std::max (h + (s - 1.0f) * h, 0.0f);
    const auto sx = x - (s - 1.0f) * w / 2.0f;
    const auto sy = y - (s - 1.0f) * h / 2.0f;

    float dx = 0.0f, dy = 0.0f;
    const auto centredVertically = [&] { return e + ah / 2.0f - (sy + sh / 2.0f); };

    // The corners place the unscaled bounds and let the scale grow about their centre; the centred
    // placements place the scaled bounds, on whole pixels.
    switch (imageJustification)
    {
        case juce::Justification::topLeft:     dx = e - x;            dy = e - y; break;
        case juce::Justification::topRight:    dx = e + aw - (x + w); dy = e - y; break;
        case juce::Justification::bottomLeft:  dx = e - x;            dy = e + ah - (y + h); break;
        case juce::Justification::bottomRight: dx = e + aw - (x + w); dy = e + ah - (y + h); break;
        case juce::Justification::centredLeft:
            dx = std::trunc (e - sx);
            dy = std::trunc (centredVertically());
            break;
        case juce::Justification::centredRight:
            dx = std::trunc (e + aw - sw - sx);
            dy = std::trunc (centredVertically());
            break;
        case juce::Justification::centred:
            dx = std::trunc (e + aw / 2.0f - (sx + sw / 2.0f));
            dy = std::trunc (centredVertically());
            break;
        default: break;
    }

    return { sx + dx, sy + dy, sw, sh };
}
} // namespace tavrin
