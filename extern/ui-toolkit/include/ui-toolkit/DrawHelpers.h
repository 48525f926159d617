#pragma once

#include "JuceHeaders.h"

#include <deque>

namespace tavrin
{
// The toolkit's widget look: a stack of colour-and-shape configurations and the box painter that draws
// from the top one. Painters change the look for a scope with ScopedConfiguration. Message thread only.
class DrawHelpers
{
public:
    struct Style
    {
        juce::Colour fill;
        juce::Colour topShade;
        juce::Colour sideShade;
        juce::Colour outline;
        juce::Colour outlineHighlighted;
        juce::Colour outlineOn; // on or pressed
        float cornerRadius = 0.0f;
        float shadeSize = 0.0f;
        float outlineThickness = 0.0f;
    };

    struct Configuration
    {
        Style enabled;
        Style disabled;
    };

    // Pushes a copy of the top configuration for its lifetime; the painter changes the copy.
    class ScopedConfiguration
    {
    public:
        explicit ScopedConfiguration (DrawHelpers& helpers);
        virtual ~ScopedConfiguration();

    private:
        DrawHelpers* helpers;

        JUCE_DECLARE_NON_COPYABLE (ScopedConfiguration)
    };

    // Bits of juce::Button::ConnectedEdgeFlags: an edge joined to a neighbour stays square and unshaded.
    enum ConnectionFlags : int
    {
        connectedLeft = 1,
        connectedRight = 2,
        connectedTop = 4,
        connectedBottom = 8
    };

    // Shade edges of drawShade and drawEdgeShade.
    enum Edge : int
    {
        leftEdge = 1,
        rightEdge = 2,
        topEdge = 8,
        bottomEdge = 16
    };

    DrawHelpers();
    explicit DrawHelpers (const Configuration& initial);

    void pushConfiguration();
    void popConfiguration(); // never removes the last configuration
    Configuration& getConfiguration();
    const Configuration& getConfiguration() const;
    int getNumConfigurations() const noexcept { return (int) configurations.size(); }

    Style getStyle (bool enabled) const;

    juce::Path createBoxPath (juce::Rectangle<float> area, int connectionFlags, bool enabled) const;
    void fillWithStyle (juce::Graphics& g, const juce::Path& path, bool enabled) const;
    void drawShade (juce::Graphics& g, const juce::Path& path, int edge, bool enabled) const;
    void drawShades (juce::Graphics& g, const juce::Path& path, bool enabled) const; // top, left, right
    void drawOutline (juce::Graphics& g, juce::Path path, bool on, bool highlighted, bool enabled) const;
    juce::Colour getOutlineColour (bool on, bool highlighted, bool enabled) const;

    // Fill, the shades of the unconnected top, left and right edges, then the outline.
    void drawBox (juce::Graphics& g, const juce::Rectangle<float>& area, bool on, bool highlighted, bool enabled,
                  int connectionFlags) const;
    void drawEnabledBox (juce::Graphics& g, const juce::Rectangle<float>& area, bool on, bool highlighted,
                         int connectionFlags) const;

    // The look a DrawHelpers starts with.
    static Configuration getDefaultConfiguration();

private:
    std::deque<Configuration> configurations;
};

// Colours of the toolkit palette that the free painters use.
namespace ToolkitPalette
{
    inline const juce::Colour panelTop { 0xFF333333 };
    inline const juce::Colour panelBottom { 0xFF333333 };
    inline const juce::Colour insetShade { 0xFF171817 };
} // namespace ToolkitPalette

// A rounded box: the fill (skipped when a plain transparent colour), shades when shadeSize > 0 and the
// shade colour is visible (top in the colour, left and right at half its alpha), and an outline when
// outlineThickness > 0 and the outline differs from the fill. Nothing for an empty rectangle.
void drawShadedBox (juce::Graphics& g, juce::Rectangle<float> r, float cornerSize, float outlineThickness,
                    juce::FillType fill, juce::FillType outline, float shadeSize, juce::Colour shadeColour);

// Strokes the path mapped onto its bounds shrunk to pixel centres (so a one-pixel line stays inside),
// mitered joints, butt ends.
void strokeAlignedOutline (juce::Graphics& g, juce::Path path, juce::FillType fill, float thickness);

// A gradient over the whole path from the colour at the edge to the colour at alpha 0 at `size` pixels
// inside; bands are measured from 0, as every caller's box starts at the origin.
void drawEdgeShade (juce::Graphics& g, const juce::Path& path, int edge, float size, juce::Colour colour);

// One line of text as glyph outlines, shrunk (never grown) to fit the area and placed in it by the
// horizontal and vertical justification flags (centred when neither is given). Empty for an empty area.
juce::Path createFittedTextPath (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                                 int justification);

void fillPanelBackground (juce::Graphics& g, int w, int h);
void drawPanelOutline (juce::Graphics& g, int w, int h);

void drawStateOutline (juce::Graphics& g, const juce::Component& c, bool highlighted, bool down);
juce::Colour getStateOutlineColour (bool down, bool highlighted);

// The inner shadow of a recessed field: a dark band along the top, lighter ones down the sides.
void drawInsetShade (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius);

juce::Path makeRoundedRectPath (juce::Rectangle<float> area, float corner);
juce::Path makeRoundedRectPath (juce::Rectangle<float> area);

// The image halved until it fits, centred in the area, its alpha filled with the current colour.
void drawIconCentred (juce::Graphics& g, const juce::Image& image, const juce::Rectangle<int>& area);
void drawIconWithin (juce::Graphics& g, const juce::Image& image, const juce::Rectangle<int>& area,
                     juce::RectanglePlacement placement);

// A filled triangle of the given height on a unit base, fitted into the area and scaled about its centre.
void drawArrow (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float scale, float height,
                bool pointsDown);
} // namespace tavrin
