#pragma once

#include "DrawableIcon.h"

namespace tavrin
{
// A button that draws one icon per toggle state, recoloured from its colour ids when they are set.
class IconButton : public juce::Button
{
public:
    enum ColourIds
    {
        iconColourId = 0x04000100,
        iconOnColourId = 0x04000101,
        iconHighlightedColourId = 0x04000102,
        iconOnHighlightedColourId = 0x04000103
    };

    struct Icons
    {
        Icons (DrawableIcon offIcon, std::optional<DrawableIcon> onIcon = std::nullopt,
               int placementFlags = juce::RectanglePlacement::centred)
            : off (std::move (offIcon)), on (std::move (onIcon)), placement (placementFlags)
        {
        }

        DrawableIcon off;
        std::optional<DrawableIcon> on; // a copy of `off` when absent
        int placement = juce::RectanglePlacement::centred;
    };

    IconButton();
    explicit IconButton (Icons iconsToUse);
    ~IconButton() override;

    void setIcon (Icons iconsToUse);

protected:
    void colourChanged() override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    // Set on the button, on an ancestor, or in the effective look-and-feel.
    bool isIconColourSpecified (int colourId) const;
    // The highlighted id of the toggle state when drawn highlighted and set, else the plain id when set.
    std::optional<int> getIconColourIdToUse (bool shouldDrawButtonAsHighlighted) const;

    std::optional<Icons> icons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};
} // namespace tavrin
