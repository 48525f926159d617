#pragma once

#include <string>
#include <vector>

namespace tavrin
{
// A piecewise-linear mapping between a value range and proportions 0 to 1, through points kept sorted by
// ascending proportion. Values are expected to ascend with the proportions; the scale does not enforce it.
class ScaleDescription
{
public:
    struct Point
    {
        float value = 0.0f;
        float proportion = -1.0f;
    };

    ScaleDescription (float minimumValue, float maximumValue);
    ScaleDescription (const ScaleDescription&) = default;
    ScaleDescription& operator= (const ScaleDescription&) = default;
    virtual ~ScaleDescription() = default;

    // False for a proportion outside [0, 1] (or not a number), and, once the scale holds three or more
    // points, for a value outside the first and last points' values.
    bool addPoint (Point point);

    float proportionToValue (float proportion) const;
    float valueToProportion (float value) const;

    int getNumPoints() const noexcept { return (int) points.size(); }
    Point getPoint (int index) const noexcept;
    float getStartValue() const noexcept;
    float getEndValue() const noexcept;

private:
    std::vector<Point> points;
    std::string text;
};
} // namespace tavrin
