/*
 * Computes real transforms of 1 to 32 points and makes them, with the complex kernels, selectable
 * by table index. A spectrum of N points is packed into N floats: element 0 is bin 0, element 1 is
 * bin N / 2, and elements 2 k and 2 k + 1 are the real and imaginary parts of bin k. Sizes up to
 * 16 have their own networks, while the 32-point kernels split even from odd bins and call the
 * 16-point real and complex kernels. The inverses are unnormalised, so forward then inverse
 * multiplies by N. Unscaled and scaled entries have separate lookups because their signatures
 * differ.
 */
#include "foundation/fft/FftKernelsAVX.h"

#include <cstring>

// The real kernels of 1 to 32 points and the kernel table. Each kernel reads all of its input before
// it writes, so in place gives the same result. The first stage of every kernel forms its sums and
// differences; a scaled kernel multiplies those by scale and continues as the unscaled one.
namespace tavrin::kernels
{
namespace
{
    constexpr float h = 0.707106769f;  // sqrt (1/2)
    // Joins h with the factor 2 that a bin and its conjugate together bring to an inverse.
    constexpr float r2 = 1.41421354f;  // sqrt (2), exactly 2 h
    constexpr float c1 = 0.923879504f; // cos pi/8
    constexpr float s1 = 0.382683426f; // sin pi/8

    // Without scaling the multiplication is left out altogether (not made by 1).
    struct NoScale
    {
        float operator() (float v) const { return v; }
    };
    // Applied once to each first-stage value and not again later, so the factor enters every
    // result exactly once.
    struct Scale
    {
        float s;
        float operator() (float v) const { return v * s; }
    };

    template <typename S>
    void forward4 (const float* src, float* dst, S scaled)
    {
        // All four values exist before dst[0] is written. For the input 1, 2, 3, 4 they are a0 =
        // 4, a1 = 6, b0 = b1 = -2, and the packed result is 10, -2, -2, 2.
        const float a0 = scaled (src[0] + src[2]), a1 = scaled (src[1] + src[3]);
        const float b0 = scaled (src[0] - src[2]), b1 = scaled (src[1] - src[3]);
        dst[0] = a0 + a1;
        dst[1] = a0 - a1;
        dst[2] = b0;
        dst[3] = -b1;
    }

    template <typename S>
    void forward8 (const float* src, float* dst, S scaled)
    {
        float a[4], b[4];
        for (int n = 0; n < 4; ++n)
            a[n] = scaled (src[n] + src[n + 4]), b[n] = scaled (src[n] - src[n + 4]);
        // The differences b feed the odd bins. b[1] and b[3] carry the weights h (1 - i) and h (-1
        // - i) in bin 1, which leaves t in the real part and -w in the imaginary part; bin 3
        // reuses both with other signs.
        const float t = h * (b[1] - b[3]), w = h * (b[1] + b[3]);
        const float s02 = a[0] + a[2], s13 = a[1] + a[3];
        dst[0] = s02 + s13;
        dst[1] = s02 - s13;
        dst[2] = b[0] + t;
        dst[3] = -(w + b[2]);
        dst[4] = a[0] - a[2];
        // Bin 2 is (a[0] - a[2]) - i (a[1] - a[3]); the minus sign is absorbed by exchanging the
        // operands.
        dst[5] = a[3] - a[1];
        dst[6] = b[0] - t;
        dst[7] = b[2] - w;
    }

