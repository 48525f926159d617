/*
 * Draws the toolkit's boxes, panels, outlines, edge shades, fitted text, icons and arrows.
 * DrawHelpers holds a stack of configurations, each with an enabled and a disabled style, and its
 * drawing methods read the top one. ScopedConfiguration pushes a copy for temporary changes and
 * pops it at the end of the scope. Boxes are built in layers, with the fill first, then the shades
 * and the outline last, so that the line stays visible. The free functions take their colours as
 * arguments or use fixed ones, independent of that stack.
 */
#include "ui-toolkit/DrawHelpers.h"

#include <algorithm>

namespace tavrin
{
namespace
{
    // The gradient of a shade band, or nothing when the band has no width.
    void fillShadeBand (juce::Graphics& g, const juce::Path& path, int edge, float size, juce::Colour from,
                        juce::Colour to)
    {
        const auto b = path.getBounds();
        juce::Point<float> start, end;

        switch (edge)
        {
            case DrawHelpers::leftEdge:   start = { 0.0f, 0.0f };          end = { b.getX() + size, 0.0f }; break;
            case DrawHelpers::rightEdge:  start = { b.getWidth(), 0.0f };  end = { b.getWidth() - size, 0.0f }; break;
            case DrawHelpers::topEdge:    start = { 0.0f, 0.0f };          end = { 0.0f, b.getY() + size }; break;
            case DrawHelpers::bottomEdge: start = { 0.0f, b.getHeight() }; end = { 0.0f, b.getHeight() - size }; break;
            default: return;
        }

        // A gradient whose ends meet would colour the whole path on one side.
        if (start == end)
            return;

        // The whole path is filled, yet just a band shows: beyond its end the gradient continues
        // with its last colour, which both callers make fully transparent.
        g.setGradientFill (juce::ColourGradient (from, start, to, end, false));
        g.fillPath (path);
    }

    // Shrinks a box by one pixel and moves it by half a pixel, so that a line one pixel thick
    // covers whole pixels instead of blurring over two. A box at 10, 20 of 40 x 30 becomes 10.5,
    // 20.5 of 39 x 29, and its stroke spans exactly 10 to 50 across.
    juce::AffineTransform mapOntoPixelCentres (juce::Rectangle<float> b)
    {
        const auto w = std::max (b.getWidth() - 1.0f, 0.0f);
        const auto h = std::max (b.getHeight() - 1.0f, 0.0f);
        // A path without width, such as a vertical line, keeps a scale of 1 rather than dividing
        // by zero.
        const auto sx = b.getWidth() > 0.0f ? w / b.getWidth() : 1.0f;
        const auto sy = b.getHeight() > 0.0f ? h / b.getHeight() : 1.0f;

        return juce::AffineTransform::translation (-b.getX(), -b.getY())
            .scaled (sx, sy)
            .translated (b.getX() + 0.5f, b.getY() + 0.5f);
    }

    // The same pixel alignment for an area at the origin: 100 x 50 becomes 0.5, 0.5 of 99 x 49.
    // Sizes below one pixel collapse to 0 rather than turning negative.
    juce::Rectangle<float> insetByHalfPixel (float w, float h)
    {
        return { 0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f) };
    }

    // Joins the points in the order given and closes the shape before rounding, so the corner at
    // the first point is rounded like the others.
    juce::Path closedOutline (std::initializer_list<juce::Point<float>> points, float cornerRadius)
    {
        juce::Path path;
        auto first = true;

        for (const auto& p : points)
        {
            if (first)
                path.startNewSubPath (p);
            else
                path.lineTo (p);

            first = false;
        }

        path.closeSubPath();
        return path.createPathWithRoundedCorners (cornerRadius);
    }
} // namespace

// Changes made through getConfiguration() during the scope affect the pushed copy and vanish with
// it. The helpers object must outlive the scope, and scopes must end in reverse order of their
// creation.
DrawHelpers::ScopedConfiguration::ScopedConfiguration (DrawHelpers& helpersToUse) : helpers (&helpersToUse)
{
    helpers->pushConfiguration();
}

