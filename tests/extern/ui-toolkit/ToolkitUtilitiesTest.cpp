/*
 * Tests the toolkit's small helpers: page switching, image sequences, deferred deletion,
 * look-and-feel clean-up, logging, callbacks, command descriptions, thread wake-ups and an owning
 * wrapper. Most run in the UI fixture, and those that depend on posted messages deliver them by
 * pumping the loop at a chosen point, which lets them check the state before and after. Ownership
 * is a recurring subject: counters and flags set in destructors, or reference counts, show who
 * deletes what and when. The last two tests need no message loop and use plain tests without the
 * fixture.
 */
#include "UiTestHarness.h"

#include "ui-toolkit/CommandDescription.h"
#include "ui-toolkit/ComponentHelpers.h"
#include "ui-toolkit/ImageSequence.h"
#include "ui-toolkit/PageSwitcher.h"
#include "ui-toolkit/RepaintAreaOptimizer.h"
#include "ui-toolkit/ToolkitUtilities.h"
#include "ui-toolkit/WakeUpSignal.h"

#include <atomic>
#include <thread>
#include <vector>

namespace tavrin
{
namespace
{
    using ToolkitUtilitiesTest = test::UiTest;

    // The page switcher shows its pages in the section "Content" of the layout over the host.
    TEST_F (ToolkitUtilitiesTest, PageSwitcherShowsOnePageAndIgnoresIndicesOutsideThePages)
    {
        juce::Component host;
        PageSwitcher switcher (&host);
        host.setSize (200, 100);
        juce::Component pages[3];
        // Keys are told apart by address. Both hold 0, so a comparison by value would mix up the
        // pages.
        const int keyA = 0, keyB = 0;
        switcher.addPage (&keyA, &pages[0]);
        switcher.addPage (&keyB, &pages[1]);
        switcher.addPage (&keyB, &pages[2]);

        auto* content = switcher.getLayoutRoot().getContentRoot()->findSection ("Content");
        ASSERT_NE (content, nullptr);

        struct Step
        {
            int index; // -1 ... 3; -2: showPageFor (&keyB); -3: showPageFor (&keyA)
            int current;
            int shown; // index of the page in the section
        };
        // Starting on page 1, the indices -1 and 3 lie outside the pages and change nothing.
        // Showing keyB from page 0 goes through pages 1 and 2, which share that key, and ends on
        // 2.
        const Step steps[] = {
            { 1, 1, 1 }, { -1, 1, 1 }, { 3, 1, 1 }, { 0, 0, 0 }, { -2, 2, 2 }, // every page with the key, the last stays
            { -3, 0, 0 }, { 2, 2, 2 },
        };
        for (const auto& step : steps)
        {
            if (step.index == -2)
                switcher.showPageFor (&keyB);
            else if (step.index == -3)
                switcher.showPageFor (&keyA);
            else
                switcher.showPage (step.index);

            SCOPED_TRACE (step.index);
            EXPECT_EQ (switcher.getCurrentPageIndex(), step.current);
            EXPECT_EQ (content->getComponent(), &pages[step.shown]);
            // The shown page alone has a parent; the others are detached, not just hidden.
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ (pages[i].getParentComponent() != nullptr, i == step.shown) << "page " << i;
        }

        EXPECT_EQ (pages[2].getBounds(), content->getBounds()) << "the page fills its section";
        // The pages are local objects, so a section that owned them would delete memory it never
        // allocated.
        switcher.showPage (0);
        EXPECT_FALSE (content->isComponentOwned()) << "replaced pages stay with their owner";
    }

    juce::Image solidImage (juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, 4, 4, true);
        image.clear (image.getBounds(), colour);
        return image;
    }

