/*
 * Keeps what the FFT classes share whatever their backend: the sizes, the window and the rule that
 * turns a length into an order. The base destructor frees the window, but the derived init
 * allocates it, with blockSize floats. Both window writers fill that memory in place, so they may
 * run only after the allocation.
 */
#include "foundation/CtvrfFFT.h"

#include "foundation/tvrfDispatch.h"

#include <cmath>
#include <cstdint>
#include <cstring>

CtvrfFFT_If::CtvrfFFT_If (int fftSizeToUse, int blockSizeToUse, int windowTypeToUse)
    : fftSize (fftSizeToUse), blockSize (blockSizeToUse), windowType (windowTypeToUse)
{
}

CtvrfFFT_If::~CtvrfFFT_If() { tvrf().freeFloats (&window); }

void CtvrfFFT_If::setWindow (const float* values)
{
    // Null does not restore the built-in shape: it zeroes the window.
    if (values != nullptr)
        std::memcpy (window, values, size_t (blockSize) * sizeof (float));
    else
        tvrf().zero (window, blockSize);
}

int CtvrfFFT_If::getOrder (int n)
{
    int order = 0;
    // Rounds up to the next power of two: 512 and 500 both give 9, and 1 or less gives 0. The
    // 64-bit shift lets the loop end for n above 2^30.
    while ((int64_t (1) << order) < n)
        ++order;
    return order;
}

void CtvrfFFT_If::fillWindow (int type)
{
    // Single precision throughout, with these two constants.
    constexpr float pi = 3.1415927f;
    constexpr float twoPi = 6.2831855f;
    const int n = blockSize;
    float* w = window;

    switch (type)
    {
        case tvrfWindowRectangular:
            for (int j = 0; j < n; ++j)
                w[j] = 1.0f;
            break;
        case tvrfWindowSine:
            // Using j + 1 over n + 1 keeps the end samples above zero: n = 3 gives about 0.707, 1,
            // 0.707.
            for (int j = 0; j < n; ++j)
                w[j] = std::sin (float (j + 1) * pi / float (n + 1));
            break;
        case tvrfWindowHann:
            for (int j = 0; j < n; ++j)
                w[j] = (1.0f - std::cos (float (j + 1) * twoPi / float (n + 1))) / 2.0f;
            break;
        case tvrfWindowHamming:
            for (int j = 0; j < n; ++j)
                w[j] = 0.54f - 0.46f * std::cos (float (j) * twoPi / float (n - 1));
            break;
        case tvrfWindowBlackman:
            for (int j = 0; j < n; ++j)
                w[j] = 0.42f - 0.5f * std::cos (float (j) * twoPi / float (n - 1))
                       + 0.08f * std::cos (float (2 * j) * twoPi / float (n - 1));
            break;
        case tvrfWindowTriangular:
        case tvrfWindowSquaredTriangular:
        {
            const float b = float (n - 1) / 2.0f;
            // Fills both halves from the ends inwards. For n = 5, b is 2 and the window is 0, 0.5,
            // 1, 0.5, 0, where the 1 comes from the odd-length case below.
            for (int j = 0; j < n / 2; ++j)
            {
                float v = 1.0f - (b - float (j)) / b;
                if (type == tvrfWindowSquaredTriangular)
                    v *= v;
                w[j] = v;
                w[n - 1 - j] = v;
            }
            if ((n & 1) != 0)
                w[n / 2] = 1.0f;
            break;
        }
        default:
            // Type 7, and any unknown type, so that an unknown type never windows with stale memory.
            tvrf().zero (w, n);
            break;
    }
}
