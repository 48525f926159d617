/*
 * Shows a modal box with a title, a message, an optional content component and a row of buttons
 * whose ids become the result. The constructor takes its size from the text, resized() places
 * buttons and content and then fits the height to what they need, and paint() draws the text laid
 * out there. A click goes through buttonClicked() to finish(), which stores the id and ends the
 * modal state.
 */
#include "ui-toolkit/Dialog.h"

#include "CallSync.h"
#include "ui-toolkit/DrawHelpers.h"
#include "ui-toolkit/tvrLookAndFeel.h"

#include <cmath>
#include <limits>

namespace tavrin
{
namespace
{
    constexpr float maximumLayoutHeight = 10000000.0f;

    juce::Font makeRobotoLight (float height)
    {
        return juce::Font ("Roboto", "Light", height);
    }

    // a + b, or 0 when the sum does not fit an int.
    int sumOrZero (int a, int b)
    {
        // Widened before adding, so the overflow can be detected: 2147483640 + 40 gives 0 instead
        // of a wrapped negative size.
        const auto sum = (long long) a + b;
        return sum > std::numeric_limits<int>::max() ? 0 : (int) sum;
    }
} // namespace

Dialog::Dialog (const juce::String& titleText, const juce::String& messageText, int dialogType, juce::Component* ownerComponent)
    : Panel ({ 0, 0, 200, 100 }, ownerComponent), type (dialogType)
{
    setName ("Dialog");

    title.setJustification (juce::Justification::centredTop);
    title.append (titleText, makeRobotoLight (18.0f), juce::Colour (titleColour));

    message.setJustification (juce::Justification::centred);
    if (messageText.isNotEmpty())
        message.append (messageText, makeRobotoLight (15.0f), juce::Colour (messageColour));

    setBounds (getIdealBounds());
}

Dialog::~Dialog()
{
    for (auto* b : buttons)
        b->removeListener (this);
}

juce::TextButton* Dialog::addButton (const juce::String& text, int id)
{
    auto* button = buttons.add (new juce::TextButton (text));
    // The component id carries the number as text; buttonClicked() and getDefaultButtonId() read
    // it back. The button gets its bounds from resized(), not here.
    button->setComponentID (juce::String (id));
    button->addListener (this);
    button->setColour (juce::TextButton::textColourOffId, juce::Colour (titleColour));
    addAndMakeVisible (button);
    return button;
}

void Dialog::setContent (std::unique_ptr<juce::Component> newContent)
{
    // Replacing the content deletes the previous component, which thereby leaves the dialog's
    // children. Passing null just removes it.
    content = std::move (newContent);
    if (content != nullptr)
        addAndMakeVisible (*content);
}

bool Dialog::show (const juce::String& titleText, const juce::String& messageText, int type, juce::Component* owner)
{
    auto dialog = std::make_unique<Dialog> (titleText, messageText, type, owner);
    if (type == 0 || type == 2)
        dialog->addButton ("OK", 1);

    // Keeps the dialog reachable after release() has emptied the unique_ptr. The return value
    // tells whether the dialog was shown, not which button was chosen.
    auto* shown = dialog.get();
    const auto outcome = callSync ([&] {
        dialog.release(); // from here on the dialog deletes itself when dismissed
        shown->Panel::show ({});
    });
    return outcome == CallSyncOutcome::ran; // otherwise the dialog, never shown, is deleted with `dialog`
}

void Dialog::finish (int newResult)
{
    result = newResult;
    exitModalState (newResult);
}

int Dialog::getDefaultButtonId() const
{
    if (buttons.isEmpty())
        return -1;

    // The lowest id wins: buttons 3, 1 and 2 give 1.
    auto id = std::numeric_limits<int>::max();
    for (auto* b : buttons)
        id = juce::jmin (id, b->getComponentID().getIntValue());
    return id;
}

juce::Rectangle<int> Dialog::getIdealBounds() const
{
    juce::AttributedString text;
    // The message is measured at the title's size of 18 although it is drawn at 15, so the width
    // errs on the wide side.
    text.append (title.getText() + "\n" + message.getText(), makeRobotoLight (18.0f));
    juce::TextLayout layout;
    layout.createLayout (text, 1000.0f, maximumLayoutHeight);

    juce::Rectangle<float> lines;
    for (int i = 0; i < layout.getNumLines(); ++i)
    {
        const auto bounds = layout.getLine (i).getLineBounds();
        lines = i == 0 ? bounds : lines.getUnion (bounds);
    }

    int width, height;
    if (content != nullptr)
    {
        width = juce::jmax (getWidth(), content->getWidth());
        height = juce::jmax (getHeight(), content->getHeight());
    }
    else
    {
        width = juce::jmax ((int) lines.getWidth(), 200);
        height = getHeight();
    }

    // Adds 20 pixels left and right and 10 above and below: text 300 wide at a current height of
    // 100 gives -20, -10, 340, 120.
    return { -20, -10, sumOrZero (width, 40), sumOrZero (height, 20) };
}

juce::Image Dialog::getIcon() const
{
    if (auto* lookAndFeel = dynamic_cast<tvrLookAndFeel*> (&getLookAndFeel()))
        return lookAndFeel->getDialogIcon (type);
    return {};
}

void Dialog::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto tw = juce::jmax (w - 40, 0);
    const auto ih = juce::jmax (h - 20, 0);
    const auto bh = juce::jmin (ih, 21);
    // For a dialog of 340 x 120, ih is 100 and bh 21, so the row starts at 89 and ends at 110, 10
    // pixels above the bottom.
    const auto rowTop = ih - bh + 10;

