/*
 * Computes unnormalised complex transforms of 1 to 64 points on interleaved re, im floats, with
 * the output bins in natural order. Up to 8 points the kernels are direct butterflies; from 16
 * points on, twoPass gathers columns, transforms them, rotates the results by cosSin64 angles and
 * transforms the rows. A template flag picks the direction and reaches the arithmetic through rho,
 * rotate and one branch in eightPoints. Nothing is kept between calls. Forward then inverse at one
 * size multiplies the data by the number of points M, unless a scale such as 1 / M is given to one
 * of them.
 */
#include "foundation/fft/FftKernelsAVX.h"

#include <cstring>

// The complex kernels of 1 to 64 points. The 16-, 32- and 64-point kernels are a two-pass decimation
// in frequency, M = P1 x P2: radix-P1 butterflies over the columns z (n), z (n + P2), ..., a twiddle
// W^(q n) on output q of column n, radix-P2 butterflies over each row q. Every kernel reads its whole
// input before writing, so in place gives the same result whatever the alignment.
namespace tavrin::kernels
{
namespace
{
    constexpr float h = 0.707106769f; // sqrt (1/2)

    // Two adjacent floats, the same layout as the interleaved buffers, so load and the closing
    // memcpy calls can move values as raw bytes.
    struct Cx
    {
        float re, im;
    };

    Cx operator+ (Cx a, Cx b) { return { a.re + b.re, a.im + b.im }; }
    Cx operator- (Cx a, Cx b) { return { a.re - b.re, a.im - b.im }; }
    Cx times (float k, Cx a) { return { k * a.re, k * a.im }; }

    // The exact quarter turn: -i D forward, +i D inverse.
    template <bool inverse>
    Cx rho (Cx d)
    {
        // Swapping the parts and negating one is exact, so no rounding enters here. D = 3 + 2i
        // gives (2, -3) forward and (-2, 3) inverse.
        return inverse ? Cx { -d.im, d.re } : Cx { d.im, -d.re };
    }

    // sin (2 pi k / 64), k = 0 .. 16, each the nearest float.
    constexpr float quarterSine[17] = { 0.0f,         0.0980171412f, 0.195090324f, 0.290284663f, 0.382683426f, 0.471396744f,
                                        0.555570245f, 0.634393275f,  0.707106769f, 0.773010433f, 0.831469595f, 0.881921291f,
                                        0.923879504f, 0.956940353f,  0.980785251f, 0.99518472f,  1.0f };

    // cos and sin of 2 pi j / 64, 0 <= j < 64, by quadrant.
    Cx cosSin64 (int j)
    {
        // The branches fold the angle onto the 17 stored sines: j = 24, or 135 degrees, takes the
        // second and gives (-quarterSine[8], quarterSine[8]). j is not reduced modulo 64; the
        // largest that twoPass asks for is 1 * 7 * 7 = 49, in the 64-point kernels.
        if (j <= 16)
            return { quarterSine[16 - j], quarterSine[j] };
        if (j <= 32)
            return { -quarterSine[j - 16], quarterSine[32 - j] };
        if (j <= 48)
            return { -quarterSine[48 - j], -quarterSine[j - 32] };
        return { quarterSine[j - 48], -quarterSine[64 - j] };
    }

    // Y times e^(-+ 2 pi i j / M), given (c, s) = (cos, sin) of the angle.
    template <bool inverse>
    Cx rotate (Cx y, Cx cs)
    {
        // The inverse multiplies by c + i s and the forward by its conjugate c - i s, so one table
        // serves both directions.
        if (inverse)
            return { y.re * cs.re - y.im * cs.im, y.im * cs.re + y.re * cs.im };
        return { y.re * cs.re + y.im * cs.im, y.im * cs.re - y.re * cs.im };
    }

    template <bool inverse>
    void radix4 (const Cx* u, Cx* y)
    {
        const Cx a = u[0] + u[2], b = u[0] - u[2], c = u[1] + u[3], d = u[1] - u[3];
        y[0] = a + c;
        y[2] = a - c;
        // Forward bin 1 is u0 - i u1 - u2 + i u3, which is b - i d. The inverse only reverses the
        // quarter turn, so rho is the one step here that depends on direction.
        y[1] = b + rho<inverse> (d);
        y[3] = b - rho<inverse> (d);
    }

