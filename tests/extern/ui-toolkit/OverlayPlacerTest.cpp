/*
 * Checks that an overlay laid over a component is shown, dismissed, placed, painted and deleted as
 * its options ask. The fixture holds a covered component with one child of its own, builds the
 * options and calls show, which returns a weak reference that turns null once the container is
 * deleted. Input goes straight into the container's handlers, while exits counts runs of the exit
 * handler and overlaysDestroyed counts overlays that died. An exit begun by input runs its handler
 * at once but deletes later from the message loop, so the tests check the counters first, then
 * pump messages and check the deletion.
 */
#include "UiTestHarness.h"

#include "ui-toolkit/OverlayPlacer.h"

#include <atomic>

namespace tavrin
{
namespace
{
    using Container = OverlayPlacer::Container;

    // An overlay that counts its destruction and can close itself through the mix-in.
    struct TestOverlay : public juce::Component, public OverlayPlacer::Overlay
    {
        explicit TestOverlay (int& destroyedCount) : destroyed (destroyedCount) {}
        // The counter is a reference into the fixture, so it can still be read after the overlay
        // is gone.
        ~TestOverlay() override { ++destroyed; }
        int& destroyed;
    };

    // The covered component starts with one child, so a child count of 1 later on means that no
    // container is left in it.
    class OverlayPlacerTest : public test::UiTest
    {
    protected:
        OverlayPlacerTest()
        {
            covered.setBounds (0, 0, 400, 300);
            covered.setVisible (true); // hit-testing finds only visible components
            covered.addAndMakeVisible (sibling);
            // The sibling fills the whole covered component, so a click that passes through the
            // container has something definite to land on.
            sibling.setBounds (covered.getLocalBounds());
        }

        // Options that place the overlay in the middle and count exits. For the 400 x 300 covered
        // component the rectangle is reduced by 100 left and right and 50 top and bottom, giving x
        // 100, y 50, 200 x 200.
        OverlayPlacer::Options options (OverlayPlacer::Mode mode = OverlayPlacer::dismissable)
        {
            OverlayPlacer::Options o;
            o.mode = mode;
            o.getCoordinates = [] (const juce::Component& parent) {
                return OverlayPlacer::Coordinates (parent.getLocalBounds().reduced (100, 50));
            };
            // Captures the fixture, so every container made with these options adds to the same
            // counter, also when one test shows several.
            o.onExit = [this] { ++exits; };
            return o;
        }

        // Shows a fresh TestOverlay over the target, or over the covered component when the target
        // is null. The result is weak because the container can delete itself: compare it with
        // null before use after any pumping.
        juce::WeakReference<Container> show (const OverlayPlacer::Options& o, juce::Component* target = nullptr)
        {
            std::unique_ptr<juce::Component> overlay = std::make_unique<TestOverlay> (overlaysDestroyed);
            return OverlayPlacer::show (std::move (overlay), target != nullptr ? target : &covered, o);
        }

        // Builds a plain single click: press and release share one time and one position, the
        // click count is 1 and the drag flag is false.
        static juce::MouseEvent mouseEventFor (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods = {})
        {
            const auto now = juce::Time::getCurrentTime();
            return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                     &c, &c, now, position, now, 1, false };
        }

        // A click at a point of the covered component, delivered to the component it hits.
        void clickAt (juce::Point<int> point)
        {
            // getComponentAt runs the same hit test as a real click, so a container that lets
            // clicks through is skipped here and the component below it is returned.
            auto* hit = covered.getComponentAt (point);

            // A container gets the event directly. The point is in the covered component's
            // coordinates, which are also the container's, since it sits at 0, 0 in its parent.
            if (auto* container = dynamic_cast<Container*> (hit))
                container->mouseUp (mouseEventFor (*container, point.toFloat()));
            else
                lastHit = hit;
        }

        juce::Component covered, sibling;
        // Set only when a click lands on something other than a container; it stays null after a
        // click on the backdrop.
        juce::Component* lastHit = nullptr;
        int exits = 0;
        int overlaysDestroyed = 0;
    };

