/*
 * Checks how value tree changes are turned into text and shown in the monitor component. The first
 * two tests fix the wording of node paths and values, the third the lines a logger emits as a
 * listener of a root, and the last the monitor that puts a tree view above such a log. Since each
 * line starts with the current time, the tests compare lines through a helper that checks the
 * stamp's form and the message exactly.
 */
#include "UiTestHarness.h"

#include "ui-toolkit/ValueTreeMonitor.h"

namespace tavrin
{
namespace
{
    using ValueTreeMonitorTest = test::UiTest;

    // "[HH:MM:SS.ms] " before the message, the milliseconds as a plain number.
    ::testing::AssertionResult isLogLine (const juce::String& line, const juce::String& message)
    {
        // For "[09:05:07.42] added: Root/D" close is 12, time is "09:05:07.42", the tokens are 09,
        // 05, 07 and 42, and the message starts at index 14. With no closing bracket close is -1,
        // which the check below rejects.
        const auto close = line.indexOf ("] ");
        const auto time = line.substring (1, close);
        const auto parts = juce::StringArray::fromTokens (time, ":.", "");
        const auto plainNumber = [] (const juce::String& s, int maximum) {
            return s.containsOnly ("0123456789") && s.isNotEmpty() && s.getIntValue() <= maximum;
        };

        // Hours, minutes and seconds need two digits, and seconds may reach 60. Milliseconds carry
        // no padding: "7" and "0" pass, "07" does not.
        if (! line.startsWith ("[") || close < 0 || parts.size() != 4 || parts[0].length() != 2 || parts[1].length() != 2
            || parts[2].length() != 2 || ! plainNumber (parts[0], 23) || ! plainNumber (parts[1], 59)
            || ! plainNumber (parts[2], 60) || ! plainNumber (parts[3], 999) || (parts[3].length() > 1 && parts[3][0] == '0'))
            return ::testing::AssertionFailure() << "not a time-stamped line: " << line;

        if (line.substring (close + 2) != message)
            return ::testing::AssertionFailure() << "message \"" << line.substring (close + 2) << "\", not \"" << message << "\"";

        return ::testing::AssertionSuccess();
    }

    // The bracketed number appears only when the parent has several children of that type, and it
    // counts all children: the first Item is [1] because Single sits at 0.
    TEST_F (ValueTreeMonitorTest, NodeTexts)
    {
        juce::ValueTree root ("Root");
        juce::ValueTree single ("Single");
        juce::ValueTree first ("Item"), second ("Item");
        root.appendChild (single, nullptr);
        root.appendChild (first, nullptr);
        root.appendChild (second, nullptr);

        EXPECT_EQ (ValueTreeChangeLogger::getNodeText (root), "Root");
        EXPECT_EQ (ValueTreeChangeLogger::getNodeText (single), "Root/Single");
        EXPECT_EQ (ValueTreeChangeLogger::getNodeText (first), "Root/Item[1]");
        EXPECT_EQ (ValueTreeChangeLogger::getNodeText (second), "Root/Item[2]");
        // A given parent and index are used as given.
        juce::ValueTree detached ("Item");
        EXPECT_EQ (ValueTreeChangeLogger::getNodeText (detached, root, 7), "Root/Item[7]");
        // Without an index the position is looked up; detached is no child of root, which gives
        // -1. Root already holds Items, so the number is shown.
        EXPECT_EQ (ValueTreeChangeLogger::getNodeText (detached, root), "Root/Item[-1]");
        EXPECT_EQ (ValueTreeChangeLogger::getNodeText (juce::ValueTree ("Lone"), root), "Root/Lone");
    }

    TEST_F (ValueTreeMonitorTest, ValueTexts)
    {
        juce::MemoryBlock block (5);
        juce::Array<juce::var> array { 1, "two", 2.5 };

        // Doubles are written with three decimals, also inside arrays, whose elements are joined
        // by a comma and a space. Binary data shows only its size, and true reads "1".
        const std::pair<juce::var, juce::String> cases[] {
            { juce::var (block), "[5 bytes]" },  { juce::var(), "[void]" },
            { juce::var::undefined(), "[undefined]" }, { juce::var (array), "1, two, 2.500" },
            { juce::var (1.0 / 3.0), "0.333" },  { juce::var (42), "42" },
            { juce::var ("text"), "text" },      { juce::var (true), "1" },
        };

        for (const auto& [value, text] : cases)
            EXPECT_EQ (ValueTreeChangeLogger::getValueText (value), text);
    }

