// The small-order kernels of the SSE builds and their tables: straight-line networks of single
// precision operations, each rounded on its own (the builds keep contraction off). One source for
// both builds, compiled as SSE2 code in each, so that a kernel of one build is the other's bit for bit
// and the SSE3 table may point at the SSE4.2 build's kernels.
// Needs: FFT_SSE_BUILD and SSE_NAME defined, the build's kernel header included, <cstring>.

namespace tavrin::kernels
{
namespace
{
    constexpr float h = 0.707106769f;  // sqrt (1/2), the nearest float
    constexpr float r2 = 1.41421354f;  // sqrt (2)
    constexpr float c8 = 0.923879504f; // cos pi/8
    constexpr float s8 = 0.382683426f; // sin pi/8

    // Without a scale the multiplication is left out altogether (not made by 1).
    struct NoScale
    {
        float operator() (float v) const { return v; }
    };

    struct Scale
    {
        float s;
        float operator() (float v) const { return v * s; }
    };

    // --- real kernels ------------------------------------------------------------------------------

    template <typename S>
    void realTwo (const float* src, float* dst, S scaled)
    {
        const float a = scaled (src[0] + src[1]), b = scaled (src[0] - src[1]);
        dst[0] = a;
        dst[1] = b;
    }

    template <typename S>
    void forward4 (const float* src, float* dst, S scaled)
    {
        const float a = scaled (src[0] + src[2]), b = scaled (src[0] - src[2]);
        const float c = scaled (src[1] + src[3]), e = scaled (src[3] - src[1]);
        dst[0] = a + c;
        dst[1] = a - c;
        dst[2] = b;
        dst[3] = e;
    }

    template <typename S>
    void forward8 (const float* src, float* dst, S scaled)
    {
        float s[4], d[4];
        for (int n = 0; n < 4; ++n)
            s[n] = scaled (src[n] + src[n + 4]), d[n] = scaled (src[n] - src[n + 4]);
        const float m = h * (d[1] - d[3]), p = h * (d[1] + d[3]);
        const float s02 = s[0] + s[2], s13 = s[1] + s[3];
        dst[0] = s02 + s13;
        dst[1] = s02 - s13;
        dst[2] = d[0] + m;
        dst[3] = -p - d[2];
        dst[4] = s[0] - s[2];
        dst[5] = -(s[1] - s[3]);
        dst[6] = d[0] - m;
        dst[7] = d[2] - p;
    }

    // The 16-point network on the first stage's sums s and differences d (8 each).
    void network16 (const float* s, const float* d, float* dst)
    {
        const float D = (s[0] + s[4]) + (s[2] + s[6]), E = (s[1] + s[5]) + (s[3] + s[7]);
        const float F = h * (d[2] - d[6]);
        const float G = c8 * d[1] - s8 * d[5], H = s8 * d[3] - c8 * d[7];
        const float K = -s8 * d[1] - c8 * d[5], L = -c8 * d[3] - s8 * d[7];
        const float b = -d[4], g = -h * (d[2] + d[6]);
        const float p = h * (s[1] - s[5]), q = -h * (s[3] - s[7]);
        dst[0] = D + E;
        dst[1] = D - E;
        dst[2] = (d[0] + F) + (G + H);
        dst[3] = (b + g) + (K + L);
        dst[4] = (p + q) + (s[0] - s[4]);
        dst[5] = (q - p) - (s[2] - s[6]);
        dst[6] = (d[0] - F) - (K - L);
        dst[7] = (H - G) - (b - g);
        dst[8] = (s[0] + s[4]) - (s[2] + s[6]);
        dst[9] = (s[3] + s[7]) - (s[1] + s[5]);
        dst[10] = (d[0] - F) + (K - L);
        dst[11] = (H - G) + (b - g);
        dst[12] = (s[0] - s[4]) - (p + q);
        dst[13] = (q - p) + (s[2] - s[6]);
        dst[14] = (d[0] + F) - (G + H);
        dst[15] = (K + L) - (b + g);
    }

    template <typename S>
    void forward16 (const float* src, float* dst, S scaled)
    {
        float s[8], d[8], out[16];
        for (int n = 0; n < 8; ++n)
            s[n] = scaled (src[n] + src[n + 8]), d[n] = scaled (src[n] - src[n + 8]);
        network16 (s, d, out);
        std::memcpy (dst, out, sizeof (out));
    }

