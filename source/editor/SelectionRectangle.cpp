/*
 * Draws the focus frame and turns mouse gestures into proposals for it. Data runs in a loop: a
 * press or drag computes a rectangle with FocusFrameGeometry and hands it to the controller, whose
 * announcement comes back through focusFrameChanged, the one place where the member frame is set.
 * That call also refreshes the labels, the cursor, the buttons and their layout. A press fixes
 * dragZones and grabOffset, which later drags read. Parameter changes take a separate path: they
 * trigger colourUpdater, which recolours the invert button and repaints.
 */
#include "SelectionRectangle.h"

#include "FocusFrameGeometry.h"
#include "FocusIcons.h"
#include "Palette.h"

namespace
{
namespace G = FocusFrameGeometry;

const char* const frameTooltip = "Click to create Focus EQ Frame.\n"
                                 "[EQ] = On/off filter | [o] = Invert output | [X] = Delete Frame.\n"
                                 "Drag Frame edges to adjust frequency range or stereo width.\n"
                                 "Drag inside to move it.";

tavrin::IconButton::Icons makeInvertIcons()
{
    return { FocusIcons::makeIcon (FocusIcons::invertOffSvg), FocusIcons::makeIcon (FocusIcons::invertOnSvg), FocusIcons::placement };
}

tavrin::IconButton::Icons makeDeleteIcons() { return { FocusIcons::makeIcon (FocusIcons::deleteSvg), std::nullopt, FocusIcons::placement }; }

// Binds a button to a parameter, or returns null when the tree has no such parameter; the button
// then still toggles but drives nothing. The attachment refers to the button, so it must be
// destroyed first, which the member order in the header ensures.
std::unique_ptr<juce::ButtonParameterAttachment> attach (EditorController& controller, const juce::ParameterID& id, juce::Button& button)
{
    if (auto* parameter = controller.getValueTreeState().getParameter (id.getParamID()))
        return std::make_unique<juce::ButtonParameterAttachment> (*parameter, button);

    return nullptr;
}

// Reads the normalised value, 0 to 1. Exactly 0.5 counts as off, and so does a missing parameter.
bool isAboveHalf (EditorController& controller, const juce::ParameterID& id)
{
    if (auto* parameter = controller.getValueTreeState().getParameter (id.getParamID()))
        return parameter->getValue() > 0.5f;

    return false;
}
} // namespace

//==============================================================================
EqButton::EqButton() : juce::Button ("EQ") {}