    // The 16-point network on first-stage values a and b (8 each).
    void network16 (const float* a, const float* b, float* dst)
    {
        // The sums a give the even bins as an 8-point transform, the differences b the odd ones.
        // dst is written while a and b are still being read, so it must not overlap either of
        // them.
        const float e0 = (a[0] + a[4]) + (a[2] + a[6]);
        const float e1 = (a[1] + a[5]) + (a[3] + a[7]);
        const float p = h * (a[1] - a[5]), q = h * (a[3] - a[7]);
        const float hb26 = h * (b[2] - b[6]);
        const float g1 = b[0] + hb26, g2 = b[0] - hb26;
        const float hs26 = h * (b[2] + b[6]);
        const float k1 = hs26 + b[4], k2 = hs26 - b[4];
        // b[1], b[3], b[5] and b[7] need the angles of pi/8 and 3 pi/8, whose cosines and sines
        // are c1 and s1 exchanged. The u values combine into the real parts of bins 1 and 7 and
        // the j values into their imaginary parts; in bins 3 and 5 the roles are swapped.
        const float u1 = c1 * b[1] - s1 * b[5];
        const float u2 = s1 * b[3] - c1 * b[7];
        const float j1 = s1 * b[1] + c1 * b[5];
        const float j2 = c1 * b[3] + s1 * b[7];
        dst[0] = e0 + e1;
        dst[1] = e0 - e1;
        // Bins 1 and 7 share g1, k1, u1 + u2 and j1 + j2, and bins 3 and 5 share g2, k2, j1 - j2
        // and u2 - u1. Only signs differ within a pair, so a sign changed in one bin has to be
        // checked against its partner.
        dst[2] = g1 + (u1 + u2);
        dst[3] = -((j1 + j2) + k1);
        dst[4] = (a[0] - a[4]) + (p - q);
        dst[5] = -((p + q) + (a[2] - a[6]));
        dst[6] = g2 + (j1 - j2);
        dst[7] = (u2 - u1) - k2;
        dst[8] = (a[0] + a[4]) - (a[2] + a[6]);
        dst[9] = (a[3] + a[7]) - (a[1] + a[5]);
        dst[10] = g2 - (j1 - j2);
        dst[11] = (u2 - u1) + k2;
        dst[12] = (a[0] - a[4]) - (p - q);
        dst[13] = (a[2] - a[6]) - (p + q);
        dst[14] = g1 - (u1 + u2);
        dst[15] = k1 - (j1 + j2);
    }

    template <typename S>
    void forward16 (const float* src, float* dst, S scaled)
    {
        // Local copies let network16 write dst freely even when dst is src.
        float a[8], b[8];
        for (int n = 0; n < 8; ++n)
            a[n] = scaled (src[n] + src[n + 8]), b[n] = scaled (src[n] - src[n + 8]);
        network16 (a, b, dst);
    }

    // cos (pi n / 16) for n = 0 .. 15.
    constexpr float cos32[16] = { 1.0f,          0.980785251f,  0.923879504f,  0.831469595f,
                                  0.707106769f,  0.555570245f,  0.382683426f,  0.195090324f,
                                  0.0f,          -0.195090324f, -0.382683426f, -0.555570245f,
                                  -0.707106769f, -0.831469595f, -0.923879504f, -0.980785251f };
    // Uses sin x = cos (pi/2 - x), with eight steps to the quarter turn: n = 3 reads cos32[5], and
    // n = 12 reads cos32[4] = 0.707106769, the sine of 135 degrees.
    constexpr float sin32 (int n) { return n < 8 ? cos32[8 - n] : cos32[n - 8]; } // n = 0 .. 15

    // 32 points: the even bins are the 16-point transform of the sums a; the odd bins X (2k + 1),
    // k = 0..7, are the DFT over n of b (n) e^(-pi i n / 16), which the 16-point complex kernel gives.
    template <typename S>
    void forward32 (const float* src, float* dst, S scaled)
    {
        float a[16], rotated[32], odd[32];
        for (int n = 0; n < 16; ++n)
        {
            a[n] = scaled (src[n] + src[n + 16]);
            const float b = scaled (src[n] - src[n + 16]);
            // b is real, so its product with the conjugate root is just (b cos, -b sin). The scale
            // is already inside a and b, which is why the unscaled 16-point kernels follow; scaled
            // ones would apply it twice.
            rotated[2 * n] = b * cos32[n];
            rotated[2 * n + 1] = -(b * sin32 (n));
        }
        cfftKernelFwd16_AVX (rotated, odd);
        float even[16];
        rfftKernelFwd16_AVX (a, even);
        // even[1] is bin 8 of the 16-point transform, which is bin 16 here, so both packed real
        // bins keep their places.
        dst[0] = even[0];
        dst[1] = even[1];
        // Bin k of the half-size transform is bin 2 k here, so its pair moves from 2 k to 4 k.
        for (int k = 1; k < 8; ++k)
            dst[4 * k] = even[2 * k], dst[4 * k + 1] = even[2 * k + 1];
        // Only eight of the sixteen complex outputs are stored. Output 15 - k is bin 31 - 2 k, the
        // conjugate of bin 2 k + 1 for real input, and the packed format leaves it out.
        for (int k = 0; k < 8; ++k)
            dst[4 * k + 2] = odd[2 * k], dst[4 * k + 3] = odd[2 * k + 1];
    }