    TEST_F (ToolkitUtilitiesTest, ImageSequencePaintsItsFramesInTurnStretchedOverTheComponent)
    {
        const juce::Colour colours[] = { juce::Colours::red, juce::Colours::green, juce::Colours::blue };
        ImageSequence sequence ({ solidImage (colours[0]), solidImage (colours[1]), solidImage (colours[2]) }, 25,
                                { 1, 2, 30, 41 });
        sequence.setSize (20, 10);

        // Painting moves the cursor on before it draws. It starts at 0, so the first paint shows
        // frame 1, and frame 0 first appears on the third paint, after the wrap from 2. Every
        // extra repaint therefore skips ahead in the sequence.
        for (const int expected : { 1, 2, 0, 1, 2 })
        {
            const auto image = paintToImage (sequence);
            EXPECT_EQ (sequence.getCursor(), expected);
            EXPECT_TRUE (test::coloursNear (image.getPixelAt (0, 0), colours[expected]));
            EXPECT_TRUE (test::coloursNear (image.getPixelAt (18, 8), colours[expected], 3)) << "stretched to fit";
        }

        EXPECT_EQ (sequence.getFirstFrame().getPixelAt (0, 0), colours[0]);
        EXPECT_EQ (sequence.getNextFrame().getPixelAt (0, 0), colours[0]) << "cursor 2 -> 0";
        // Position and size are halved as floats, so the odd 41 gives 20.5 and is not cut to 20.
        EXPECT_EQ (sequence.getHalfSizeFrameArea(), juce::Rectangle<float> (0.5f, 1.0f, 15.0f, 20.5f));

        juce::Image target (juce::Image::ARGB, 10, 10, true);
        {
            // The inner scope ends the graphics context before the pixels are read.
            juce::Graphics g (target);
            sequence.drawFirstFrame (g, { 2.0f, 2.0f, 6.0f, 6.0f });
        }
        EXPECT_EQ (target.getPixelAt (5, 5), colours[0]);
        EXPECT_EQ (target.getPixelAt (1, 1).getAlpha(), 0);
    }

    TEST_F (ToolkitUtilitiesTest, ImageSequenceWithoutFramesDrawsNothingAndKeepsItsCursor)
    {
        // With no frames there is nothing to wrap around, so the cursor has to stay at 0 and the
        // frame getters return null images.
        ImageSequence sequence ({}, 10, {});
        sequence.setSize (5, 5);
        EXPECT_TRUE (sequence.getFirstFrame().isNull());
        EXPECT_TRUE (sequence.getNextFrame().isNull());
        EXPECT_EQ (sequence.getCursor(), 0);
        EXPECT_EQ (test::countPixels (paintToImage (sequence), [] (juce::Colour c) { return c.getAlpha() != 0; }), 0);
    }

    TEST_F (ToolkitUtilitiesTest, ImageSequenceTimerRunsAtItsFrameRate)
    {
        ImageSequence sequence ({ solidImage (juce::Colours::red), solidImage (juce::Colours::green) }, 100, {});
        sequence.setSize (4, 4);
        sequence.start();
        EXPECT_TRUE (sequence.isTimerRunning());
        // 1000 ms / 100 frames per second = 10 ms.
        EXPECT_EQ (sequence.getTimerInterval(), 10);
        sequence.stop();
        EXPECT_FALSE (sequence.isTimerRunning());
    }

    // A component that counts its deletions in a shared counter.
    struct Tracked : juce::Component
    {
        // The shared counter outlives the component, so the test can still read it after the
        // deletion.
        explicit Tracked (std::shared_ptr<int> counter) : deletions (std::move (counter)) {}
        ~Tracked() override { ++*deletions; }
        std::shared_ptr<int> deletions;
    };

    TEST_F (ToolkitUtilitiesTest, DeferredDeletionDeletesAfterTheHandlerAndNeverTouchesADeletedComponent)
    {
        auto deletions = std::make_shared<int> (0);

        auto* first = new Tracked (deletions);
        deleteAsynchronously (first);
        EXPECT_EQ (*deletions, 0) << "only when the message is delivered";
        pumpMessages();
        EXPECT_EQ (*deletions, 1);

        auto* second = new Tracked (deletions);
        deleteAsynchronously (second);
        delete second; // deleted in the meantime: the message must not delete it again
        pumpMessages();
        // One deletion by message and one by hand make 2. A second deletion of the same component
        // would be undefined behaviour.
        EXPECT_EQ (*deletions, 2);

        deleteAsynchronously (nullptr);
        pumpMessages();
        EXPECT_EQ (*deletions, 2);
    }

