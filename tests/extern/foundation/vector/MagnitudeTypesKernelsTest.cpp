// The fourth build's complex magnitudes of double, int16 and int32 data. Double and int32 results
// bit for bit against double-precision models of the same steps; the float result of int16 data bit
// for bit against the estimate's model; the scaled int16 results against an exact integer oracle of
// round-half-even (sqrt (re^2 + im^2) 2^-sf), saturated.
#include "KernelTestSupport.h"
#include "TypedKernelTestSupport.h"

#include "foundation/vector/TypedKernels.h"

#include <xmmintrin.h>

#include <cmath>
#include <limits>
#include <string>

using namespace tavrin::kernels;

namespace
{
using u128 = unsigned __int128;

// Floor of the square root. The long double estimate can be off because n may reach 2^71 here,
// more than a 64-bit mantissa holds, so the two loops step it down or up until r * r <= n < (r +
// 1) * (r + 1).
u128 isqrt (u128 n)
{
    auto r = u128 (std::sqrt ((long double) n));
    while (r * r > n)
        --r;
    while ((r + 1) * (r + 1) <= n)
        ++r;
    return r;
}

// round-half-even (sqrt (s) 2^-sf), at most 32767, in exact integers.
int16_t scaledMagnitudeOracle (int16_t re, int16_t im, int sf)
{
    // The products are formed in 64 bits because two squares of -32768 add up to 2^31, one more
    // than int32 can hold.
    const u128 s = u128 (int64_t (re) * re + int64_t (im) * im);
    u128 k;
    if (sf >= 0)
    {
        // The largest root is about 46341, which is already below one half after division by 2^17,
        // so 0 is right for any larger factor. Returning here also keeps the shift below within
        // 128 bits.
        if (sf > 40)
            return 0;
        const u128 scale2 = u128 (1) << (2 * sf);
        k = isqrt (s / scale2); // floor (sqrt (s) / 2^sf)
        // Decides whether sqrt (s) / 2^sf lies above k + 1/2 by comparing squares, both sides
        // multiplied by 4 * 4^sf to stay in integers. For (3, 4) and sf 1, s is 25 and k is 2;
        // both sides are 100, a tie, and the even k stays 2. For (7, 0), k is 3, both sides are
        // 196, and the odd k becomes 4.
        const u128 twice = (2 * k + 1) * (2 * k + 1) * scale2;
        if (4 * s > twice || (4 * s == twice && (k & 1) != 0))
            ++k;
    }
    else
    {
        // Any nonzero s has a root of at least 1, and times 2^21 or more that is far above 32767.
        if (sf < -20) // before negating: sf may be INT_MIN
            return s == 0 ? 0 : 32767;
        const int a = -sf;
        // Scaling under the root keeps all the bits. The halfway point squared is k^2 + k + 1/4,
        // never an integer, so ties cannot occur and one comparison is enough. For (1, 1) and sf
        // -1, n is 8, k is 2 and 8 > 6, so the result is 3 for an exact 2.83.
        const u128 n = s << (2 * a);
        k = isqrt (n);
        if (n > k * k + k)
            ++k;
    }
    return int16_t (k > 32767 ? 32767 : k);
}

// Reciprocal square root estimate followed by one Newton step, in the order of operations the bit
// comparison relies on. It uses the rsqrt instruction itself because the bits of that estimate
// differ between processors. A zero sum is replaced by 0.5 for the estimate only, which keeps y
// finite, and the product with f = 0 then gives exactly 0.
float estimateModel (int16_t re, int16_t im)
{
    const float f = float (int64_t (re) * re + int64_t (im) * im);
    const float y = _mm_cvtss_f32 (_mm_rsqrt_ss (_mm_set_ss (f == 0 ? 0.5f : f)));
    const float x = f * y;
    const float t = y * x;
    return x * ((3.0f - t) * 0.5f);
}

// Works in double and rounds with nearbyint, which follows the current rounding mode, so the
// caller must have set round-to-nearest.
int32_t int32MagnitudeModel (int32_t re, int32_t im, int sf)
{
    // A nonzero magnitude is at least 1, and 2^64 times that already exceeds the int32 range, so
    // the lower limit changes no result. It also makes the negation below possible for INT32_MIN.
    const int factor = sf < -64 ? -64 : sf;
    double v = std::sqrt (double (re) * double (re) + double (im) * double (im));
    if (factor != 0)
        v = v * (factor >= 1023 ? 0.0 : std::ldexp (1.0, -factor));
    // Only factors up to 0 can overflow. The largest magnitude is about 3.04e9, and halving it
    // once gives 1.52e9, which fits in int32.
    if (factor <= 0 && v > 2147483647.0)
        v = 2147483647.0;
    return int32_t (std::nearbyint (v));
}

// Values gather around the points where behaviour changes. At 16 the largest magnitude still
// rounds to 1 and at 17 it becomes 0, while from -15 downward even a magnitude of 1 saturates,
// since 2^15 is 32768. INT32_MIN is included because it cannot be negated.
const int scaleFactors[] = { 0, 1, -1, 2, -2, 3, -3, 7, -7, 8, 14, 15, 16, 17, -15, -16, -17, 31, 40, 200, INT32_MAX, INT32_MIN };

std::vector<int16_t> int16Parts (size_t n, std::mt19937& rng)
{
    std::vector<int16_t> v (n);
    for (auto& x : v)
    {
        // Mixes the full range, values from -32 to 31, the two extremes and values from -300 to
        // 299. Uniform draws alone would seldom give zeros, ties or saturation.
        switch (rng() % 4)
        {
            case 0: x = int16_t (int (rng() % 65536) - 32768); break;
            case 1: x = int16_t (int (rng() % 64) - 32); break;
            case 2: x = int16_t (rng() % 2 ? -32768 : 32767); break;
            default: x = int16_t (int (rng() % 600) - 300); break;
        }
    }
    return v;
}
} // namespace

