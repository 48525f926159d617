/*
 * Shows a fading trail of dots on a plane, rendered by a background thread and painted on the
 * message thread. A timer tick passes the controller's input-signal flag to the renderer, which
 * starts or stops its thread. For each frame the thread fades the last image, draws the current
 * points and asks for a repaint; the paint copies the image out and signals the thread to go on.
 * One lock guards the image both threads use, and the plane's size crosses over as an atomic pair.
 */
#include "AnimatedFocusDisplay.h"

#include "Palette.h"
#include "StemHelpers.h"

#include <cmath>

//==============================================================================
AnimatedFocusDisplay::Renderer::Renderer (AnimatedFocusDisplay& ownerToUse) : owner (ownerToUse)
{
    // Looked up once here, on the message thread; the render thread only reads the atomics.
    auto& state = owner.getController().getValueTreeState();

    for (const auto stem : StemProperties::allInstruments)
    {
        // The stem's enum value is its slot here, and drawFrequencyAzimuthPoints fills the level
        // of the same index from it, so the two orders must stay the same.
        auto& parameters = stemParameters[static_cast<size_t> (stem)];
        parameters.onOff = state.getRawParameterValue (getStemOnOffParameterID (stem).getParamID());
        parameters.gain = state.getRawParameterValue (getStemGainParameterID (stem).getParamID());
    }
}

AnimatedFocusDisplay::Renderer::~Renderer() = default;

void AnimatedFocusDisplay::Renderer::setBackgroundImage (const juce::Image& image)
{
    // A juce::Image is a shared handle, and the editor hands over a clip of its own background:
    // createCopy detaches the pixels from it.
    backgroundImage = image.isValid() ? image.createCopy() : juce::Image();
}

void AnimatedFocusDisplay::Renderer::paintBackground (juce::Graphics& g)
{
    const auto area = juce::Rectangle<int> (0, 0, owner.getWidth(), owner.getHeight());

    if (backgroundImage.isValid())
    {
        // The identity transform puts the image's top left pixel at the plane's origin, unscaled.
        g.setFillType (juce::FillType (backgroundImage, juce::AffineTransform()));
        g.fillRect (area);
    }
    else
    {
        g.setColour (Palette::focusBackground);
        g.fillRect (area);
    }
}

void AnimatedFocusDisplay::Renderer::drawFrequencyAzimuthPoints (juce::Graphics& g, int width, int height)
{
    const auto measurements = owner.getController().getFrequencyAzimuthPoints();

    FocusRendering::StemLevels levels;

    for (size_t i = 0; i < levels.size(); ++i)
    {
        const auto& parameters = stemParameters[i];
        // A parameter that was not found counts as a stem that is on, at 0 dB.
        levels[i].enabled = parameters.onOff == nullptr || parameters.onOff->load() != 0.0f;
        levels[i].gainDb = parameters.gain != nullptr ? parameters.gain->load() : 0.0f;
    }

    FocusRendering::drawPoints (g, measurements, levels, width, height);
}

//==============================================================================
AnimatedFocusDisplay::SoftwareRenderer::SoftwareRenderer (AnimatedFocusDisplay& ownerToUse)
    : Renderer (ownerToUse), juce::Thread ("Animated focus display")
{
}

AnimatedFocusDisplay::SoftwareRenderer::~SoftwareRenderer()
{
    // The thread draws into this object's images: it ends before any of them goes.
    stopThread (-1);
    // Cancelled only after the thread has ended, since a running thread could trigger another
    // update.
    cancelPendingUpdate();
}

void AnimatedFocusDisplay::SoftwareRenderer::setActive (bool active)
{
    // The timer calls this on every tick with a mostly unchanged flag, so a call that matches the
    // thread's state does nothing.
    if (active && ! isThreadRunning())
        startThread();
    else if (! active && isThreadRunning())
        stopThread (-1); // also wakes a thread waiting for a paint that never comes
}

void AnimatedFocusDisplay::SoftwareRenderer::paint (juce::Graphics& g)
{
    paintBackground (g);

    {
        const juce::ScopedLock scopedLock (lock);

        // A stopped thread leaves its last image behind; checking the thread keeps those old dots
        // off the screen.
        if (isThreadRunning() && currentImage.isValid() && ! g.isClipEmpty())
            g.drawImageAt (currentImage, 0, 0);
    }

    // The render thread may start its next frame now.
    notify();
}

