/*
 * Writes analysis windows into the caller's view in place; an empty view is left as it is.
 */
#include "Algorithms/WindowFunction.h"

#include <cmath>

namespace tavrin
{
// Size 3 gives period 4 and the values 0.5, 1, 0.5.
void hannWindow (VectorView<float> window)
{
    const float twoPi = 6.2831855f;
    const float period = float (window.size() + 1);
    for (size_t j = 0; j < window.size(); ++j)
        window[j] = (1.0f - std::cos (float (j + 1) * twoPi / period)) / 2.0f;
}

void rectangularWindow (VectorView<float> window)
{
    window.fill (1.0f);
}
} // namespace tavrin
