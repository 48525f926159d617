/*
 * Builds the row of stem strips and binds their controls to the plugin's parameters. User input
 * goes from a control to its parameter, directly or through an attachment; changes made elsewhere
 * come back through parameterChanged, which asks a PolledCallback to refresh the control on the
 * message thread. The read-outs follow the parameters through juce::Value sources. Painting asks
 * isStemEnabled for the current state, so a strip has to be repainted when its switch changes,
 * which StemControls requests. Within a strip the declaration order matters, since attachments,
 * fades and callbacks refer to controls declared above them.
 */
#include "StemsControls.h"

#include "Palette.h"
#include "PolledCallback.h"
#include "StemHelpers.h"

#include <ui-toolkit/DrawingUtils.h>
#include <ui-toolkit/ScaleDescription.h>

#include <algorithm>
#include <functional>
#include <map>

// Reads the normalised on/off value straight from the parameter, so painting needs no cached copy.
// A missing parameter counts as off.
bool isStemEnabled (juce::AudioProcessorValueTreeState& valueTreeState, StemProperties::Instrument stem)
{
    if (auto* parameter = valueTreeState.getParameter (getStemOnOffParameterID (stem).getParamID()))
        return parameter->getValue() > 0.5f;

    return false;
}

namespace
{
using Instrument = StemProperties::Instrument;
using tavrin::DrawingUtils::CornerSizes;

// The read-outs of a stem that is off.
const juce::uint32 disabledReadoutColour = 0xFF464B55;

void logError (const juce::String& message) { juce::Logger::writeToLog ("TALVO SPLIT 2 editor: " + message); }

// The parameter when it exists and is a float parameter; logs why not otherwise.
juce::AudioParameterFloat* findFloatParameter (juce::AudioProcessorValueTreeState& valueTreeState, const juce::ParameterID& id)
{
    auto* parameter = valueTreeState.getParameter (id.getParamID());

    if (parameter == nullptr)
    {
        logError ("no parameter \"" + id.getParamID() + "\"; its control stays unbound");
        return nullptr;
    }

    // The cast is checked because the tree hands out the base type; on failure the null result
    // goes to the caller, which has to cope with an unbound control.
    auto* floatParameter = dynamic_cast<juce::AudioParameterFloat*> (parameter);

    if (floatParameter == nullptr)
        logError ("parameter \"" + id.getParamID() + "\" is not a float parameter; its control stays unbound");

    return floatParameter;
}

//==============================================================================
// A rotary knob for the stem's level in dB. Most of its travel covers -40 to 0 dB: the scale runs through
// the angles of scaleAngles, linear between them. Bound to "Gain" by the strip's attachment, which gives
// it the range and the double-click reset.
class StemLevelKnob final : public juce::Slider
{
public:
    StemLevelKnob (juce::AudioProcessorValueTreeState& state, Instrument stem)
        : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox),
          valueTreeState (state),
          instrument (stem)
    {
        setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);

        int defaultLevel = 0;
        // The default is stored normalised and has to be converted to dB before rounding: a
        // default of -6.2 dB would read "-6dB". Without the parameter the text says 0.
        if (auto* gain = valueTreeState.getParameter (getStemGainParameterID (instrument).getParamID()))
            defaultLevel = juce::roundToInt (gain->convertFrom0to1 (gain->getDefaultValue()));

