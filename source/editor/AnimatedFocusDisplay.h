#pragma once

#include "EditorController.h"
#include "FocusRendering.h"
#include "SelectionRectangle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

// The focus display's plane: the stems' live dots, drawn by a renderer on its own thread, under the
// Focus EQ frame. Maps frequency and azimuth to its pixels, and starts the renderer while the processor
// sees input signal (a 50 ms timer follows the flag).
//
// Message thread; the renderer's thread reads only the plane's size (an atomic copy taken in resized),
// the mappings of that size and the controller's snapshots and parameter values.
class AnimatedFocusDisplay final : public juce::Component, private juce::Timer
{
public:
    // Draws what the plane shows under the frame. The owner calls setActive, paint and
    // setBackgroundImage on the message thread.
    class Renderer
    {
    public:
        explicit Renderer (AnimatedFocusDisplay& ownerToUse);
        virtual ~Renderer();

        // Starts (true) or stops (false) rendering.
        virtual void setActive (bool active) = 0;

        // Paints the owner's content into its graphics context.
        virtual void paint (juce::Graphics& g) = 0;

        // A private copy of the image, which paintBackground puts under the dots; an invalid image gives
        // the plain background colour.
        void setBackgroundImage (const juce::Image& image);
        void paintBackground (juce::Graphics& g);

        // Draws the controller's new snapshots, for a plane of the given size.
        void drawFrequencyAzimuthPoints (juce::Graphics& g, int width, int height);

    protected:
        AnimatedFocusDisplay& owner;
        juce::Image backgroundImage;
        juce::Image currentImage;

    private:
        // The stems' on/off and gain values, read through the parameters' atomics from the render thread.
        struct StemParameters
        {
            std::atomic<float>* onOff = nullptr;
            std::atomic<float>* gain = nullptr;
        };
        std::array<StemParameters, StemProperties::numInstruments> stemParameters;

        JUCE_DECLARE_NON_COPYABLE (Renderer)
    };

    // Renders on the thread "Animated focus display" into an off-screen image about every 50 ms and
    // hands each frame to the message thread: it asks for a repaint and starts the next frame only after
    // the owner painted. Each start begins with cleared images. Stopping and destruction wait for the
    // thread, which a stop wakes also while nothing paints.
    class SoftwareRenderer final : public Renderer, private juce::Thread, private juce::AsyncUpdater
    {
    public:
        explicit SoftwareRenderer (AnimatedFocusDisplay& ownerToUse);
        ~SoftwareRenderer() override;

        void setActive (bool active) override;
        void paint (juce::Graphics& g) override;

        bool isRendering() const { return isThreadRunning(); }

        // Frames rendered since construction (any thread).
        int getFramesRendered() const noexcept { return framesRendered.load(); }

        static constexpr int framePeriodMs = 50;
        static constexpr float fadePerFramePeriod = 0.95f;
        static constexpr float glowFactor = 0.95f;

    private:
        void run() override;
        void handleAsyncUpdate() override;

        juce::CriticalSection lock;
        std::atomic<int> framesRendered { 0 };
    };

    explicit AnimatedFocusDisplay (EditorController& controllerToUse);
    ~AnimatedFocusDisplay() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // This plane's pixels (its current size), as floats: 20 kHz at the top, 20 Hz at the bottom;
    // azimuth -1 at the left, +1 at the right. Any thread.
    float frequencyToY (Frequency frequency) const;
    float azimuthToX (float azimuth) const;

    // The size as last laid out, one consistent pair. Any thread.
    struct Size
    {
        int width = 0;
        int height = 0;
    };
    Size getPlaneSize() const noexcept { return planeSize.load(); }

    EditorController& getController() noexcept { return controller; }
    SelectionRectangle& getSelectionRectangle() noexcept { return selectionRectangle; }
    Renderer& getRenderer() noexcept { return *renderer; }

private:
    void timerCallback() override;

    // Before the renderer: its thread reads it until the renderer is gone.
    std::atomic<Size> planeSize { Size {} };

    std::unique_ptr<Renderer> renderer;
    EditorController& controller;
    SelectionRectangle selectionRectangle;
    bool wasActive = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnimatedFocusDisplay)
};