TEST (MagnitudeTypesKernels, DoubleBitForBit)
{
    std::mt19937 rng (217);
    for (const int len : kerneltest::typedLengths)
        for (const size_t o : { size_t (0), size_t (8) })
            for (const size_t od : { size_t (0), size_t (8) })
            {
                auto x = kerneltest::randomValues (2 * size_t (len), unsigned (len), -1e3f, 1e3f);
                std::vector<double> v (x.begin(), x.end());
                // The first element is either a NaN or 1e200, whose square overflows a double, so
                // the expected magnitude is infinite. The kernel has to match the plain formula
                // there too and must not rescale its input.
                v[0] = rng() % 2 ? std::numeric_limits<double>::quiet_NaN() : 1e200;
                // The imaginary parts sit 8 bytes away from the real parts' offset, so in the
                // split form the two inputs never share the same alignment modulo 16.
                kerneltest::GuardedBuffer<double> src (v.size(), o), re (size_t (len), o), im (size_t (len), 8 - o), dst (size_t (len), od);
                src.fill (v);
                for (size_t k = 0; k < size_t (len); ++k)
                {
                    re.set (k, v[2 * k]);
                    im.set (k, v[2 * k + 1]);
                }
                const auto where = "len " + std::to_string (len) + " +" + std::to_string (o) + " dst +" + std::to_string (od);
                cplxMagnitudeDouble_Mid (src.data(), dst.data(), len);
                for (size_t k = 0; k < size_t (len); ++k)
                    ASSERT_TRUE (kerneltest::sameBits (dst.get (k), std::sqrt (v[2 * k] * v[2 * k] + v[2 * k + 1] * v[2 * k + 1]))) << where << " element " << k;
                cplxMagnitudeDoubleSplit_Mid (re.data(), im.data(), dst.data(), len);
                for (size_t k = 0; k < size_t (len); ++k)
                    ASSERT_TRUE (kerneltest::sameBits (dst.get (k), std::sqrt (v[2 * k] * v[2 * k] + v[2 * k + 1] * v[2 * k + 1]))) << where << " split element " << k;
                EXPECT_TRUE (src.canariesIntact() && dst.canariesIntact()) << where;
                // In place: the magnitudes over the start of the source.
                cplxMagnitudeDouble_Mid (src.data(), src.data(), len);
                // Checked against v and not against the buffer, because the call has just
                // overwritten the first half of the source.
                for (size_t k = 0; k < size_t (len); ++k)
                    ASSERT_TRUE (kerneltest::sameBits (src.get (k), std::sqrt (v[2 * k] * v[2 * k] + v[2 * k + 1] * v[2 * k + 1]))) << where << " in place " << k;
            }
    // The plain formula again decides: -inf with a NaN gives NaN, and (1e300, 1e300) gives
    // infinity, where hypot would return infinity and 1.41e300.
    const double specials[] = { std::numeric_limits<double>::infinity(), 1.0, -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1e300, 1e300 };
    double out[3];
    cplxMagnitudeDouble_Mid (specials, out, 3);
    EXPECT_EQ (out[0], std::numeric_limits<double>::infinity());
    EXPECT_TRUE (std::isnan (out[1]));
    EXPECT_EQ (out[2], std::numeric_limits<double>::infinity());
}

