/*
 * Paints a small opaque white component into an image and reads the alpha of one pixel to see how
 * far a dimming effect has faded it. Some tests attach the effect directly, others attach a setter
 * that puts the effect on and takes it off when the component or its parent is disabled or
 * enabled. Both objects are reached through the component's properties, so the tests also remove
 * those properties, or destroy the component, while the effect is still on.
 */
#include "UiTestHarness.h"

#include "ui-toolkit/HoverImageEffect.h"

namespace tavrin
{
namespace
{
    struct White : juce::Component
    {
        White() { setSize (10, 10); }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
    };

    class HoverImageEffectTest : public test::UiTest
    {
    protected:
        // The component fills itself with opaque white, so an alpha below 255 comes only from the
        // component's own alpha or from the effect.
        static int alphaOf (juce::Component& c) { return paintToImage (c).getPixelAt (5, 5).getAlpha(); }
    };

    TEST_F (HoverImageEffectTest, TheEffectMultipliesTheComponentsAlphaByItsFactor)
    {
        struct Case
        {
            float factor, componentAlpha;
            int expected;
        };

        // Expected is 255 x factor x component alpha: 0.7 gives 178.5, so 179, and 0.5 x 0.5 gives
        // 63.75, so 64. The tolerance of 2 below leaves room for rounding at each step.
        for (const auto& c : { Case { 1.0f, 1.0f, 255 }, Case { 0.5f, 1.0f, 128 }, Case { 0.7f, 1.0f, 179 },
                               Case { 0.5f, 0.5f, 64 }, Case { 0.0f, 1.0f, 0 } })
        {
            SCOPED_TRACE (c.factor);
            White w;
            w.setAlpha (c.componentAlpha);
            applyHoverImageEffect (w, c.factor);
            ASSERT_NE (getHoverImageEffect (w), nullptr);
            EXPECT_EQ (w.getComponentEffect(), getHoverImageEffect (w));
            EXPECT_NEAR (alphaOf (w), c.expected, 2);
        }
    }

    TEST_F (HoverImageEffectTest, TheFirstEffectAndTheFirstSetterKeepTheirFactors)
    {
        White w;
        applyHoverImageEffect (w, 0.5f);
        applyHoverImageEffect (w, 0.9f);
        EXPECT_EQ (getHoverImageEffect (w)->getFactor(), 0.5f);

        White v;
        attachHoverAndDisableStateEffect (v, 0.3f);
        auto* setter = getHoverAndDisableStateEffectSetter (v);
        ASSERT_NE (setter, nullptr);
        // A second attach must keep the existing setter object, so a pointer fetched earlier stays
        // valid.
        attachHoverAndDisableStateEffect (v, 0.8f);
        EXPECT_EQ (getHoverAndDisableStateEffectSetter (v), setter);
        EXPECT_EQ (setter->getFactor(), 0.3f);
        EXPECT_TRUE (v.getProperties().contains ("_reVela_HoverAndDisableStateEffectSetter"));
        EXPECT_EQ (v.getComponentEffect(), nullptr) << "switched on by the next event only";
        EXPECT_EQ (alphaOf (v), 255);
    }

    TEST_F (HoverImageEffectTest, DisablingTheComponentOrAParentSwitchesTheEffect)
    {
        juce::Component parent;
        White w;
        parent.addAndMakeVisible (w);
        attachHoverAndDisableStateEffect (w, 0.5f);

        w.setEnabled (false);
        EXPECT_NEAR (alphaOf (w), 128, 2);
        EXPECT_TRUE (w.getProperties().contains ("_reVela_HoverImageEffect"));
        w.setEnabled (true);
        EXPECT_EQ (alphaOf (w), 255);
        // Enabling takes the effect off the component altogether instead of leaving one with
        // factor 1.
        EXPECT_EQ (w.getComponentEffect(), nullptr);

        // A component counts as disabled while its parent is, so the child must react although its
        // own flag never changes here.
        parent.setEnabled (false);
        EXPECT_NEAR (alphaOf (w), 128, 2);
        parent.setEnabled (true);
        EXPECT_EQ (alphaOf (w), 255);

        // The component is enabled at this point and has no effect, so the flag only has to stop
        // the next disabling from adding one.
        getHoverAndDisableStateEffectSetter (w)->applyWhenDisabled = false;
        w.setEnabled (false);
        EXPECT_EQ (alphaOf (w), 255);
    }

    TEST_F (HoverImageEffectTest, RemovingThePropertiesLeavesNoDanglingEffectOrListener)
    {
        White w;
        attachHoverAndDisableStateEffect (w, 0.5f);
        w.setEnabled (false);
        ASSERT_NE (w.getComponentEffect(), nullptr);

        // The component holds only a plain pointer to its effect: the effect takes itself off first.
        w.getProperties().remove ("_reVela_HoverImageEffect");
        EXPECT_EQ (w.getComponentEffect(), nullptr);
        EXPECT_EQ (alphaOf (w), 255);

        // A removed setter no longer listens: enablement changes are not heard.
        w.getProperties().remove ("_reVela_HoverAndDisableStateEffectSetter");
        // The component is still disabled from above, so it is enabled first to make the next call
        // a real change.
        w.setEnabled (true);
        w.setEnabled (false);
        EXPECT_EQ (w.getComponentEffect(), nullptr);
        EXPECT_EQ (alphaOf (w), 255);
    }

    TEST_F (HoverImageEffectTest, ComponentsDieWithTheirEffectsAttached)
    {
        juce::Component parent;
        {
            // The inner block destroys the component before its parent, with the effect still on.
            White w;
            parent.addAndMakeVisible (w);
            attachHoverAndDisableStateEffect (w, 0.5f);
            w.setEnabled (false);
            ASSERT_NE (w.getComponentEffect(), nullptr);
        }
        parent.setEnabled (false); // no listener left behind in the parent's tree
        EXPECT_EQ (parent.getNumChildComponents(), 0);
    }

    TEST_F (HoverImageEffectTest, AnEmptyImageOrClipDrawsNothing)
    {
        White w;
        // Declared after the component it refers to, so it is destroyed first.
        HoverImageEffect effect (w, 0.5f);
        juce::Image target (juce::Image::ARGB, 4, 4, true);
        juce::Graphics g (target);
        juce::Image invalid;
        effect.applyEffect (invalid, g, 1.0f, 1.0f);

        juce::Image source (juce::Image::ARGB, 4, 4, true);
        source.clear (source.getBounds(), juce::Colours::white);
        g.reduceClipRegion (juce::Rectangle<int>());
        effect.applyEffect (source, g, 1.0f, 1.0f);
        EXPECT_EQ (test::countPixels (target, [] (juce::Colour c) { return c.getAlpha() != 0; }), 0);
        // The effect works on the source image in place: 255 x 0.5 is 127.5, so about 128 even
        // when the clip lets nothing through.
        EXPECT_NEAR (source.getPixelAt (1, 1).getAlpha(), 128, 1) << "the alpha is multiplied all the same";
    }
} // namespace
} // namespace tavrin
