#pragma once

namespace tavrin
{
// A pair of floats {start, end}; the Focus EQ keeps its frequency and azimuth ranges in it. Either end
// may be the larger: users decide what "inside" means.
class FloatRange
{
public:
    FloatRange() = default;
    FloatRange (float rangeStart, float rangeEnd) : start (rangeStart), end (rangeEnd) {}
    FloatRange (const FloatRange&) = default;
    FloatRange& operator= (const FloatRange&) = default;
    virtual ~FloatRange() = default;

    float start = 0.0f;
    float end = 0.0f;
};

// x lies between start and end, both included, in whichever order they are given, and is not end itself:
// for start < end that is [start, end).
inline bool isInside (float x, const FloatRange& range)
{
    const bool between = range.start <= range.end ? (x >= range.start && x <= range.end)
                                                  : (x >= range.end && x <= range.start);
    return between && x != range.end;
}
} // namespace tavrin

using tavrin::FloatRange;