    auto bw = 60;
    for (auto* b : buttons)
        bw = juce::jmax (bw, getLookAndFeel().getTextButtonWidthToFitText (*b, bh));

    if (! buttons.isEmpty())
    {
        const auto slot = juce::roundToInt ((double) tw / buttons.size());
        auto slotStart = 20;
        for (auto* b : buttons)
        {
            // The last slot takes up the rounding: three buttons in 200 pixels get 67, 67 and 66.
            const auto slotWidth = juce::jmin (tw - (slotStart - 20), slot);
            b->setBounds (slotStart + (slotWidth - bw) / 2 + 5, rowTop, juce::jmax (bw - 10, 0), bh);
            slotStart += slotWidth;
        }
    }

    textArea = { 20, 10, tw, ih - bh };
    messageLayout.createLayout (message, (float) tw, maximumLayoutHeight);
    repaint();

    const auto icon = getIcon();
    const auto titleWidth = juce::jmax (0, juce::jmax (w - 40, 0) - (icon.isValid() ? icon.getWidth() / 2 + 3 : 3));
    juce::TextLayout titleLayout;
    titleLayout.createLayout (title, (float) titleWidth, maximumLayoutHeight);

    auto contentHeight = 0;
    if (content != nullptr)
    {
        contentHeight = content->getHeight();
        // Ends the content 10 pixels above the button row; content too tall for that starts at y =
        // 10 instead.
        content->setTopLeftPosition (20, (ih - bh) - juce::jmin (ih - bh, contentHeight + 10) + 10);
    }

    const auto wanted = (int) (titleLayout.getHeight() + messageLayout.getHeight() + 30.0f + (float) contentHeight) + 40;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (displays.displays.isEmpty())
        return;

    // This re-enters resized() when the size changes. It settles because the wanted height depends
    // on the width and the content, not on the current height. Keep it last, since the nested call
    // redoes the layout.
    if (const auto* display = displays.getDisplayForPoint (getScreenPosition()))
        setBounds (getX(), getY(), juce::jmin (w, display->userArea.getWidth()),
                   juce::jmin (wanted, display->userArea.getHeight()));
}

void Dialog::paint (juce::Graphics& g)
{
    fillPanelBackground (g, getWidth(), getHeight());
    drawPanelOutline (g, getWidth(), getHeight());

    auto titleArea = juce::Rectangle<int> (20, 10, juce::jmax (getWidth() - 40, 0), 0);
    if (auto* lookAndFeel = dynamic_cast<tvrLookAndFeel*> (&getLookAndFeel()))
        titleArea = lookAndFeel->drawDialogTitle (g, *this, type, title);
    else
        jassertfalse; // a dialog is drawn by tvrLookAndFeel; without it the title is left out

    if (buttons.isEmpty())
        return;

    const auto top = titleArea.getBottom();
    // The message fills the gap between title and button row, which is why it needs a button to
    // measure against. All buttons share one top, so the first will do.
    messageLayout.draw (g, juce::Rectangle<int> (0, top, getWidth(), juce::jmax (buttons[0]->getY() - top, 0)).toFloat());
}

void Dialog::buttonClicked (juce::Button* button)
{
    finish (button->getComponentID().getIntValue());
}

void Dialog::parentHierarchyChanged()
{
    // Raises the button with the lowest id and gives it keyboard focus. Without buttons the id is
    // -1, which addButton() ids are not expected to use.
    if (auto* b = findChildWithID (juce::String (getDefaultButtonId())))
        b->toFront (true);
}
} // namespace tavrin