void EqButton::paintButton (juce::Graphics& g, bool, bool)
{
    // One pixel is left free on each side for the outline. The clamp keeps a button narrower than
    // two pixels from giving a negative size.
    const juce::Rectangle<float> box { 1.0f, 1.0f, (float) juce::jmax (0, getWidth() - 2), (float) juce::jmax (0, getHeight() - 2) };
    juce::Path path;
    path.addRoundedRectangle (box.getX(), box.getY(), box.getWidth(), box.getHeight(), 2.0f, 1.0f, true, true, true, true);

    if (getToggleState())
    {
        g.setColour (isMouseOver() ? Palette::eqButton2 : Palette::eqButton1);
        g.fillPath (path);
        g.setColour (Palette::eqButton3);
        g.setFont (juce::Font (g.getCurrentFont().getHeight() + 2.0f, juce::Font::bold));
    }
    else
    {
        g.setColour (isMouseOver() ? Palette::eqButton5 : Palette::eqButton4);
        g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // The text takes the colour last set above: eqButton3 on the filled box, or the outline's own
    // colour when the button is off.
    g.drawText ("EQ", path.getBounds().translated (0.0f, 0.5f), juce::Justification::centred, false);
}

//==============================================================================
SelectionRectangle::SelectionRectangle (EditorController& controllerToUse)
    : controller (controllerToUse),
      eqAttachment (attach (controller, ParameterIds::bypass, eqButton)),
      invertButton (makeInvertIcons()),
      invertAttachment (attach (controller, ParameterIds::invert, invertButton)),
      deleteButton (makeDeleteIcons()),
      colourUpdater ([this] { updateButtonColours(); })
{
    eqButton.setClickingTogglesState (true);
    invertButton.setClickingTogglesState (true);

    deleteButton.onClick = [this] {
        // A press on the button that dragged the frame along is a move, not a click.
        if (deleteClickCancelled)
        {
            deleteClickCancelled = false;
            return;
        }

        controller.clearFocusFrame();
    };
    deleteButton.setColour (tavrin::IconButton::iconColourId, Palette::frameIcon);
    deleteButton.setColour (tavrin::IconButton::iconOnColourId, Palette::frameIcon);
    deleteButton.setColour (tavrin::IconButton::iconHighlightedColourId, Palette::frameIconHighlight);
    deleteButton.setColour (tavrin::IconButton::iconOnHighlightedColourId, Palette::frameIconHighlight);

    // Hovering over and dragging from the delete button act on the frame as on the plane.
    deleteButton.addMouseListener (this, false);

    // Takes over a frame the controller may already hold, since the listener is registered further
    // down. It also sets the visibility of the buttons, which addChildComponent then leaves as it
    // is.
    focusFrameChanged();

    addChildComponent (eqButton);
    addChildComponent (invertButton);
    addChildComponent (deleteButton);

    invertButton.setColour (tavrin::IconButton::iconHighlightedColourId, Palette::frameIconEqOnHighlight);
    invertButton.setColour (tavrin::IconButton::iconOnHighlightedColourId, Palette::frameIconEqOnHighlight);

    for (auto* label : { &upperLabel, &lowerLabel })
    {
        label->setBorderSize (juce::BorderSize<int> (0));
        label->setJustificationType (juce::Justification::centred);
        // The labels lie inside the frame, so presses on them have to reach the plane for moving
        // and resizing to work there.
        label->setInterceptsMouseClicks (false, false);
        addChildComponent (*label);
    }

    controller.addListener (this);
    controller.getValueTreeState().addParameterListener (ParameterIds::bypass.getParamID(), this);
    controller.getValueTreeState().addParameterListener (ParameterIds::invert.getParamID(), this);

    setTooltip (frameTooltip);

    // Gives the invert button its first colours; until a parameter changes, nothing else would ask
    // for them.
    colourUpdater.triggerAsyncUpdate();
}

SelectionRectangle::~SelectionRectangle()
{
    controller.removeListener (this);
    controller.getValueTreeState().removeParameterListener (ParameterIds::bypass.getParamID(), this);
    controller.getValueTreeState().removeParameterListener (ParameterIds::invert.getParamID(), this);
}

//==============================================================================
void SelectionRectangle::mouseMove (const juce::MouseEvent& e)
{
    // Moves over the delete button arrive here as well, in that button's coordinates.
    const auto position = e.getEventRelativeTo (this).getPosition();
    updateHoverState (position);
    updateEdgeLabelVisibility (position);
}

void SelectionRectangle::mouseDown (const juce::MouseEvent& e)
{
    // A cancelled drag may end without a click to use up the flag. Clearing it at the next press
    // keeps that later click from being swallowed.
    deleteClickCancelled = false;

    // Only the left button draws and moves: a context click or a middle click leaves the frame alone.
    if (! e.mods.isLeftButtonDown())
        return;

    // Events of the delete button arrive in its coordinates.
    const auto event = e.getEventRelativeTo (this);

    // A press without a move before it (a touch, or a frame announced under a still pointer) still
    // sees where it is.
    updateHoverState (event.getPosition());
    // Frozen for the whole drag: the edges grabbed at the press stay grabbed wherever the pointer
    // goes.
    dragZones = hoverZones;

    // A first press starts a new sequence; the second press of a double-click has a count of 2 and
    // keeps the flag. Draw with press one, and press two spares the frame; a later double-click
    // inside finds the flag cleared and deletes it.
    if (event.getNumberOfClicks() <= 1)
        frameCreatedByThisClickSequence = false;

    if (! frame.has_value())
    {
        createFrameFromDrag (event);
        frameCreatedByThisClickSequence = true;
    }

    // Asks the controller, as the frame may have just been created and clipped. The offset leads
    // from the pointer to the frame's top left corner: a frame at (100, 50) grabbed at (130, 70)
    // gives (-30, -20).
    const auto current = controller.getFocusFrame();
    grabOffset = current.has_value() ? current->getPosition() - event.getPosition() : juce::Point<int>();
}

void SelectionRectangle::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown() || ! e.mouseWasDraggedSinceMouseDown())
        return;

    const auto event = e.getEventRelativeTo (this);

    // After the first proposal a frame exists, so isCreating is what keeps the rest of the drag
    // drawing instead of moving or resizing.
    if (! frame.has_value() || isCreating)
    {
        createFrameFromDrag (event);
    }
    else if (dragZones > G::inside)
    {
        // Zone values above G::inside stand for grabbed edges; the remaining values fall through
        // to a move.
        resizeFrameFromEdge (event);
    }
    else
    {
        moveFrame (event);

        if (e.eventComponent == &deleteButton)
            deleteClickCancelled = true;
    }
}