DrawHelpers::ScopedConfiguration::~ScopedConfiguration()
{
    helpers->popConfiguration();
}

DrawHelpers::DrawHelpers() : DrawHelpers (getDefaultConfiguration())
{
}

DrawHelpers::DrawHelpers (const Configuration& initial)
{
    // The stack starts with one entry and popConfiguration() refuses to remove the last, so back()
    // has something to return.
    configurations.push_back (initial);
}

DrawHelpers::Configuration DrawHelpers::getDefaultConfiguration()
{
    Style enabled;
    enabled.fill = juce::Colour (0xFF2B2B2B);
    enabled.topShade = juce::Colour (0x40000000);
    enabled.sideShade = juce::Colour (0x20000000);
    enabled.outline = juce::Colour (0xFF666666);
    enabled.outlineHighlighted = juce::Colour (0xFFA5A5A5);
    enabled.outlineOn = juce::Colour (0xFFF1F1F1);
    enabled.cornerRadius = 4.0f;
    enabled.shadeSize = 3.0f;
    enabled.outlineThickness = 1.0f;

    // Copied before the overrides below, so shades, corner radius and outline thickness stay equal
    // in both styles.
    auto disabled = enabled;
    disabled.fill = juce::Colour (0xFF242424);
    disabled.outline = juce::Colour (0xFF444444);
    // Same as the plain disabled outline, so highlighting a disabled box changes nothing.
    disabled.outlineHighlighted = juce::Colour (0xFF444444);
    disabled.outlineOn = juce::Colour (0xFF777777);

    return { enabled, disabled };
}

void DrawHelpers::pushConfiguration()
{
    // Starts from the current look, so a caller needs to set just what differs.
    configurations.push_back (configurations.back());
}

void DrawHelpers::popConfiguration()
{
    if (configurations.size() > 1)
        configurations.pop_back();
}

// Gives write access to the top entry. Fetch it again after a push or pop, since an earlier
// reference does not follow the top of the stack.
DrawHelpers::Configuration& DrawHelpers::getConfiguration()
{
    return configurations.back();
}

const DrawHelpers::Configuration& DrawHelpers::getConfiguration() const
{
    return configurations.back();
}

// Returns a copy; lasting changes have to go through getConfiguration().
DrawHelpers::Style DrawHelpers::getStyle (bool enabled) const
{
    return enabled ? getConfiguration().enabled : getConfiguration().disabled;
}

juce::Path DrawHelpers::createBoxPath (juce::Rectangle<float> area, int connectionFlags, bool enabled) const
{
    const auto radius = getStyle (enabled).cornerRadius;
    const auto left = (connectionFlags & connectedLeft) != 0;
    const auto right = (connectionFlags & connectedRight) != 0;
    const auto top = (connectionFlags & connectedTop) != 0;
    const auto bottom = (connectionFlags & connectedBottom) != 0;

    juce::Path path;
    // A corner is rounded when neither of its two edges is connected. With connectedLeft alone,
    // both left corners are square and both right ones round, so neighbouring boxes join without a
    // notch.
    path.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), radius, radius,
                              ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));
    return path;
}

void DrawHelpers::fillWithStyle (juce::Graphics& g, const juce::Path& path, bool enabled) const
{
    g.setColour (getStyle (enabled).fill);
    g.fillPath (path);
}

void DrawHelpers::drawShade (juce::Graphics& g, const juce::Path& path, int edge, bool enabled) const
{
    const auto style = getStyle (enabled);
    // The top has its own shade colour; the other edges share the side shade.
    const auto colour = edge == topEdge ? style.topShade : style.sideShade;
    fillShadeBand (g, path, edge, style.shadeSize, colour, juce::Colours::transparentBlack);
}

// Shades the three edges regardless of connections; drawBox() is the one that leaves out connected
// edges.
void DrawHelpers::drawShades (juce::Graphics& g, const juce::Path& path, bool enabled) const
{
    drawShade (g, path, topEdge, enabled);
    drawShade (g, path, leftEdge, enabled);
    drawShade (g, path, rightEdge, enabled);
}

