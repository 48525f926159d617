#include "FocusGainShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace
{
using tavrin::FloatRange;
using tavrin::FocusGainShape;

FocusGainShape engineShape (bool inverted)
{
    // The Focus EQ's setting: 30 dB, transition 0.25, set through setRange as the engine does per block.
    FocusGainShape shape ({ -1.0f, 1.0f }, 30.0f, 0.25f, inverted);
    shape.setRange ({ -0.5f, 0.5f });
    return shape;
}

struct GainCase
{
    float x;
    float db;
    float gain;
    float invertedGain;
};

TEST (FocusGainShape, FollowsTheTableOfTheFocusEqSetting)
{
    const GainCase cases[] = {
        { 0.0f, 0.0f, 1.0f, 0.0f },
        { 0.5f, 0.0f, 1.0f, 0.0f }, // the inner range's end: first point of the upper band
        { -0.625f, -15.0f, 0.177828f, 0.822172f },
        { 0.625f, -15.0f, 0.177828f, 0.822172f },
        { -0.75f, -30.0f, 0.0316228f, 0.968377f }, // outer edge of the lower band
        { 0.75f, -30.0f, 0.0316228f, 0.968377f },  // end of the upper band, excluded
        { 1.0f, -30.0f, 0.0316228f, 0.968377f },
        { -1.0f, -30.0f, 0.0316228f, 0.968377f },
    };

    const auto shape = engineShape (false);
    const auto inverted = engineShape (true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        // The ramp is evaluated in single precision: sin near its zero crossing is good to ~1e-6 dB; the
        // table's gains have six significant digits.
        EXPECT_NEAR (shape.getGainDb (c.x), c.db, 1e-4f);
        EXPECT_NEAR (shape.getGain (c.x), c.gain, 1e-6f);
        EXPECT_NEAR (inverted.getGain (c.x), c.invertedGain, 1e-6f);
    }
}

TEST (FocusGainShape, RampsSmoothlyAndMonotonicallyThroughBothBands)
{
    const auto shape = engineShape (false);
    // Independent form of the raised cosine: -att/2 (1 - cos (pi u)) with u the distance into the band.
    for (int i = 0; i <= 100; ++i)
    {
        const double u = i / 100.0;
        const double expected = -15.0 * (1.0 - std::cos (3.14159265358979 * u));
        const float above = float (0.5 + 0.25 * u);
        const float below = float (-0.5 - 0.25 * u);
        // Both band ends fall to the neighbouring rule (0 dB inside, -30 dB beyond) with the same value.
        // Single-precision arguments are off by ~1e-7 rad: far below the 1e-3 dB allowed.
        EXPECT_NEAR (shape.getGainDb (above), expected, 1e-3) << above;
        EXPECT_NEAR (shape.getGainDb (below), expected, 1e-3) << below;
    }
}

TEST (FocusGainShape, RangesMayBeGivenInEitherOrder)
{
    FocusGainShape shape ({ 0.5f, -0.5f }, 30.0f, 0.0f, false);
    // Inside is "between the two, but not end": here end is -0.5.
    EXPECT_EQ (shape.getGainDb (0.0f), 0.0f);
    EXPECT_EQ (shape.getGainDb (0.5f), 0.0f);
    EXPECT_EQ (shape.getGainDb (-0.5f), -30.0f);
}

TEST (FocusGainShape, WithoutTransitionTheInnerEndIsAlreadyAttenuated)
{
    FocusGainShape shape ({ -0.5f, 0.5f }, 12.0f, 0.0f, false);
    EXPECT_EQ (shape.getGainDb (-0.5f), 0.0f);
    EXPECT_EQ (shape.getGainDb (0.4999f), 0.0f);
    EXPECT_EQ (shape.getGainDb (0.5f), -12.0f);
    EXPECT_EQ (shape.getGainDb (-0.5001f), -12.0f);
}

TEST (FocusGainShape, DefaultPassesEveryFiniteValue)
{
    const FocusGainShape shape;
    for (float x : { -1.0e30f, -1.0f, 0.0f, 0.75f, 3.0e38f })
    {
        EXPECT_EQ (shape.getGainDb (x), 0.0f) << x;
        EXPECT_EQ (shape.getGain (x), 1.0f) << x;
    }
    EXPECT_EQ (shape.getLowerTransition().start, -std::numeric_limits<float>::infinity());
    EXPECT_EQ (shape.getUpperTransition().end, std::numeric_limits<float>::infinity());
    EXPECT_FALSE (shape.isInverted());
}

TEST (FocusGainShape, TransitionLengthTakesEffectAtTheNextSetRange)
{
    auto shape = engineShape (false);
    shape.setTransitionLength (0.5f);
    EXPECT_NEAR (shape.getGainDb (0.625f), -15.0f, 1e-4f); // bands still 0.25 wide
    EXPECT_EQ (shape.getUpperTransition().end, 0.75f);

    shape.setRange ({ -0.5f, 0.5f });
    EXPECT_NEAR (shape.getGainDb (0.75f), -15.0f, 1e-4f);
    EXPECT_EQ (shape.getUpperTransition().end, 1.0f);
    EXPECT_EQ (shape.getLowerTransition().start, -1.0f);
}

TEST (FocusGainShape, RejectsNegativeAttenuationAndTransitionAndStaysUnchanged)
{
    const auto expectInvalid = [] (auto&& f, const char* text)
    {
        try
        {
            f();
            ADD_FAILURE() << "no exception; expected " << text;
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ (e.what(), text);
        }
    };

    const char* attenuationText = "Attenuation must be greater or equal than 0";
    const char* transitionText = "Transition length must be greater or equal than 0";
    expectInvalid ([] { FocusGainShape ({ -1.0f, 1.0f }, -1.0f, 0.25f, false); }, attenuationText);
    expectInvalid ([] { FocusGainShape ({ -1.0f, 1.0f }, 30.0f, -0.1f, false); }, transitionText);
    // Both wrong: the attenuation is reported.
    expectInvalid ([] { FocusGainShape ({ -1.0f, 1.0f }, -1.0f, -1.0f, false); }, attenuationText);

    auto shape = engineShape (false);
    expectInvalid ([&] { shape.setAttenuation (-0.01f); }, attenuationText);
    expectInvalid ([&] { shape.setTransitionLength (-0.01f); }, transitionText);
    EXPECT_EQ (shape.getAttenuation(), 30.0f);
    EXPECT_EQ (shape.getTransitionLength(), 0.25f);
    EXPECT_NEAR (shape.getGainDb (0.625f), -15.0f, 1e-4f);
}

TEST (FloatRange, InsideIncludesStartAndExcludesEnd)
{
    EXPECT_TRUE (tavrin::isInside (0.0f, FloatRange { 0.0f, 1.0f }));
    EXPECT_FALSE (tavrin::isInside (1.0f, FloatRange { 0.0f, 1.0f }));
    EXPECT_TRUE (tavrin::isInside (1.0f, FloatRange { 1.0f, 0.0f }));
    EXPECT_FALSE (tavrin::isInside (0.0f, FloatRange { 1.0f, 0.0f }));
    EXPECT_FALSE (tavrin::isInside (2.0f, FloatRange { 0.0f, 1.0f }));
    EXPECT_FALSE (tavrin::isInside (0.0f, FloatRange { 0.0f, 0.0f }));
}
} // namespace