    // cos (pi j / 16) for j = 0 .. 15; sin by the quarter shift.
    constexpr float cos16[16] = { 1.0f,          0.980785251f,  0.923879504f,  0.831469595f,  0.707106769f,  0.555570245f,
                                  0.382683426f,  0.195090324f,  0.0f,          -0.195090324f, -0.382683426f, -0.555570245f,
                                  -0.707106769f, -0.831469595f, -0.923879504f, -0.980785251f };

    // cos and sin of pi j / 16 for any j >= 0.
    struct CosSin
    {
        float c, s;
    };

    constexpr CosSin angle16 (int j)
    {
        j %= 32;
        const float c = j < 16 ? cos16[j] : -cos16[j - 16];
        const int k = (j + 24) % 32; // sin (x) = cos (x - pi/2)
        const float s = k < 16 ? cos16[k] : -cos16[k - 16];
        return { c, s };
    }

    struct Cx
    {
        float re, im;
    };

    Cx operator+ (Cx a, Cx b) { return { a.re + b.re, a.im + b.im }; }
    Cx operator- (Cx a, Cx b) { return { a.re - b.re, a.im - b.im }; }

    template <typename S>
    Cx scaledCx (S scaled, Cx a)
    {
        return { scaled (a.re), scaled (a.im) };
    }

    // -i z forward, +i z inverse: a swap of the parts and a sign change.
    template <bool inverse>
    Cx quarterTurn (Cx z)
    {
        return inverse ? Cx { -z.im, z.re } : Cx { z.im, -z.re };
    }

    // z times e^(-+ pi i j / 16); the exact roots 1 and -+i without a product.
    template <bool inverse>
    Cx rotate16 (Cx z, int j)
    {
        j %= 32;
        if (j == 0)
            return z;
        if (j == 8)
            return quarterTurn<inverse> (z);
        const CosSin w = angle16 (j);
        if (inverse)
            return { z.re * w.c - z.im * w.s, z.im * w.c + z.re * w.s };
        return { z.re * w.c + z.im * w.s, z.im * w.c - z.re * w.s };
    }

    template <bool inverse>
    void complexFour (const Cx* z, Cx* out)
    {
        const Cx a = z[0] + z[2], b = z[0] - z[2], c = z[1] + z[3], e = quarterTurn<inverse> (z[1] - z[3]);
        out[0] = a + c;
        out[1] = b + e;
        out[2] = a - c;
        out[3] = b - e;
    }

    // W_8^j O for j = 1, 2, 3 with W_8 = h (1 -+ i).
    template <bool inverse>
    void eighthTurns (Cx& o1, Cx& o2, Cx& o3)
    {
        if (inverse)
        {
            o1 = { h * (o1.re - o1.im), h * (o1.re + o1.im) };
            o3 = { -(h * (o3.re + o3.im)), h * (o3.re - o3.im) };
        }
        else
        {
            o1 = { h * (o1.re + o1.im), h * (o1.im - o1.re) };
            o3 = { h * (o3.im - o3.re), -(h * (o3.re + o3.im)) };
        }
        o2 = quarterTurn<inverse> (o2);
    }

    // Eight values: the four-point butterflies over the even and the odd ones, combined by W_8^j.
    template <bool inverse>
    void complexEight (const Cx* z, Cx* out)
    {
        const Cx even[4] = { z[0], z[2], z[4], z[6] }, odd[4] = { z[1], z[3], z[5], z[7] };
        Cx e[4], o[4];
        complexFour<inverse> (even, e);
        complexFour<inverse> (odd, o);
        eighthTurns<inverse> (o[1], o[2], o[3]);
        for (int j = 0; j < 4; ++j)
            out[j] = e[j] + o[j], out[j + 4] = e[j] - o[j];
    }

