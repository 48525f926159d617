#pragma once

#include "DrawHelpers.h"
#include "EditableComboBoxLookAndFeelMethods.h"
#include "JuceHeaders.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace tavrin
{
// The toolkit's own widget look: embedded Roboto typefaces, a version text, dialog titles and headers,
// and widget painters that draw through the DrawHelpers configuration stack. The toolkit's panels and
// dialogs find it with a dynamic cast on their look-and-feel. Operations not listed keep
// juce::LookAndFeel_V2's behaviour. Message thread only.
class tvrLookAndFeel : public juce::LookAndFeel_V2, public EditableComboBoxLookAndFeelMethods
{
public:
    enum class RobotoWeight
    {
        thin,
        light,
        regular,
        medium,
        bold
    };

    // The five settings the toolkit's dialogs read, returned together.
    struct DialogSettings
    {
        std::array<juce::String, 5> values;
    };

    // The header of a dialog: its text, the margins and the two pictures drawDialogHeader places.
    struct Header
    {
        juce::String text;
        int left = 30, right = 30, top = 20, bottom = 20;
        juce::Image image; // drawn at the top right, at most half its size
        juce::Image logo;  // drawn at the bottom right, in at most 101 x 41 pixels
    };

    // A component drawn by drawDialogHeader supplies its two texts through this.
    struct HeaderTexts
    {
        virtual ~HeaderTexts() = default;
        virtual const juce::TextLayout* getHeaderTopText() const = 0;
        virtual const juce::TextLayout* getHeaderBottomText() const = 0;
    };

    // Which variant drawPopupMenuItem and drawPopupMenuBackground paint.
    enum class PopupStyle
    {
        combo, // attached to a combo box: open towards the box, items centred
        plain  // a free menu: icons, separators, left-justified items
    };

    tvrLookAndFeel();
    ~tvrLookAndFeel() override;

    // Fonts and texts.
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
    juce::Typeface::Ptr getRobotoTypeface (RobotoWeight weight) const;
    juce::Font getRobotoFont (RobotoWeight weight, float height) const;
    // Built on first use and kept; the same object every time.
    juce::TextLayout* createVersionLayout();
    juce::TextLayout createTwoWeightTitle (const juce::String& first, const juce::String& second) const;
    DialogSettings getDialogSettings() const { return dialogSettings; }
    void setDialogSettings (const DialogSettings& settings) { dialogSettings = settings; }
    Header getHeader() const { return header; }
    void setHeader (const Header& newHeader) { header = newHeader; }

    // Dialog painters. A dialog's type picks its icon: types 0, 1, 2 and 4 have one, others none.
    juce::Image getDialogIcon (int dialogType) const;
    void setDialogIcon (int dialogType, const juce::Image& icon);
    juce::Rectangle<int> getDialogTitleArea (const juce::Component& dialog, int dialogType) const;
    juce::Rectangle<int> drawDialogTitle (juce::Graphics& g, const juce::Component& dialog, int dialogType,
                                          const juce::AttributedString& title) const;
    void drawDialogHeader (juce::Graphics& g, const juce::Component& component, bool withVersion);
    void drawDialogBackground (juce::Graphics& g, int width, int height);

    // Widget painters.
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawPlainButtonBackground (juce::Graphics& g, juce::Button& button, bool highlighted, bool down);
    void drawPlainTextEditorOutline (juce::Graphics& g, juce::TextEditor& editor);
    void drawArrowButtonBackground (juce::Graphics& g, juce::Button& button, bool highlighted, bool down);
    void drawFramedField (juce::Graphics& g, juce::Rectangle<float> area, bool highlighted, bool enabled);
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;
    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool down, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox& box) override;
    juce::Label* createSliderTextBox (juce::Slider& slider) override;
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    // The combo style opens its outline towards the options' target combo box when the menu is attached.
    void drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                             const juce::PopupMenu::Options& options) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    // The bar style: a box with a value line, an optional filled span from the default position and the
    // value text, redrawn in the contrasting colour over the filled span.
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                           juce::Slider& slider) override;

    // Combo-box popup menus open inside the plug-in editor that holds the box.
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label) override;
    // The menu's parent (a layer over the part of `parent` above or below the box, whichever is larger)
    // and its preferred direction. Without a parent, the box's top-level component becomes the parent.
    static juce::PopupMenu::Options applyCommonOptionsForComboBoxPopupMenu (const juce::ComboBox& box,
                                                                            const juce::Label& label,
                                                                            juce::PopupMenu::Options options,
                                                                            std::optional<juce::Component*> parent);

    // The editable combo box's three buttons. While on, they are filled with the colours 0x0FEDCBA1 (add)
    // and 0x0FEDCBA2 (delete) of the combo box that owns their popup (a button outside a popup: its own).
    void drawAddButton (juce::Graphics& g, juce::Button& button) override;
    void drawDeleteButton (juce::Graphics& g, juce::Button& button) override;
    void drawItemDeleteButton (juce::Graphics& g, juce::Component& button) override;

    // Geometry rules.
    static juce::Rectangle<int> getTickBoxArea (int width, int height);
    static juce::Rectangle<int> getTickMarkArea (int width, int height);
    juce::Rectangle<int> getTextArea (int width, int height) const;
    void fillBackground (juce::Graphics& g, int width, int height);

    // Where an open popup menu lies against the combo box: none when no menu of the box is open.
    enum class PopupPlacement
    {
        none,
        above,
        below
    };
    static PopupPlacement getAttachedPopupPlacement (const juce::Component& box);
    // Where the given menu lies against the box: none when the two overlap.
    static PopupPlacement getPopupPlacement (const juce::Component& box, const juce::Component& menu);

    DrawHelpers& getDrawHelpers() noexcept { return drawHelpers; }

    // Members the painters read.
    juce::String onText, offText;      // toggle buttons: captions for the two states
    juce::String hintText;             // text editors: shown over the outline
    juce::Image leftArrow, rightArrow; // arrow buttons joined on their right, or not joined there
    bool ignoreButtonColour = false;   // drawButtonBackground keeps the style's own fill
    int textMargin = 0;                // getTextArea
    int comboConnectionFlags = 0;      // ORed into the combo box's own connection flags
    PopupStyle popupStyle = PopupStyle::combo;

    // Bar sliders.
    std::function<juce::String (double)> valueToText;
    juce::String barText;
    bool bipolar = false;
    float defaultProportion = 0.0f;
    bool fillBar = true;
    float lineWidth = 1.0f;
    juce::Image barLeftImage, barRightImage;

    // 255 - (255 - c) x 0.71428573 on each channel: the toolkit's hover lightening.
    static juce::Colour lighten (juce::Colour colour);

private:
    void drawComboButton (juce::Graphics& g, juce::Component& button, int kind);

    std::array<juce::Typeface::Ptr, 5> roboto;
    juce::Font smallFont;
    std::unique_ptr<juce::TextLayout> versionLayout;
    std::array<juce::Image, 5> dialogIcons; // by type 0 to 4; type 3 stays empty
    DialogSettings dialogSettings;
    DrawHelpers drawHelpers;
    Header header;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (tvrLookAndFeel)
};

// A label that lets every click through to the combo box beneath it.
class MouseTransparentLabel : public juce::Label
{
public:
    MouseTransparentLabel() = default;
    bool hitTest (int, int) override { return false; }
};

// The toolkit look with a combo box whose text box ignores the mouse, an optional own font and border for
// its text label.
class ComboBoxLookAndFeel : public tvrLookAndFeel
{
public:
    ComboBoxLookAndFeel() = default;

    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox& box) override;

    juce::BorderSize<int> labelBorder;
    std::optional<juce::Font> comboFont;
};
} // namespace tavrin