    // The inverse's first stage: u, v, e, f and the pair values of bins k and N/2 - k, 1 <= k < N/4.
    template <int N, typename S>
    struct InverseFirstStage
    {
        // u and v join bins 0 and N/2; e and f are twice the real and imaginary parts of bin N/4.
        // p and m are the sum and difference of the real parts in a pair of bins, P and Q those of
        // the imaginary parts. Element 0 of the four arrays is never set and must not be read.
        float u, v, e, f, p[N / 4], m[N / 4], P[N / 4], Q[N / 4];

        InverseFirstStage (const float* y, S scaled)
        {
            u = scaled (y[0] + y[1]);
            v = scaled (y[0] - y[1]);
            // Bin N/4 and its conjugate add up to twice a real part, so the 2 is taken here. The
            // pair values below are left undoubled, and their users supply the factor as 2.0f or
            // r2.
            e = scaled (2.0f * y[N / 2]);
            f = scaled (2.0f * y[N / 2 + 1]);
            // For N = 16 the pairs are bins 1 and 7, 2 and 6, 3 and 5. For N = 4 the loop does not
            // run.
            for (int k = 1; k < N / 4; ++k)
            {
                const int mirror = N / 2 - k;
                p[k] = scaled (y[2 * k] + y[2 * mirror]);
                m[k] = scaled (y[2 * k] - y[2 * mirror]);
                P[k] = scaled (y[2 * k + 1] + y[2 * mirror + 1]);
                Q[k] = scaled (y[2 * k + 1] - y[2 * mirror + 1]);
            }
        }
    };

    template <typename S>
    void inverse4 (const float* y, float* dst, S scaled)
    {
        const InverseFirstStage<4, S> s (y, scaled);
        // The packed 10, -2, -2, 2 gives u = 8, v = 12, e = -4, f = 4 and so 4, 8, 12, 16, four
        // times the signal 1, 2, 3, 4.
        const float out[4] = { s.u + s.e, s.v - s.f, s.u - s.e, s.v + s.f };
        std::memcpy (dst, out, sizeof (out));
    }

    template <typename S>
    void inverse8 (const float* y, float* dst, S scaled)
    {
        const InverseFirstStage<8, S> s (y, scaled);
        const float p = s.p[1], m = s.m[1], P = s.P[1], Q = s.Q[1];
        // These four hold what bins 0, 2 and 4 add to the outputs. Even bins repeat after four
        // samples and odd bins change sign, so x[n] and x[n + 4] below differ only in the sign of
        // the second term.
        const float ue = s.u + s.e, uf = s.u - s.e, vf = s.v - s.f, vg = s.v + s.f;
        float x[8];
        x[0] = ue + 2.0f * p;
        x[4] = ue - 2.0f * p;
        x[2] = uf - 2.0f * Q;
        x[6] = uf + 2.0f * Q;
        // For n = 1 the pair adds 2 h ((re1 - re3) - (im1 + im3)), which is r2 * (m - P).
        x[1] = vf + r2 * (m - P);
        x[5] = vf - r2 * (m - P);
        x[3] = vg - r2 * (m + P);
        x[7] = vg + r2 * (m + P);
        std::memcpy (dst, x, sizeof (x));
    }