    TEST_F (ValueTreeMonitorTest, TheLoggerWritesOneLinePerChange)
    {
        juce::StringArray lines;
        ValueTreeChangeLogger logger ([&lines] (const juce::String& line) { lines.add (line); });
        juce::ValueTree root ("Root");
        // A ValueTree listener also hears changes below the tree it is attached to, so b's
        // property change arrives here without a listener on b.
        root.addListener (&logger);

        juce::ValueTree a ("Item"), b ("Item");
        root.appendChild (a, nullptr);
        root.appendChild (b, nullptr);
        b.setProperty ("gain", 0.5, nullptr);
        // Swaps the two: a goes to index 1 and b to index 0.
        root.moveChild (0, 1, nullptr);
        root.removeChild (b, nullptr);

        // An assertion rather than an expectation, so the indexing below stays within the array.
        ASSERT_EQ (lines.size(), 5);
        EXPECT_TRUE (isLogLine (lines[0], "added: Root/Item"));
        // The path is built at the moment of the change: the first Item was still alone and got no
        // index, while the second makes two of them and gets [1].
        EXPECT_TRUE (isLogLine (lines[1], "added: Root/Item[1]"));
        EXPECT_TRUE (isLogLine (lines[2], "Root/Item[1]::gain = 0.500"));
        EXPECT_TRUE (isLogLine (lines[3], "child order changed: Root/[0 -> 1]"));
        // b had moved to index 0; once removed, the parent holds one Item only: no index.
        EXPECT_TRUE (isLogLine (lines[4], "removed: Root/Item")) << lines[4];
        root.removeListener (&logger);
    }

    TEST_F (ValueTreeMonitorTest, TheMonitorShowsTheTreeAndLogsItsChangesBelow)
    {
        juce::ValueTree root ("Root");
        root.appendChild (juce::ValueTree ("A"), nullptr);
        root.appendChild (juce::ValueTree ("B"), nullptr);
        root.appendChild (juce::ValueTree ("C"), nullptr);

        auto monitor = std::make_unique<ValueTreeMonitor> (root);
        monitor->setSize (300, 400);
        // The log takes the lower half of the 400 pixels.
        EXPECT_EQ (monitor->getListBox().getHeight(), 200);

        auto* rootItem = monitor->getTreeView().getRootItem();
        ASSERT_NE (rootItem, nullptr);
        rootItem->setOpen (true);
        ASSERT_EQ (rootItem->getNumSubItems(), 3);
        // Rows by descending index.
        EXPECT_EQ (dynamic_cast<ValueTreeViewItem*> (rootItem->getSubItem (0))->getTree().getType().toString(), "C");
        EXPECT_EQ (dynamic_cast<ValueTreeViewItem*> (rootItem->getSubItem (2))->getTree().getType().toString(), "A");

        // Two changes, so two log lines; the open root item must also gain a row for D.
        root.appendChild (juce::ValueTree ("D"), nullptr);
        root.setProperty ("x", 1, nullptr);
        EXPECT_EQ (rootItem->getNumSubItems(), 4);
        ASSERT_EQ (monitor->getLogLines().size(), 2);
        EXPECT_TRUE (isLogLine (monitor->getLogLines()[0], "added: Root/D"));
        EXPECT_EQ (monitor->getListBox().getModel()->getNumRows(), 2);
        // The image starts fully transparent, so a pixel with alpha must have been painted by the
        // monitor.
        EXPECT_GT (test::countPixels (paintToImage (*monitor), [] (juce::Colour c) { return c.getAlpha() != 0; }), 0);

        // Destroyed first, the monitor leaves the tree without listeners of it.
        monitor.reset();
        // Nothing is expected of these calls beyond returning: a listener left registered would be
        // called here after its destruction.
        root.setProperty ("x", 2, nullptr);
        root.appendChild (juce::ValueTree ("E"), nullptr);
    }
} // namespace
} // namespace tavrin
