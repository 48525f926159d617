/*
 * Keeps the plug-in window's pixel size and its layout in step through a single scale factor. The
 * content is laid out in design units and enlarged by a transform, so header and margins keep
 * fixed numbers at each window size. A stored spec (width and scale) becomes pixels through the
 * constrainer, and resizing turns the real pixels back into a spec. An overlay takes the place of
 * the focus view over a snapshot of the content until it exits. The glow background can be dimmed,
 * and parts of it are handed out by screen area.
 */
#include "Editor.h"

#include "Palette.h"

#include <ui-toolkit/DrawingUtils.h>
#include <ui-toolkit/OverlayPlacer.h>

namespace
{
// About 80 % of the 518 x 605 design: 414.4 and 484.
constexpr int minimumWidth = 414;
constexpr int minimumHeight = 484;

// Darkens the background glow while a Focus EQ frame acts.
class SelectionColorOverlay final : public juce::ImageEffectFilter
{
public:
    // With an effect set, the component's own rendering arrives as an image and reaches the screen
    // only if it is drawn here; the dimming colour then goes over it.
    void applyEffect (juce::Image& image, juce::Graphics& g, float, float) override
    {
        if (! g.getClipBounds().isEmpty())
            g.drawImageTransformed (image, juce::AffineTransform());

        g.setColour (Palette::dim);
        g.fillRect (image.getBounds());
    }
};

// The overlays' panel: 480 x 451 of the 518 x 605 content, centred across, with the free height split
// 1 : 1.8 above and below.
std::function<tavrin::OverlayPlacer::Coordinates (const juce::Component&)> calculatePanelBounds()
{
    return [] (const juce::Component& parent) {
        const auto w = (float) parent.getWidth();
        const auto h = (float) parent.getHeight();
        // For a parent of 518 x 605 the left offset is 259 * 38 / 518 = 19. The 155 free units of
        // height divided by 2.8 give a top of about 55.4 and leave 99.6 below. The panel then
        // spans 55.4 to 505.4, which rounds outward to 55 and 506: the 451 of height, from a
        // factor of 450.
        const auto transform = juce::AffineTransform (480.0f / 518.0f, 0.0f, (w / 2.0f) * (38.0f / 518.0f),
                                                      0.0f, 450.0f / 605.0f, (h / 2.8f) * (155.0f / 605.0f));
        return tavrin::OverlayPlacer::Coordinates (juce::Rectangle<float> (0.0f, 0.0f, w, h).transformedBy (transform).getSmallestIntegerContainer());
    };
}

std::function<void (const juce::Component&, juce::Graphics&)> fillPanelContainer (const juce::Image& snapshot)
{
    // The snapshot is captured by value, so its pixels live as long as the paint function does.
    return [snapshot] (const juce::Component& container, juce::Graphics& g) {
        const auto w = (float) container.getWidth();
        const auto h = (float) container.getHeight();

        if (snapshot.isValid())
            g.drawImage (snapshot, { 0.0f, 0.0f, w, h }, juce::RectanglePlacement::stretchToFit);

        // Radial, with a radius of half the height: opaque black in the centre hides the snapshot,
        // and from that radius outward an alpha of 76 out of 255 lets it show through.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black, w / 2.0f, h / 2.0f,
                                                 juce::Colours::black.withAlpha ((juce::uint8) 76), w / 2.0f, h, true));
        g.fillRect (container.getLocalBounds());
    };
}
} // namespace

//==============================================================================
Editor::Resizer::Resizer (juce::Component& componentToResize, juce::ComponentBoundsConstrainer& constrainer)
    : juce::ResizableCornerComponent (&componentToResize, &constrainer)
{
}

Editor::Resizer::~Resizer() = default;

void Editor::Resizer::paint (juce::Graphics& g)
{
    g.setColour (Palette::resizer);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto thickness = juce::jmin (w, h) * 0.075f;

    // Four lines, at 0, 0.3, 0.6 and 0.9, from the bottom edge to the right edge, each shorter and
    // nearer the corner than the one before. The extra pixel carries their ends past the edges. In
    // a 20 x 20 corner they are 1.5 thick.
    for (float f = 0.0f; f < 1.0f; f += 0.3f)
        g.drawLine (f * w, h + 1.0f, w + 1.0f, f * h, thickness);
}

