#include "ui-toolkit/animation/Easings.h"

#include <algorithm>
#include <cmath>

namespace tavrin::animation::Easings
{
namespace
{
    // One coordinate of the curve and its derivative; the end points are 0 and 1.
    struct BezierAxis
    {
        double c1, c2;

        double at (double t) const
        {
            const auto u = 1.0 - t;
            return 3.0 * u * u * t * c1 + 3.0 * u * t * t * c2 + t * t * t;
        }

        double slope (double t) const
        {
            const auto u = 1.0 - t;
            return 3.0 * u * u * c1 + 6.0 * u * t * (c2 - c1) + 3.0 * t * t * (1.0 - c2);
        }
    };

    // The curve parameter t at which x (t) = x. With control abscissas in [0, 1] x is non-decreasing, so
    // bisection always converges; Newton's steps speed it up where the slope allows.
    double solveForParameter (const BezierAxis& x, double target)
    {
        double lo = 0.0, hi = 1.0, t = target;

        for (int i = 0; i < 8; ++i)
        {
            const auto error = x.at (t) - target;

            if (std::abs (error) < 1.0e-12)
                return t;

            const auto d = x.slope (t);

            if (std::abs (d) < 1.0e-9)
                break;

            t -= error / d;

            if (t < 0.0 || t > 1.0)
                break;
        }

        t = target;

        for (int i = 0; i < 60; ++i)
        {
            const auto value = x.at (t);

            if (std::abs (value - target) < 1.0e-12)
                break;

            (value < target ? lo : hi) = t;
            t = 0.5 * (lo + hi);
        }

        return t;
    }
} // namespace

Easing createCubicBezier (float x1, float y1, float x2, float y2)
{
    const BezierAxis x { std::clamp ((double) x1, 0.0, 1.0), std::clamp ((double) x2, 0.0, 1.0) };
    const BezierAxis y { (double) y1, (double) y2 };

    return [x, y] (float progress) -> float {
        // Exact ends, and progress outside [0, 1] (or not a number) held at the nearer end.
        if (! (progress > 0.0f))
            return 0.0f;

        if (progress >= 1.0f)
            return 1.0f;

        return (float) y.at (solveForParameter (x, (double) progress));
    };
}

Easing createEase()
{
    return createCubicBezier (0.25f, 0.1f, 0.25f, 1.0f);
}

Easing createLinear()
{
    return [] (float progress) { return progress; };
}
} // namespace tavrin::animation::Easings