void SelectionRectangle::mouseUp (const juce::MouseEvent&)
{
    // Reached on the release of whichever button, so a drawing drag cannot leave isCreating set
    // for the next press.
    isCreating = false;
    controller.endParameterGestures();
}

// Tests dragZones, the zone of the latest press, so a double-click on an edge leaves the frame in
// place.
void SelectionRectangle::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The second press inside the frame deletes it, unless the first press of this double-click drew it.
    if (e.mods.isLeftButtonDown() && dragZones == G::inside && ! frameCreatedByThisClickSequence)
        controller.clearFocusFrame();

    controller.endParameterGestures();
}

//==============================================================================
void SelectionRectangle::updateHoverState (juce::Point<int> mousePosition)
{
    // The previous zones go back in as an input, so the result can depend on where the pointer was
    // before.
    hoverZones = G::getHoverZones (frame, mousePosition, hoverZones);
    updateMouseCursor();
}

void SelectionRectangle::updateMouseCursor()
{
    // During a press the cursor shows what the drag does, not what the pointer happens to pass
    // over.
    const auto zones = isMouseButtonDown() ? dragZones : hoverZones;
    setMouseCursor (G::getCursor (frame.has_value(), zones));
}

void SelectionRectangle::updateEdgeLabelVisibility (juce::Point<int> mousePosition)
{
    const auto visible = frame.has_value() && G::isNearFrame (*frame, mousePosition);
    upperLabel.setVisible (visible);
    lowerLabel.setVisible (visible);
}

void SelectionRectangle::proposeFrame (juce::Rectangle<int> proposed)
{
    // The controller clips it in place and announces what it kept.
    controller.setFocusFrame (proposed);
}

void SelectionRectangle::createFrameFromDrag (const juce::MouseEvent& e)
{
    isCreating = true;
    // The press position has fractions and is rounded to whole pixels, 120.6 to 121, because
    // frames are held in integers. It stays the same through the drag, so one corner is anchored
    // there.
    const juce::Point<int> down { juce::roundToInt (e.mouseDownPosition.x), juce::roundToInt (e.mouseDownPosition.y) };
    proposeFrame (G::getCreatedFrame (down, e.getPosition(), getWidth(), getHeight()));
}

void SelectionRectangle::resizeFrameFromEdge (const juce::MouseEvent& e)
{
    // Starts from the frame the controller last kept, not from the one at the press, so each drag
    // step builds on the clipped result of the step before.
    proposeFrame (G::getResizedFrame (frame.value_or (juce::Rectangle<int>()), dragZones, e.getPosition(), getWidth()));
}

void SelectionRectangle::moveFrame (const juce::MouseEvent& e)
{
    proposeFrame (G::getMovedFrame (frame.value_or (juce::Rectangle<int>()), e.getPosition(), grabOffset, getWidth(), getHeight()));
}

//==============================================================================
void SelectionRectangle::focusFrameChanged()
{
    frame = controller.getFocusFrame();

    if (frame.has_value())
    {
        // Without a frequency range the labels keep their former text. The upper label shows the
        // range's end, the lower one its start, so 440.6 reads "441Hz".
        if (const auto range = controller.getFocusFrameFrequencyRange())
        {
            upperLabel.setText (juce::String (juce::roundToInt (range->end)) + "Hz", juce::dontSendNotification);
            lowerLabel.setText (juce::String (juce::roundToInt (range->start)) + "Hz", juce::dontSendNotification);
        }
    }

    repaint();
    // The frame may have changed under a resting pointer, with no mouse event to refresh the zones
    // and the cursor.
    updateHoverState (getMouseXYRelative());

    const auto hasFrame = frame.has_value();
    eqButton.setVisible (hasFrame);
    invertButton.setVisible (hasFrame);
    deleteButton.setVisible (hasFrame);

    if (hasFrame)
        layOutFrameChildren();
}

