#pragma once

#include <functional>

namespace tavrin::animation
{
// An easing maps progress in [0, 1] to an eased value, 0 at 0 and 1 at 1.
using Easing = std::function<float (float)>;

namespace Easings
{
    // The curve from (0, 0) to (1, 1) with control points (x1, y1) and (x2, y2), as CSS's cubic-bezier().
    // x1 and x2 are limited to [0, 1] so that the curve is a function of progress.
    Easing createCubicBezier (float x1, float y1, float x2, float y2);

    // CSS's "ease", cubic-bezier (0.25, 0.1, 0.25, 1.0): what value animators apply to their progress
    // when no other easing is given.
    Easing createEase();

    Easing createLinear();
} // namespace Easings
} // namespace tavrin::animation