    // Mouse and keys ---------------------------------------------------------------------------------------

    enum class Filter
    {
        none,
        acceptAll,
        refuseAll
    };

    enum class Input
    {
        backdropClick,
        overlayClick,
        escape,
        shiftEscape,
        ctrlEscape,
        altEscape,
        otherKey
    };

    // One row of the table: a mode, a filter and an input, with the result expected from them.
    // keyConsumed is the value keyPressed should return, so it is false in the mouse rows even
    // when they exit.
    struct InputCase
    {
        OverlayPlacer::Mode mode;
        Filter filter;
        Input input;
        bool exits;
        bool keyConsumed;
    };

    // Without a filter, a dismissable container closes on a backdrop click or on Escape with no
    // modifier. A filter replaces that rule altogether: acceptAll closes even on Shift+Escape or
    // the letter a, and refuseAll blocks plain Escape. A click-through container closes on
    // neither, whatever the filter says.
    const InputCase inputCases[] {
        { OverlayPlacer::dismissable, Filter::none, Input::backdropClick, true, false },
        { OverlayPlacer::dismissable, Filter::none, Input::overlayClick, false, false },
        { OverlayPlacer::dismissable, Filter::none, Input::escape, true, true },
        { OverlayPlacer::dismissable, Filter::none, Input::shiftEscape, false, false },
        { OverlayPlacer::dismissable, Filter::none, Input::ctrlEscape, false, false },
        { OverlayPlacer::dismissable, Filter::none, Input::altEscape, false, false },
        { OverlayPlacer::dismissable, Filter::none, Input::otherKey, false, false },
        { OverlayPlacer::dismissable, Filter::acceptAll, Input::backdropClick, true, false },
        { OverlayPlacer::dismissable, Filter::acceptAll, Input::shiftEscape, true, true },
        { OverlayPlacer::dismissable, Filter::acceptAll, Input::otherKey, true, true },
        { OverlayPlacer::dismissable, Filter::refuseAll, Input::backdropClick, false, false },
        { OverlayPlacer::dismissable, Filter::refuseAll, Input::escape, false, false },
        { OverlayPlacer::clickThrough, Filter::none, Input::backdropClick, false, false },
        { OverlayPlacer::clickThrough, Filter::none, Input::escape, false, false },
        { OverlayPlacer::clickThrough, Filter::acceptAll, Input::escape, false, false },
    };

    // GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
    // InputCase. A failing row with acceptAll and shiftEscape prints "filter 1 input 3", the
    // positions in the enums counted from 0.
    void PrintTo (const InputCase& c, std::ostream* os)
    {
        *os << "mode " << (int) c.mode << " filter " << (int) c.filter << " input " << (int) c.input;
    }

    class OverlayInputs : public OverlayPlacerTest, public ::testing::WithParamInterface<InputCase>
    {
    };

