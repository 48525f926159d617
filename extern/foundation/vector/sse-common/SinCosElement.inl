// The per-element accurate sine and cosine (double precision, reduction by pi/32 over a 64-entry
// table, large arguments first reduced modulo pi/2) and the error hook, compiled into every build
// with SSE_NAME giving the suffix and with the build's own copy of the tables. Only SSE2.
// Needs: SSE_NAME (name), <immintrin.h> and the build's declarations included.

namespace tavrin::kernels
{
namespace
{
#include "SinCosTables.inc"

    inline double asDouble (uint64_t bits) { return __builtin_bit_cast (double, bits); }
    inline uint64_t doubleBits (double x) { return __builtin_bit_cast (uint64_t, x); }

    inline double tableEntry (int j, int field) { return asDouble (sinCosTable64Bits[j][field]); }
    inline double chunk (int k) { return asDouble (twoOverPiChunkBits[k]); }

    // Clears the low `bits` bits of x's pattern.
    inline double truncateBits (double x, int bits) { return asDouble (doubleBits (x) & ~((uint64_t (1) << bits) - 1)); }

    // s + t exactly as a sum and its rounding error.
    inline void twoSum (double a, double b, double& s, double& e)
    {
        s = a + b;
        const double bb = s - a;
        e = (a - (s - bb)) + (b - bb);
    }

    // x mod 8, exactly (x >= 0 and a whole multiple of its own unit in the last place).
    inline double modEight (double x) { return x - 8.0 * __builtin_floor (x * 0.125); }

