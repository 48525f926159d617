#include "StemsIsolation.h"

#include "Algorithms/VectorView.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace
{
using tavrin::VectorView;

// The refinement in double precision, with the float constants the engine uses.
double referenceIsolation (double s, double x, double v)
{
    const double epsilon = FLT_EPSILON;
    const double d = (x - s) * (x - s) + epsilon;
    const double p = s * s / d;
    const double q = x * x / d;
    const double r = q * p / (p + 1.0);
    const double g = std::sqrt (r * r + (double) 0.7212f * r) / (q + epsilon);
    return (1.0 - v) * s + v * g * s;
}

std::vector<float> refine (std::vector<float> stem, const std::vector<float>& mixture, float isolation)
{
    const auto n = stem.size();
    std::vector<float> a (n), b (n), c (n), t (n);
    tavrin::applyIsolation ({ stem.data(), n }, { mixture.data(), n }, isolation,
                            { { a.data(), n }, { b.data(), n }, { c.data(), n }, { t.data(), n } });
    return stem;
}

// Magnitudes as the unscaled 4096-point transforms give them: from silence to a few thousand, with a
// stem that is all, part, none or more of the mixture.
struct Pair
{
    float stem, mixture;
};

const std::vector<Pair> pairs {
    { 0.0f, 0.0f }, { 0.0f, 1.0f }, { 1.0f, 0.0f }, { 1.0f, 1.0f }, { 0.25f, 1.0f }, { 0.5f, 1.0f }, { 0.99f, 1.0f },
    { 1.5f, 1.0f }, { 3.0e-4f, 1.0e-3f }, { 1.0e-6f, 2.0e-6f }, { 100.0f, 400.0f }, { 399.0f, 400.0f },
    { 4000.0f, 4000.0f }, { 1200.0f, 4096.0f }, { 7.0f, 0.5f }, { 1.0e-3f, 250.0f },
};

// The float kernels round every step; each step is well conditioned (the one difference, X - S, is
// exact when the two are close), so ten-odd roundings of 2^-24 stay below 2e-6 of the result. Where
// S = X the mixture divided by the tiny D reaches 1e14, still far from the float range.
TEST (StemsIsolation, MatchesADoublePrecisionReference)
{
    std::vector<float> stems, mixtures;

    for (const auto& pair : pairs)
    {
        stems.push_back (pair.stem);
        mixtures.push_back (pair.mixture);
    }

    for (const auto isolation : { 0.05f, 0.3f, 0.5f, 0.8f, 1.0f })
    {
        const auto refined = refine (stems, mixtures, isolation);

        for (size_t i = 0; i < pairs.size(); ++i)
        {
            const auto expected = referenceIsolation (pairs[i].stem, pairs[i].mixture, isolation);
            EXPECT_NEAR (refined[i], expected, 2.0e-6 * std::abs (expected) + 1.0e-30)
                << "S " << pairs[i].stem << ", X " << pairs[i].mixture << ", isolation " << isolation;
        }
    }
}

TEST (StemsIsolation, SilenceStaysSilentAtAnyIsolation)
{
    const std::vector<float> silence (64, 0.0f);

    for (const auto isolation : { 0.0f, 0.01f, 0.5f, 1.0f })
        for (const auto value : refine (silence, silence, isolation))
            ASSERT_EQ (value, 0.0f) << "isolation " << isolation;
}

TEST (StemsIsolation, IsolationZeroLeavesTheMagnitudesUnchanged)
{
    std::vector<float> stems, mixtures;

    for (const auto& pair : pairs)
    {
        stems.push_back (pair.stem);
        mixtures.push_back (pair.mixture);
    }

    EXPECT_EQ (refine (stems, mixtures, 0.0f), stems);
}

// A stem that is the whole mixture is kept (G near 1); a small share of the mixture is pushed down.
TEST (StemsIsolation, KeepsAWholeStemAndAttenuatesAShare)
{
    const auto refined = refine ({ 2.0f, 0.5f }, { 2.0f, 2.0f }, 1.0f);
    EXPECT_NEAR (refined[0], 2.0f, 1.0e-5f);
    EXPECT_LT (refined[1], 0.5f * 0.5f);
}
} // namespace