juce::Colour DrawHelpers::getOutlineColour (bool on, bool highlighted, bool enabled) const
{
    const auto style = getStyle (enabled);
    // On takes precedence over highlighted, so a box that is switched on looks the same under the
    // mouse.
    return on ? style.outlineOn : (highlighted ? style.outlineHighlighted : style.outline);
}

void DrawHelpers::drawOutline (juce::Graphics& g, juce::Path path, bool on, bool highlighted, bool enabled) const
{
    strokeAlignedOutline (g, std::move (path), getOutlineColour (on, highlighted, enabled),
                          getStyle (enabled).outlineThickness);
}

void DrawHelpers::drawBox (juce::Graphics& g, const juce::Rectangle<float>& area, bool on, bool highlighted,
                           bool enabled, int connectionFlags) const
{
    // One path serves fill, shades and outline, so square corners match in all of them. The
    // outline also runs along connected edges.
    const auto path = createBoxPath (area, connectionFlags, enabled);
    fillWithStyle (g, path, enabled);

    // A connected edge continues into its neighbour, so it gets no shade; the bottom never has one.
    if ((connectionFlags & connectedTop) == 0)
        drawShade (g, path, topEdge, enabled);

    if ((connectionFlags & connectedLeft) == 0)
        drawShade (g, path, leftEdge, enabled);

    if ((connectionFlags & connectedRight) == 0)
        drawShade (g, path, rightEdge, enabled);

    drawOutline (g, path, on, highlighted, enabled);
}

void DrawHelpers::drawEnabledBox (juce::Graphics& g, const juce::Rectangle<float>& area, bool on, bool highlighted,
                                  int connectionFlags) const
{
    drawBox (g, area, on, highlighted, true, connectionFlags);
}

void drawShadedBox (juce::Graphics& g, juce::Rectangle<float> r, float cornerSize, float outlineThickness,
                    juce::FillType fill, juce::FillType outline, float shadeSize, juce::Colour shadeColour)
{
    if (r.isEmpty())
        return;

    juce::Path path;
    path.addRoundedRectangle (r, cornerSize);

    // A fully transparent solid fill is skipped; gradients and images are drawn whatever their
    // colour field holds.
    if (! (fill.isColour() && fill.colour.isTransparent()))
    {
        g.setFillType (fill);
        g.fillPath (path);
    }

    if (shadeSize > 0.0f && ! shadeColour.isTransparent())
    {
        // The sides get half the alpha of the top: 128 becomes 64.
        const auto sideShade = shadeColour.withAlpha ((juce::uint8) std::min (255, juce::roundToInt (shadeColour.getAlpha() / 2.0f)));
        drawEdgeShade (g, path, DrawHelpers::topEdge, shadeSize, shadeColour);
        drawEdgeShade (g, path, DrawHelpers::leftEdge, shadeSize, sideShade);
        drawEdgeShade (g, path, DrawHelpers::rightEdge, shadeSize, sideShade);
    }

    // An outline identical to the fill is left out.
    if (outlineThickness > 0.0f && outline != fill)
        strokeAlignedOutline (g, path, outline, outlineThickness);
}

