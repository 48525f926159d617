#include "ui-toolkit/ValueTreeMonitor.h"

namespace tavrin
{
ValueTreeChangeLogger::ValueTreeChangeLogger (Output output) : outputFunction (std::move (output))
{
}

void ValueTreeChangeLogger::log (const juce::String& message)
{
    const auto now = juce::Time::getCurrentTime();
    const auto line = "[" + now.formatted ("%H:%M:%S.") + juce::String (now.getMilliseconds()) + "] " + message;

    if (outputFunction)
        outputFunction (line);
    else
        juce::Logger::outputDebugString (line);
}

juce::String ValueTreeChangeLogger::getNodeText (const juce::ValueTree& tree, const juce::ValueTree& givenParent, int index)
{
    const auto type = tree.getType().toString();
    const auto parent = givenParent.isValid() ? givenParent : tree.getParent();

    if (! parent.isValid())
        return type;

    auto text = parent.getType().toString() + "/" + type;

    if (index < 0)
        index = parent.indexOf (tree);

    int sameType = 0;

    for (const auto& child : parent)
        sameType += child.hasType (tree.getType()) ? 1 : 0;

    if (sameType >= 2)
        text << "[" << index << "]";

    return text;
}

juce::String ValueTreeChangeLogger::getValueText (const juce::var& value)
{
    if (auto* block = value.getBinaryData())
        return "[" + juce::String ((juce::int64) block->getSize()) + " bytes]";

    if (value.isVoid())
        return "[void]";

    if (value.isUndefined())
        return "[undefined]";

    if (auto* array = value.getArray())
    {
        juce::StringArray texts;

        for (const auto& element : *array)
            texts.add (getValueText (element));

        return texts.joinIntoString (", ");
    }

    if (value.isDouble())
        return juce::String ((double) value, 3);

    return value.toString();
}

void ValueTreeChangeLogger::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    log (getNodeText (tree) + "::" + property.toString() + " = " + getValueText (tree[property]));
}

void ValueTreeChangeLogger::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    log ("added: " + getNodeText (child));
}

void ValueTreeChangeLogger::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index)
{
    log ("removed: " + getNodeText (child, parent, index));
}

void ValueTreeChangeLogger::valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex)
{
    log ("child order changed: " + getNodeText (parent) + "/[" + juce::String (oldIndex) + " -> " + juce::String (newIndex) + "]");
}

void ValueTreeChangeLogger::valueTreeParentChanged (juce::ValueTree& tree)
{
    log ("parent changed: " + getNodeText (tree));
}

ValueTreeViewItem::ValueTreeViewItem (const juce::ValueTree& treeToShow) : tree (treeToShow)
{
    tree.addListener (this);
}

ValueTreeViewItem::~ValueTreeViewItem()
{
    tree.removeListener (this);
}

int ValueTreeViewItem::Comparator::compareElements (juce::TreeViewItem* first, juce::TreeViewItem* second) const
{
    const auto indexOf = [] (juce::TreeViewItem* item) {
        auto* row = dynamic_cast<ValueTreeViewItem*> (item);

        if (row == nullptr)
            return -1;

        const auto parent = row->tree.getParent();
        return parent.isValid() ? parent.indexOf (row->tree) : -1;
    };

    return indexOf (second) - indexOf (first);
}

juce::String ValueTreeViewItem::getText() const
{
    juce::StringArray properties;

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        properties.add (name.toString() + " = " + ValueTreeChangeLogger::getValueText (tree[name]));
    }

    const auto type = tree.isValid() ? tree.getType().toString() : juce::String ("[invalid]");
    return properties.isEmpty() ? type : type + "  " + properties.joinIntoString ("  ");
}

bool ValueTreeViewItem::mightContainSubItems()
{
    return tree.getNumChildren() > 0;
}

juce::String ValueTreeViewItem::getUniqueName() const
{
    return ValueTreeChangeLogger::getNodeText (tree);
}

void ValueTreeViewItem::paintItem (juce::Graphics& g, int width, int height)
{
    g.setColour (juce::Colours::white);
    g.setFont ((float) height * 0.7f);
    g.drawText (getText(), 4, 0, width - 4, height, juce::Justification::centredLeft, true);
}

void ValueTreeViewItem::itemOpennessChanged (bool isNowOpen)
{
    if (isNowOpen)
        refreshSubItems();
    else
        clearSubItems();
}

void ValueTreeViewItem::refreshSubItems()
{
    clearSubItems();
    Comparator comparator;

    for (const auto& child : tree)
        addSubItemSorted (comparator, new ValueTreeViewItem (child));
}

void ValueTreeViewItem::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier&)
{
    if (changed == tree)
        repaintItem();
}

void ValueTreeViewItem::childrenChanged (const juce::ValueTree& parent)
{
    // The listener hears the whole subtree; deeper rows follow their own trees.
    if (parent != tree)
        return;

    if (isOpen())
        refreshSubItems();

    treeHasChanged();
}

void ValueTreeViewItem::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    childrenChanged (parent);
}

void ValueTreeViewItem::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)
{
    childrenChanged (parent);
}

void ValueTreeViewItem::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    childrenChanged (parent);
}

class ValueTreeMonitor::LogModel : public juce::ListBoxModel
{
public:
    int getNumRows() override { return lines.size(); }

    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override
    {
        if (selected)
            g.fillAll (juce::Colours::darkgrey);

        g.setColour (juce::Colours::white);
        g.setFont ((float) height * 0.7f);
        g.drawText (lines[row], 4, 0, width - 4, height, juce::Justification::centredLeft, true);
    }

    juce::StringArray lines;
};

ValueTreeMonitor::ValueTreeMonitor (const juce::ValueTree& treeToShow) : logModel (std::make_unique<LogModel>())
{
    logger.setOutput ([this] (const juce::String& line) {
        logModel->lines.add (line);
        listBox.updateContent();
    });

    listBox.setModel (logModel.get());
    panel.addPanel (-1, &treeView, false);
    panel.addPanel (-1, &listBox, false);
    addAndMakeVisible (panel);
    setTree (treeToShow);
}

ValueTreeMonitor::~ValueTreeMonitor()
{
    tree.removeListener (&logger);
    treeView.setRootItem (nullptr);
    listBox.setModel (nullptr);
    rootItem.reset();
    logModel.reset();
}

void ValueTreeMonitor::setTree (const juce::ValueTree& newTree)
{
    tree.removeListener (&logger);
    treeView.setRootItem (nullptr);
    tree = newTree;
    rootItem = std::make_unique<ValueTreeViewItem> (tree);
    treeView.setRootItem (rootItem.get());
    tree.addListener (&logger);
}

const juce::StringArray& ValueTreeMonitor::getLogLines() const noexcept
{
    return logModel->lines;
}

void ValueTreeMonitor::resized()
{
    panel.setBounds (getLocalBounds());
    panel.setPanelSize (&listBox, getHeight() / 2, false);
}
} // namespace tavrin