    template <typename S>
    void inverse16 (const float* y, float* dst, S scaled)
    {
        const InverseFirstStage<16, S> s (y, scaled);
        const float* p = s.p;
        const float* m = s.m;
        const float* P = s.P;
        const float* Q = s.Q;
        // A, F, C, G, B, K, D, L are the even-bin parts of samples 0 to 7 in that order, an
        // 8-point inverse over bins 0, 2, 4, 6 and 8.
        const float A = (s.u + s.e) + 2.0f * p[2], B = (s.u + s.e) - 2.0f * p[2];
        const float C = (s.u - s.e) - 2.0f * Q[2], D = (s.u - s.e) + 2.0f * Q[2];
        const float F = (s.v - s.f) + r2 * (m[2] - P[2]), G = (s.v + s.f) - r2 * (m[2] + P[2]);
        const float K = (s.v - s.f) - r2 * (m[2] - P[2]), L = (s.v + s.f) + r2 * (m[2] + P[2]);
        // The odd-bin parts of samples 0 to 7 are t0 to t7. t4 to t7 are kept negated, so they are
        // subtracted for the lower sample and added for the upper one.
        const float t0 = 2.0f * (p[1] + p[3]);
        const float t4 = 2.0f * (Q[1] - Q[3]);
        const float t2 = r2 * ((p[1] - p[3]) - (Q[1] + Q[3]));
        const float t6 = r2 * ((p[1] - p[3]) + (Q[1] + Q[3]));
        // Bins 1 and 7 enter through m[1] and P[1], bins 3 and 5 through m[3] and P[3]. Grouping
        // the terms that share c1 or s1 leaves two multiplications by constants in each of t1, t3,
        // t5 and t7, besides the doubling.
        const float t1 = 2.0f * (c1 * (m[1] - P[3]) - s1 * (P[1] - m[3]));
        const float t3 = 2.0f * (s1 * (m[1] + P[3]) - c1 * (P[1] + m[3]));
        const float t5 = 2.0f * (c1 * (P[1] - m[3]) + s1 * (m[1] - P[3]));
        const float t7 = 2.0f * (s1 * (P[1] + m[3]) + c1 * (m[1] + P[3]));
        float x[16];
        x[0] = A + t0, x[8] = A - t0;
        x[4] = B - t4, x[12] = B + t4;
        x[2] = C + t2, x[10] = C - t2;
        x[6] = D - t6, x[14] = D + t6;
        x[1] = F + t1, x[9] = F - t1;
        x[3] = G + t3, x[11] = G - t3;
        x[5] = K - t5, x[13] = K + t5;
        x[7] = L - t7, x[15] = L + t7;
        std::memcpy (dst, x, sizeof (x));
    }

