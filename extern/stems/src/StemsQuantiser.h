#pragma once

#include <cstddef>

namespace tavrin
{
// The stems engine's 16-bit framing: samples[i] becomes roundf ((samples[i] + dither[i]) x 32767) /
// 32767 (the last step a product with the float 1 / 32767), halves rounded away from zero, bit for bit
// as that scalar formula, for every float (an infinity stays one). Four samples at a time on x86-64.
void quantiseTo16Bits (float* samples, const float* dither, size_t n);
} // namespace tavrin
