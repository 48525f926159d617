#include "ui-toolkit/ScaleDescription.h"

#include <algorithm>
#include <cmath>

namespace tavrin
{
ScaleDescription::ScaleDescription (float minimumValue, float maximumValue)
{
    addPoint ({ minimumValue, 0.0f });
    addPoint ({ maximumValue, 1.0f });
}

bool ScaleDescription::addPoint (Point point)
{
    // Written so that a NaN proportion fails the test. A NaN value is refused too: it would compare
    // false with everything and break the search of the mappings.
    if (! (point.proportion >= 0.0f && point.proportion <= 1.0f) || std::isnan (point.value))
        return false;

    if (points.size() > 2 && (point.value < points.front().value || point.value > points.back().value))
        return false;

    points.push_back (point);
    std::stable_sort (points.begin(), points.end(),
                      [] (const Point& a, const Point& b) { return a.proportion < b.proportion; });
    return true;
}

float ScaleDescription::proportionToValue (float proportion) const
{
    // A NaN proportion is taken as the start of the scale.
    const auto p = std::isnan (proportion) ? 0.0f : std::clamp (proportion, 0.0f, 1.0f);

    for (size_t i = 1; i < points.size(); ++i)
    {
        const auto& lo = points[i - 1];
        const auto& hi = points[i];

        if (lo.proportion <= p && p <= hi.proportion)
        {
            if (hi.proportion == lo.proportion)
                return lo.value;

            return lo.value + (p - lo.proportion) / (hi.proportion - lo.proportion) * (hi.value - lo.value);
        }
    }

    return 0.0f;
}

float ScaleDescription::valueToProportion (float value) const
{
    if (points.empty() || std::isnan (value))
        return 0.0f;

    if (value <= points.front().value)
        return 0.0f;

    if (value >= points.back().value)
        return 1.0f;

    // Here first value < v < last value, so even where the values do not ascend the chain of points
    // crosses v upwards somewhere, and the first such segment is found.
    for (size_t i = 1; i < points.size(); ++i)
    {
        const auto& lo = points[i - 1];
        const auto& hi = points[i];

        if (lo.value <= value && value <= hi.value)
        {
            if (hi.value == lo.value)
                return lo.proportion;

            return lo.proportion + (value - lo.value) / (hi.value - lo.value) * (hi.proportion - lo.proportion);
        }
    }

    return 0.0f;
}

ScaleDescription::Point ScaleDescription::getPoint (int index) const noexcept
{
    if (index < 0 || index >= getNumPoints())
        return {};

    return points[(size_t) index];
}

float ScaleDescription::getStartValue() const noexcept
{
    return points.empty() ? 0.0f : points.front().value;
}

float ScaleDescription::getEndValue() const noexcept
{
    return points.empty() ? 0.0f : points.back().value;
}
} // namespace tavrin
