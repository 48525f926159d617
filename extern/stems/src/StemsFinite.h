#pragma once

#include "Algorithms/VectorView.h"

namespace tavrin
{
// Whether every value is finite (no infinity, no NaN of any sign or payload). Reads the bits only, so
// it raises no floating-point exception and does not depend on the rounding or denormal modes; four
// values at a time on x86-64. No allocation.
bool allFinite (VectorView<const float> values);
} // namespace tavrin
