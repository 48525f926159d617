#pragma once

#include "JuceHeaders.h"

namespace tavrin
{
// A drawable button whose images come from SVG text compiled into the program: a normal image and an
// optional second one, shown while hovered or when toggled on. Each image can be recoloured from a
// colour id (looked up with inheritance) and gets a glow behind its paths; a justification and a scale
// place it inside the edge indent. Message thread only.
class SvgDrawableButton : public juce::DrawableButton
{
public:
    // A transparent shadow, which adds nothing.
    static juce::DropShadow noGlow()
    {
        juce::DropShadow shadow;
        shadow.colour = juce::Colours::transparentBlack;
        return shadow;
    }

    struct Options
    {
        const char* offSvg = nullptr; // the normal image; may be null
        const char* onSvg = nullptr;  // the second image; null for none
        int offColourId = -1;         // negative: keep the SVG's colours
        int onColourId = -1;
        juce::DropShadow glow = noGlow(); // transparent: no shadows
        bool onImageIsHoverImage = false; // false: the second image is the toggled-on image
        int imageJustification = juce::Justification::centred;
        float imageScale = 1.0f;
    };

    SvgDrawableButton (const juce::String& name, const Options& options,
                       juce::DrawableButton::ButtonStyle style = juce::DrawableButton::ImageFitted);
    ~SvgDrawableButton() override;

    // Rebuilds the images from the SVG texts, with the colours the button finds now. SVG text that does
    // not parse gives no image.
    void updateImages();
    // updateImages, then the hover and disabled-state effect with factor 0.7.
    void updateImagesWithHoverEffect();

    // The rectangle the current image is drawn into.
    juce::Rectangle<float> getImageBounds() const override;

private:
    std::unique_ptr<juce::Drawable> createImage (const char* svg, int colourId) const;

    const char* offSvg;
    const char* onSvg;
    int offColourId;
    int onColourId;
    juce::DropShadow glow;
    bool onImageIsHoverImage;
    int imageJustification;
    float imageScale;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SvgDrawableButton)
};
} // namespace tavrin