TEST (MagnitudeTypesKernels, Int16AgainstOracle)
{
    std::mt19937 rng (2171);
    for (const int len : kerneltest::typedLengths)
        for (const size_t o : { size_t (0), size_t (2), size_t (4), size_t (6), size_t (12) })
        {
            const auto parts = int16Parts (2 * size_t (len), rng);
            // The mask keeps the offsets within 16 bytes while the buffers differ from each other:
            // for o = 12 the imaginary parts land at 2 and the results at 14.
            kerneltest::GuardedBuffer<int16_t> src (parts.size(), o), re (size_t (len), o), im (size_t (len), (o + 6) & 15), dst (size_t (len), (o + 2) & 15);
            // Masking with 12 rounds the offset down to a multiple of four, so the float results
            // stay aligned to their own size: 6 becomes 4 and 2 becomes 0.
            kerneltest::GuardedBuffer<float> fdst (size_t (len), o & 12);
            src.fill (parts);
            for (size_t k = 0; k < size_t (len); ++k)
            {
                re.set (k, parts[2 * k]);
                im.set (k, parts[2 * k + 1]);
            }
            const auto where = "len " + std::to_string (len) + " +" + std::to_string (o);
            cplxMagnitudeInt16ToFloat_Mid (src.data(), fdst.data(), len);
            for (size_t k = 0; k < size_t (len); ++k)
                ASSERT_TRUE (kerneltest::sameBits (fdst.get (k), estimateModel (parts[2 * k], parts[2 * k + 1]))) << where << " float element " << k;
            for (const int sf : scaleFactors)
            {
                cplxMagnitudeInt16Scaled_Mid (src.data(), dst.data(), len, sf);
                for (size_t k = 0; k < size_t (len); ++k)
                    ASSERT_EQ (dst.get (k), scaledMagnitudeOracle (parts[2 * k], parts[2 * k + 1], sf))
                        << where << " sf " << sf << " (" << parts[2 * k] << ", " << parts[2 * k + 1] << ")";
                cplxMagnitudeInt16SplitScaled_Mid (re.data(), im.data(), dst.data(), len, sf);
                for (size_t k = 0; k < size_t (len); ++k)
                    ASSERT_EQ (dst.get (k), scaledMagnitudeOracle (parts[2 * k], parts[2 * k + 1], sf))
                        << where << " split sf " << sf << " (" << parts[2 * k] << ", " << parts[2 * k + 1] << ")";
            }
            EXPECT_TRUE (src.canariesIntact() && re.canariesIntact() && im.canariesIntact() && dst.canariesIntact() && fdst.canariesIntact()) << where;
            // In place over the interleaved source and over the real parts.
            cplxMagnitudeInt16Scaled_Mid (src.data(), src.data(), len, 1);
            cplxMagnitudeInt16SplitScaled_Mid (re.data(), im.data(), re.data(), len, 1);
            // The in-place calls come last because they destroy src and re. The expected values
            // therefore come from parts, which is never written.
            for (size_t k = 0; k < size_t (len); ++k)
            {
                ASSERT_EQ (src.get (k), scaledMagnitudeOracle (parts[2 * k], parts[2 * k + 1], 1)) << where << " in place";
                ASSERT_EQ (re.get (k), scaledMagnitudeOracle (parts[2 * k], parts[2 * k + 1], 1)) << where << " split in place";
            }
        }
}

