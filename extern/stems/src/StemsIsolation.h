#pragma once

#include "Algorithms/VectorView.h"

namespace tavrin
{
// Four work vectors of at least the stem's length, reused for every stem and channel.
struct IsolationScratch
{
    VectorView<float> a, b, c, t;
};

// Refines a stem's magnitudes S against the mixture's magnitudes X, bin by bin, with the isolation v in
// (0, 1]: with D = (X - S)^2 + eps, P = S^2 / D, Q = X^2 / D, R = Q P / (P + 1) and
// G = sqrt (R^2 + 0.7212 R) / (Q + eps), S becomes (1 - v) S + v G S. A stem that takes the whole
// mixture keeps G near 1; silence stays silence. Runs on the dispatched vector kernels; no allocation.
void applyIsolation (VectorView<float> stemMagnitudes,
                     VectorView<const float> mixtureMagnitudes,
                     float isolation,
                     const IsolationScratch& scratch);
} // namespace tavrin
