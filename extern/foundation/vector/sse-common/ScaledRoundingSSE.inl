// Rounding helpers of the kernels that turn a double into a saturated 32-bit integer. Included into
// each build's own translation unit; the files that include it are compiled with -frounding-math.
// Needs: <immintrin.h>.

namespace tavrin::kernels
{
namespace
{
    constexpr unsigned int roundingControl = 0x6000;

    // Round-to-nearest between the two calls when the caller's MXCSR says otherwise; only the rounding
    // bits are given back, so flags raised meanwhile stay raised. (Plain calls, not a destructor: a
    // cleanup would pull the exception personality into the kernel objects.)
    inline unsigned int enterNearestRounding()
    {
        const unsigned int saved = _mm_getcsr() & roundingControl;
        if (saved != 0)
            _mm_setcsr (_mm_getcsr() & ~roundingControl);
        return saved;
    }

    inline void leaveNearestRounding (unsigned int saved)
    {
        if (saved != 0)
            _mm_setcsr ((_mm_getcsr() & ~roundingControl) | saved);
    }

    // x limited to the int32 range (a NaN gives the smallest), then rounded under the current
    // rounding mode (nearest, ties to even, inside a NearestRounding).
    inline int32_t saturateToInt32 (double x)
    {
        if (x >= 2147483647.0)
            return 2147483647;
        if (! (x > -2147483648.0))
            return int32_t (-2147483647 - 1);
        return _mm_cvtsd_si32 (_mm_set_sd (x));
    }

    // 2^-sf from the exponent field 1023 - sf clamped to 0..2047: 0 for sf >= 1023, +inf for
    // sf <= -1024.
    inline double scaleOfFactor (int scaleFactor)
    {
        int64_t e = 1023 - int64_t (scaleFactor);
        e = e < 0 ? 0 : (e > 2047 ? 2047 : e);
        return _mm_cvtsd_f64 (_mm_castsi128_pd (_mm_set_epi64x (0, e << 52)));
    }
} // namespace
} // namespace tavrin::kernels