        setTooltip ("Adjusts stem level. Double-click to reset (" + juce::String (defaultLevel) + "dB)");
    }

    // Through the points of scaleAngles, on the slider's current range.
    tavrin::ScaleDescription createScaleDescription() const
    {
        // Read afresh on each call, because the attachment sets the slider's range after the knob
        // has been built.
        const auto range = getRange();
        tavrin::ScaleDescription scale ((float) range.getStart(), (float) std::max (range.getStart(), range.getEnd()));

        const auto lowest = scaleAngles.at (-120);
        const auto highest = scaleAngles.at (6);

        for (const auto& [level, angle] : scaleAngles)
        {
            // Turns an angle into a share of the 240 degree travel: -120 dB gives 0, -40 gives
            // 30/240 = 0.125, -20 gives 0.5, 0 gives 210/240 = 0.875 and 6 gives 1. So -40 to 0 dB
            // takes three quarters of the turn.
            const auto proportion = (angle - lowest) / (highest - lowest);

            if (proportion >= 0.0f && proportion <= 1.0f)
                scale.addPoint ({ (float) level, proportion });
        }

        return scale;
    }

    // Inverse of valueToProportionOfLength. Both must use the same scale, or the pointer would
    // drift away from the value being dragged.
    double proportionOfLengthToValue (double proportion) override
    {
        return createScaleDescription().proportionToValue ((float) proportion);
    }

    // Also used by paint to find the pointer's angle. On a range of -120 to 6 dB, a value of -20
    // gives 0.5.
    double valueToProportionOfLength (double value) override
    {
        return createScaleDescription().valueToProportion ((float) value);
    }

    void paint (juce::Graphics& g) override
    {
        const auto enabled = isStemEnabled (valueTreeState, instrument);
        const auto colour = enabled ? findColour (juce::Slider::thumbColourId) : Palette::stemKnob1;

        // A margin of 10 pixels on each side leaves room for the pointer and the shadow. An 80 by
        // 80 knob gets radius 30, value arc radius 29, disc diameter 2 * 25 - 1 = 49 and its
        // centre at (40, 40).
        const auto width = std::max (0.0f, (float) getWidth() - 20.0f);
        const auto height = std::max (0.0f, (float) getHeight() - 20.0f);
        const auto radius = std::min (width, height) / 2.0f;
        const auto arcRadius = radius - 1.0f;
        const auto discDiameter = 2.0f * (radius - 5.0f) - 1.0f;
        const auto cx = width / 2.0f + 10.0f;
        const auto cy = height / 2.0f + 10.0f;
        const juce::Rectangle<float> disc { cx - discDiameter / 2.0f, cy - discDiameter / 2.0f, discDiameter, discDiameter };

        juce::Path discPath;
        discPath.addEllipse (disc);
        // The shadow goes first, so that the disc covers the part beneath it.
        juce::DropShadow (Palette::levelKnob2.withAlpha (0.2f), 2, { 0, 4 }).drawForPath (g, discPath);
        g.setColour (Palette::stemKnob2);
        g.fillPath (discPath);
        g.setGradientFill (juce::ColourGradient (Palette::levelKnob1.withAlpha (0.1f), disc.getTopLeft(),
                                                 Palette::levelKnob2.withAlpha (0.1f), disc.getBottomRight(), false));
        g.drawEllipse (disc, 1.0f);
        const auto outer = disc.expanded (1.0f);
        g.setColour (Palette::levelKnob2.withAlpha (0.1f));
        g.drawEllipse (outer.withSize (std::max (0.0f, outer.getWidth()), std::max (0.0f, outer.getHeight())), 1.0f);

        const auto toRadians = 0.0174532924f;
        const auto start = scaleAngles.at (-120) * toRadians;
        const auto end = scaleAngles.at (6) * toRadians;
        const auto zero = scaleAngles.at (0) * toRadians;
        // Interpolates between the end angles, which run on past 360 so that a rising level sweeps
        // clockwise without wrapping. At -20 dB the result is 360 degrees, twelve o'clock; at 0 dB
        // it is 450, three o'clock.
        const auto current = start + (end - start) * (float) valueToProportionOfLength (getValue());

        const juce::PathStrokeType stroke { 2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
        g.setColour (colour);

        juce::Path valueArc;
        valueArc.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, start, current, true);
        g.strokePath (valueArc, stroke);

        // Angles count clockwise from twelve and y grows downwards, hence sine for x and minus
        // cosine for y. At 450 degrees the point lies r to the right of the centre.
        const auto pointAt = [cx, cy, current] (float r) {
            return juce::Point<float> { cx + r * std::sin (current), cy - r * std::cos (current) };
        };
        juce::Path pointer;
        pointer.startNewSubPath (pointAt (arcRadius + 0.5f));
        pointer.lineTo (pointAt (arcRadius + 4.0f));
        pointer.closeSubPath();
        g.strokePath (pointer, stroke);

        if (current > zero)
        {
            // Ends 4 degrees short of the pointer.
            juce::Path overZero;
            // At 5 degrees per dB above zero, +3 dB puts the pointer at 465 degrees and ends this
            // arc at 461. Below +0.8 dB the shortened end would fall before zero; the clamp makes
            // the arc empty instead of drawing it backwards.
            overZero.addCentredArc (cx, cy, arcRadius + 3.0f, arcRadius + 3.0f, 0.0f, zero, std::max (zero, current - 0.0698131695f), true);
            g.setColour (enabled ? Palette::levelKnob3.withAlpha (0.6f) : Palette::stemKnob1);
            g.strokePath (overZero, { 1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
        }
    }

private:
    // Level in dB to pointer angle in degrees, clockwise from twelve o'clock.
    const std::map<int, float> scaleAngles { { -120, 240.0f }, { -40, 270.0f }, { -20, 360.0f }, { 0, 450.0f }, { 6, 480.0f } };
    juce::AudioProcessorValueTreeState& valueTreeState;
    const Instrument instrument;

    JUCE_DECLARE_NON_COPYABLE (StemLevelKnob)
};

//==============================================================================
// A thin bar for the stem's "Isolation" (0 to 1), bound to the parameter by itself. A parameter that is
// missing or not a float parameter leaves it unbound.
class StemIsolationSlider final : public juce::Slider, private juce::AudioProcessorValueTreeState::Listener
{
public:
    StemIsolationSlider (juce::AudioProcessorValueTreeState& state, Instrument stem)
        : valueTreeState (state),
          instrument (stem),
          isolationParameterId (getStemIsolationParameterID (stem).getParamID()),
          parameter (findFloatParameter (state, getStemIsolationParameterID (stem))),
          parameterUpdater ([this] { updateFromParameter(); })
    {
        setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        setSliderStyle (juce::Slider::LinearHorizontal);

        // Unbound: no listener, no range from the parameter and no tooltip. The other methods test
        // for null in the same way.
        if (parameter == nullptr)
            return;

        const auto& range = parameter->getNormalisableRange();
        // The slider exchanges normalised values with the parameter through getValue and
        // setValueNotifyingHost, so this relies on the parameter's own range being 0 to 1. An
        // interval of 0 means no steps, a skew of 1 means linear.
        setNormalisableRange ({ (double) range.start, (double) std::max (range.start, range.end), 0.0, 1.0 });

        // Registered before the first read, so a change between the two still leads to a refresh.
        valueTreeState.addParameterListener (isolationParameterId, this);
        updateFromParameter();

        setTooltip ("Adjusts separation precision. Double-click to reset ("
                    + juce::String (juce::roundToInt (parameter->getDefaultValue() * 100.0f)) + ")");
    }

    ~StemIsolationSlider() override
    {
        // Mirrors the constructor, which registers the listener when there is a parameter.
        if (parameter != nullptr)
            valueTreeState.removeParameterListener (isolationParameterId, this);

        // A drag cut short by the editor closing.
        while (openGestures > 0)
            endGesture();
    }

    void updateFromParameter()
    {
        if (parameter == nullptr)
            return;

        // Marks the change as coming from the parameter, so that valueChanged does not write it
        // back. The setter restores the flag when the method leaves.
        const juce::ScopedValueSetter<bool> updating (updatingFromParameter, true);
        setValue (parameter->getValue(), juce::dontSendNotification);
    }

    void parameterChanged (const juce::String&, float) override { parameterUpdater.request(); }

    void startedDragging() override { beginGesture(); }
    void stoppedDragging() override { endGesture(); }

    // Writes the user's changes to the parameter. The gesture around them is opened and closed by
    // the drag callbacks.
    void valueChanged() override
    {
        if (! updatingFromParameter && parameter != nullptr)
            parameter->setValueNotifyingHost ((float) getValue());
    }

    // The reset inside a gesture of its own, or inside the drag's when the second click began one.
    void mouseDoubleClick (const juce::MouseEvent&) override
    {
        if (parameter == nullptr || ! isEnabled())
            return;

        beginGesture();
        // The slider is not set here: the parameter's listener call requests the update that moves
        // it.
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
        endGesture();
    }

    void paint (juce::Graphics& g) override
    {
        const auto proportion = valueToProportionOfLength (getValue());
        // Scaled by the width less one, which keeps the last column for the marker. At a width of
        // 101, a value of 0.5 fills 50 columns and marks column 50; a value of 1 fills 100 and
        // marks the last one.
        const auto filled = std::max (0, juce::roundToInt ((float) std::max (0, getWidth() - 1) * proportion));

        juce::Path clip;
        clip.addRoundedRectangle (getLocalBounds().toFloat(), 2.0f);
        g.reduceClipRegion (clip);

        g.setColour (Palette::levelKnob2.withAlpha (0.2f));
        g.fillRect (getLocalBounds());

        const auto colour = isStemEnabled (valueTreeState, instrument) ? findColour (juce::Slider::thumbColourId)
                                                                      : juce::Colour (0xFF666F80);
        // 0x33 is 51 of 255, an alpha of 0.2. The cast selects the 8-bit overload; the float one
        // would expect 0 to 1.
        g.setColour (colour.withAlpha ((juce::uint8) 0x33));
        g.fillRect (0, 0, filled, getHeight());

        if (getHeight() > 0)
        {
            g.setColour (colour);
            g.fillRect (filled, 0, 1, getHeight());
        }
    }

private:
    // Nested requests (a double-click during the drag its second click began) make one host gesture.
    void beginGesture()
    {
        // The host hears of the step from 0 to 1 alone. A double-click reset during a drag counts
        // 1, 2, 1 and sends nothing; on its own it counts 0, 1, 0 and sends one begin and one end.
        if (parameter != nullptr && openGestures++ == 0)
            parameter->beginChangeGesture();
    }

    void endGesture()
    {
        // The test against zero keeps a stray end from driving the count negative, which would
        // upset the next gesture.
        if (parameter != nullptr && openGestures > 0 && --openGestures == 0)
            parameter->endChangeGesture();
    }

    juce::AudioProcessorValueTreeState& valueTreeState;
    const Instrument instrument;
    const juce::String isolationParameterId;
    juce::RangedAudioParameter* const parameter; // a float parameter, or null
    bool updatingFromParameter = false;
    int openGestures = 0;
    // Declared last, so it is built after the members its callback reads and destroyed before
    // them.
    PolledCallback parameterUpdater;

    JUCE_DECLARE_NON_COPYABLE (StemIsolationSlider)
};

//==============================================================================
// The power symbol that switches the stem; with Shift held it solos the stem. Its toggle state follows
// the stem's "OnOff" parameter.
class StemEnableButton final : public juce::TextButton, private juce::AudioProcessorValueTreeState::Listener
{
public:
    StemEnableButton (EditorController& editorController, Instrument stem)
        : juce::TextButton (juce::String()),
          controller (editorController),
          instrument (stem),
          onOffParameterId (getStemOnOffParameterID (stem).getParamID()),
          parameterUpdater ([this] { updateFromParameter(); })
    {
        // Registered before the first read, so a change in between is still picked up.
        controller.getValueTreeState().addParameterListener (onOffParameterId, this);
        updateFromParameter();
        setTooltip ("Stem on/off. Shift-click: Solo on/off");
    }

    ~StemEnableButton() override { controller.getValueTreeState().removeParameterListener (onOffParameterId, this); }

    void updateFromParameter()
    {
        // Lets clicked() tell a refresh from a press by the user. The flag is reset on leaving.
        const juce::ScopedValueSetter<bool> updating (updatingFromParameter, true);
        auto* parameter = controller.getValueTreeState().getParameter (onOffParameterId);
        setToggleState (parameter != nullptr && parameter->getValue() >= 0.5f, juce::dontSendNotification);
    }

    void parameterChanged (const juce::String&, float) override { parameterUpdater.request(); }

    // A press either solos or switches the stem. Soloing is left to the controller, and the
    // button's state then follows from the "OnOff" parameter; switching writes that parameter
    // here.
    void clicked() override
    {
        if (updatingFromParameter)
            return;

        if (juce::ModifierKeys::currentModifiers.isShiftDown())
        {
            controller.toggleStemSolo (instrument);
            return;
        }

        // The button is not set to toggle on clicks, so the state is flipped by hand, before the
        // write below reads it.
        setToggleState (! getToggleState(), juce::dontSendNotification);

        if (auto* parameter = controller.getValueTreeState().getParameter (onOffParameterId))
        {
            // A click has no drag around it, so the gesture that lets the host record the change
            // is opened and closed here.
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (getToggleState() ? 1.0f : 0.0f);
            parameter->endChangeGesture();
        }
    }

    void paint (juce::Graphics& g) override
    {
        // Halved as integers, which puts the centre on a whole pixel: widths of 20 and 21 both
        // give 10.
        const auto cx = (float) (getWidth() / 2);
        const auto cy = (float) (getHeight() / 2);
        const auto stemColour = getStemColour (instrument);

        // Under the pointer the darkened stem colour is used for either state, so a stem that is
        // off hints at its colour before the click.
        if (isMouseOver())
            g.setColour (stemColour.darker (0.4f));
        else
            g.setColour (getToggleState() ? stemColour : Palette::stemKnob1);

        // The bar is 1.5 wide and runs from 7 above the centre to 0.5 below it.
        g.fillRect (juce::Rectangle<float> { cx - 0.75f, cy - 7.0f, 1.5f, 7.5f });

        // Open at the top around the bar.
        juce::Path ring;
        // The arc runs clockwise from 40 to 320 degrees, which leaves an 80 degree gap centred on
        // twelve o'clock.
        ring.addCentredArc (cx, cy, 6.5f, 6.5f, 0.0f, 0.69813174f, 5.58505392f, true);
        g.strokePath (ring, { 1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt });
    }

private:
    EditorController& controller;
    const Instrument instrument;
    const juce::String onOffParameterId;
    bool updatingFromParameter = false;
    PolledCallback parameterUpdater;

    JUCE_DECLARE_NON_COPYABLE (StemEnableButton)
};

//==============================================================================
// The level read-out: the parameter's dB rounded to a whole number, "-12dB". Read-only.
class ReadOnlyDecibelValueSource final : public juce::Value::ValueSource, private juce::Value::Listener
{
public:
    // Keeps its own juce::Value on the parameter and listens to it, so that changes can be passed
    // on to whatever refers to this source.
    explicit ReadOnlyDecibelValueSource (juce::Value parameterValue) : value (std::move (parameterValue)) { value.addListener (this); }
    ~ReadOnlyDecibelValueSource() override { value.removeListener (this); }

    // Computed on demand from the parameter's value in dB: -12.4 becomes "-12dB".
    juce::var getValue() const override { return juce::String (juce::roundToInt ((double) value.getValue())) + "dB"; }
    // Ignores writes, so text put into the label cannot reach the parameter.
    void setValue (const juce::var&) override {}

private:
    // The argument true notifies listeners at once instead of posting a message.
    void valueChanged (juce::Value&) override { sendChangeMessage (true); }

    juce::Value value;
};

// The isolation read-out: 0 to 1 as a whole percent, shown without the sign.
class PercentageValueSource final : public juce::Value::ValueSource, private juce::Value::Listener
{
public:
    explicit PercentageValueSource (juce::Value parameterValue) : value (std::move (parameterValue)) { value.addListener (this); }
    ~PercentageValueSource() override { value.removeListener (this); }

    // 0.42 reads as 42; setValue does the reverse and writes 42 back as 0.42.
    juce::var getValue() const override { return juce::roundToInt ((double) value.getValue() * 100.0); }
    void setValue (const juce::var& newValue) override { value = (double) newValue / 100.0; }

private:
    void valueChanged (juce::Value&) override { sendChangeMessage (true); }

    juce::Value value;
};

//==============================================================================
// Fades the label in when the pointer enters the watched control, out at the first tick of a 1 s timer
// that finds the pointer neither over nor dragging it.
class LabelVisibilityController final : public juce::MouseListener, private juce::Timer
{
public:
    // Keeps plain references, so the control and the label must outlive it. StemControls meets
    // this by declaring them earlier.
    LabelVisibilityController (juce::Component& watchedControl, juce::Component& labelToFade)
        : watched (watchedControl), label (labelToFade)
    {
        // The argument true includes nested children, so entering one of those counts as well.
        watched.addMouseListener (this, true);
    }

    ~LabelVisibilityController() override
    {
        stopTimer();
        watched.removeMouseListener (this);
    }

    void mouseEnter (const juce::MouseEvent&) override
    {
        // The bounds passed are the label's present ones, so just the opacity changes, over 200
        // ms.
        animator.animateComponent (&label, label.getBounds(), 1.0f, 200, false, 1.0, 1.0);
        // Entering again restarts the second, which puts off the next check.
        startTimer (1000);
    }

private:
    void timerCallback() override
    {
        // The timer keeps running, so the test comes back a second later. If the pointer leaves
        // 0.3 s after one tick, the fade begins 0.7 s later, at the next.
        if (watched.isMouseOverOrDragging())
            return;

        animator.animateComponent (&label, label.getBounds(), 0.0f, 300, false, 1.0, 1.0);
    }

    juce::Component& watched;
    juce::Component& label;
    juce::ComponentAnimator animator;
};

// Calls the function on mouse down (true) and mouse up (false) over the watched component.
class MouseDownUpCallback final : public juce::MouseListener
{
public:
    MouseDownUpCallback (juce::Component& watchedComponent, std::function<void (const juce::MouseEvent&, bool)> callback)
        : watched (&watchedComponent), function (std::move (callback))
    {
        watchedComponent.addMouseListener (this, false);
    }

    ~MouseDownUpCallback() override
    {
        // The safe pointer turns null when the component is deleted first, and then there is no
        // listener left to remove.
        if (auto* component = watched.getComponent())
            component->removeMouseListener (this);
    }

    void mouseDown (const juce::MouseEvent& event) override
    {
        if (function)
            function (event, true);
    }

    void mouseUp (const juce::MouseEvent& event) override
    {
        if (function)
            function (event, false);
    }

private:
    juce::Component::SafePointer<juce::Component> watched;
    std::function<void (const juce::MouseEvent&, bool)> function;
};

//==============================================================================
// One stem's strip: on/off button and title, level knob with its read-out, isolation slider with its.
class StemControls final : public juce::Component, private juce::AudioProcessorValueTreeState::Listener
{
public:
    // Members are initialised in the order of their declaration, whatever the order written here.
    // The level knob has to exist before makeLevelAttachment binds it, and the knob, slider and
    // labels before the fades and the click callback that take references to them.
    StemControls (Instrument stem, EditorController& controller, const CornerSizes& corners)
        : valueTreeState (controller.getValueTreeState()),
          instrument (stem),
          onOffParameterId (getStemOnOffParameterID (stem).getParamID()),
          cornerSizes (corners),
          enableButton (controller, stem),
          levelKnob (valueTreeState, stem),
          isolationSlider (valueTreeState, stem),
          levelAttachment (makeLevelAttachment()),
          levelLabelVisibility (levelKnob, levelValueLabel),
          isolationLabelVisibility (isolationSlider, isolationValueLabel),
          nameClick (nameLabel,
                     [this] (const juce::MouseEvent&, bool isDown) {
                         // Acts on the release. The click goes through the button's own clicked(),
                         // so Shift solos from the title too.
                         if (! isDown)
                             enableButton.triggerClick();
                     }),
          colourUpdater ([this] { updateColours(); })
    {
        nameLabel.setText (getStemDisplayName (instrument), juce::dontSendNotification);
        nameLabel.setJustificationType (juce::Justification::centred);
        nameLabel.setFont (juce::Font (juce::String(), 17.7f, juce::Font::plain));
        nameLabel.setEditable (false);

        levelValueLabel.setFont (juce::Font (juce::String(), 13.0f, juce::Font::plain));
        levelValueLabel.setJustificationType (juce::Justification::topRight);
        // Both read-outs cover the whole knob area, so they have to let the mouse through to the
        // knob.
        levelValueLabel.setInterceptsMouseClicks (false, false);
        // The Value takes ownership of the new source, and referTo makes the label follow it from
        // then on.
        levelValueLabel.getTextValue().referTo (juce::Value (
            new ReadOnlyDecibelValueSource (valueTreeState.getParameterAsValue (getStemGainParameterID (instrument).getParamID()))));

        isolationValueLabel.setFont (juce::Font (juce::String(), 13.0f, juce::Font::plain));
        isolationValueLabel.setJustificationType (juce::Justification::bottomRight);
        isolationValueLabel.setInterceptsMouseClicks (false, false);
        isolationValueLabel.getTextValue().referTo (juce::Value (
            new PercentageValueSource (valueTreeState.getParameterAsValue (getStemIsolationParameterID (instrument).getParamID()))));

        levelKnob.setColour (juce::Slider::thumbColourId, getStemColour (instrument));
        isolationSlider.setColour (juce::Slider::thumbColourId, getStemColour (instrument));

        addAndMakeVisible (enableButton);
        addAndMakeVisible (nameLabel);
        addAndMakeVisible (levelKnob);
        addAndMakeVisible (isolationSlider);
        // Added without being shown: the read-outs stay hidden until the pointer first enters
        // their control.
        addChildComponent (levelValueLabel);
        addChildComponent (isolationValueLabel);

        valueTreeState.addParameterListener (onOffParameterId, this);
        // The button overlaps the left end of the title, which was added after it and would
        // otherwise lie on top and take its clicks.
        enableButton.toFront (false);
        // Sets the first colours, as no parameter change has asked for them yet.
        updateColours();
    }

    ~StemControls() override
    {
        // Removed before the members go, since the callback reads onOffParameterId and
        // colourUpdater.
        valueTreeState.removeParameterListener (onOffParameterId, this);
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (isStemEnabled (valueTreeState, instrument) ? Palette::stemControls1 : Palette::stemControls2);
        g.fillPath (tavrin::DrawingUtils::createRoundedRectanglePath (getLocalBounds().toFloat(), cornerSizes));
    }

    void resized() override
    {
        juce::FlexBox column;
        column.flexDirection = juce::FlexBox::Direction::column;
        column.items.add (juce::FlexItem (nameLabel).withHeight (20.0f).withMargin ({ 8.0f, 8.0f, 0.0f, 8.0f }));
        // The knob takes the height the others leave. In a strip 200 high the title uses 8 + 20
        // and the slider 12 + 8 + 12, which leaves 140.
        column.items.add (juce::FlexItem (levelKnob).withFlex (1.0f));
        column.items.add (juce::FlexItem (isolationSlider).withHeight (8.0f).withMargin (12.0f));
        column.performLayout (juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth(), (float) getHeight()));

        // Valid after performLayout has run; the indices follow the order in which the items were
        // added.
        const auto name = column.items[0].currentBounds.toNearestInt();
        const auto knob = column.items[1].currentBounds.toNearestInt();
        enableButton.setBounds (name.getX(), name.getY(), 20, name.getHeight());
        // Both read-outs share the knob's area and are kept apart by their justification: the
        // level at the top right, the isolation at the bottom right.
        levelValueLabel.setBounds (knob);
        isolationValueLabel.setBounds (knob);
    }

    // Called on construction and whenever the stem's switch changes. The title keeps one colour in
    // both states; the repaint renews the background and the controls, which look up the state
    // while painting.
    void updateColours()
    {
        const auto enabled = isStemEnabled (valueTreeState, instrument);
        const auto readoutColour = enabled ? Palette::gridLabel : juce::Colour (disabledReadoutColour);

        nameLabel.setColour (juce::Label::textColourId, Palette::stemControls3);
        levelValueLabel.setColour (juce::Label::textColourId, readoutColour);
        isolationValueLabel.setColour (juce::Label::textColourId, readoutColour);
        repaint();
    }

private:
    void parameterChanged (const juce::String& parameterID, float) override
    {
        // Compared with the stored id: making the id would allocate, here often on the audio thread.
        if (parameterID == onOffParameterId)
            colourUpdater.request();
    }

    // Runs from the initialiser list, so it may use just the members declared above
    // levelAttachment. A null result leaves the knob movable but unbound.
    std::unique_ptr<juce::SliderParameterAttachment> makeLevelAttachment()
    {
        if (auto* gain = findFloatParameter (valueTreeState, getStemGainParameterID (instrument)))
            return std::make_unique<juce::SliderParameterAttachment> (*gain, levelKnob, valueTreeState.undoManager);

        return nullptr;
    }

    juce::AudioProcessorValueTreeState& valueTreeState;
    const Instrument instrument;
    const juce::String onOffParameterId;
    const CornerSizes cornerSizes;
    StemEnableButton enableButton;
    juce::Label nameLabel;
    juce::Label levelValueLabel;
    juce::Label isolationValueLabel;
    StemLevelKnob levelKnob;
    StemIsolationSlider isolationSlider;
    std::unique_ptr<juce::SliderParameterAttachment> levelAttachment;
    // Comes after the knob and the label it refers to, so it is destroyed, and stops listening,
    // before they are.
    LabelVisibilityController levelLabelVisibility;
    LabelVisibilityController isolationLabelVisibility;
    MouseDownUpCallback nameClick;
    // Last, so that its timer stops before the labels its callback recolours are destroyed.
    PolledCallback colourUpdater;

    JUCE_DECLARE_NON_COPYABLE (StemControls)
};

