/*
 * Draws an outline around each visible section of a tree on top of another component, with a text
 * box for the hovered one. A timer keeps the view at the overlaid component's size and repaints
 * it, which also lets the hover follow the mouse; painting walks the tree afresh each time. The
 * toggle button switches the drawing on, and colours are remembered per section between repaints.
 */
#include "ui-toolkit/layout/LayoutDebugView.h"

namespace tavrin::Layout
{
namespace
{
    constexpr int refreshIntervalMs = 100;

    // Parents come before their children, which paint relies on to find the innermost section.
    void collectInto (Section& section, juce::Array<Section*>& list)
    {
        list.add (&section);
        for (auto* child : section.getChildren())
            collectInto (*child, list);
    }
} // namespace

LayoutDebugView::LayoutDebugView (Section& rootSectionToShow, juce::Component* overlaidComponent)
    : rootSection (&rootSectionToShow),
      overlaid (overlaidComponent)
{
    // Clicks pass through the view itself, but its child, the toggle button, still receives them.
    setInterceptsMouseClicks (false, true);
    toggleButton.onClick = [this] { repaint(); };
    addAndMakeVisible (toggleButton);
    // Called once by hand so that the size is right before the first interval has passed.
    timerCallback();
    startTimer (refreshIntervalMs);
}

LayoutDebugView::~LayoutDebugView()
{
    stopTimer();
}

void LayoutDebugView::resized()
{
    toggleButton.setBounds (4, 4, 90, 24);
}

void LayoutDebugView::timerCallback()
{
    if (auto* c = overlaid.getComponent())
    {
        setBounds (0, 0, c->getWidth(), c->getHeight());
        repaint();
    }
    else
    {
        // The overlaid component is gone, so there is nothing left to follow.
        stopTimer();
    }
}

juce::String LayoutDebugView::formatRectangle (juce::Rectangle<int> r)
{
    // An extent of 999999 prints as "~", so an unlimited maximum reads "0, 0, ~, ~".
    auto extent = [] (int value) { return value == unbounded ? juce::String ("~") : juce::String (value); };
    return juce::String (r.getX()) + ", " + juce::String (r.getY()) + ", " + extent (r.getWidth()) + ", "
           + extent (r.getHeight());
}

juce::String LayoutDebugView::describeSection (const Section& section)
{
    const auto limits = section.getSizeLimits();
    const auto natural = section.getContentBounds().withPosition (section.getBounds().getPosition());
    return section.getPath() + "\n" + formatRectangle (natural) + " | min " + formatRectangle (limits.getSizeBounds (false))
           + " | max " + formatRectangle (limits.getSizeBounds (true)) + "\n";
}

juce::Array<Section*> LayoutDebugView::collectSections (Section& root)
{
    juce::Array<Section*> list;
    collectInto (root, list);
    return list;
}

juce::Colour LayoutDebugView::colourFor (const Section* section)
{
    if (const auto found = colours.find (section); found != colours.end())
        return found->second;

    // The cap keeps the hue below 1, where it would wrap round to red. Saturation lies in the
    // upper half, a draw of 0.5 giving 0.75, and brightness is full.
    auto nextFloat = [this] { return juce::jmin (random.nextFloat(), 0.9999999f); };
    const auto hue = nextFloat();
    const auto saturation = 0.5f + 0.5f * nextFloat();
    const auto colour = juce::Colour::fromHSV (hue, saturation, 1.0f, 1.0f);
    colours[section] = colour;
    return colour;
}

void LayoutDebugView::paint (juce::Graphics& g)
{
    if (! toggleButton.getToggleState() || rootSection == nullptr)
        return;

    const auto mouse = getMouseXYRelative();
    const auto rootPosition = rootSection->getBounds().getPosition();
    const Section* hovered = nullptr;

    for (auto* section : collectSections (*rootSection))
    {
        // Fetched before the visibility test, so a hidden section gets its colour on the first
        // walk too.
        const auto colour = colourFor (section);
        if (section->getEffectiveVisibility() != visible)
            continue;

        const auto rect = section->getContentBounds().withPosition (section->getBounds().getPosition() - rootPosition);
        const auto inside = rect.contains (mouse);
        g.setColour (colour);
        g.drawRect (rect, inside ? 3 : 1);
        // The last hit wins; as children follow their parents, that is the deepest section under
        // the mouse, or the later one of overlapping siblings.
        if (inside)
            hovered = section;
    }

    if (hovered == nullptr)
        return;

    const auto text = describeSection (*hovered);
    const auto font = g.getCurrentFont();
    juce::StringArray lines;
    lines.addLines (text.trimCharactersAtEnd ("\n"));
    float widest = 0.0f;
    for (auto& line : lines)
        widest = juce::jmax (widest, font.getStringWidthFloat (line));

    const auto boxWidth = juce::jmin (juce::roundToInt (std::ceil (widest)), getWidth());
    const auto boxHeight = juce::jmin (juce::roundToInt (std::ceil ((float) lines.size() * font.getHeight())), getHeight());
    // The box starts at the mouse and is pushed back inside the view: with a view 300 wide, a box
    // of 120 and the mouse at 250, x is 180.
    const auto x = juce::jlimit (0, juce::jmax (0, getWidth() - boxWidth), mouse.getX());
    const auto y = juce::jlimit (0, juce::jmax (0, getHeight() - boxHeight), mouse.getY());

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 128));
    g.fillRect (x, y, boxWidth, boxHeight);
    g.setColour (juce::Colours::white);
    // The y passed here is the first baseline, hence the added ascent.
    g.drawMultiLineText (text, x, y + juce::roundToInt (font.getAscent()), boxWidth);
}
} // namespace tavrin::Layout