//==============================================================================
Editor::EditorContent::EditorContent (Editor& editor)
    : header (editor, editor.controller), focusView (editor.controller), controller (editor.controller)
{
    background.setImagePlacement (juce::RectanglePlacement::centred);
    background.setImage (tavrin::createRadialGlowImage ({ Palette::background, 0.2f, 1.5f, 0.005f }));
    background.setBufferedToImage (true);

    // Added first, so it lies behind the header and the focus view.
    addAndMakeVisible (background);
    addAndMakeVisible (header);
    addAndMakeVisible (focusView);

    controller.getSettings().addListener (this);

    if (controller.getSettings().areTooltipsEnabled())
        tooltipWindow = std::make_unique<juce::TooltipWindow> (this);
}

Editor::EditorContent::~EditorContent()
{
    // Removed first, so that no settings change can create a tooltip window again during the
    // teardown.
    controller.getSettings().removeListener (this);
    tooltipWindow.reset();

    // An overlay's container and the overlay go now, while the parts they show over are still here.
    for (int i = getNumChildComponents(); --i >= 0;)
        if (auto* container = dynamic_cast<tavrin::OverlayPlacer::Container*> (getChildComponent (i)))
            delete container;
}

void Editor::EditorContent::settingsChanged()
{
    if (controller.getSettings().areTooltipsEnabled())
        tooltipWindow = std::make_unique<juce::TooltipWindow> (this);
    else
        tooltipWindow.reset();
}

void Editor::EditorContent::resized()
{
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = juce::FlexBox::AlignContent::stretch;
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    // At 518 x 605 the header spans 15 to 49 from the top. The focus view takes the rest, from 59
    // to 586, and is 518 - 2 * 19 = 480 wide.
    box.items.add (juce::FlexItem (header).withHeight (34.0f).withMargin (juce::FlexItem::Margin (10.0f, 0.0f, 10.0f, 0.0f)));
    box.items.add (juce::FlexItem (focusView).withFlex (1.0f).withMargin (juce::FlexItem::Margin (0.0f, 19.0f, 19.0f, 19.0f)));
    box.performLayout (juce::Rectangle<float> (0.0f, 5.0f, (float) getWidth(), juce::jmax (0.0f, (float) getHeight() - 5.0f)));

    background.setBounds (getLocalBounds());
}

void Editor::EditorContent::showOverlay (std::unique_ptr<juce::Component>&& overlay)
{
    // Taken before the overlay is added and the focus view hidden, so that the picture behind the
    // panel still shows the focus view.
    const auto snapshot = createComponentSnapshot (getLocalBounds(), true, 1.0f);

    tavrin::OverlayPlacer::Options options;
    options.mode = tavrin::OverlayPlacer::dismissable;
    options.getCoordinates = calculatePanelBounds();
    // Answers false to each mouse or key event it is asked about, so this test never ends the
    // overlay.
    options.shouldExit = [] (const juce::MouseEvent*, const juce::KeyPress*) { return false; };
    options.paintContainer = fillPanelContainer (snapshot);
    // The safe pointer covers an exit that is reported after this content has gone.
    options.onExit = [safeThis = juce::Component::SafePointer<EditorContent> (this)] {
        if (safeThis != nullptr)
            safeThis->focusView.setVisible (true);
    };
    options.grabKeyboardFocus = true;

    if (overlay != nullptr)
    {
        if (auto* container = tavrin::OverlayPlacer::createContainer (overlay, this, options))
            if (auto* parent = container->getParentComponent())
                container->applyCoordinates (options.getCoordinates (*parent));
    }

    focusView.setVisible (false);
}

// Searches the children instead of keeping a pointer: a deleted container has left its parent, so
// nothing stale can be returned. Null when no overlay is shown.
juce::Component* Editor::EditorContent::getShownOverlay() const
{
    for (auto* child : getChildren())
        if (auto* container = dynamic_cast<tavrin::OverlayPlacer::Container*> (child))
            return container->getOverlay();

    return nullptr;
}

//==============================================================================
Editor::Editor (EditorProcessorInterface& processor)
    : juce::AudioProcessorEditor (processor.getAudioProcessor()),
      controller (*this, processor),
      resizer (*this, constrainer),
      resizerFade (resizer, [this] (float alpha) { resizer.setAlpha (alpha); }, tavrin::EaseAnimator::Options()),
      content (*this)
{
    controller.addListener (this);

    constrainer.setMinimumSize (minimumWidth, minimumHeight);
    // The maximum is raised where it lies below the minimum, so the two limits cannot contradict
    // each other.
    constrainer.setMaximumWidth (juce::jmax (constrainer.getMaximumWidth(), minimumWidth));
    constrainer.setMaximumHeight (juce::jmax (constrainer.getMaximumHeight(), minimumHeight));
    constrainer.setFixedAspectRatio (aspectRatio);

    // Gives the editor its default size. It comes after the limits and the aspect ratio because
    // the size is set through the constrainer.
    setEditorSpec (std::nullopt);

    // Keeps the corner in front of the content, which is added after it and covers the whole
    // window.
    resizer.setAlwaysOnTop (true);
    resizer.setAlpha (0.0f);
    resizer.setTooltip ("Click and drag to scale the plugin editor's size.\n"
                        "Hold [Shift] while dragging to adjust horizontal width.\n"
                        "Double-click on the TALVO SPLIT logo to reset to default size.");
    addAndMakeVisible (resizer);
    addAndMakeVisible (content);
}