    template <bool inverse>
    void radix8 (const Cx* u, Cx* y)
    {
        const Cx s04 = u[0] + u[4], d04 = u[0] - u[4], s26 = u[2] + u[6], d26 = u[2] - u[6];
        const Cx s15 = u[1] + u[5], d15 = u[1] - u[5], s37 = u[3] + u[7], d37 = u[3] - u[7];
        const Cx e = s04 + s26, f = s04 - s26, g = s15 + s37, j = s15 - s37;
        // The forward weights of d15 and d37 in bin 1 are h (1 - i) and h (-1 - i). Their real
        // parts add up to p - q and their imaginary parts to -(p + q), so two scalings by h
        // replace two full complex multiplications.
        const Cx p = times (h, d15), q = times (h, d37);
        const Cx t = d04 + (p - q), t2 = d04 - (p - q), v = d26 + (p + q), v2 = d26 - (p + q);
        y[0] = e + g;
        y[4] = e - g;
        y[2] = f + rho<inverse> (j);
        y[6] = f - rho<inverse> (j);
        y[1] = t + rho<inverse> (v);
        y[7] = t - rho<inverse> (v);
        // In bin 3 the weight of d26 is +i forward where bin 1 has -i, so v2 takes d26 against p +
        // q and the quarter turn is subtracted.
        y[3] = t2 - rho<inverse> (v2);
        y[5] = t2 + rho<inverse> (v2);
    }

    template <int radix, bool inverse>
    void butterfly (const Cx* u, Cx* y)
    {
        // Every radix other than 4 ends up in radix8, so twoPass must be instantiated with 4 and 8
        // only.
        if constexpr (radix == 4)
            radix4<inverse> (u, y);
        else
            radix8<inverse> (u, y);
    }

    // k counts complex values, not floats. The memcpy asks for no alignment of p.
    Cx load (const float* p, int k)
    {
        Cx v;
        std::memcpy (&v, p + 2 * k, sizeof (v));
        return v;
    }

    // Scaling of the inputs (32, 64 points) or of the outputs (16 points); none when not scaled.
    enum class ScaleAt
    {
        none,
        input,
        output
    };

    template <int p1, int p2, bool inverse, ScaleAt at>
    void twoPass (const float* src, float* dst, float scale)
    {
        // step turns the exponent q n of the M-th root into 64ths of a turn. With 32 points it is
        // 2, so q = 3, n = 5 gives index 30, and 30/64 = 15/32.
        constexpr int points = p1 * p2, step = 64 / points;
        Cx z[points];
        for (int k = 0; k < points; ++k)
        {
            z[k] = load (src, k);
            if (at == ScaleAt::input)
                z[k] = times (scale, z[k]);
        }
        Cx y[p1][p2]; // y[q][n]: output q of column n
        for (int n = 0; n < p2; ++n)
        {
            Cx column[p1], out[p1];
            // Members of a column lie p2 apart: with 4 x 8, column 1 is z[1], z[9], z[17], z[25].
            for (int c = 0; c < p1; ++c)
                column[c] = z[n + c * p2];
            butterfly<p1, inverse> (column, out);
            for (int q = 0; q < p1; ++q)
            {
                // The 64-point kernels leave column 0 alone, the others row 0; (1, 0) changes nothing
                // finite either way.
                const bool skip = points == 64 ? n == 0 : q == 0;
                y[q][n] = skip ? out[q] : rotate<inverse> (out[q], cosSin64 (step * q * n));
            }
        }
        Cx out[points];
        for (int q = 0; q < p1; ++q)
        {
            // Row q holds the bins that leave remainder q modulo p1, so its output n belongs at q
            // + n * p1. With 4 x 8, q = 1 and n = 2 give bin 9.
            Cx row[p2];
            butterfly<p2, inverse> (y[q], row);
            for (int n = 0; n < p2; ++n)
                out[q + n * p1] = at == ScaleAt::output ? times (scale, row[n]) : row[n];
        }
        std::memcpy (dst, out, sizeof (out));
    }

    // A radix-2 stage, then radix-4 work on the sums for the even bins and on the differences for
    // the odd ones. Unlike radix8 it takes the quarter turn before multiplying by h, so the two
    // agree only up to rounding and exchanging them can change last bits. A null scale leaves out
    // the final multiplication.
    template <bool inverse>
    void eightPoints (const float* src, float* dst, const float* scale)
    {
        Cx z[8];
        for (int k = 0; k < 8; ++k)
            z[k] = load (src, k);
        Cx s[4], d[4];
        for (int n = 0; n < 4; ++n)
            s[n] = z[n] + z[n + 4], d[n] = z[n] - z[n + 4];
        const Cx a = s[0] + s[2], b = s[0] - s[2], c = s[1] + s[3], dd = s[1] - s[3];
        Cx out[8];
        out[0] = a + c;
        out[4] = a - c;
        out[2] = b + rho<inverse> (dd);
        out[6] = b - rho<inverse> (dd);
        const Cx e = d[0] + rho<inverse> (d[2]), e2 = d[0] - rho<inverse> (d[2]);
        const Cx f = d[1] + rho<inverse> (d[3]), f2 = d[1] - rho<inverse> (d[3]);
        Cx g, g2;
        // g is f times W and g2 is f2 times W^3, with W = h (1 - i) forward and h (1 + i) inverse.
        // An input of 1 at z[1] alone makes f = f2 = 1, so forward g = (h, -h) and g2 = (-h, -h),
        // which are then bins 1 and 3.
        if (inverse)
        {
            g = { h * (f.re - f.im), h * (f.im + f.re) };
            g2 = { -(h * (f2.re + f2.im)), -(h * (f2.im - f2.re)) };
        }
        else
        {
            g = { h * (f.re + f.im), h * (f.im - f.re) };
            g2 = { -(h * (f2.re - f2.im)), -(h * (f2.im + f2.re)) };
        }
        out[1] = e + g;
        out[5] = e - g;
        out[3] = e2 + g2;
        out[7] = e2 - g2;
        if (scale != nullptr)
            for (auto& v : out)
                v = times (*scale, v);
        std::memcpy (dst, out, sizeof (out));
    }