// Every element whose rounding is a tie or next to one, for the small scale factors: s on both sides
// of (2q + 1)^2 4^(sf - 1) and of q^2 + q.
TEST (MagnitudeTypesKernels, Int16RoundingBoundaries)
{
    std::vector<int16_t> parts;
    // The step of im runs from 1 to 4 with the low two bits of re, which thins out the grid while
    // keeping every fourth row complete.
    for (int re = -400; re <= 400; ++re)
        for (int im = 0; im <= 400; im += 1 + (re & 3))
        {
            parts.push_back (int16_t (re));
            parts.push_back (int16_t (im));
        }
    // Large values near the top of the range, paired with both extremes, for saturation at
    // negative factors and for rounding at large positive ones.
    for (int re = 32000; re <= 32767; re += 3)
        for (const int im : { -32768, -30000, -1, 0, 7, 23170, 32767 })
        {
            parts.push_back (int16_t (re));
            parts.push_back (int16_t (im));
        }
    const int len = int (parts.size() / 2);
    std::vector<int16_t> out (static_cast<size_t> (len));
    for (int sf = -17; sf <= 17; ++sf)
    {
        cplxMagnitudeInt16Scaled_Mid (parts.data(), out.data(), len, sf);
        int wrong = 0;
        // Stops after five mismatches per scale factor so that a broken kernel does not flood the
        // log. The failures are not fatal, so the remaining factors still run.
        for (size_t k = 0; k < size_t (len) && wrong < 5; ++k)
            if (out[k] != scaledMagnitudeOracle (parts[2 * k], parts[2 * k + 1], sf))
            {
                ++wrong;
                ADD_FAILURE() << "sf " << sf << " (" << parts[2 * k] << ", " << parts[2 * k + 1] << ") gives " << out[k] << ", expected "
                              << scaledMagnitudeOracle (parts[2 * k], parts[2 * k + 1], sf);
            }
    }
}

TEST (MagnitudeTypesKernels, Int16Examples)
{
    struct Example
    {
        int16_t re, im;
        int sf;
        int16_t expected;
    };
    // The ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and 6.5 gives 6. The largest
    // magnitude, 46340.95, saturates at sf 0, gives 23170 at sf 1, and at sf 16 is 0.707 and
    // rounds to 1.
    const Example examples[] = {
        { 3, 4, 0, 5 },   { -32768, -32768, 0, 32767 }, { 0, 0, 0, 0 },    { 3, 4, 1, 2 },      { 7, 0, 1, 4 },
        { 5, 12, 1, 6 },  { -32768, -32768, 1, 23170 }, { 3, 4, -1, 10 },  { 20000, 0, -1, 32767 },
        { 0, 0, -200, 0 }, { 1, 0, -200, 32767 },       { -32768, -32768, 16, 1 }, { 3, 4, 17, 0 }, { -32768, -32768, 17, 0 },
    };
    for (const auto& e : examples)
    {
        // At each position of a group of four and of the tail.
        for (int at = 0; at < 7; ++at)
        {
            // Seven elements make one group of four and a tail of three. The example is the only
            // nonzero input, and the 99 in the output would reveal a position that was not
            // written.
            std::vector<int16_t> in (14, 0), out (7, 99);
            in[2 * size_t (at)] = e.re;
            in[2 * size_t (at) + 1] = e.im;
            cplxMagnitudeInt16Scaled_Mid (in.data(), out.data(), 7, e.sf);
            EXPECT_EQ (out[size_t (at)], e.expected) << "(" << e.re << ", " << e.im << ") sf " << e.sf << " at " << at;
        }
    }
    // The squares sum to 2^31, which would be negative if taken as a signed 32-bit number, so a
    // correct root here shows that the sum is converted properly.
    const int16_t lowest[] = { -32768, -32768, 0, 0 };
    float f[2];
    cplxMagnitudeInt16ToFloat_Mid (lowest, f, 2);
    EXPECT_NEAR (f[0], 46340.95f, 0.02f);
    EXPECT_TRUE (kerneltest::sameBits (f[1], 0.0f));
}