Editor::~Editor() { controller.removeListener (this); }

void Editor::resized()
{
    const auto scale = (float) getHeight() / (float) designHeight;

    // A height of zero would make the divisions by the scale below invalid.
    if (scale <= 0.0f)
        return;

    content.setTransform (juce::AffineTransform::scale (scale));
    // The bounds are in design units, before the transform. With a design height of 605, a window
    // of 622 x 726 has the scale 1.2 and a content width of 518.33, rounded up to 519 so that no
    // strip at the edge stays uncovered.
    content.setBounds (juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth() / scale, (float) getHeight() / scale)
                           .getSmallestIntegerContainer());

    // The corner is a child of the editor, not of the scaled content, so it stays at 20 window
    // pixels, or less in a smaller window.
    const auto s = juce::jmin (getWidth(), 20);
    const auto t = juce::jmin (getHeight(), 20);
    resizer.setBounds (getWidth() - s, getHeight() - t, s, t);

    updateCurrentSpec();
}

void Editor::updateCurrentSpec()
{
    // The width to the nearest unit, not the content's (rounded up to cover the window): re-applied,
    // a width rounded up would grow the window by a pixel each time the size is stored and restored.
    if (getHeight() > 0)
    {
        const auto scale = (float) getHeight() / (float) designHeight;
        // In the 622 x 726 example this stores 518, and 518 * 1.2 gives 622 pixels again; the
        // content's 519 would give 623.
        currentSpec = { juce::roundToInt ((float) getWidth() / scale), scale };
    }
}

void Editor::setEditorSpec (std::optional<EditorSpec> spec)
{
    const auto s = spec.value_or (EditorSpec { designWidth, 1.0f });
    currentSpec = s;

    const auto pixelWidth = juce::roundToInt ((float) s.width * s.scale);
    const auto pixelHeight = juce::roundToInt (pixelWidth / aspectRatio);
    // The constrainer may change the size asked for: 518 at a scale of 0.5 is 259 pixels, below
    // the minimum of 414, so the editor comes out larger. A changed size calls resized, which
    // replaces the spec set above with the real one.
    constrainer.setBoundsForComponent (this, { 0, 0, pixelWidth, pixelHeight }, false, false, false, false);

    // When the constrained size is the one the editor already had, resized is not called: the editor size
    // is taken from the size the editor really has.
    updateCurrentSpec();
}

void Editor::enableBackgroundDimming (bool enable)
{
    auto& background = content.getBackground();

    // The effect's presence is the state. Without this return, enabling twice would destroy the
    // filter the background still points to.
    if (enable == (background.getComponentEffect() != nullptr))
        return;

    if (enable)
    {
        backgroundDimming = std::make_unique<SelectionColorOverlay>();
        background.setComponentEffect (backgroundDimming.get());
    }
    else
    {
        // The component holds a plain pointer to the filter, so it is detached before the filter
        // is destroyed.
        background.setComponentEffect (nullptr);
        backgroundDimming.reset();
    }
}

// Maps the area from the screen to the background component and from there to image pixels. The
// result is in the image's own resolution, not the screen's, and shares its pixels with the
// background. An area outside the image gives an invalid image.
juce::Image Editor::getBackgroundImageClip (juce::Rectangle<int> screenArea) const
{
    auto& background = const_cast<Editor*> (this)->content.getBackground();
    const auto image = background.getImage();

    if (! image.isValid())
        return {};

    // The image is drawn centred and fitted into the background component.
    const auto toImage = background.getImagePlacement()
                             .getTransformToFit (image.getBounds().toFloat(), background.getLocalBounds().toFloat())
                             .inverted();
    // A null source means screen coordinates; the conversion also undoes the content's scale.
    const auto local = background.getLocalArea (nullptr, screenArea);
    const auto inImage = local.toFloat().transformedBy (toImage).getSmallestIntegerContainer().getIntersection (image.getBounds());

    if (inImage.isEmpty())
        return {};

    return image.getClippedImage (inImage);
}

void Editor::showOverlay (std::unique_ptr<juce::Component>&& overlay) { content.showOverlay (std::move (overlay)); }