    template <bool inverse>
    void fourPoints (const float* src, float* dst, const float* scale)
    {
        Cx z[4], out[4];
        for (int k = 0; k < 4; ++k)
            z[k] = load (src, k);
        radix4<inverse> (z, out);
        if (scale != nullptr)
            for (auto& v : out)
                v = times (*scale, v);
        std::memcpy (dst, out, sizeof (out));
    }

    // Takes no direction: the only root involved is -1, which is its own conjugate, so forward and
    // inverse are the same sums.
    void twoPoints (const float* src, float* dst, const float* scale)
    {
        const Cx z0 = load (src, 0), z1 = load (src, 1);
        Cx out[2] = { z0 + z1, z0 - z1 };
        if (scale != nullptr)
            out[0] = times (*scale, out[0]), out[1] = times (*scale, out[1]);
        std::memcpy (dst, out, sizeof (out));
    }
} // namespace

void cfftKernel1Scaled_AVX (const float* src, float* dst, float scale)
{
    // Both products are taken before the first store, because dst may be src.
    const float re = scale * src[0], im = scale * src[1];
    dst[0] = re;
    dst[1] = im;
}

void cfftKernel2_AVX (const float* src, float* dst) { twoPoints (src, dst, nullptr); }
void cfftKernel2Scaled_AVX (const float* src, float* dst, float scale) { twoPoints (src, dst, &scale); }

void cfftKernelFwd4_AVX (const float* src, float* dst) { fourPoints<false> (src, dst, nullptr); }
void cfftKernelInv4_AVX (const float* src, float* dst) { fourPoints<true> (src, dst, nullptr); }
void cfftKernelFwd4Scaled_AVX (const float* src, float* dst, float scale) { fourPoints<false> (src, dst, &scale); }
void cfftKernelInv4Scaled_AVX (const float* src, float* dst, float scale) { fourPoints<true> (src, dst, &scale); }

void cfftKernelFwd8_AVX (const float* src, float* dst) { eightPoints<false> (src, dst, nullptr); }
void cfftKernelInv8_AVX (const float* src, float* dst) { eightPoints<true> (src, dst, nullptr); }
void cfftKernelFwd8Scaled_AVX (const float* src, float* dst, float scale) { eightPoints<false> (src, dst, &scale); }
void cfftKernelInv8Scaled_AVX (const float* src, float* dst, float scale) { eightPoints<true> (src, dst, &scale); }

// With ScaleAt::none the 1.0f passed here is never multiplied in.
void cfftKernelFwd16_AVX (const float* src, float* dst) { twoPass<4, 4, false, ScaleAt::none> (src, dst, 1.0f); }
void cfftKernelInv16_AVX (const float* src, float* dst) { twoPass<4, 4, true, ScaleAt::none> (src, dst, 1.0f); }
void cfftKernelFwd16Scaled_AVX (const float* src, float* dst, float scale) { twoPass<4, 4, false, ScaleAt::output> (src, dst, scale); }
void cfftKernelInv16Scaled_AVX (const float* src, float* dst, float scale) { twoPass<4, 4, true, ScaleAt::output> (src, dst, scale); }

// Radix 4 over eight columns, then radix 8 over four rows.
void cfftKernelFwd32_AVX (const float* src, float* dst) { twoPass<4, 8, false, ScaleAt::none> (src, dst, 1.0f); }
void cfftKernelInv32_AVX (const float* src, float* dst) { twoPass<4, 8, true, ScaleAt::none> (src, dst, 1.0f); }
void cfftKernelFwd32Scaled_AVX (const float* src, float* dst, float scale) { twoPass<4, 8, false, ScaleAt::input> (src, dst, scale); }
void cfftKernelInv32Scaled_AVX (const float* src, float* dst, float scale) { twoPass<4, 8, true, ScaleAt::input> (src, dst, scale); }

void cfftKernelFwd64_AVX (const float* src, float* dst) { twoPass<8, 8, false, ScaleAt::none> (src, dst, 1.0f); }
void cfftKernelInv64_AVX (const float* src, float* dst) { twoPass<8, 8, true, ScaleAt::none> (src, dst, 1.0f); }
void cfftKernelFwd64Scaled_AVX (const float* src, float* dst, float scale) { twoPass<8, 8, false, ScaleAt::input> (src, dst, scale); }
void cfftKernelInv64Scaled_AVX (const float* src, float* dst, float scale) { twoPass<8, 8, true, ScaleAt::input> (src, dst, scale); }
} // namespace tavrin::kernels