void AnimatedFocusDisplay::SoftwareRenderer::handleAsyncUpdate() { owner.repaint(); }

void AnimatedFocusDisplay::SoftwareRenderer::run()
{
    auto last = juce::Time::currentTimeMillis();
    juce::Image previous;

    {
        const juce::ScopedLock scopedLock (lock);
        currentImage = {};
    }

    // A paint while the thread was stopped left the event signalled: the first frame waits for a
    // paint of its own.
    wait (0);

    while (! threadShouldExit())
    {
        // Read once per frame, so that the images and the drawing agree even when the component is
        // resized meanwhile.
        const auto size = owner.getPlaneSize();

        if (size.width > 0 && size.height > 0)
        {
            const juce::ScopedLock scopedLock (lock);

            // A new size replaces both images with transparent ones: the old dots are dropped, not
            // rescaled.
            if (! currentImage.isValid() || currentImage.getBounds() != juce::Rectangle<int> (0, 0, size.width, size.height))
            {
                currentImage = juce::Image (juce::Image::ARGB, size.width, size.height, true, juce::NativeImageType());
                previous = juce::Image (juce::Image::ARGB, size.width, size.height, true, juce::NativeImageType());
            }

            const auto now = juce::Time::currentTimeMillis();
            // The fade follows the elapsed time, not the frame count: 50 ms gives 0.95, a late
            // frame after 100 ms gives 0.95 squared, about 0.90.
            const auto fade = std::pow (fadePerFramePeriod, static_cast<float> (now - last) / static_cast<float> (framePeriodMs));
            last = now;

            // After the swap, previous holds the frame last shown, which is what fades.
            std::swap (currentImage, previous);

            if (previous.isValid())
                previous.multiplyAllAlphas (fade);

            FocusRendering::applyGlowDecay (previous, currentImage, glowFactor);

            {
                juce::Graphics g (currentImage);
                drawFrequencyAzimuthPoints (g, size.width, size.height);
            }

            ++framesRendered;
        }

        // repaint belongs to the message thread, so the request goes through the async update. The
        // lock is free during the sleep, and a paint that comes in that time leaves the event
        // signalled, so the wait below returns at once.
        triggerAsyncUpdate();
        sleep (framePeriodMs);

        // Until the owner painted: paint and stopThread both signal this.
        wait (-1);
    }

    previous = {};
}

//==============================================================================
AnimatedFocusDisplay::AnimatedFocusDisplay (EditorController& controllerToUse)
    : controller (controllerToUse), selectionRectangle (controllerToUse)
{
    // Created in the body because the renderer's constructor reads the controller, which is
    // declared after the renderer: in the initialiser list the reference would not be bound yet.
    renderer = std::make_unique<SoftwareRenderer> (*this);
    addAndMakeVisible (selectionRectangle);
    startTimer (50);
}

AnimatedFocusDisplay::~AnimatedFocusDisplay()
{
    stopTimer();

    // The renderer's thread reads this component and its controller: it stops before anything goes.
    renderer.reset();
}

void AnimatedFocusDisplay::paint (juce::Graphics& g)
{
    if (renderer != nullptr)
        renderer->paint (g);
}

void AnimatedFocusDisplay::resized()
{
    planeSize.store ({ getWidth(), getHeight() });

    selectionRectangle.setBounds (getLocalBounds());

    // In screen coordinates, because the editor maps the area back into its background component.
    auto area = localAreaToGlobal (getLocalBounds());
    area.setHeight (juce::jmax (0, area.getHeight() + 1));

    if (renderer != nullptr)
        renderer->setBackgroundImage (controller.getEditor().getBackgroundImageClip (area));
}

float AnimatedFocusDisplay::frequencyToY (Frequency frequency) const { return FocusRendering::frequencyToY (frequency, planeSize.load().height); }
float AnimatedFocusDisplay::azimuthToX (float azimuth) const { return FocusRendering::azimuthToX (azimuth, planeSize.load().width); }

void AnimatedFocusDisplay::timerCallback()
{
    const auto active = controller.hasInputSignal();

    if (renderer != nullptr)
        renderer->setActive (active);

    // Stopped, the renderer paints the background only: the dots go.
    if (wasActive && ! active)
        repaint();

    // Remembered so that the repaint above happens once, on the change from signal to none.
    wasActive = active;
}