    // Runs one row: shows the overlay, sends the input, checks the immediate results, then pumps
    // messages and checks whether the container was deleted.
    TEST_P (OverlayInputs, CloseAsModeAndFilterSay)
    {
        const auto& c = GetParam();
        auto o = options (c.mode);
        int filterCalls = 0;

        // With Filter::none the option is left untouched, so the row exercises the built-in rule
        // and not a filter that happens to agree with it.
        if (c.filter != Filter::none)
            o.shouldExit = [&filterCalls, accept = c.filter == Filter::acceptAll] (const juce::MouseEvent* e, const juce::KeyPress* k) {
                // The filter serves both mouse and keyboard, and tells them apart by which pointer
                // is set. Both null or both set would make the two sides equal and fail here.
                EXPECT_TRUE ((e == nullptr) != (k == nullptr)) << "exactly one of event and key";
                ++filterCalls;
                return accept;
            };

        auto container = show (o);
        ASSERT_NE (container, nullptr);
        auto* overlay = container->getOverlay();
        const auto shift = juce::ModifierKeys::shiftModifier, ctrl = juce::ModifierKeys::ctrlModifier,
                   alt = juce::ModifierKeys::altModifier;
        bool consumed = false;

        // The overlay covers x 100 to 300 and y 50 to 250, so 10, 10 is on the backdrop and 200,
        // 150 is inside the overlay. Keys are passed to keyPressed directly, so the result doesn't
        // depend on keyboard focus.
        switch (c.input)
        {
            case Input::backdropClick: clickAt ({ 10, 10 }); break;
            case Input::overlayClick: clickAt ({ 200, 150 }); break;
            case Input::escape: consumed = container->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); break;
            case Input::shiftEscape: consumed = container->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, shift, 0)); break;
            case Input::ctrlEscape: consumed = container->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, ctrl, 0)); break;
            case Input::altEscape: consumed = container->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, alt, 0)); break;
            case Input::otherKey: consumed = container->keyPressed (juce::KeyPress ('a')); break;
        }

        // The overlay must be the component hit, not the container around it; otherwise the click
        // would count as one on the backdrop.
        if (c.input == Input::overlayClick)
        {
            EXPECT_EQ (lastHit, overlay);
        }
        if (c.mode == OverlayPlacer::clickThrough && c.input == Input::backdropClick)
        {
            EXPECT_EQ (lastHit, &sibling) << "the click goes through to what lies under the container";
        }

        EXPECT_EQ (consumed, c.keyConsumed);
        // Checked before any message is pumped: the exit handler has to run within the input call
        // itself.
        EXPECT_EQ (exits, c.exits ? 1 : 0);
        // The filter may be asked only when its answer can matter. A click-through container with
        // acceptAll and Escape must leave filterCalls at 0, and so must a click on the overlay.
        EXPECT_EQ (filterCalls > 0, c.filter != Filter::none && c.mode == OverlayPlacer::dismissable
                                        && c.input != Input::overlayClick);

        // The deletion is posted to the message loop, so the weak reference and the destruction
        // count can change only after this call.
        pumpMessages();
        EXPECT_EQ (container == nullptr, c.exits);
        EXPECT_EQ (overlaysDestroyed, c.exits ? 1 : 0);
    }

    // Makes one test of each of the 15 rows, with the row's index from 0 to 14 at the end of its
    // name.
    INSTANTIATE_TEST_SUITE_P (Table, OverlayInputs, ::testing::ValuesIn (inputCases));

    // Exit and deletion ---------------------------------------------------------------------------------

    TEST_F (OverlayPlacerTest, ExitRunsOnceAndDeletesAfterTheHandlerReturns)
    {
        auto container = show (options());
        ASSERT_NE (container, nullptr);
        auto* overlay = dynamic_cast<TestOverlay*> (container->getOverlay());
        ASSERT_NE (overlay, nullptr);
        // Showing the overlay fills in the mix-in's own reference to its container, which is what
        // lets an overlay close itself.
        EXPECT_EQ (overlay->container, container);

        clickAt ({ 10, 10 });
        // The click has already started the exit. A second Escape is still reported as consumed,
        // so it doesn't travel on to other components, but it must not run the handler again.
        EXPECT_TRUE (container->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        OverlayPlacer::startExitIfAlive (overlay->container); // the overlay's own close button
        EXPECT_EQ (exits, 1);
        EXPECT_NE (container, nullptr) << "deletion waits for the message loop";
        EXPECT_EQ (overlaysDestroyed, 0);

        pumpMessages();
        EXPECT_EQ (container, nullptr);
        EXPECT_EQ (overlaysDestroyed, 1);
        // The sibling alone remains, so the container has been removed from its parent as well as
        // deleted.
        EXPECT_EQ (covered.getNumChildComponents(), 1);

        // The reference is null by now, and the call must do nothing. It goes through container
        // because the overlay pointer has dangled since the deletion.
        OverlayPlacer::startExitIfAlive (container);
        pumpMessages();
        EXPECT_EQ (exits, 1);
    }

    // A juce::Component doesn't delete its children when it dies, so the container has to notice
    // the loss of its parent and delete itself with the overlay.
    TEST_F (OverlayPlacerTest, TheCoveredComponentDeletedWithTheOverlayOpenTakesItAlong)
    {
        for (const auto exitStarted : { false, true })
        {
            SCOPED_TRACE (exitStarted ? "exit already started" : "overlay open");
            // Both rounds share one fixture, so the counters from the first must be cleared before
            // the second.
            exits = overlaysDestroyed = 0;
            auto owner = std::make_unique<juce::Component>();
            owner->setSize (300, 200);
            auto container = show (options(), owner.get());
            ASSERT_NE (container, nullptr);

            if (exitStarted)
                container->startExit();

            owner.reset();
            EXPECT_EQ (container, nullptr) << "the container went with the covered component";
            EXPECT_EQ (overlaysDestroyed, 1);
            // Being deleted along with the parent is not an exit: the handler runs only in the
            // round where startExit was called beforehand, and then once.
            EXPECT_EQ (exits, exitStarted ? 1 : 0);

            pumpMessages(); // a pending deletion finds nothing
            EXPECT_EQ (exits, exitStarted ? 1 : 0);
            EXPECT_EQ (overlaysDestroyed, 1);
        }
    }

    // Tries each way for show to fail. After every one the covered component must have its single
    // child, and the caller must still own the overlay.
    TEST_F (OverlayPlacerTest, ShowThatFailsLeavesNothingBehind)
    {
        std::unique_ptr<juce::Component> overlay = std::make_unique<TestOverlay> (overlaysDestroyed);
        // Stays valid throughout because no call here succeeds in taking the overlay. Comparing it
        // with overlay.get() shows that ownership came back, or never left.
        auto* raw = overlay.get();

        auto noCoordinates = options();
        // Calling an empty std::function throws std::bad_function_call, which show must let
        // through after undoing its work.
        noCoordinates.getCoordinates = nullptr;
        EXPECT_THROW (OverlayPlacer::show (std::move (overlay), &covered, noCoordinates), std::bad_function_call);
        EXPECT_EQ (covered.getNumChildComponents(), 1);
        EXPECT_EQ (overlay.get(), raw) << "the overlay stays with the caller";

        auto throwing = options();
        throwing.getCoordinates = [] (const juce::Component&) -> OverlayPlacer::Coordinates { throw std::runtime_error ("no place"); };
        // std::move is only a cast, so the same pointer can be offered again as long as the
        // failing call leaves it filled.
        EXPECT_THROW (OverlayPlacer::show (std::move (overlay), &covered, throwing), std::runtime_error);
        EXPECT_EQ (covered.getNumChildComponents(), 1);
        EXPECT_EQ (overlay.get(), raw);
        // The overlay must also be detached: no parent component, and no reference to a container
        // that no longer exists.
        EXPECT_EQ (raw->getParentComponent(), nullptr);
        EXPECT_EQ (dynamic_cast<TestOverlay*> (raw)->container, nullptr);

        // A null target or a null overlay is answered with a null result, not an exception.
        EXPECT_EQ (OverlayPlacer::show (std::move (overlay), nullptr, options()), nullptr);
        EXPECT_EQ (overlay.get(), raw);
        EXPECT_EQ (OverlayPlacer::show (nullptr, &covered, options()), nullptr);

        // Gives any exit or deletion left in the queue a chance to run before the counters are
        // checked.
        pumpMessages();
        EXPECT_EQ (exits, 0);
        EXPECT_EQ (overlaysDestroyed, 0);
    }

    // For a window the container goes into the content component, not into the window itself.
    // Without content there is nowhere to put it, so the result is null and the overlay stays with
    // the caller.
    TEST_F (OverlayPlacerTest, ShowsIntoAWindowsContentOrNotAtAll)
    {
        // The second argument keeps the window off the desktop, so no display is needed.
        juce::ResizableWindow window ("w", false);
        auto overlay = std::unique_ptr<juce::Component> (std::make_unique<TestOverlay> (overlaysDestroyed));
        EXPECT_EQ (OverlayPlacer::createContainer (overlay, &window, options()), nullptr);
        EXPECT_NE (overlay, nullptr);

        auto* content = new juce::Component();
        window.setContentOwned (content, false);
        // At 200 x 100 the fixture's reduction leaves an empty rectangle for the overlay, which is
        // harmless here as only the parent and the stacking order are checked.
        content->setSize (200, 100);
        auto container = OverlayPlacer::show (std::move (overlay), &window, options());
        ASSERT_NE (container, nullptr);
        EXPECT_EQ (container->getParentComponent(), content);
        EXPECT_TRUE (container->isAlwaysOnTop());
        // JUCE draws children in index order, so the last index is the front.
        EXPECT_EQ (content->getIndexOfChildComponent (container), content->getNumChildComponents() - 1);
    }

    // Geometry ---------------------------------------------------------------------------------------------

    TEST_F (OverlayPlacerTest, PlacesInLocalAndScreenSpacesAndFollowsTheCoveredComponent)
    {
        juce::Component top;
        top.setBounds (100, 50, 600, 500); // a top-level component: its position is its screen position
        top.addAndMakeVisible (covered);
        // Puts the covered component at 110, 70 on the screen: 100 + 10 and 50 + 20. The screen
        // case below depends on this offset.
        covered.setBounds (10, 20, 400, 300);

        auto local = options();
        auto container = show (local);
        ASSERT_NE (container, nullptr);
        EXPECT_EQ (container->getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
        EXPECT_EQ (container->getOverlay()->getBounds(), juce::Rectangle<int> (100, 50, 200, 200));

        // A resize must ask for the coordinates again: 500 x 320 reduced by 100 and 50 on each
        // side gives 300 x 220 at the same corner.
        covered.setSize (500, 320);
        EXPECT_EQ (container->getBounds(), juce::Rectangle<int> (0, 0, 500, 320));
        EXPECT_EQ (container->getOverlay()->getBounds(), juce::Rectangle<int> (100, 50, 300, 220));

        auto screen = options();
        screen.getCoordinates = [] (const juce::Component&) {
            return OverlayPlacer::Coordinates ({ 150, 100, 50, 40 }, OverlayPlacer::Coordinates::screen);
        };
        auto second = show (screen);
        ASSERT_NE (second, nullptr);
        // The screen position 150, 100 less the covered component's 110, 70 is 40, 30; the size is
        // kept.
        EXPECT_EQ (second->getOverlay()->getBounds(), juce::Rectangle<int> (40, 30, 50, 40));

        const OverlayPlacer::Coordinates onScreen ({ 150, 100, 50, 40 }, OverlayPlacer::Coordinates::screen);
        // With no component to convert for, the bounds come back unchanged.
        EXPECT_EQ (onScreen.resolve (nullptr), onScreen.bounds);
        EXPECT_EQ (OverlayPlacer::Coordinates ({ 1, 2, 3, 4 }).space, OverlayPlacer::Coordinates::local);
    }

    // createContainer does not place the container, so the missing callback goes unnoticed until
    // the covered component changes size. That resize must start the exit instead of throwing out
    // of the resize call.
    TEST_F (OverlayPlacerTest, AMoveWithoutCoordinatesStartsTheExit)
    {
        std::unique_ptr<juce::Component> overlay = std::make_unique<TestOverlay> (overlaysDestroyed);
        auto o = options();
        o.getCoordinates = nullptr;
        auto* container = OverlayPlacer::createContainer (overlay, &covered, o);
        ASSERT_NE (container, nullptr);
        // On success createContainer empties the caller's pointer; on failure it leaves it filled.
        EXPECT_EQ (overlay, nullptr);
        EXPECT_TRUE (container->getBounds().isEmpty()) << "placed only by show";
        const auto weak = OverlayPlacer::getWeakReference (container);
        EXPECT_EQ (OverlayPlacer::getWeakReference (nullptr), nullptr);

        // One pixel wider is enough for a resize callback. A call with the same 400 x 300 would
        // trigger nothing.
        covered.setSize (401, 300);
        EXPECT_EQ (exits, 1);
        pumpMessages();
        // The weak reference was taken beforehand because the raw container pointer is dangling at
        // this point.
        EXPECT_EQ (weak, nullptr);
    }

    TEST_F (OverlayPlacerTest, PaintsTheBackdropOnlyThroughItsPainter)
    {
        auto o = options();
        auto container = show (o);
        ASSERT_NE (container, nullptr);
        // Counts pixels that are not fully transparent. Neither the container nor the TestOverlay
        // draws anything by itself, so there must be none.
        EXPECT_EQ (test::countPixels (paintToImage (*container), [] (juce::Colour c) { return ! c.isTransparent(); }), 0);

        // The painter is handed the container as a plain component, hence the cast to check which
        // one it got.
        o.paintContainer = [] (const juce::Component& c, juce::Graphics& g) {
            EXPECT_NE (dynamic_cast<const Container*> (&c), nullptr);
            g.fillAll (juce::Colours::red);
        };
        auto painted = show (o);
        // 5, 5 lies on the backdrop, outside the overlay's rectangle.
        EXPECT_TRUE (test::coloursNear (paintToImage (*painted).getPixelAt (5, 5), juce::Colours::red));
    }

    // Deletion from another thread --------------------------------------------------------------------------

    class ExitThread : public juce::Thread
    {
    public:
        ExitThread (juce::WeakReference<Container> c, bool waitForStopRequest)
            : juce::Thread ("overlay exit"), container (c), waitForStop (waitForStopRequest) {}

        void run() override
        {
            // Holding back until the stop request makes the second scenario repeatable: the exit
            // then begins with the stop flag already set.
            while (waitForStop && ! threadShouldExit())
                sleep (1);

            if (auto* c = container.get())
                c->exit (false);

            // Set last, so a reader that sees true knows that the exit call has returned.
            finished = true;
        }

        juce::WeakReference<Container> container;
        const bool waitForStop;
        std::atomic<bool> finished { false };
    };

    TEST_F (OverlayPlacerTest, DeletesFromAnotherThreadOnlyUnderTheMessageManagerLock)
    {
        // Counts handler runs on a thread that doesn't hold the message manager. The message
        // thread itself passes the check, as does another thread while it holds the lock.
        std::atomic<int> exitsOffMessageThread { 0 };
        auto o = options();
        o.onExit = [this, &exitsOffMessageThread] {
            ++exits;
            if (! juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager())
                ++exitsOffMessageThread;
        };

        // Lock gained: deleted at once, on the other thread, while this thread runs the loop.
        {
            auto container = show (o);
            ExitThread thread (container, false);
            thread.startThread();
            // The message loop has to run here, since another thread gains the lock only when the
            // message thread hands it over. Blocking on the thread instead would leave it waiting.
            ASSERT_TRUE (pumpUntil ([&] { return thread.finished.load(); }, 10000));
            EXPECT_TRUE (thread.stopThread (10000));
            EXPECT_EQ (container, nullptr);
            EXPECT_EQ (exits, 1);
        }

        // Asked to stop while waiting for the lock: nothing is deleted there; the message thread does it.
        {
            auto container = show (o);
            ExitThread thread (container, true);
            thread.startThread();
            thread.signalThreadShouldExit();
            // Waits without pumping, so the lock can't be handed over and the thread has to give
            // up.
            ASSERT_TRUE (thread.waitForThreadToExit (10000));
            ASSERT_TRUE (thread.finished.load());
            EXPECT_NE (container, nullptr);
            // Still the 1 from the first scenario: the handler has not run for this container.
            EXPECT_EQ (exits, 1);

            // The abandoned exit was left to the message thread, which completes it once it
            // handles messages again.
            ASSERT_TRUE (pumpUntil ([&] { return container == nullptr; }));
            EXPECT_EQ (exits, 2);
        }

        EXPECT_EQ (exitsOffMessageThread.load(), 0);
        EXPECT_EQ (overlaysDestroyed, 2);
    }
} // namespace
} // namespace tavrin
