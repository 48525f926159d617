#pragma once

#include "JuceHeaders.h"

namespace tavrin
{
// A drawable that paints only the drop shadow of a path, where the path lies; the path itself is not
// filled. Its bounds are the path's, and the shadow may spill past them (drawables paint unclipped).
class BlurredPath : public juce::Drawable
{
public:
    // localPath is the path moved so that its bounding box starts at the rounded top-left of its bounds.
    BlurredPath (const juce::Path& path, const juce::DropShadow& shadow);
    BlurredPath (const juce::Path& path, const juce::Path& localPath, const juce::DropShadow& shadow);
    ~BlurredPath() override;

    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::Drawable> createCopy() const override;
    juce::Path getOutlineAsPath() const override;
    juce::Rectangle<float> getDrawableBounds() const override;

    const juce::Path& getPath() const noexcept { return path; }
    const juce::Path& getLocalPath() const noexcept { return localPath; }
    const juce::DropShadow& getShadow() const noexcept { return shadow; }

    // The path moved by minus the rounded top-left of its bounds.
    static juce::Path makeLocalPath (const juce::Path& path);
    // Where localPath's origin lies in the path's own coordinates.
    static juce::Point<float> getLocalOrigin (const juce::Path& path);

private:
    juce::Path path;
    juce::Path localPath;
    juce::DropShadow shadow;

    JUCE_LEAK_DETECTOR (BlurredPath)
};
} // namespace tavrin
