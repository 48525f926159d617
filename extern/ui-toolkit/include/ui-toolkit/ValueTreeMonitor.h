#pragma once

#include "JuceHeaders.h"

#include <functional>
#include <memory>

namespace tavrin
{
// Writes one time-stamped line for every change of the value trees it listens to: to its output
// function when one is set, else to the debug output. Runs on the thread that changes the tree.
class ValueTreeChangeLogger : public juce::ValueTree::Listener
{
public:
    using Output = std::function<void (const juce::String&)>;

    explicit ValueTreeChangeLogger (Output output = {});

    void setOutput (Output output) { outputFunction = std::move (output); }

    // "[HH:MM:SS.ms] message".
    void log (const juce::String& message);

    // The tree's type, after its parent's type and "/" when it has a parent (the given one, else its
    // own), and "[index]" when the parent has two or more children of that type. A negative index is
    // looked up in the parent.
    static juce::String getNodeText (const juce::ValueTree& tree, const juce::ValueTree& parent = {}, int index = -1);
    static juce::String getValueText (const juce::var& value);

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;
    void valueTreeParentChanged (juce::ValueTree& tree) override;

private:
    Output outputFunction;
};

// A row of the monitor's tree view: one value tree with its properties, its children below it.
class ValueTreeViewItem : public juce::TreeViewItem, private juce::ValueTree::Listener
{
public:
    explicit ValueTreeViewItem (const juce::ValueTree& tree);
    ~ValueTreeViewItem() override;

    // Rows by descending index of their trees in the parent.
    struct Comparator
    {
        int compareElements (juce::TreeViewItem* first, juce::TreeViewItem* second) const;
    };

    const juce::ValueTree& getTree() const noexcept { return tree; }
    juce::String getText() const;

    bool mightContainSubItems() override;
    juce::String getUniqueName() const override;
    void paintItem (juce::Graphics& g, int width, int height) override;
    void itemOpennessChanged (bool isNowOpen) override;

private:
    void refreshSubItems();
    void childrenChanged (const juce::ValueTree& parent);
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override;

    juce::ValueTree tree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeViewItem)
};

// A debugging view of a value tree: the tree above, the log of its changes below, in a concertina panel.
// Message thread only.
class ValueTreeMonitor : public juce::Component
{
public:
    explicit ValueTreeMonitor (const juce::ValueTree& tree = {});
    ~ValueTreeMonitor() override;

    void setTree (const juce::ValueTree& tree);

    juce::TreeView& getTreeView() noexcept { return treeView; }
    juce::ListBox& getListBox() noexcept { return listBox; }
    const juce::StringArray& getLogLines() const noexcept;

    void resized() override;

private:
    class LogModel;

    juce::ValueTree tree;
    std::unique_ptr<LogModel> logModel;
    std::unique_ptr<ValueTreeViewItem> rootItem;
    ValueTreeChangeLogger logger;
    juce::TreeView treeView;
    juce::ListBox listBox;
    juce::ConcertinaPanel panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeMonitor)
};
} // namespace tavrin
