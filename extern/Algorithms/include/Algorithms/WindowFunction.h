#pragma once

#include "Algorithms/VectorView.h"

namespace tavrin
{
// Fills every element of the view with a window of the view's length.
using WindowFunction = void (*) (VectorView<float> window);

// (1 - cos ((j + 1) 2pi / (N + 1))) / 2: symmetric, and never 0, since both zero end points of the
// period N + 1 are left out.
void hannWindow (VectorView<float> window);

// 1.0 everywhere.
void rectangularWindow (VectorView<float> window);
} // namespace tavrin
