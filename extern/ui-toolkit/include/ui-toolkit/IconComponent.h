#pragma once

#include "DrawableIcon.h"

namespace tavrin
{
// A component that draws one icon, centred: scaled to fit its bounds, or at its own size times the
// icon's scale.
class IconComponent : public juce::Component
{
public:
    IconComponent();
    ~IconComponent() override;

    void setIcon (DrawableIcon iconToUse, bool shouldScaleToFit);

    void paint (juce::Graphics& g) override;

private:
    std::optional<DrawableIcon> icon;
    bool scaleToFit = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconComponent)
};
} // namespace tavrin
