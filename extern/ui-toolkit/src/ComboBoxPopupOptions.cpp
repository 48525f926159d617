#include "ui-toolkit/ComponentHelpers.h"
#include "ui-toolkit/tvrLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tavrin
{
namespace
{
    // The parent of a combo box's popup menu inside an editor: transparent, always on top, letting clicks
    // through to everything but its children. It watches the children (the menu window) and deletes
    // itself, from the next message-loop turn, once the last has gone; it is owned by nobody.
    class HiddenLayer : public juce::Component, public juce::ComponentListener
    {
    public:
        explicit HiddenLayer (juce::Component& parent) : watchedParent (&parent)
        {
            setAlwaysOnTop (true);
            setInterceptsMouseClicks (false, true);
            setVisible (true);
            parent.addChildComponent (this);
            // Removing a child does not delete it: without this, a parent that dies first would leave
            // the layer behind for ever.
            parent.addComponentListener (this);
        }

        ~HiddenLayer() override
        {
            // Children still here are alive and would call back into a dead listener when they go.
            for (auto* child : children)
                child->removeComponentListener (this);

            if (auto* p = watchedParent.getComponent())
                p->removeComponentListener (this);
        }

        // A layer whose menu never arrives would otherwise sit over the editor until the editor dies.
        void deleteIfNeverUsed()
        {
            juce::MessageManager::callAsync ([self = juce::Component::SafePointer<HiddenLayer> (this)] {
                if (self != nullptr && self->children.isEmpty() && self->getNumChildComponents() == 0)
                    delete self.getComponent();
            });
        }

    private:
        void childrenChanged() override
        {
            for (auto* child : getChildren())
            {
                if (! children.contains (child))
                {
                    children.add (child);
                    child->addComponentListener (this);
                }
            }

            // A child taken elsewhere is alive (a deleted one has already been dropped): let it go.
            for (auto i = children.size(); --i >= 0;)
            {
                if (children.getUnchecked (i)->getParentComponent() != this)
                {
                    children.getUnchecked (i)->removeComponentListener (this);
                    children.remove (i);
                    deleteWhenEmpty();
                }
            }
        }

        void componentBeingDeleted (juce::Component& c) override
        {
            if (&c == watchedParent.getComponent())
            {
                c.removeComponentListener (this);
                deleteAsynchronously (this);
                return;
            }

            children.removeAllInstancesOf (&c);
            deleteWhenEmpty();
        }

        void deleteWhenEmpty()
        {
            if (children.isEmpty())
                deleteAsynchronously (this);
        }

        juce::Array<juce::Component*> children;
        juce::Component::SafePointer<juce::Component> watchedParent;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HiddenLayer)
    };
} // namespace

juce::PopupMenu::Options tvrLookAndFeel::applyCommonOptionsForComboBoxPopupMenu (const juce::ComboBox& box,
                                                                                 const juce::Label&,
                                                                                 juce::PopupMenu::Options options,
                                                                                 std::optional<juce::Component*> parent)
{
    auto* parentComponent = parent.value_or (nullptr);

    if (parentComponent != nullptr)
    {
        auto* layer = new HiddenLayer (*parentComponent);

        const auto boxArea = parentComponent->getLocalArea (nullptr, box.localAreaToGlobal (box.getLocalBounds()));
        const auto width = parentComponent->getWidth();
        const auto height = parentComponent->getHeight();
        const auto below = height - boxArea.getY() - boxArea.getHeight();

        // The larger side of the box; a box in the middle opens downwards.
        auto area = boxArea.getY() > below ? juce::Rectangle<int> (0, 0, width, std::max (boxArea.getBottom(), 0))
                                           : juce::Rectangle<int> (0, boxArea.getBottom(), width, std::max (below, 0));

        const auto border = box.getLookAndFeel().getPopupMenuBorderSize();
        layer->setBounds (area.getX() - border, area.getY() - border, std::max (area.getWidth() + 2 * border, 0),
                          std::max (area.getHeight() + 2 * border, 0));
        layer->deleteIfNeverUsed();
        options = options.withParentComponent (layer);
    }
    else
    {
        options = options.withParentComponent (nullptr);
    }

    auto* topLevel = box.getTopLevelComponent();
    const auto top = topLevel->getScreenBounds();
    const auto boxOnScreen = box.getScreenBounds();
    const auto downwards = top.getHeight() / 2 + top.getY() >= boxOnScreen.getHeight() / 2 + boxOnScreen.getY();
    options = options.withPreferredPopupDirection (downwards ? juce::PopupMenu::Options::PopupDirection::downwards
                                                             : juce::PopupMenu::Options::PopupDirection::upwards);

    if (options.getParentComponent() == nullptr)
        options = options.withParentComponent (topLevel);

    return options;
}

juce::PopupMenu::Options tvrLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    return applyCommonOptionsForComboBoxPopupMenu (box, label, juce::LookAndFeel_V2::getOptionsForComboBoxPopupMenu (box, label),
                                                   box.findParentComponentOfClass<juce::AudioProcessorEditor>());
}
} // namespace tavrin
