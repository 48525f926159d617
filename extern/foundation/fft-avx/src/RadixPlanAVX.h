#pragma once

// The stages of the radix transform of 2^m points after its first (radix-4) stage, shared by the
// twiddle builder and the passes so that both walk the same plan. Internal linkage: every AVX file
// keeps its own copy.
namespace tavrin::kernels
{
namespace
{
    constexpr int maxRadixStages = 9;

    // Writes the radix (4 or 8) of each stage after the first; returns their count.
    int radixPlan (int m, int* radices)
    {
        int consumed = 2, count = 0;
        while (consumed < m)
        {
            const int rem = m - consumed;
            const bool eight = rem == 3 || (rem > 4 && consumed >= 3 && m <= 11) || (consumed == 4 && (m & 1) != 0);
            radices[count++] = eight ? 8 : 4;
            consumed += eight ? 3 : 2;
        }
        return count;
    }
} // namespace
} // namespace tavrin::kernels
