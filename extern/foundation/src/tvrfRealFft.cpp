#include "tvrfRealFft.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace tavrin::portable
{
namespace
{
    // Layout of the float table for n = 2^order, m = n/2 complex points:
    //   [0, 2 x twiddleCount)  W_m^k = e^(-2 pi i k / m) as (cos, -sin) for k < 3m/4 (radix-4 stages)
    //   then n/4 + 1 floats    cos (2 pi k / n) for k = 0 .. n/4 (the split step; sin is read mirrored)
    int twiddleCount (int m) { return 3 * m / 4; }

    int halfBits (int order) { return (order - 1) / 2; } // bits of the reversal table, for m = 2^(order-1)

    // Radix-4 decimation-in-frequency butterflies, two radix-2 stages (spans 2q and q) at a time;
    // storing the outputs as (0, 2, 1, 3) keeps the overall output order bit-reversed.
    void radix4Stages (float* a, int m, const float* w, int& q)
    {
        int stride = 1;
        for (q = m / 4; q >= 1; q /= 4, stride *= 4)
        {
            const int block = 4 * q;
            for (int j = 0; j < q; ++j)
            {
                const float* w1 = w + 2 * (j * stride);
                const float* w2 = w + 2 * (2 * j * stride);
                const float* w3 = w + 2 * (3 * j * stride);
                const float w1r = w1[0], w1i = w1[1], w2r = w2[0], w2i = w2[1], w3r = w3[0], w3i = w3[1];

                for (int b = j; b < m; b += block)
                {
                    float* p0 = a + 2 * b;
                    float* p1 = p0 + 2 * q;
                    float* p2 = p1 + 2 * q;
                    float* p3 = p2 + 2 * q;

                    const float t0r = p0[0] + p2[0], t0i = p0[1] + p2[1];
                    const float t1r = p0[0] - p2[0], t1i = p0[1] - p2[1];
                    const float t2r = p1[0] + p3[0], t2i = p1[1] + p3[1];
                    const float t3r = p1[0] - p3[0], t3i = p1[1] - p3[1];

                    p0[0] = t0r + t2r;
                    p0[1] = t0i + t2i;

                    const float ur = t0r - t2r, ui = t0i - t2i;       // x W^2j
                    const float vr = t1r + t3i, vi = t1i - t3r;       // (t1 - i t3) x W^j
                    const float sr = t1r - t3i, si = t1i + t3r;       // (t1 + i t3) x W^3j
                    if (j == 0)
                    {
                        p1[0] = ur, p1[1] = ui;
                        p2[0] = vr, p2[1] = vi;
                        p3[0] = sr, p3[1] = si;
                    }
                    else
                    {
                        p1[0] = ur * w2r - ui * w2i, p1[1] = ur * w2i + ui * w2r;
                        p2[0] = vr * w1r - vi * w1i, p2[1] = vr * w1i + vi * w1r;
                        p3[0] = sr * w3r - si * w3i, p3[1] = sr * w3i + si * w3r;
                    }
                }
            }
        }
    }

    // In-place permutation by bit reversal of the complex index (order - 1 bits), with the table of
    // the reversals of the lower half of the bits.
    void bitReverse (float* a, int order, const int* reversal)
    {
        const int bits = order - 1;
        const int h = halfBits (order);
        const int half = 1 << h;
        const int middle = bits - 2 * h; // 0 or 1 bit between the halves
        const int shiftHigh = h + middle;

        for (int hi = 0; hi < half; ++hi)
            for (int c = 0; c < (1 << middle); ++c)
                for (int lo = 0; lo < half; ++lo)
                {
                    const int i = (hi << shiftHigh) | (c << h) | lo;
                    const int r = (reversal[lo] << shiftHigh) | (c << h) | reversal[hi];
                    if (r > i)
                    {
                        float* x = a + 2 * i;
                        float* y = a + 2 * r;
                        const float xr = x[0], xi = x[1];
                        x[0] = y[0], x[1] = y[1];
                        y[0] = xr, y[1] = xi;
                    }
                }
    }

    // Forward complex DFT of m = 2^(order-1) interleaved points, in place, natural order.
    void complexForward (float* a, int order, const int* reversal, const float* table)
    {
        const int m = 1 << (order - 1);
        int q = 0;
        radix4Stages (a, m, table, q);
        if (((order - 1) & 1) != 0) // odd number of radix-2 stages: the last one (span 1) on its own
            for (int b = 0; b < m; b += 2)
            {
                float* p = a + 2 * b;
                const float xr = p[0], xi = p[1];
                p[0] = xr + p[2], p[1] = xi + p[3];
                p[2] = xr - p[2], p[3] = xi - p[3];
            }
        bitReverse (a, order, reversal);
    }
} // namespace

int rfftReversalCount (int order) { return 1 << halfBits (order); }

int rfftTableCount (int order)
{
    const int n = 1 << order;
    return 2 * twiddleCount (n / 2) + n / 4 + 1;
}

void rfftBuildTables (int order, int* reversal, float* table)
{
    const int h = halfBits (order);
    for (int i = 0; i < (1 << h); ++i)
    {
        int r = 0;
        for (int b = 0; b < h; ++b)
            r |= ((i >> b) & 1) << (h - 1 - b);
        reversal[i] = r;
    }

    const int n = 1 << order, m = n / 2;
    const double twoPi = 6.283185307179586476925286766559;
    for (int k = 0; k < twiddleCount (m); ++k)
    {
        const double angle = twoPi * k / m;
        table[2 * k] = float (std::cos (angle));
        table[2 * k + 1] = float (-std::sin (angle));
    }
    float* splitCos = table + 2 * twiddleCount (m);
    const int quarter = n / 4;
    for (int k = 0; k <= quarter; ++k)
        splitCos[k] = float (std::cos (twoPi * k / n));
}

void rfftForwardInPlace (float* a, int order, const int* reversal, const float* table)
{
    const int n = 1 << order, m = n / 2, quarter = n / 4;
    complexForward (a, order, reversal, table);

    // z[j] = x[2j] + i x[2j+1] with Z = DFT_m (z): X(k) = E + W^k O, X(m - k) = conj (E - W^k O), with
    // E = (Z(k) + conj Z(m-k)) / 2, O = (Z(k) - conj Z(m-k)) / 2i and W = e^(-2 pi i / n).
    const float* splitCos = table + 2 * twiddleCount (m);
    const float z0r = a[0], z0i = a[1];
    a[0] = z0r + z0i;
    a[1] = z0r - z0i;
    for (int k = 1; k < m - k; ++k)
    {
        float* pk = a + 2 * k;
        float* pm = a + 2 * (m - k);
        const float er = 0.5f * (pk[0] + pm[0]), ei = 0.5f * (pk[1] - pm[1]);
        const float orr = 0.5f * (pk[1] + pm[1]), oi = 0.5f * (pm[0] - pk[0]);
        const float c = splitCos[k], s = splitCos[quarter - k];
        const float tr = c * orr + s * oi, ti = c * oi - s * orr;
        pk[0] = er + tr, pk[1] = ei + ti;
        pm[0] = er - tr, pm[1] = ti - ei;
    }
    if (m >= 2) // X(n/4) = conj Z(m/2)
        a[m + 1] = -a[m + 1];
}

void rfftInverseInPlace (float* a, int order, const int* reversal, const float* table, float scale)
{
    const int n = 1 << order, m = n / 2, quarter = n / 4;
    const float* splitCos = table + 2 * twiddleCount (m);

    // Back to Z (scaled), stored conjugated: the inverse complex DFT is conj (DFT (conj Z)).
    const float x0 = a[0], xm = a[1];
    a[0] = scale * (x0 + xm);
    a[1] = -scale * (x0 - xm);
    for (int k = 1; k < m - k; ++k)
    {
        float* pk = a + 2 * k;
        float* pm = a + 2 * (m - k);
        const float er = scale * (pk[0] + pm[0]), ei = scale * (pk[1] - pm[1]);
        const float dr = scale * (pk[0] - pm[0]), di = scale * (pk[1] + pm[1]);
        const float c = splitCos[k], s = splitCos[quarter - k];
        const float orr = c * dr - s * di, oi = c * di + s * dr; // O = conj (W^k) D
        pk[0] = er - oi, pk[1] = -ei - orr;
        pm[0] = er + oi, pm[1] = ei - orr;
    }
    if (m >= 2)
    {
        a[m] *= 2.0f * scale;
        a[m + 1] *= 2.0f * scale;
    }

    complexForward (a, order, reversal, table);
    for (int i = 1; i < n; i += 2)
        a[i] = -a[i];
}

// --- kernel form ---------------------------------------------------------------------------------

namespace
{
    constexpr int headerBytes = 64; // the transform description, padded so that the tables stay aligned

    long long specBytes (int order)
    {
        return headerBytes + 64LL * ((rfftReversalCount (order) * 4LL + 63) / 64) + rfftTableCount (order) * 4LL;
    }

    bool orderSupported (int order) { return order >= 1 && order <= 30 && specBytes (order) <= INT_MAX; }
} // namespace

kernels::KernelStatus rfftKernelGetSize (int order, int flag, int* specSize, int* initSize, int* workSize)
{
    namespace status = kernels::status;
    if (specSize == nullptr || initSize == nullptr || workSize == nullptr)
        return status::nullPointer;
    if (flag != rfftNoScaling)
        return status::fftFlag;
    if (! orderSupported (order))
        return status::fftOrder;
    *specSize = int (specBytes (order));
    *initSize = 0; // the tables are built straight into the caller's description memory
    *workSize = 0; // both directions run in place in the destination
    return status::ok;
}

kernels::KernelStatus rfftKernelInit (RfftKernelSpec** spec, int order, int flag, uint8_t* specMemory)
{
    namespace status = kernels::status;
    if (spec == nullptr || specMemory == nullptr)
        return status::nullPointer;
    if (flag != rfftNoScaling)
        return status::fftFlag;
    if (! orderSupported (order))
        return status::fftOrder;

    auto* reversal = reinterpret_cast<int*> (specMemory + headerBytes);
    auto* table = reinterpret_cast<float*> (specMemory + headerBytes + 64 * ((rfftReversalCount (order) * 4 + 63) / 64));
    rfftBuildTables (order, reversal, table);
    *spec = new (specMemory) RfftKernelSpec { order, reversal, table };
    return status::ok;
}

kernels::KernelStatus rfftKernelForward (const float* src, float* dst, const RfftKernelSpec* spec)
{
    if (src == nullptr || dst == nullptr || spec == nullptr)
        return kernels::status::nullPointer;
    if (src != dst)
        std::memcpy (dst, src, sizeof (float) << spec->order);
    rfftForwardInPlace (dst, spec->order, spec->reversal, spec->table);
    return kernels::status::ok;
}

kernels::KernelStatus rfftKernelInverse (const float* src, float* dst, const RfftKernelSpec* spec)
{
    if (src == nullptr || dst == nullptr || spec == nullptr)
        return kernels::status::nullPointer;
    if (src != dst)
        std::memcpy (dst, src, sizeof (float) << spec->order);
    rfftInverseInPlace (dst, spec->order, spec->reversal, spec->table, 1.0f);
    return kernels::status::ok;
}
} // namespace tavrin::portable
