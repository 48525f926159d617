#pragma once

#include "JuceHeaders.h"

#include <memory>

namespace tavrin
{
// The maker's logo: a drawable fitted, centred and in proportion, into the component.
class TavrinLogo : public juce::Component
{
public:
    explicit TavrinLogo (std::unique_ptr<juce::Drawable> logo = nullptr);
    ~TavrinLogo() override;

    void setLogo (std::unique_ptr<juce::Drawable> logo);
    juce::Drawable* getLogo() const noexcept { return drawable.get(); }

    void resized() override;

private:
    std::unique_ptr<juce::Drawable> drawable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavrinLogo)
};
} // namespace tavrin