void strokeAlignedOutline (juce::Graphics& g, juce::Path path, juce::FillType fill, float thickness)
{
    // The framework strokes a zero width as a hairline.
    if (thickness <= 0.0f)
        return;

    // Works on the by-value copy, so the caller's path keeps its place and can still be used for
    // filling.
    path.applyTransform (mapOntoPixelCentres (path.getBounds()));
    g.setFillType (fill);
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void drawEdgeShade (juce::Graphics& g, const juce::Path& path, int edge, float size, juce::Colour colour)
{
    // Fades to the same colour at alpha 0, so a tinted shade keeps its hue.
    fillShadeBand (g, path, edge, size, colour, colour.withAlpha ((juce::uint8) 0));
}

juce::Path createFittedTextPath (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                                 int justification)
{
    juce::Path path;

    // Also keeps the divisions by the area's size below from dividing by zero.
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return path;

    juce::GlyphArrangement glyphs;
    // The huge width limit keeps the text from being cut short; fitting is done by scaling the
    // finished path.
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, 1.0e10f, false);
    glyphs.createPath (path);

    if (path.isEmpty())
        return path;

    auto bounds = path.getBounds();
    // The larger ratio decides, so both dimensions fit: text of 200 x 20 in an area of 100 x 40
    // gives k = 2 and shrinks to 100 x 10. Text that already fits has k of at most 1 and is not
    // enlarged.
    const auto k = std::max (bounds.getHeight() / area.getHeight(), bounds.getWidth() / area.getWidth());

    if (k > 1.0f)
    {
        path.applyTransform (juce::AffineTransform::scale (1.0f / k));
        // Scaling is about the origin and moves the path, so the alignment needs the new bounds.
        bounds = path.getBounds();
    }

    // Aligns the drawn shape itself rather than the font's line box. Left wins if left and right
    // are both set, and neither means centred; top and bottom work the same way.
    const auto dx = (justification & juce::Justification::left) != 0    ? area.getX() - bounds.getX()
                    : (justification & juce::Justification::right) != 0 ? area.getRight() - bounds.getRight()
                                                                        : area.getCentreX() - bounds.getCentreX();
    const auto dy = (justification & juce::Justification::top) != 0       ? area.getY() - bounds.getY()
                    : (justification & juce::Justification::bottom) != 0 ? area.getBottom() - bounds.getBottom()
                                                                         : area.getCentreY() - bounds.getCentreY();

    path.applyTransform (juce::AffineTransform::translation (dx, dy));
    return path;
}

void fillPanelBackground (juce::Graphics& g, int w, int h)
{
    g.setGradientFill (juce::ColourGradient (ToolkitPalette::panelTop, 0.0f, 0.0f, ToolkitPalette::panelBottom,
                                             0.0f, (float) h, false));
    g.fillPath (makeRoundedRectPath ({ 0.0f, 0.0f, (float) w, (float) h }, 6.0f));
}

void drawPanelOutline (juce::Graphics& g, int w, int h)
{
    // withBrightness() sets the brightness rather than scaling it, so the outline runs from 0.5 to
    // 0.1 whatever the brightness of the palette colours.
    const auto top = ToolkitPalette::panelTop.withBrightness (0.5f);
    const auto bottom = ToolkitPalette::panelBottom.withBrightness (0.1f);
    g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, (float) h, false));
    // Inset by half a pixel, the 0.5 wide line covers 0.25 to 0.75 and is not clipped at the
    // component's edge.
    g.strokePath (makeRoundedRectPath (insetByHalfPixel ((float) w, (float) h), 6.0f),
                  juce::PathStrokeType (0.5f, juce::PathStrokeType::curved));
}

juce::Colour getStateOutlineColour (bool down, bool highlighted)
{
    // Down takes precedence over highlighted. The values equal the outline colours of the default
    // enabled style but do not follow a changed configuration.
    return juce::Colour (down ? 0xFFF1F1F1 : (highlighted ? 0xFFA5A5A5 : 0xFF666666));
}