    // 32 points, the mirror of the forward: x (n) = E (n) + O (n), x (n + 16) = E (n) - O (n), with E
    // the 16-point inverse of the even bins and O (n) = Re (e^(pi i n / 16) g (n)), g the 16-point
    // complex inverse of the odd bins X (1), X (3), .. X (31) (the upper half mirrored).
    void inverse32 (const float* y, float* dst)
    {
        float even[16], odd[32], g[32];
        // The packed bin 16 serves as bin 8 of the half-size spectrum, its own real top bin.
        even[0] = y[0];
        even[1] = y[1];
        for (int k = 1; k < 8; ++k)
            even[2 * k] = y[4 * k], even[2 * k + 1] = y[4 * k + 1];
        for (int k = 0; k < 8; ++k)
        {
            // The complex kernel needs all sixteen odd bins, so each stored one also fills its
            // mirror with the imaginary part negated: for k = 0, bin 1 goes to slot 0 and its
            // conjugate, bin 31, to slot 15. Both halves being present, no factor 2 appears later.
            odd[2 * k] = y[4 * k + 2], odd[2 * k + 1] = y[4 * k + 3];
            odd[2 * (15 - k)] = y[4 * k + 2], odd[2 * (15 - k) + 1] = -y[4 * k + 3];
        }
        float e[16];
        rfftKernelInv16_AVX (even, e);
        cfftKernelInv16_AVX (odd, g);
        float x[32];
        for (int n = 0; n < 16; ++n)
        {
            // Only the real part is formed; the conjugate symmetry of the odd bins makes the
            // imaginary part vanish apart from rounding.
            const float o = g[2 * n] * cos32[n] - g[2 * n + 1] * sin32 (n);
            x[n] = e[n] + o;
            x[n + 16] = e[n] - o;
        }
        std::memcpy (dst, x, sizeof (x));
    }
} // namespace

void rfftKernel1Scaled_AVX (const float* src, float* dst, float scale) { dst[0] = scale * src[0]; }

// Serves both directions in the table, since a second pass returns twice the input: 3, 5 becomes
// 8, -2 and then 6, 10.
void rfftKernel2_AVX (const float* src, float* dst)
{
    const float a0 = src[0] + src[1], b0 = src[0] - src[1];
    dst[0] = a0;
    dst[1] = b0;
}

void rfftKernel2Scaled_AVX (const float* src, float* dst, float scale)
{
    const float a0 = src[0] + src[1], b0 = src[0] - src[1];
    dst[0] = scale * a0;
    dst[1] = scale * b0;
}

// The functor type fixes at compile time whether a multiplication is present, so both variants
// share one network.
void rfftKernelFwd4_AVX (const float* src, float* dst) { forward4 (src, dst, NoScale {}); }
void rfftKernelFwd8_AVX (const float* src, float* dst) { forward8 (src, dst, NoScale {}); }
void rfftKernelFwd16_AVX (const float* src, float* dst) { forward16 (src, dst, NoScale {}); }
void rfftKernelFwd32_AVX (const float* src, float* dst) { forward32 (src, dst, NoScale {}); }
void rfftKernelFwd4Scaled_AVX (const float* src, float* dst, float scale) { forward4 (src, dst, Scale { scale }); }
void rfftKernelFwd8Scaled_AVX (const float* src, float* dst, float scale) { forward8 (src, dst, Scale { scale }); }
void rfftKernelFwd16Scaled_AVX (const float* src, float* dst, float scale) { forward16 (src, dst, Scale { scale }); }
void rfftKernelFwd32Scaled_AVX (const float* src, float* dst, float scale) { forward32 (src, dst, Scale { scale }); }

void rfftKernelInv4_AVX (const float* src, float* dst) { inverse4 (src, dst, NoScale {}); }
void rfftKernelInv8_AVX (const float* src, float* dst) { inverse8 (src, dst, NoScale {}); }
void rfftKernelInv16_AVX (const float* src, float* dst) { inverse16 (src, dst, NoScale {}); }
void rfftKernelInv32_AVX (const float* src, float* dst) { inverse32 (src, dst); }
void rfftKernelInv4Scaled_AVX (const float* src, float* dst, float scale) { inverse4 (src, dst, Scale { scale }); }
void rfftKernelInv8Scaled_AVX (const float* src, float* dst, float scale) { inverse8 (src, dst, Scale { scale }); }
void rfftKernelInv16Scaled_AVX (const float* src, float* dst, float scale) { inverse16 (src, dst, Scale { scale }); }

void rfftKernelInv32Scaled_AVX (const float* src, float* dst, float scale)
{
    // Here the scale goes onto the packed bins before any sum is formed, because inverse32 takes
    // no functor. The local copy also leaves src untouched when dst is a different buffer.
    float y[32];
    for (int i = 0; i < 32; ++i)
        y[i] = scale * src[i];
    inverse32 (y, dst);
}

// The casts stand in the initialiser itself, so that the table is built at compile time (a function
// doing the cast would make it a run-time initialisation).
#define FFT_CODE(kernel) reinterpret_cast<FftCode> (kernel)

// clang-format off
const FftCode fftKernelTable_AVX[fftKernelTableSize] = {
    // forward
    FFT_CODE (rfftKernel1), FFT_CODE (rfftKernel2_AVX), FFT_CODE (rfftKernelFwd4_AVX), FFT_CODE (rfftKernelFwd8_AVX),
    FFT_CODE (rfftKernelFwd16_AVX), FFT_CODE (rfftKernelFwd32_AVX),
    FFT_CODE (rfftKernel1Scaled_AVX), FFT_CODE (rfftKernel2Scaled_AVX), FFT_CODE (rfftKernelFwd4Scaled_AVX),
    FFT_CODE (rfftKernelFwd8Scaled_AVX), FFT_CODE (rfftKernelFwd16Scaled_AVX), FFT_CODE (rfftKernelFwd32Scaled_AVX),
    FFT_CODE (cfftKernel1), FFT_CODE (cfftKernel2_AVX), FFT_CODE (cfftKernelFwd4_AVX), FFT_CODE (cfftKernelFwd8_AVX),
    FFT_CODE (cfftKernelFwd16_AVX), FFT_CODE (cfftKernelFwd32_AVX), FFT_CODE (cfftKernelFwd64_AVX),
    FFT_CODE (cfftKernel1Scaled_AVX), FFT_CODE (cfftKernel2Scaled_AVX), FFT_CODE (cfftKernelFwd4Scaled_AVX),
    FFT_CODE (cfftKernelFwd8Scaled_AVX), FFT_CODE (cfftKernelFwd16Scaled_AVX), FFT_CODE (cfftKernelFwd32Scaled_AVX),
    FFT_CODE (cfftKernelFwd64Scaled_AVX),
    // inverse
    FFT_CODE (rfftKernel1), FFT_CODE (rfftKernel2_AVX), FFT_CODE (rfftKernelInv4_AVX), FFT_CODE (rfftKernelInv8_AVX),
    FFT_CODE (rfftKernelInv16_AVX), FFT_CODE (rfftKernelInv32_AVX),
    FFT_CODE (rfftKernel1Scaled_AVX), FFT_CODE (rfftKernel2Scaled_AVX), FFT_CODE (rfftKernelInv4Scaled_AVX),
    FFT_CODE (rfftKernelInv8Scaled_AVX), FFT_CODE (rfftKernelInv16Scaled_AVX), FFT_CODE (rfftKernelInv32Scaled_AVX),
    FFT_CODE (cfftKernel1), FFT_CODE (cfftKernel2_AVX), FFT_CODE (cfftKernelInv4_AVX), FFT_CODE (cfftKernelInv8_AVX),
    FFT_CODE (cfftKernelInv16_AVX), FFT_CODE (cfftKernelInv32_AVX), FFT_CODE (cfftKernelInv64_AVX),
    FFT_CODE (cfftKernel1Scaled_AVX), FFT_CODE (cfftKernel2Scaled_AVX), FFT_CODE (cfftKernelInv4Scaled_AVX),
    FFT_CODE (cfftKernelInv8Scaled_AVX), FFT_CODE (cfftKernelInv16Scaled_AVX), FFT_CODE (cfftKernelInv32Scaled_AVX),
    FFT_CODE (cfftKernelInv64Scaled_AVX),
};
#undef FFT_CODE
// clang-format on

bool fftKernelEntryIsScaled (int entry)
{
    // Each direction takes 26 entries: 6 real, 6 real scaled, 7 complex, 7 complex scaled. Entry
    // 47 reduces to 21, the third scaled complex kernel, cfftKernelInv4Scaled_AVX. The ranges must
    // follow any change to the table's order.
    const int i = entry % 26;
    return (i >= 6 && i < 12) || i >= 19;
}

// A code pointer converted back to the type it was made from is the original function.
FftKernel fftKernelAt_AVX (int entry)
{
    // The range is tested before the table is touched. A scaled entry gives null here because its
    // function takes a third argument and must not be called through FftKernel.
    if (entry < 0 || entry >= fftKernelTableSize || fftKernelEntryIsScaled (entry))
        return nullptr;
    return reinterpret_cast<FftKernel> (fftKernelTable_AVX[entry]);
}

FftScaledKernel fftScaledKernelAt_AVX (int entry)
{
    // The complement of fftKernelAt_AVX: entry 4 is rfftKernelFwd16_AVX and gives null here, while
    // entry 10 is its scaled form and gives null there.
    if (entry < 0 || entry >= fftKernelTableSize || ! fftKernelEntryIsScaled (entry))
        return nullptr;
    return reinterpret_cast<FftScaledKernel> (fftKernelTable_AVX[entry]);
}
} // namespace tavrin::kernels