// Needs a frame, because it dereferences it unchecked; focusFrameChanged calls it after that test.
// The button column and the labels are laid out apart, as the column has bounds of its own.
void SelectionRectangle::layOutFrameChildren()
{
    const auto column = G::getButtonColumn (*frame, getWidth(), getHeight());

    juce::FlexBox buttons;
    buttons.flexDirection = juce::FlexBox::Direction::column;
    buttons.alignItems = column.alignedToEnd ? juce::FlexBox::AlignItems::flexEnd : juce::FlexBox::AlignItems::flexStart;

    // Items carry no width or height, so the minimum gives them their size.
    const auto button = [] (juce::Component& c) { return juce::FlexItem (c).withMinWidth ((float) G::buttonSize).withMinHeight ((float) G::buttonSize); };
    const auto gap = [] { return juce::FlexItem().withMinWidth ((float) G::buttonGap).withMinHeight ((float) G::buttonGap); };

    buttons.items.add (button (deleteButton));
    buttons.items.add (gap());
    buttons.items.add (button (eqButton));
    buttons.items.add (gap());
    buttons.items.add (button (invertButton));
    buttons.performLayout (column.bounds);

    juce::FlexBox labels;
    labels.flexDirection = juce::FlexBox::Direction::column;
    labels.items.add (juce::FlexItem (upperLabel).withHeight (25.0f));
    // The flexible spacer pushes the labels to the frame's top and bottom: at a height of 200 it
    // takes 150, and the lower label begins at 175.
    labels.items.add (juce::FlexItem().withFlex (1.0f));
    labels.items.add (juce::FlexItem (lowerLabel).withHeight (25.0f));
    labels.performLayout (*frame);
}

//==============================================================================
bool SelectionRectangle::isEqOn() const { return isAboveHalf (controller, ParameterIds::bypass); }
bool SelectionRectangle::isInverted() const { return isAboveHalf (controller, ParameterIds::invert); }

void SelectionRectangle::paint (juce::Graphics& g)
{
    if (! frame.has_value())
        return;

    const auto f = frame->toFloat();
    juce::Path path;
    // Inset by one pixel so that the outline stays within the frame; a frame under two pixels wide
    // or high collapses to zero instead of turning negative.
    path.addRoundedRectangle (f.getX() + 1.0f, f.getY() + 1.0f, juce::jmax (0.0f, f.getWidth() - 2.0f), juce::jmax (0.0f, f.getHeight() - 2.0f), 4.0f);

    const auto eqOn = isEqOn();
    const auto inverted = isInverted();

    if (eqOn)
    {
        if (inverted)
        {
            // Inverted, the veil covers the inside of the frame and is a little stronger: an alpha
            // of 0.4 times 1.2 gives about 0.48.
            g.setColour (Palette::dim.withMultipliedAlpha (1.2f));
            g.fillPath (path);
        }
        else
        {
            juce::Path outside;
            outside.addRectangle (getLocalBounds().toFloat());
            outside.addPath (path);
            // Even-odd filling: the plane is covered once and the frame's area twice, so the
            // inside of the frame stays clear.
            outside.setUsingNonZeroWinding (false);
            g.setColour (Palette::dim);
            g.fillPath (outside);
        }
    }

    const auto near = G::isNearFrame (*frame, getMouseXYRelative());
    // With the EQ off and away from the pointer, inversion shows as a half transparent outline,
    // 128 of 255. The cast picks the 8-bit overload of withAlpha; the float one expects 0 to 1.
    const auto outline = eqOn ? (near ? Palette::selection3 : Palette::selection1)
                              : (near ? Palette::selection4 : Palette::selection2.withAlpha ((juce::uint8) (inverted ? 128 : 255)));

    g.setColour (outline);
    g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// Lays out no children: they are placed when the controller announces a frame.
void SelectionRectangle::resized() { controller.setFocusAreaBounds (getLocalBounds()); }

//==============================================================================
void SelectionRectangle::parameterChanged (const juce::String& parameterID, float)
{
    if (parameterID == ParameterIds::bypass.getParamID() || parameterID == ParameterIds::invert.getParamID())
        colourUpdater.trigger();
}

// Both toggle states get the same colour, since the on and off icons already tell them apart; the
// tint tells whether the EQ is on. The repaint is for the veil and outline, which depend on the
// same two parameters.
void SelectionRectangle::updateButtonColours()
{
    const auto eqOn = isEqOn();
    const auto normal = eqOn ? Palette::frameIconEqOn : Palette::frameIconEqOff;
    const auto highlighted = eqOn ? Palette::frameIconEqOnHighlight : Palette::frameIconEqOffHighlight;

    invertButton.setColour (tavrin::IconButton::iconColourId, normal);
    invertButton.setColour (tavrin::IconButton::iconOnColourId, normal);
    invertButton.setColour (tavrin::IconButton::iconHighlightedColourId, highlighted);
    invertButton.setColour (tavrin::IconButton::iconOnHighlightedColourId, highlighted);
    repaint();
}
