#include "RadixPlanAVX.h"
#include "foundation/fft/RfftAVX.h"

#include <cmath>
#include <cstdint>

// The twiddle tables of the real FFT, read from quarter-wave sine tables S_T (S_T[k] = sin (2 pi k /
// 2^T), k = 0 .. 2^T / 4) so that every stored value is a table entry or its negation.
namespace tavrin::kernels
{
namespace
{
    float* alignUp (float* p) { return reinterpret_cast<float*> ((reinterpret_cast<uintptr_t> (p) + 31) & ~uintptr_t (31)); }

    // cos and -sin of the angle 2 pi a / 2^T, 0 <= a < 2^T, by quadrant; q = 2^T / 4.
    struct Root
    {
        float re, im;
    };

    Root rootAt (const float* s, int64_t q, int64_t a)
    {
        if (a <= q)
            return { s[q - a], -s[a] };
        if (a <= 2 * q)
            return { -s[a - q], -s[2 * q - a] };
        if (a <= 3 * q)
            return { -s[3 * q - a], s[a - 2 * q] };
        return { s[a - 3 * q], s[4 * q - a] };
    }
} // namespace

float* fftComputeTwiddles_AVX (int order, float* out)
{
    const int64_t n = int64_t (1) << order, quarter = n / 4;
    if (order > 10)
    {
        const double step = 6.283185307179586 / double (n);
        for (int64_t k = 0; k <= n / 8; ++k)
            out[k] = float (std::sin (step * double (k)));
        for (int64_t k = n / 8 + 1; k <= quarter; ++k)
            out[k] = float (std::cos (step * double (quarter - k)));
    }
    else
    {
        for (int64_t k = 0; k < quarter; ++k)
            out[k] = fftSineTable[k << (10 - order)];
        out[quarter] = 1.0f;
    }
    return alignUp (out + quarter + 1);
}

// Stage by stage after the first: for each group of G positions j (4 in the length-16 stage, else 8)
// and each power p = 1 .. r-1, the G real parts of W_L^(p j), then their G imaginary parts.
float* cfftTwiddles_AVX (int m, const float* sine, int sineOrder, float* out)
{
    if (m <= 3)
        return out;
    int radices[maxRadixStages];
    const int stages = radixPlan (m, radices);
    const int64_t quarter = (int64_t (1) << sineOrder) / 4;
    float* w = out;
    int64_t length = 4;
    for (int stage = 0; stage < stages; ++stage)
    {
        const int r = radices[stage];
        length *= r;
        const int64_t span = length / r, stride = (int64_t (1) << sineOrder) / length;
        const int64_t group = length == 16 ? 4 : 8;
        for (int64_t j0 = 0; j0 < span; j0 += group)
            for (int p = 1; p < r; ++p)
            {
                for (int64_t j = j0; j < j0 + group; ++j)
                    w[j - j0] = rootAt (sine, quarter, p * j * stride).re;
                for (int64_t j = j0; j < j0 + group; ++j)
                    w[group + j - j0] = rootAt (sine, quarter, p * j * stride).im;
                w += 2 * group;
            }
    }
    return alignUp (out + (int64_t (2) << m));
}

namespace
{
    enum class SplitTable
    {
        split,
        merge
    };

    float* buildSplitTable (SplitTable kind, int order, const float* sine, int sineOrder, float* out)
    {
        const int64_t n = int64_t (1) << order, quarter = n / 4, e = int64_t (1) << (sineOrder - order);
        const auto entry = [&] (int64_t k, float* at) {
            const float c = sine[e * (quarter - k)], s = sine[e * k];
            if (kind == SplitTable::split)
            {
                at[0] = 0.5f * c;
                at[1] = float (0.5 - 0.5 * double (s));
            }
            else
            {
                at[0] = c;
                at[1] = -s;
            }
        };

        if (n <= 8)
        {
            for (int64_t k = 0; k < quarter; ++k)
                entry (k, out + 2 * k);
            return alignUp (out + 4);
        }
        if (n < (int64_t (1) << 19))
        {
            // Pairs exchanged: entries 0, 1, 2, 3, ... hold k = 2, 1, 4, 3, ...
            for (int64_t t = 0; 2 * t < quarter; ++t)
            {
                entry (2 * t + 2, out + 4 * t);
                entry (2 * t + 1, out + 4 * t + 2);
            }
            return alignUp (out + 2 * quarter);
        }

        // Two levels: W_N^k for k = 1 .. 1024 (pairs exchanged), then W_N^(1024 q) for q < N / 4096.
        for (int64_t t = 0; t < 512; ++t)
        {
            const int64_t k0 = 2 * t + 2, k1 = 2 * t + 1;
            out[4 * t] = sine[e * (quarter - k0)];
            out[4 * t + 1] = -sine[e * k0];
            out[4 * t + 2] = sine[e * (quarter - k1)];
            out[4 * t + 3] = -sine[e * k1];
        }
        float* coarse = out + 2048;
        for (int64_t q = 0; q < n / 4096; ++q)
        {
            coarse[2 * q] = sine[e * (quarter - 1024 * q)];
            coarse[2 * q + 1] = 0.0f - sine[e * 1024 * q];
        }
        return alignUp (coarse + 2 * (n / 4096));
    }
} // namespace

float* rfftSplitTwiddles_AVX (int order, const float* sine, int sineOrder, float* out)
{
    return buildSplitTable (SplitTable::split, order, sine, sineOrder, out);
}

float* rfftMergeTwiddles_AVX (int order, const float* sine, int sineOrder, float* out)
{
    return buildSplitTable (SplitTable::merge, order, sine, sineOrder, out);
}
} // namespace tavrin::kernels