    // 16 and 32 values, radix-4 decimation in frequency: the four-point butterfly over n, n + M/4,
    // n + M/2, n + 3M/4 gives Y_n (q), twiddled by W_M^(n q), then an M/4-point transform across n
    // for each q gives Z (4p + q). The 16-value kernels scale the twiddled values, the 32-value
    // kernels their outputs.
    template <int M, bool inverse, typename S>
    void complexRadix4 (const float* src, float* dst, S scaled, bool scaleLast)
    {
        constexpr int quarter = M / 4;
        Cx z[M];
        std::memcpy (z, src, sizeof (z));
        Cx y[4][quarter]; // y[q][n]
        for (int n = 0; n < quarter; ++n)
        {
            const Cx column[4] = { z[n], z[n + quarter], z[n + 2 * quarter], z[n + 3 * quarter] };
            Cx out[4];
            complexFour<inverse> (column, out);
            for (int q = 0; q < 4; ++q)
            {
                const Cx t = rotate16<inverse> (out[q], (32 / M) * n * q);
                y[q][n] = scaleLast ? t : scaledCx (scaled, t);
            }
        }
        Cx result[M];
        for (int q = 0; q < 4; ++q)
        {
            Cx row[quarter];
            if constexpr (quarter == 4)
                complexFour<inverse> (y[q], row);
            else
                complexEight<inverse> (y[q], row);
            for (int p = 0; p < quarter; ++p)
                result[4 * p + q] = scaleLast ? scaledCx (scaled, row[p]) : row[p];
        }
        std::memcpy (dst, result, sizeof (result));
    }

    template <typename S>
    void complexOne (const float* src, float* dst, S scaled)
    {
        const float re = scaled (src[0]), im = scaled (src[1]);
        dst[0] = re;
        dst[1] = im;
    }

    template <typename S>
    void complexTwo (const float* src, float* dst, S scaled)
    {
        Cx z[2];
        std::memcpy (z, src, sizeof (z));
        const Cx out[2] = { scaledCx (scaled, z[0] + z[1]), scaledCx (scaled, z[0] - z[1]) };
        std::memcpy (dst, out, sizeof (out));
    }

    template <bool inverse, typename S>
    void complexFourKernel (const float* src, float* dst, S scaled)
    {
        Cx z[4], out[4];
        std::memcpy (z, src, sizeof (z));
        complexFour<inverse> (z, out);
        for (auto& v : out)
            v = scaledCx (scaled, v);
        std::memcpy (dst, out, sizeof (out));
    }

    template <bool inverse, typename S>
    void complexEightKernel (const float* src, float* dst, S scaled)
    {
        Cx z[8], out[8];
        std::memcpy (z, src, sizeof (z));
        complexEight<inverse> (z, out);
        for (auto& v : out)
            v = scaledCx (scaled, v);
        std::memcpy (dst, out, sizeof (out));
    }

    // 32 points: the even bins are the 16-point transform of the sums s; the odd bins X (2k + 1) are
    // the 16-point complex DFT of d (n) e^(-pi i n / 16).
    template <typename S>
    void forward32 (const float* src, float* dst, S scaled)
    {
        float s[16], rotated[32], odd[32], even[16];
        for (int n = 0; n < 16; ++n)
        {
            s[n] = scaled (src[n] + src[n + 16]);
            const float d = scaled (src[n] - src[n + 16]);
            const CosSin w = angle16 (n);
            rotated[2 * n] = d * w.c;
            rotated[2 * n + 1] = -(d * w.s);
        }
        forward16 (s, even, NoScale {});
        complexRadix4<16, false> (rotated, odd, NoScale {}, true);
        float out[32];
        out[0] = even[0];
        out[1] = even[1];
        for (int k = 1; k < 8; ++k)
            out[4 * k] = even[2 * k], out[4 * k + 1] = even[2 * k + 1];
        for (int k = 0; k < 8; ++k)
            out[4 * k + 2] = odd[2 * k], out[4 * k + 3] = odd[2 * k + 1];
        std::memcpy (dst, out, sizeof (out));
    }

    // The inverse's first stage: P0 + P1, P0 - P1, bin N/4 doubled, and the sums and differences of
    // bins k and N/2 - k, 1 <= k < N/4. The doublings are additions of a value to itself.
    template <int N, typename S>
    struct InverseFirstStage
    {
        float u, v, e, f, p[N / 4], m[N / 4], P[N / 4], Q[N / 4];

        InverseFirstStage (const float* y, S scaled)
        {
            u = scaled (y[0] + y[1]);
            v = scaled (y[0] - y[1]);
            e = scaled (y[N / 2] + y[N / 2]);
            f = scaled (y[N / 2 + 1] + y[N / 2 + 1]);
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
        const float out[4] = { s.u + s.e, s.v - s.f, s.u - s.e, s.v + s.f };
        std::memcpy (dst, out, sizeof (out));
    }