struct StripPlace
{
    Instrument instrument;
    // The leftmost strip rounds its first and last entries, the rightmost its middle two, by 4
    // pixels; the two between are square.
    CornerSizes corners;
};

// Left to right; together the backgrounds read as one box with rounded outer corners.
const StripPlace stripPlaces[] = { { Instrument::Drums, { 4.0f, 0.0f, 0.0f, 4.0f } },
                                   { Instrument::Bass, { 0.0f, 0.0f, 0.0f, 0.0f } },
                                   { Instrument::Vocal, { 0.0f, 0.0f, 0.0f, 0.0f } },
                                   { Instrument::Other, { 0.0f, 4.0f, 4.0f, 0.0f } } };
} // namespace

//==============================================================================
StemsControls::StemsControls (EditorController& controller)
{
    // Pairs strips with the table by index, so stripPlaces needs an entry for each strip.
    for (size_t i = 0; i < strips.size(); ++i)
        strips[i] = std::make_unique<StemControls> (stripPlaces[i].instrument, controller, stripPlaces[i].corners);

    for (auto& strip : strips)
        addAndMakeVisible (*strip);
}

StemsControls::~StemsControls() = default;

void StemsControls::resized()
{
    juce::FlexBox row;

    for (size_t i = 0; i < strips.size(); ++i)
    {
        // A gap goes before each strip but the first. Four strips in a width of 406 have three
        // gaps of 2 and get 100 each.
        if (i > 0)
            row.items.add (juce::FlexItem().withWidth (2.0f));

        row.items.add (juce::FlexItem (*strips[i]).withFlex (1.0f));
    }

    row.performLayout (getLocalBounds().toFloat());
}