    // |x| >= 2^30: x 4/pi in octants from the 25-bit pieces of 2/pi. Every product of a 26- or
    // 27-bit part of x with a piece is exact and is taken modulo 8 exactly; the pieces whose products
    // are whole multiples of 8 are skipped. The sum is kept as two doubles, 10 pieces deep (250 bits
    // below the first, far beyond the ~2^-100 the reduction needs). Returns the even octant count n
    // (mod 8) and F = octants - n in [-1, 1] as hi + lo.
    inline int octantsOfLarge (double a, double& hi, double& lo)
    {
        const int e = int ((doubleBits (a) >> 52) & 0x7FF);
        const double scaled = a * 0x1p-200;
        const double ah = truncateBits (scaled, 27);
        const double al = scaled - ah;
        // The product with piece k has its lowest bit at 2^(e - 1075 + 1 - 25 k) at least; below
        // 2^3 it matters.
        int k = (e - 1075 - 2) / 25 + 1;
        if (k < 1)
            k = 1;
        double sum = 0.0, err = 0.0;
        auto add = [&] (double part)
        {
            double t, te;
            twoSum (sum, modEight (part), t, te);
            sum = modEight (t);
            err += te;
        };
        for (int i = 0; i < 10 && k + i < 50; ++i)
        {
            add (ah * chunk (k + i));
            add (al * chunk (k + i));
        }
        double total, tail;
        twoSum (sum, err, total, tail);
        double n = __builtin_floor (total);
        if (total - n + tail < 0.0)
            n -= 1.0;
        n += __builtin_fmod (n, 2.0) != 0.0 ? 1.0 : 0.0;
        const double f = total - n; // exact: both below 10 and n an integer
        twoSum (f, tail, hi, lo);
        return int (modEight (n < 0 ? n + 8.0 : n));
    }
} // namespace

extern "C" int SSE_NAME (sinCosReduce) (double x, double out[2])
{
    const int s = x < 0.0 ? 1 : 0;
    const double a = __builtin_fabs (x);
    const int e = int ((doubleBits (a) >> 52) & 0x7FF);
    double hi, lo;
    int n;
    if (e < 1053)
    {
        // Below 2^30: the octant count from a 4/pi, rounded up to even, then a by pi/4 in parts.
        const double y = a * asDouble (0x3FF45F306DC9C883);
        const double bigN = __builtin_floor (y);
        n = int (bigN) + (int (bigN) & 1);
        const double nd = double (n);
        if (e < 1046)
        {
            const double p1 = asDouble (0x3FE921FB54000000), p2 = asDouble (0x3E010B4612000000);
            const double p3 = asDouble (0xBC2676733C000000), p4 = asDouble (0x3A61701B839A2520);
            const double x1 = a - nd * p1;
            const double x2 = x1 - nd * p2;
            const double e1 = (x1 - x2) - nd * p2;
            const double x3 = x2 - nd * p3;
            const double e2 = (x2 - x3) - nd * p3;
            hi = x3;
            lo = (e1 + e2) - nd * p4;
        }
        else
        {
            const double r1 = asDouble (0x3FE921FA00000000), r2 = asDouble (0x3EA5444300000000);
            const double r3 = asDouble (0xBD373DCA00000000), r4 = asDouble (0xBBF3B39A00000000);
            const double r5 = asDouble (0x3A845C06E0E68948);
            const double x1 = a - nd * r1;
            const double x2 = x1 - nd * r2;
            const double e1 = (x1 - x2) - nd * r2;
            const double x3 = x2 - nd * r3;
            const double e2 = (x2 - x3) - nd * r3;
            const double g = e1 + e2;
            const double x4 = x3 + g;
            const double g2 = (x3 - x4) + g;
            const double x5 = x4 - nd * r4;
            const double e3 = (x4 - x5) - nd * r4;
            hi = x5;
            lo = (g2 + e3) - nd * r5;
        }
    }
    else
    {
        double fh, fl;
        n = octantsOfLarge (a, fh, fl);
        // F pi/4: F split so that its head times pi/4's 26-bit head is exact.
        const double big = 100663296.0; // 3 x 2^25
        const double head = (fh + fh * big) - fh * big;
        const double tail = (fh - head) + fl;
        const double h = asDouble (0x3FE921FB40000000), l = asDouble (0x3E64442D18469899);
        const double high = head * h;
        const double low = h * tail + (tail + head) * l;
        out[0] = high + low;
        out[1] = (high - out[0]) + low;
        if (s)
        {
            out[0] = -out[0];
            out[1] = -out[1];
        }
        return ((1 - 2 * s) * (n / 2)) & 3;
    }
    if (s)
    {
        hi = -hi;
        lo = -lo;
    }
    out[0] = hi + lo;
    out[1] = lo + (hi - out[0]);
    return ((1 - 2 * s) * (n / 2)) & 3;
}

extern "C" void SSE_NAME (mathErrorHook) (int status, int, const float*, const float*, float*, float*, const void*)
{
    // One throw-away operation per status raises the matching IEEE flag; volatile keeps it from being
    // folded or dropped.
    volatile double a, b, r;
    switch (status)
    {
        case 19: a = 0.0; b = 0.0; r = a / b; break;
        case 18: a = 1.0; b = 0.0; r = a / b; break;
        case 12: a = 1.7976931348623157e308; r = a * a; break;
        case 17: a = asDouble (0x0010000000000001); r = a * a; break;
        default: break;
    }
    (void) r;
}

namespace
{
    // The accurate sine and cosine of one finite, nonzero, non-NaN float.
    inline void sinCosAccurate (float x, float& sine, float& cosine)
    {
        const double xd = double (x);
        double rho = xd, rhol = 0.0;
        int q = 0;
        if (((doubleBits (xd) >> 52) & 0x7FF) >= 1040)
        {
            double out[2];
            q = SSE_NAME (sinCosReduce) (xd, out);
            rho = out[0];
            rhol = out[1];
        }
        const double shifter = 6755399441055744.0; // 1.5 x 2^52
        const double y = rho * asDouble (0x40245F306DC9C883) + shifter;
        const int n = int (uint32_t (doubleBits (y)));
        const double nd = y - shifter;
        const double q1 = asDouble (0x3FB921FB54400000), q2 = asDouble (0x3D90B4611A600000), q3 = asDouble (0x3B63198A2E037073);
        const double t1 = rho - nd * q1;
        const double t = t1 - nd * q2;
        const double tl = (((t1 - t) - nd * q2) - nd * q3) + rhol;
        const double t2 = t * t;
        const double sm = ((((asDouble (0x3EC71DE3A556C734) * t2 + asDouble (0xBF2A01A01A01A01A)) * t2 + asDouble (0x3F81111111111111)) * t2
                            + asDouble (0xBFC5555555555555)) * t2) * t;
        const double cm = (((asDouble (0x3EFA01A01A01A01A) * t2 + asDouble (0xBF56C16C16C16C17)) * t2 + asDouble (0x3FA5555555555555)) * t2
                           + asDouble (0xBFE0000000000000)) * t2;
        const int js = (n + 16 * q) & 63, jc = (js + 16) & 63;
        auto evaluate = [&] (int j)
        {
            const double a = tableEntry (j, 0), b = tableEntry (j, 1), c = tableEntry (j, 2), d = tableEntry (j, 3);
            const double u = d * t;
            const double v = b + u;
            const double w = a * t;
            const double yy = w + v;
            const double e1 = u + (b - v);
            const double e2 = w + (v - yy);
            const double ad = a + d;
            return yy + ((((ad * sm + b * cm) + (tl * (ad - t * b) + c)) + e1) + e2);
        };
        sine = float (evaluate (js));
        cosine = float (evaluate (jc));
    }

    // Zero, NaN or finite: false. Infinite: true, nothing computed.
    inline bool sinCosOfElement (float x, float& sine, float& cosine)
    {
        const auto bits = __builtin_bit_cast (uint32_t, x) & 0x7FFFFFFFu;
        if (bits == 0x7F800000u)
            return true;
        if (bits > 0x7F800000u)
        {
            const double xd = double (x);
            sine = cosine = float (xd * xd);
        }
        else if (bits == 0)
        {
            sine = x;
            cosine = 1.0f;
        }
        else
            sinCosAccurate (x, sine, cosine);
        return false;
    }
} // namespace
} // namespace tavrin::kernels