    // Counts how often JUCE reports a new look-and-feel, which shows whether a call really changed
    // anything.
    struct LookAndFeelChanges : juce::Component
    {
        void lookAndFeelChanged() override { ++changes; }
        int changes = 0;
    };

    TEST_F (ToolkitUtilitiesTest, ClearLookAndFeelRemovesOnlyALiveLookAndFeelOfTheComponentsOwn)
    {
        LookAndFeelChanges parent, child;
        parent.addChildComponent (child);

        clearLookAndFeel (parent);
        // With nothing to remove, the component and its children must not be notified needlessly.
        EXPECT_EQ (parent.changes, 0) << "none of its own";

        {
            juce::LookAndFeel_V4 own;
            parent.setLookAndFeel (&own);
            // Setting the look-and-feel notifies as well, so the counters restart here to count
            // the clearing alone.
            parent.changes = child.changes = 0;
            clearLookAndFeel (parent);
            // Neither the component nor a parent has a look-and-feel now, so the lookup ends at
            // the default one.
            EXPECT_EQ (&parent.getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
            EXPECT_EQ (parent.changes, 1);
            EXPECT_EQ (child.changes, 1) << "children hear of it too";
        }

        auto gone = std::make_unique<juce::LookAndFeel_V4>();
        parent.setLookAndFeel (gone.get());
        parent.setLookAndFeel (nullptr);
        parent.setLookAndFeel (gone.get());
        // JUCE components hold their look-and-feel by weak reference, so it reads as null from
        // here on.
        gone.reset(); // deleted while set
        parent.changes = 0;
        clearLookAndFeel (parent);
        EXPECT_EQ (parent.changes, 0) << "a deleted look-and-feel counts as none";
    }

    TEST_F (ToolkitUtilitiesTest, WriteToLogGoesToTheCurrentLogger)
    {
        struct Recording : juce::Logger
        {
            void logMessage (const juce::String& m) override { messages.add (m); }
            juce::StringArray messages;
        };
        Recording logger;
        juce::Logger::setCurrentLogger (&logger);
        writeToLog ("first line");
        // The logger is a local object that JUCE does not own, so it must be unset before it is
        // destroyed. The next message then no longer reaches it.
        juce::Logger::setCurrentLogger (nullptr);
        writeToLog ("to the debug output");
        EXPECT_EQ (logger.messages, juce::StringArray ("first line"));
    }

    TEST_F (ToolkitUtilitiesTest, CallbackFallbackCallsTheFirstCallbackThatIsSet)
    {
        std::vector<std::pair<int, int>> calls; // (callback, argument)
        const CallbackFallback<int>::Callback first = [&] (int v) { calls.emplace_back (1, v); };
        const CallbackFallback<int>::Callback second = [&] (int v) { calls.emplace_back (2, v); };

        CallbackFallback<int> (first, second) (10);
        CallbackFallback<int> (nullptr, second) (20);
        CallbackFallback<int> (first, nullptr) (30);
        EXPECT_EQ (calls, (std::vector<std::pair<int, int>> { { 1, 10 }, { 2, 20 }, { 1, 30 } }));
        // With neither callback set, an empty std::function ends up being called, and that throws.
        EXPECT_THROW (CallbackFallback<int>() (40), std::bad_function_call);
    }

    TEST_F (ToolkitUtilitiesTest, CommandDescriptionFillsTheInfoAndTheDisabledFlagFromItsCallback)
    {
        bool enabled = false;
        // The callback captures the variable by reference and is asked again on each fill, so
        // changing it below takes effect without a new description.
        CommandDescription description { 0x2001, "Save", "Saves it", "File", { juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 0) },
                                         juce::ApplicationCommandInfo::isTicked, [&] { return enabled; } };

        juce::ApplicationCommandInfo info (0);
        description.fillCommandInfo (info);
        EXPECT_EQ (info.commandID, 0x2001);
        EXPECT_EQ (info.shortName, "Save");
        EXPECT_EQ (info.description, "Saves it");
        EXPECT_EQ (info.categoryName, "File");
        ASSERT_EQ (info.defaultKeypresses.size(), 1);
        EXPECT_EQ (info.defaultKeypresses[0].getKeyCode(), 's');
        EXPECT_EQ (info.flags, juce::ApplicationCommandInfo::isTicked | juce::ApplicationCommandInfo::isDisabled);

        enabled = true;
        // A leftover disabled bit is planted here. The fill has to remove it, since command infos
        // can be reused.
        info.flags = juce::ApplicationCommandInfo::isDisabled;
        description.fillCommandInfo (info);
        EXPECT_EQ (info.flags, juce::ApplicationCommandInfo::isTicked) << "the disabled bit cleared";

        description.isEnabled = nullptr;
        description.fillCommandInfo (info);
        EXPECT_EQ (info.flags & juce::ApplicationCommandInfo::isDisabled, 0) << "no callback: enabled";
    }

