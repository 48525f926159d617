#include "GestureTestEvents.h"
#include "UiTestHarness.h"

#include "ui-toolkit/Panel.h"

#include <memory>

namespace tavrin
{
namespace
{
    using FloatingPanelTest = test::UiTest;

    // A panel whose watched window is chosen by the test, with its switches open to the test.
    struct TestPanel : public Panel
    {
        TestPanel (juce::Rectangle<int> bounds, juce::Component* owner, juce::Component* peer = nullptr)
            : Panel (bounds, owner), peerToWatch (peer)
        {
        }

        juce::Component* findPeerComponent() override { return peerToWatch; }

        using Panel::closeOnOutsideClick;
        using Panel::isModal;
        using Panel::keepWhenDismissed;

        juce::Component* peerToWatch;
    };

    juce::MouseEvent makeEvent (juce::Component& c, juce::Point<int> position)
    {
        return test::makeMouseEvent (c, position, 0, position, 0);
    }

    TEST_F (FloatingPanelTest, IsCentredInTheRequestedAreaElseInItsOwner)
    {
        struct Case
        {
            juce::Rectangle<int> area;
            juce::Rectangle<int> expected;
        };

        // Panel 50 x 31 in an owner of 201 x 100; integer halves throughout.
        for (const auto& c : { Case { { 10, 20, 100, 60 }, { 35, 35, 50, 31 } }, Case { { 0, 0, 1, 1 }, { -25, -15, 50, 31 } },
                               Case { {}, { 75, 35, 50, 31 } }, Case { { 10, 10, 0, 40 }, { 75, 35, 50, 31 } } })
        {
            juce::Component owner;
            owner.setBounds (0, 0, 201, 100);
            auto* panel = new TestPanel ({ 0, 0, 50, 31 }, &owner);
            panel->isModal = false;
            panel->show (c.area);
            EXPECT_EQ (panel->getBounds(), c.expected) << "area " << c.area.toString();
            EXPECT_EQ (panel->getParentComponent(), &owner);
            EXPECT_TRUE (panel->isVisible());
            EXPECT_TRUE (panel->isAlwaysOnTop());
            delete panel;
        }
    }

    TEST_F (FloatingPanelTest, ADragNeverLeavesTheParentAndShrinksAPanelLargerThanIt)
    {
        struct Case
        {
            juce::Rectangle<int> panel;
            juce::Point<int> downAt, dragTo; // in panel coordinates
            juce::Rectangle<int> expected;
        };

        // Parent 200 x 100.
        for (const auto& c : { Case { { 10, 10, 50, 30 }, { 5, 5 }, { 25, 15 }, { 30, 20, 50, 30 } },
                               Case { { 10, 10, 50, 30 }, { 5, 5 }, { -40, -40 }, { 0, 0, 50, 30 } },
                               Case { { 10, 10, 50, 30 }, { 5, 5 }, { 400, 400 }, { 150, 70, 50, 30 } },
                               Case { { 0, 0, 300, 150 }, { 5, 5 }, { 25, 25 }, { 0, 0, 200, 100 } },
                               Case { { 0, 0, 300, 50 }, { 5, 5 }, { 25, 25 }, { 0, 20, 200, 50 } } })
        {
            juce::Component parent;
            parent.setBounds (0, 0, 200, 100);
            TestPanel panel (c.panel, nullptr);
            parent.addAndMakeVisible (panel);
            panel.mouseDown (makeEvent (panel, c.downAt));
            panel.mouseDrag (makeEvent (panel, c.dragTo));
            EXPECT_EQ (panel.getBounds(), c.expected) << "panel " << c.panel.toString();
        }
    }