void drawStateOutline (juce::Graphics& g, const juce::Component& c, bool highlighted, bool down)
{
    g.setColour (getStateOutlineColour (down, highlighted));
    g.strokePath (makeRoundedRectPath (insetByHalfPixel ((float) c.getWidth(), (float) c.getHeight()), 4.0f),
                  juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Shades the inside of r along the top, right and left edges, with nothing at the bottom. For 100
// x 40 at the origin, the top band spans y 0.5 to 5.5, the left band x 0.5 to 3.5 and the right
// band x 96.5 to 99.5.
void drawInsetShade (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius)
{
    const auto w = std::max (r.getWidth() - 1.0f, 0.0f);
    const auto h = std::max (r.getHeight() - 1.0f, 0.0f);
    const auto x = r.getX() + 0.5f;
    const auto y = r.getY() + 0.5f;
    const auto colour = ToolkitPalette::insetShade;
    // The alphas are 60 percent for the top and 20 percent for the sides. The cast selects the 0
    // to 255 overload of withAlpha(); a plain int would be ambiguous with the float one.
    const auto dark = colour.withAlpha ((juce::uint8) 0x99);
    const auto light = colour.withAlpha ((juce::uint8) 0x33);
    const auto clear = colour.withAlpha ((juce::uint8) 0);

    g.setGradientFill (juce::ColourGradient (dark, x, y, clear, x, y + 5.0f, false));
    g.fillPath (closedOutline ({ { x, y + 5.0f }, { x, y }, { x + w, y }, { x + w, y + 5.0f } }, cornerRadius));

    const auto right = x + w - 3.0f;
    g.setGradientFill (juce::ColourGradient (clear, right, 0.0f, light, right + 3.0f, 0.0f, false));
    // The side bands stop one pixel short of the top and bottom of the inset area.
    g.fillPath (closedOutline ({ { right, y + 1.0f }, { right, y + h - 1.0f }, { right + 3.0f, y + h - 1.0f },
                                 { right + 3.0f, y + 1.0f } },
                               cornerRadius));

    g.setGradientFill (juce::ColourGradient (clear, x + 3.0f, 0.0f, light, x, 0.0f, false));
    g.fillPath (closedOutline ({ { x, y + 1.0f }, { x, y + h - 1.0f }, { x + 3.0f, y + h - 1.0f }, { x + 3.0f, y + 1.0f } },
                               cornerRadius));
}

juce::Path makeRoundedRectPath (juce::Rectangle<float> area, float corner)
{
    juce::Path path;
    path.addRoundedRectangle (area, corner);
    return path;
}

juce::Path makeRoundedRectPath (juce::Rectangle<float> area)
{
    return makeRoundedRectPath (area, 6.0f);
}

// Draws the image at its own size or halved until it fits, never enlarged: 64 x 64 in a 20 x 20
// area goes through 32 to 16.
void drawIconCentred (juce::Graphics& g, const juce::Image& image, const juce::Rectangle<int>& area)
{
    auto w = image.getWidth();
    auto h = image.getHeight();

    // Ends at 0 x 0 at the latest, which fits any area.
    while (w > area.getWidth() || h > area.getHeight())
    {
        w /= 2;
        h /= 2;
    }

    const auto target = juce::Rectangle<int> (w, h).withCentre (area.getCentre());
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // The final true paints the image's alpha channel with the current brush, so the caller must
    // set the colour first and the image's own colours do not show.
    g.drawImageWithin (image, target.getX(), target.getY(), target.getWidth(), target.getHeight(),
                       juce::RectanglePlacement::centred, true);
}

void drawIconWithin (juce::Graphics& g, const juce::Image& image, const juce::Rectangle<int>& area,
                     juce::RectanglePlacement placement)
{
    // The placement decides the scaling here, so a small image may be enlarged. The alpha channel
    // is again painted with the current brush.
    g.drawImageWithin (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), placement, true);
}

void drawArrow (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float scale, float height,
                bool pointsDown)
{
    juce::Path arrow;
    // The triangle is one unit wide with its tip at the top, so height sets the proportions rather
    // than a size in pixels.
    arrow.addTriangle (0.5f, 0.0f, 0.0f, height, 1.0f, height);

    if (pointsDown)
        arrow.applyTransform (juce::AffineTransform::verticalFlip (height));

    // Fit first, then scale about the centre; the other way round, the fit would undo the scale.
    // With height 0.5 in a 20 x 20 area the arrow becomes 20 x 10, and a scale of 0.5 leaves 10 x
    // 5 in the middle.
    arrow.applyTransform (arrow.getTransformToScaleToFit (area, true));
    const auto centre = arrow.getBounds().getCentre();
    arrow.applyTransform (juce::AffineTransform::scale (scale, scale, centre.x, centre.y));

    g.setColour (colour);
    g.fillPath (arrow);
}
} // namespace tavrin
