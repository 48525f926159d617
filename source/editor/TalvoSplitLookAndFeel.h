#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>

// The look-and-feel of the whole user interface, one object shared by every instance of the process
// (see getSharedLookAndFeel): the framework's LookAndFeel_V4 with the product's embedded typefaces and
// its tooltips. Message thread, like every look-and-feel.
class TalvoSplitLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // The embedded typefaces, in the order of the table they are kept in.
    enum TypefaceIndex
    {
        nunitoSansRegular = 0,
        nunitoSansItalic = 1,
        redHatDisplayRegular = 2,
        redHatDisplaySemiBold = 3,
        redHatDisplay400 = 4,
        numTypefaces = 5
    };

    TalvoSplitLookAndFeel();
    ~TalvoSplitLookAndFeel() override;

    // "Red Hat Display 600" gives the weight-600 face, "Red Hat Display 400" the 400 face of its own,
    // any other name starting with "Red Hat Display" the regular face; every other name Nunito Sans,
    // its italic face for an italic font.
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    // Beside the pointer, on the side of the parent's centre; at most 600 wide before the text wraps.
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

    const juce::Typeface::Ptr& getEmbeddedTypeface (TypefaceIndex index) const { return typefaces[static_cast<size_t> (index)]; }

private:
    std::array<juce::Typeface::Ptr, numTypefaces> typefaces;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvoSplitLookAndFeel)
};

// The editor's fonts, made once per process on first use (from any thread) and kept until unload.
// The typeface names reach TalvoSplitLookAndFeel::getTypefaceForFont, which gives the embedded faces.
struct SharedFonts
{
    static constexpr size_t numFonts = 10;

    // 0 "Nunito Sans" 18 (labels' default, overlays); 1 "Red Hat Display" 22 with extra kerning 0.225
    // (overlays); 2 "Red Hat Display" 18; 3 "Nunito Sans" 18 (tooltips); 4 "Red Hat Display 600" 16
    // (Preferences); 5 "Red Hat Display 400" 14; 6 "Red Hat Display" 16; 7 "Red Hat Display 400" 16;
    // 8 "Red Hat Display 600" 18; 9 "Red Hat Display 400" 16. All plain.
    std::array<juce::Font, numFonts> fonts;

    const juce::Font& operator[] (size_t index) const { return fonts[index]; }
};

const SharedFonts& getSharedFonts();

// Styles a label of the editor: no border, text never squeezed, the given font (else shared font 0)
// and text colour (else Palette::text).
void configureLabel (juce::Label& label, std::optional<juce::Font> font = std::nullopt,
                     std::optional<juce::Colour> colour = std::nullopt);

// The highlighted colour of a header button's icon: a near-black colour is lightened, any other one made
// more transparent.
juce::Colour adjustColourForState (juce::Colour colour);
