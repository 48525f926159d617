#pragma once

#include <algorithm>
#include <cmath>

namespace tavrin::detail
{
// Modified Bessel function of the first kind, order 0, by its power series.
inline double besselI0 (double x)
{
    double sum = 1.0;
    double term = 1.0;
    double k = 1.0;
    do
    {
        const double factor = x / 2.0 / k;
        term *= factor * factor;
        k += 1.0;
        sum += term;
    } while (term >= 1.0e-21 * sum);
    return sum;
}

// Entry i (i >= 1) of one wing of the Kaiser-windowed sinc: i / samplesPerZeroCrossing input frames
// from the centre, over a wing of tableSize entries.
inline double kaiserSincEntry (int i, int tableSize, int samplesPerZeroCrossing, double cutoff, double beta, double i0OfBeta)
{
    constexpr double pi = double (3.1415927f);
    const double x = double (i) / double (samplesPerZeroCrossing);
    const double sinc = std::sin (pi * x * cutoff) / (pi * x);
    const double r = double (i) / double (tableSize - 1);
    const double window = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / i0OfBeta;
    return window * sinc;
}
} // namespace tavrin::detail