    template <typename S>
    void inverse8 (const float* y, float* dst, S scaled)
    {
        const InverseFirstStage<8, S> s (y, scaled);
        const float u = s.p[1] + s.p[1], v = s.Q[1] + s.Q[1];
        const float m = -r2 * (s.m[1] + s.P[1]), f = r2 * (s.m[1] - s.P[1]);
        const float hl = s.u + s.e, hm = s.u - s.e, ea = s.v - s.f, ep = s.v + s.f;
        const float out[8] = { hl + u, ea + f, hm - v, ep + m, hl - u, ea - f, hm + v, ep - m };
        std::memcpy (dst, out, sizeof (out));
    }

    template <typename S>
    void inverse16 (const float* y, float* dst, S scaled)
    {
        const InverseFirstStage<16, S> s (y, scaled);
        const float* p = s.p;
        const float* m = s.m;
        const float* P = s.P;
        const float* Q = s.Q;
        const auto twice = [] (float v) { return v + v; };
        const float A = (s.u + s.e) + twice (p[2]), B = (s.u + s.e) - twice (p[2]);
        const float C = (s.u - s.e) - twice (Q[2]), D = (s.u - s.e) + twice (Q[2]);
        const float F = (s.v - s.f) + r2 * (m[2] - P[2]), G = (s.v + s.f) - r2 * (m[2] + P[2]);
        const float K = (s.v - s.f) - r2 * (m[2] - P[2]), L = (s.v + s.f) + r2 * (m[2] + P[2]);
        const float t0 = twice (p[1] + p[3]);
        const float t4 = twice (Q[1] - Q[3]);
        const float t2 = r2 * ((p[1] - p[3]) - (Q[1] + Q[3]));
        const float t6 = r2 * ((p[1] - p[3]) + (Q[1] + Q[3]));
        const float t1 = twice (c8 * (m[1] - P[3]) - s8 * (P[1] - m[3]));
        const float t3 = twice (s8 * (m[1] + P[3]) - c8 * (P[1] + m[3]));
        const float t5 = twice (c8 * (P[1] - m[3]) + s8 * (m[1] - P[3]));
        const float t7 = twice (s8 * (P[1] + m[3]) + c8 * (m[1] + P[3]));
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
    template <typename S>
    void inverse32 (const float* src, float* dst, S scaled)
    {
        float y[32];
        for (int i = 0; i < 32; ++i)
            y[i] = scaled (src[i]);
        float even[16], odd[32], e[16], g[32];
        even[0] = y[0];
        even[1] = y[1];
        for (int k = 1; k < 8; ++k)
            even[2 * k] = y[4 * k], even[2 * k + 1] = y[4 * k + 1];
        for (int k = 0; k < 8; ++k)
        {
            odd[2 * k] = y[4 * k + 2], odd[2 * k + 1] = y[4 * k + 3];
            odd[2 * (15 - k)] = y[4 * k + 2], odd[2 * (15 - k) + 1] = -y[4 * k + 3];
        }
        inverse16 (even, e, NoScale {});
        complexRadix4<16, true> (odd, g, NoScale {}, true);
        float x[32];
        for (int n = 0; n < 16; ++n)
        {
            const CosSin w = angle16 (n);
            const float o = g[2 * n] * w.c - g[2 * n + 1] * w.s;
            x[n] = e[n] + o;
            x[n + 16] = e[n] - o;
        }
        std::memcpy (dst, x, sizeof (x));
    }
} // namespace

#if FFT_SSE_BUILD == 4
// The one- and two-point kernels and the inverse real kernels of 4 points serve both tables.
void rfftKernelScaled0_SSE4 (const float* src, float* dst, float scale) { dst[0] = scale * src[0]; }
void rfftKernel1_SSE4 (const float* src, float* dst) { realTwo (src, dst, NoScale {}); }
void rfftKernelScaled1_SSE4 (const float* src, float* dst, float scale)
{
    const float a = src[0] + src[1], b = src[0] - src[1];
    dst[0] = scale * a;
    dst[1] = scale * b;
}
void cfftKernelScaled0_SSE4 (const float* src, float* dst, float scale) { complexOne (src, dst, Scale { scale }); }
void cfftKernel1_SSE4 (const float* src, float* dst) { complexTwo (src, dst, NoScale {}); }
void cfftKernelScaled1_SSE4 (const float* src, float* dst, float scale) { complexTwo (src, dst, Scale { scale }); }
void rfftKernelInv2_SSE4 (const float* src, float* dst) { inverse4 (src, dst, NoScale {}); }
void rfftKernelInvScaled2_SSE4 (const float* src, float* dst, float scale) { inverse4 (src, dst, Scale { scale }); }
#endif

void SSE_NAME (rfftKernelFwd2) (const float* src, float* dst) { forward4 (src, dst, NoScale {}); }
void SSE_NAME (rfftKernelFwd3) (const float* src, float* dst) { forward8 (src, dst, NoScale {}); }
void SSE_NAME (rfftKernelFwd4) (const float* src, float* dst) { forward16 (src, dst, NoScale {}); }
void SSE_NAME (rfftKernelFwd5) (const float* src, float* dst) { forward32 (src, dst, NoScale {}); }
void SSE_NAME (rfftKernelFwdScaled2) (const float* src, float* dst, float scale) { forward4 (src, dst, Scale { scale }); }
void SSE_NAME (rfftKernelFwdScaled3) (const float* src, float* dst, float scale) { forward8 (src, dst, Scale { scale }); }
void SSE_NAME (rfftKernelFwdScaled4) (const float* src, float* dst, float scale) { forward16 (src, dst, Scale { scale }); }
void SSE_NAME (rfftKernelFwdScaled5) (const float* src, float* dst, float scale) { forward32 (src, dst, Scale { scale }); }
void SSE_NAME (rfftKernelInv3) (const float* src, float* dst) { inverse8 (src, dst, NoScale {}); }
void SSE_NAME (rfftKernelInv4) (const float* src, float* dst) { inverse16 (src, dst, NoScale {}); }
void SSE_NAME (rfftKernelInv5) (const float* src, float* dst) { inverse32 (src, dst, NoScale {}); }
void SSE_NAME (rfftKernelInvScaled3) (const float* src, float* dst, float scale) { inverse8 (src, dst, Scale { scale }); }
void SSE_NAME (rfftKernelInvScaled4) (const float* src, float* dst, float scale) { inverse16 (src, dst, Scale { scale }); }
void SSE_NAME (rfftKernelInvScaled5) (const float* src, float* dst, float scale) { inverse32 (src, dst, Scale { scale }); }

void SSE_NAME (cfftKernelFwd2) (const float* src, float* dst) { complexFourKernel<false> (src, dst, NoScale {}); }
void SSE_NAME (cfftKernelFwd3) (const float* src, float* dst) { complexEightKernel<false> (src, dst, NoScale {}); }
void SSE_NAME (cfftKernelFwd4) (const float* src, float* dst) { complexRadix4<16, false> (src, dst, NoScale {}, true); }
void SSE_NAME (cfftKernelFwd5) (const float* src, float* dst) { complexRadix4<32, false> (src, dst, NoScale {}, true); }
void SSE_NAME (cfftKernelInv2) (const float* src, float* dst) { complexFourKernel<true> (src, dst, NoScale {}); }
void SSE_NAME (cfftKernelInv3) (const float* src, float* dst) { complexEightKernel<true> (src, dst, NoScale {}); }
void SSE_NAME (cfftKernelInv4) (const float* src, float* dst) { complexRadix4<16, true> (src, dst, NoScale {}, true); }
void SSE_NAME (cfftKernelInv5) (const float* src, float* dst) { complexRadix4<32, true> (src, dst, NoScale {}, true); }
void SSE_NAME (cfftKernelFwdScaled2) (const float* src, float* dst, float scale) { complexFourKernel<false> (src, dst, Scale { scale }); }
void SSE_NAME (cfftKernelFwdScaled3) (const float* src, float* dst, float scale) { complexEightKernel<false> (src, dst, Scale { scale }); }
void SSE_NAME (cfftKernelFwdScaled4) (const float* src, float* dst, float scale) { complexRadix4<16, false> (src, dst, Scale { scale }, false); }
void SSE_NAME (cfftKernelFwdScaled5) (const float* src, float* dst, float scale) { complexRadix4<32, false> (src, dst, Scale { scale }, true); }
void SSE_NAME (cfftKernelInvScaled2) (const float* src, float* dst, float scale) { complexFourKernel<true> (src, dst, Scale { scale }); }
void SSE_NAME (cfftKernelInvScaled3) (const float* src, float* dst, float scale) { complexEightKernel<true> (src, dst, Scale { scale }); }
void SSE_NAME (cfftKernelInvScaled4) (const float* src, float* dst, float scale) { complexRadix4<16, true> (src, dst, Scale { scale }, false); }
void SSE_NAME (cfftKernelInvScaled5) (const float* src, float* dst, float scale) { complexRadix4<32, true> (src, dst, Scale { scale }, true); }

// The casts stand in the initialiser itself, so that the table is built at compile time.
#define FFT_CODE(kernel) reinterpret_cast<FftCode> (kernel)

// clang-format off
const FftCode SSE_NAME (fftKernelTable)[fftKernelTableEntries] = {
    // forward: real, real scaled, complex, complex scaled
    FFT_CODE (rfftKernel1), FFT_CODE (rfftKernel1_SSE4), FFT_CODE (SSE_NAME (rfftKernelFwd2)), FFT_CODE (SSE_NAME (rfftKernelFwd3)),
    FFT_CODE (SSE_NAME (rfftKernelFwd4)), FFT_CODE (SSE_NAME (rfftKernelFwd5)),
    FFT_CODE (rfftKernelScaled0_SSE4), FFT_CODE (rfftKernelScaled1_SSE4), FFT_CODE (SSE_NAME (rfftKernelFwdScaled2)),
    FFT_CODE (SSE_NAME (rfftKernelFwdScaled3)), FFT_CODE (SSE_NAME (rfftKernelFwdScaled4)), FFT_CODE (SSE_NAME (rfftKernelFwdScaled5)),
    FFT_CODE (cfftKernel1), FFT_CODE (cfftKernel1_SSE4), FFT_CODE (SSE_NAME (cfftKernelFwd2)), FFT_CODE (SSE_NAME (cfftKernelFwd3)),
    FFT_CODE (SSE_NAME (cfftKernelFwd4)), FFT_CODE (SSE_NAME (cfftKernelFwd5)),
    FFT_CODE (cfftKernelScaled0_SSE4), FFT_CODE (cfftKernelScaled1_SSE4), FFT_CODE (SSE_NAME (cfftKernelFwdScaled2)),
    FFT_CODE (SSE_NAME (cfftKernelFwdScaled3)), FFT_CODE (SSE_NAME (cfftKernelFwdScaled4)), FFT_CODE (SSE_NAME (cfftKernelFwdScaled5)),
    // inverse
    FFT_CODE (rfftKernel1), FFT_CODE (rfftKernel1_SSE4), FFT_CODE (rfftKernelInv2_SSE4), FFT_CODE (SSE_NAME (rfftKernelInv3)),
    FFT_CODE (SSE_NAME (rfftKernelInv4)), FFT_CODE (SSE_NAME (rfftKernelInv5)),
    FFT_CODE (rfftKernelScaled0_SSE4), FFT_CODE (rfftKernelScaled1_SSE4), FFT_CODE (rfftKernelInvScaled2_SSE4),
    FFT_CODE (SSE_NAME (rfftKernelInvScaled3)), FFT_CODE (SSE_NAME (rfftKernelInvScaled4)), FFT_CODE (SSE_NAME (rfftKernelInvScaled5)),
    FFT_CODE (cfftKernel1), FFT_CODE (cfftKernel1_SSE4), FFT_CODE (SSE_NAME (cfftKernelInv2)), FFT_CODE (SSE_NAME (cfftKernelInv3)),
    FFT_CODE (SSE_NAME (cfftKernelInv4)), FFT_CODE (SSE_NAME (cfftKernelInv5)),
    FFT_CODE (cfftKernelScaled0_SSE4), FFT_CODE (cfftKernelScaled1_SSE4), FFT_CODE (SSE_NAME (cfftKernelInvScaled2)),
    FFT_CODE (SSE_NAME (cfftKernelInvScaled3)), FFT_CODE (SSE_NAME (cfftKernelInvScaled4)), FFT_CODE (SSE_NAME (cfftKernelInvScaled5)),
};
// clang-format on
#undef FFT_CODE
} // namespace tavrin::kernels
