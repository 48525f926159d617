#pragma once

#include "MouseOverEaseAnimator.h"

namespace tavrin
{
// A rotary knob: a shadowed disc inside a ring that carries the value arc, with a highlight range shown
// in its own colour on the arc and in the value text. Only the ring's square takes mouse clicks; the
// value label fades in while the mouse is over the knob. Message thread only.
class RotarySliderGlintV1 : public juce::Slider
{
public:
    // Optional colours: the arc inside the highlight range, and the value text while the value is in it.
    static constexpr int arcHighlightColourId = 0x4007000;
    static constexpr int textHighlightColourId = 0x400701;

    struct Options
    {
        double origin = 0.0;
        bool useOrigin = false; // false: the arc starts at the minimum
        juce::DropShadow shadow { juce::Colours::black.withAlpha (0.5f), 6, { 0, 2 } };
        float ringGap = 3.0f; // from the disc to the ring's inner edge
        float ringThickness = 3.0f;

        float getDiscSide (const juce::Component& c) const;
        juce::Rectangle<float> getDiscSquare (const juce::Component& c) const;
        juce::Rectangle<float> getRingSquare (const juce::Component& c) const;
        bool hitTestRing (const juce::Component& c, int x, int y) const;
        static float getAngle (juce::Slider& slider, float startAngle, float endAngle);

        void paint (juce::Slider& slider, juce::Graphics& g) const;
    };

    RotarySliderGlintV1();
    explicit RotarySliderGlintV1 (Options options, animation::Ticker* ticker = nullptr);
    ~RotarySliderGlintV1() override;

    const Options& getOptions() const noexcept { return options; }

    // Start included, end excluded on the value text; an empty range highlights nothing.
    void setHighlightRange (double start, double end);
    double getHighlightStart() const noexcept { return highlightStart; }
    double getHighlightEnd() const noexcept { return highlightEnd; }

    juce::Label* getValueLabel() const noexcept { return valueLabel.getComponent(); }
    MouseOverEaseAnimator& getFader() noexcept { return fader; }

    // The colour set on the component, else on its parent, else the look-and-feel's.
    static juce::Colour lookUpColour (const juce::Component& c, int colourId);

    void parentHierarchyChanged() override;
    void lookAndFeelChanged() override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void valueChanged() override;

private:
    void attachValueLabel();

    Options options;
    double highlightStart = 0.0, highlightEnd = 0.0;
    juce::Component::SafePointer<juce::Label> valueLabel; // recreated by the slider on every look change
    MouseOverEaseAnimator fader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotarySliderGlintV1)
};
} // namespace tavrin