    TEST_F (FloatingPanelTest, EveryKeyIsSwallowedAndOnlyAModalPanelEndsOnEscape)
    {
        for (const auto modal : { true, false })
        {
            juce::Component owner;
            owner.setBounds (0, 0, 200, 100);
            auto* p = new TestPanel ({ 0, 0, 50, 30 }, &owner);
            juce::Component::SafePointer<Panel> panel (p);
            p->isModal = modal;
            p->keepWhenDismissed = true;
            p->show();
            EXPECT_EQ (p->isCurrentlyModal (false), modal);

            EXPECT_TRUE (p->keyPressed (juce::KeyPress ('a')));
            EXPECT_TRUE (p->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
            EXPECT_EQ (p->isCurrentlyModal (false), modal) << "only Escape ends the modal state";

            EXPECT_TRUE (p->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
            EXPECT_FALSE (p->isCurrentlyModal (false));
            pumpMessages();
            ASSERT_NE (panel, nullptr) << "kept when dismissed";
            EXPECT_EQ (panel->getResult(), 0);
            delete p;
        }
    }

    TEST_F (FloatingPanelTest, AModalPanelIsDeletedWhenDismissedUnlessKept)
    {
        juce::Component owner;
        owner.setBounds (0, 0, 200, 100);
        juce::Component::SafePointer<Panel> panel (new TestPanel ({ 0, 0, 50, 30 }, &owner));
        panel->show();
        panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        ASSERT_TRUE (pumpUntil ([&] { return panel == nullptr; }));
    }

    // Every way a panel closes itself from inside a callback: the panel must still be there when the
    // callback returns (its caller goes on using it) and be gone one message-loop turn later.
    TEST_F (FloatingPanelTest, ClosingFromACallbackDeletesThePanelOnlyAfterTheCallbackReturned)
    {
        enum class Trigger
        {
            outsideClick,
            watchedDeleted,
            watchedHidden,
            watchedHiddenWhileKept
        };

        for (const auto trigger : { Trigger::outsideClick, Trigger::watchedDeleted, Trigger::watchedHidden,
                                    Trigger::watchedHiddenWhileKept })
        {
            SCOPED_TRACE ((int) trigger);
            juce::Component owner;
            owner.setBounds (0, 0, 200, 100);
            auto watched = std::make_unique<juce::Component>();
            watched->setVisible (true);
            // A listener behind the panel in the watched window's list still runs after the panel's callback.
            struct After : juce::ComponentListener
            {
                void componentVisibilityChanged (juce::Component&) override { ++calls; }
                void componentBeingDeleted (juce::Component&) override { ++calls; }
                int calls = 0;
            } after;

            auto* p = new TestPanel ({ 0, 0, 50, 30 }, &owner, watched.get());
            juce::Component::SafePointer<Panel> panel (p);
            p->closeOnOutsideClick = trigger == Trigger::outsideClick;
            p->keepWhenDismissed = trigger == Trigger::watchedHiddenWhileKept;
            p->show();
            ASSERT_EQ (p->getWatchedComponent(), watched.get());
            watched->addComponentListener (&after);

            switch (trigger)
            {
                case Trigger::outsideClick: p->inputAttemptWhenModal(); break;
                case Trigger::watchedDeleted: watched.reset(); break;
                case Trigger::watchedHidden:
                case Trigger::watchedHiddenWhileKept: watched->setVisible (false); break;
            }

            ASSERT_NE (panel, nullptr) << "deleted inside the callback";
            EXPECT_TRUE (panel->isClosing());
            EXPECT_EQ (panel->getName(), "Panel");
            EXPECT_EQ (panel->getWatchedComponent(), nullptr) << "stops watching at once";
            EXPECT_EQ (after.calls, trigger == Trigger::outsideClick ? 0 : 1);
            ASSERT_TRUE (pumpUntil ([&] { return panel == nullptr; }));

            if (watched != nullptr)
                watched->removeComponentListener (&after);
        }
    }

    TEST_F (FloatingPanelTest, AKeptPanelOutlivesItsWatchedWindow)
    {
        juce::Component owner;
        owner.setBounds (0, 0, 200, 100);
        auto watched = std::make_unique<juce::Component>();
        auto* p = new TestPanel ({ 0, 0, 50, 30 }, &owner, watched.get());
        juce::Component::SafePointer<Panel> panel (p);
        p->keepWhenDismissed = true;
        p->isModal = false;
        p->show();

        watched.reset();
        pumpMessages();
        ASSERT_NE (panel, nullptr);
        EXPECT_FALSE (panel->isClosing());
        delete p;
    }

    TEST_F (FloatingPanelTest, TakesItsOwnersLookAndFeelAndCastsItsShadow)
    {
        juce::LookAndFeel_V4 ownLook;
        juce::Component outer, owner;
        outer.setLookAndFeel (&ownLook);
        outer.addAndMakeVisible (owner);
        {
            TestPanel panel ({ 0, 0, 50, 30 }, &owner);
            EXPECT_EQ (&panel.getLookAndFeel(), &ownLook);
            EXPECT_EQ (panel.getShadow().getOwner(), &panel);
            EXPECT_EQ (panel.getShadow().getShadow().colour, juce::Colour (0x90000000));
            EXPECT_EQ (panel.getShadow().getShadow().radius, 4);
            EXPECT_EQ (panel.getName(), "Panel");
            EXPECT_FALSE (panel.isOpaque());
        }
        outer.setLookAndFeel (nullptr);
    }
} // namespace
} // namespace tavrin
