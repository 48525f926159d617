#include "UiTestHarness.h"

#include "ui-toolkit/BasePeer.h"
#include "ui-toolkit/DropShadowFX.h"
#include "ui-toolkit/Panel.h"

#include <memory>

namespace tavrin
{
namespace
{
    // A shadow window exists only for a showing owner, which needs a window on a real display.
    class FloatingPanelDisplayTest : public test::UiTest
    {
    protected:
        void SetUp() override
        {
            if (! hasDisplay())
                GTEST_SKIP() << "needs an X display (scripts/test.sh starts Xvfb)";
        }
    };

    struct Window : public juce::Component
    {
        Window (juce::Point<int> topLeft, juce::Point<int> size)
        {
            setBounds (topLeft.x, topLeft.y, size.x, size.y);
            addToDesktop (0);
            setVisible (true);
        }

        ~Window() override { removeFromDesktop(); }
    };

    TEST_F (FloatingPanelDisplayTest, TheShadowWindowIs40PixelsLargerOnEverySideAndDirectlyBehindItsOwner)
    {
        Window window ({ 60, 600 }, { 300, 200 });
        juce::Component before, owner, after;
        window.addAndMakeVisible (before);
        window.addAndMakeVisible (owner);
        window.addAndMakeVisible (after);
        DropShadowFX shadow (DropShadowFX::getWindowShadow());
        shadow.setOwner (&owner);

        struct Case
        {
            juce::Rectangle<int> owner;
            std::optional<juce::Rectangle<int>> shadow;
        };

        for (const auto& c : { Case { { 50, 60, 40, 30 }, juce::Rectangle<int> { 10, 20, 120, 110 } },
                               Case { { 0, 0, 1, 1 }, juce::Rectangle<int> { -40, -40, 81, 81 } },
                               Case { { 0, 0, 0, 10 }, std::nullopt }, Case { { 5, 5, 10, 0 }, std::nullopt },
                               Case { { 100, 50, 150, 100 }, juce::Rectangle<int> { 60, 10, 230, 180 } } })
        {
            owner.setBounds (c.owner);
            auto* w = shadow.getShadowWindow();
            ASSERT_EQ (w != nullptr, c.shadow.has_value()) << "owner " << c.owner.toString();

            if (w == nullptr)
                continue;

            EXPECT_EQ (w->getBounds(), *c.shadow) << "owner " << c.owner.toString();
            EXPECT_EQ (w->getName(), "Shadow");
            EXPECT_EQ (w->getParentComponent(), &window);
            EXPECT_EQ (window.getIndexOfChildComponent (w) + 1, window.getIndexOfChildComponent (&owner));
            bool clicks = true, childClicks = true;
            w->getInterceptsMouseClicks (clicks, childClicks);
            EXPECT_FALSE (clicks || childClicks);
        }

        // Hidden, then shown again: the window goes and a new one comes.
        owner.setBounds (20, 20, 50, 50);
        ASSERT_NE (shadow.getShadowWindow(), nullptr);
        owner.setVisible (false);
        EXPECT_EQ (shadow.getShadowWindow(), nullptr);
        owner.setVisible (true);
        ASSERT_NE (shadow.getShadowWindow(), nullptr);

        // Brought to the front: the shadow follows it.
        owner.toFront (false);
        auto* w = shadow.getShadowWindow();
        EXPECT_EQ (window.getIndexOfChildComponent (w) + 1, window.getIndexOfChildComponent (&owner));

        // Re-parented: the shadow comes along into the new parent and the old parent loses it.
        juce::Component other;
        window.addAndMakeVisible (other);
        other.setBounds (0, 0, 300, 200);
        other.addAndMakeVisible (owner);
        ASSERT_NE (shadow.getShadowWindow(), nullptr);
        EXPECT_EQ (shadow.getShadowWindow()->getParentComponent(), &other);
        for (auto* child : window.getChildren())
            EXPECT_NE (child->getName(), "Shadow") << "left behind in the old parent";

        // Later changes of the old parent reach the object no more, those of the new one do.
        window.addAndMakeVisible (before);
        other.addAndMakeVisible (after);
        w = shadow.getShadowWindow();
        ASSERT_NE (w, nullptr);
        EXPECT_EQ (other.getIndexOfChildComponent (w) + 1, other.getIndexOfChildComponent (&owner));
    }

    TEST_F (FloatingPanelDisplayTest, ADesktopOwnerHasADesktopShadowThatGoesWithIt)
    {
        auto owner = std::make_unique<Window> (juce::Point<int> { 500, 600 }, juce::Point<int> { 120, 80 });
        DropShadowFX shadow (DropShadowFX::getWindowShadow());
        shadow.setOwner (owner.get());
        juce::Component::SafePointer<juce::Component> w (shadow.getShadowWindow());
        ASSERT_NE (w, nullptr);
        EXPECT_TRUE (w->isOnDesktop());
        EXPECT_EQ (w->getBounds(), juce::Rectangle<int> (460, 560, 200, 160));

        // The owner dies first: its shadow goes with it, and the object forgets it.
        owner.reset();
        EXPECT_EQ (w, nullptr);
        EXPECT_EQ (shadow.getOwner(), nullptr);
    }

    TEST_F (FloatingPanelDisplayTest, APanelWithNothingToCentreOnSitsInTheMiddleOfTheDisplayUnderTheMouse)
    {
        moveMouseTo ({ 900, 300 });
        auto* panel = new Panel ({ 0, 0, 100, 60 }, nullptr);
        juce::Component::SafePointer<Panel> safe (panel);
        panel->show();
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint ({ 900, 300 });
        ASSERT_NE (display, nullptr);
        EXPECT_EQ (panel->getBounds().getCentre(), display->userArea.getCentre());
        EXPECT_TRUE (panel->isOnDesktop());
        EXPECT_TRUE (panel->isCurrentlyModal (false));

        panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        ASSERT_TRUE (pumpUntil ([&] { return safe == nullptr; }));
    }

    TEST_F (FloatingPanelDisplayTest, APanelCentresOnThePlugInWindowUnderTheMouseAndGoesWhenItIsHidden)
    {
        Window window ({ 600, 650 }, { 300, 200 });
        BasePeer peer;
        window.addAndMakeVisible (peer);
        peer.setBounds (0, 0, 300, 200);
        moveMouseTo ({ 700, 700 });
        pumpMessages (50);

        auto* panel = new Panel ({ 0, 0, 100, 60 }, nullptr);
        juce::Component::SafePointer<Panel> safe (panel);
        EXPECT_EQ (panel->findPeerComponent(), &peer);
        panel->show();
        EXPECT_EQ (panel->getWatchedComponent(), &peer);
        EXPECT_EQ (panel->getBounds().getCentre(), peer.getScreenBounds().getCentre());

        // The shadow of a desktop panel is a desktop window of its own.
        ASSERT_NE (panel->getShadow().getShadowWindow(), nullptr);
        EXPECT_TRUE (panel->getShadow().getShadowWindow()->isOnDesktop());

        peer.setVisible (false);
        ASSERT_NE (safe, nullptr) << "deleted inside the visibility callback";
        ASSERT_TRUE (pumpUntil ([&] { return safe == nullptr; }));
    }
} // namespace
} // namespace tavrin