    TEST (WakeUpSignalTest, WakesTheWaitingThreadAfterClearingBothFlags)
    {
        auto signal = std::make_shared<WakeUpSignal>();
        // -1 remains if the wait times out, so a 0 proves both that the thread woke up and that it
        // saw cleared flags.
        std::atomic<int> flagsSeen { -1 };
        // The thread holds its own reference to the signal, while the result is captured by
        // reference and needs the join before it is read. The 10-second limit keeps a lost wake-up
        // from blocking that join forever.
        std::thread waiter ([&, s = signal] {
            if (s->wait (10000))
                flagsSeen = s->firstFlag.load() + s->secondFlag.load();
        });

        auto reference = signal;
        EXPECT_EQ (signal.use_count(), 3); // test, waiter, reference
        // Sets the event and empties the pointer passed in. Together with the end of the thread
        // this takes the count from 3 to 1.
        wakeUpAndRelease (reference);
        waiter.join();
        EXPECT_EQ (flagsSeen.load(), 0) << "both flags were cleared before the event was set";
        EXPECT_EQ (reference, nullptr);
        EXPECT_EQ (signal.use_count(), 1) << "the waiter's copy is gone, the callback released its own";
        EXPECT_FALSE (signal->isSignalled()) << "the wait reset the event";

        signal->firstFlag = 1;
        wakeUp (*signal);
        EXPECT_EQ (signal->firstFlag.load(), 0);
        // One wake-up lets exactly one wait succeed: the first resets the event, and the second
        // returns at once with false.
        EXPECT_TRUE (signal->wait (0));
        EXPECT_FALSE (signal->wait (0));

        std::shared_ptr<WakeUpSignal> none;
        wakeUpAndRelease (none); // nothing to wake
    }

    TEST (RepaintAreaOptimizerTest, DeletesWhatItOwns)
    {
        struct Owned : RepaintAreaOptimizer::Impl
        {
            // The flag belongs to the test and has to outlive the optimizer, because the
            // destructor writes to it.
            explicit Owned (bool& d) : deleted (d) {}
            ~Owned() override { deleted = true; }
            bool& deleted;
        };
        bool deleted = false;
        {
            // Ownership moves in with the unique_ptr, so leaving the inner scope must destroy the
            // implementation as well.
            RepaintAreaOptimizer optimizer (std::make_unique<Owned> (deleted));
            EXPECT_NE (optimizer.getImpl(), nullptr);
        }
        EXPECT_TRUE (deleted);
    }
} // namespace
} // namespace tavrin