TEST (MagnitudeTypesKernels, Int32ScaledUnderEveryRoundingMode)
{
    std::mt19937 rng (2172);
    std::vector<int32_t> parts;
    for (int k = 0; k < 2000; ++k)
        parts.push_back (int32_t (rng()));
    // Inserted at the front as whole pairs, an even count of values, so the random numbers after
    // them keep their pairing. With the 1000 random pairs this makes 1007 elements, an odd length.
    const int32_t extremes[] = { INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 3, 4, 0, 0, 1, 1, -5, 0, INT32_MIN, 0 };
    parts.insert (parts.begin(), std::begin (extremes), std::end (extremes));
    const int len = int (parts.size() / 2);
    // The four settings of the rounding field: to nearest, down, up and toward zero. The kernel
    // must give the same round-to-nearest results under each of them.
    for (const unsigned rounding : { 0x0000u, 0x2000u, 0x4000u, 0x6000u })
    {
        const kerneltest::ScopedMxcsr csr (0x1F80u | rounding);
        // 1100 and INT32_MAX lie beyond the exponent range of a double, and -70 and INT32_MIN lie
        // below the model's limit of -64, so both ends of the factor's handling are covered.
        for (const int sf : { 0, 1, -1, 5, -5, 31, -31, 40, 1100, -70, INT32_MIN, INT32_MAX })
            for (const size_t o : { size_t (0), size_t (4), size_t (8) })
            {
                kerneltest::GuardedBuffer<int32_t> src (parts.size(), o), dst (size_t (len), (o + 4) & 15);
                src.fill (parts);
                cplxMagnitudeInt32Scaled_Mid (src.data(), dst.data(), len, sf);
                // Read before the model changes the register, to show that the kernel hands back
                // the caller's rounding mode.
                const unsigned after = _mm_getcsr() & 0x6000u;
                ASSERT_EQ (after, rounding);
                for (size_t k = 0; k < size_t (len); ++k)
                {
                    // The model runs under round-to-nearest, whatever the test set.
                    const kerneltest::ScopedMxcsr nearest (0x1F80u);
                    ASSERT_EQ (dst.get (k), int32MagnitudeModel (parts[2 * k], parts[2 * k + 1], sf))
                        << "rounding " << rounding << " sf " << sf << " +" << o << " (" << parts[2 * k] << ", " << parts[2 * k + 1] << ")";
                }
                EXPECT_TRUE (src.canariesIntact() && dst.canariesIntact());
            }
    }
    // Exact halves round to even: |(3, 4)| 2^-1 = 2.5, |(5, 0)| 2^-1 = 2.5, |(7, 0)| 2^-1 = 3.5.
    const int32_t halves[] = { 3, 4, 5, 0, 7, 0 };
    int32_t out[3];
    cplxMagnitudeInt32Scaled_Mid (halves, out, 3, 1);
    EXPECT_EQ (out[0], 2);
    EXPECT_EQ (out[1], 2);
    EXPECT_EQ (out[2], 4);
}
