/*
 * Reshapes one stem's magnitudes in place with a gain computed per bin from the stem and the
 * mixture. The intermediate terms build up in four scratch vectors, and the gained copy is then
 * blended with the untouched magnitudes by the isolation amount.
 */
#include "StemsIsolation.h"

#include <cfloat>
#include <cstring>

namespace tavrin
{
void applyIsolation (VectorView<float> stemMagnitudes,
                     VectorView<const float> mixtureMagnitudes,
                     float isolation,
                     const IsolationScratch& scratch)
{
    const auto n = stemMagnitudes.size();

    if (n == 0)
        return;

    // Keeps both divisors above zero, where the stem equals the mixture and where the mixture is
    // silent.
    constexpr float epsilon = FLT_EPSILON;
    const VectorView<float> a { scratch.a.data(), n };
    const VectorView<float> b { scratch.b.data(), n };
    const VectorView<float> c { scratch.c.data(), n };
    const VectorView<float> t { scratch.t.data(), n };
    // s views the same memory as stemMagnitudes, so it holds the original S only until the blend
    // at the end starts writing.
    const VectorView<const float> s { stemMagnitudes.data(), n };
    const VectorView<const float> x { mixtureMagnitudes.data(), n };

    // The kernel order is part of the result's rounding: keep it.
    std::memcpy (a.data(), s.data(), n * sizeof (float));
    a.square(); // S^2
    std::memcpy (b.data(), x.data(), n * sizeof (float));
    b.subtract (s);
    b.square(); // (X - S)^2
    std::memcpy (c.data(), x.data(), n * sizeof (float));
    c.square(); // X^2
    b.add (epsilon); // D
    a.divide (b); // P
    c.divide (b); // Q
    std::memcpy (t.data(), a.data(), n * sizeof (float));
    t.add (1.0f);
    a.divide (t);
    a.multiply (c); // R
    std::memcpy (t.data(), a.data(), n * sizeof (float));
    t.multiply (0.7212f);
    a.square();
    a.add (t);
    a.sqrt();
    c.add (epsilon);
    // For X = 1 and S = 0.5, P is 1, Q is 4 and R is 2, so G is sqrt (5.4424) / 4, about 0.583.
    // Isolation 1 then gives 0.292, isolation 0.5 gives 0.396.
    a.divide (c); // G
    a.multiply (isolation);
    std::memcpy (t.data(), s.data(), n * sizeof (float));
    t.multiply (a); // v G S
    // This must follow the copy of S into t, because it overwrites the values that s reads.
    stemMagnitudes.multiply (1.0f - isolation);
    stemMagnitudes.add (t);
}
} // namespace tavrin
