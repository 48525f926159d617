#include "ui-toolkit/TavrinLogo.h"

namespace tavrin
{
TavrinLogo::TavrinLogo (std::unique_ptr<juce::Drawable> logo)
{
    setLogo (std::move (logo));
}

TavrinLogo::~TavrinLogo() = default;

void TavrinLogo::setLogo (std::unique_ptr<juce::Drawable> logo)
{
    drawable = std::move (logo);

    if (drawable != nullptr)
    {
        addAndMakeVisible (*drawable);
        resized();
    }
}

void TavrinLogo::resized()
{
    // 36: centred in both directions, proportions kept.
    if (drawable != nullptr)
        drawable->setTransformToFit (getLocalBounds().toFloat(), juce::RectanglePlacement (36));
}
} // namespace tavrin
