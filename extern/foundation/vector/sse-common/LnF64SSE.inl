// The double-precision logarithm of every build, two elements at a time, from the table of
// LnF64Table.inc: one 128-bit code compiled per build with SSE_NAME giving the suffix (SSE2
// instructions). Needs: SSE_NAME (name), <immintrin.h>, <cstring> and LnKernels.h included.

namespace tavrin::kernels
{
namespace
{
#include "LnF64Table.inc"

    constexpr uint64_t signBit64 = 0x8000000000000000ull, exponentField64 = 0x7FF0000000000000ull;
    constexpr double ln2High = 0x1.62e42fefa38p-1, ln2Low = 5.4979230187083699e-14; // 0.69314718055989 and the rest

    inline uint64_t bitsOf64 (double x)
    {
        uint64_t u;
        std::memcpy (&u, &x, 8);
        return u;
    }

    inline double doubleOf (uint64_t u)
    {
        double x;
        std::memcpy (&x, &u, 8);
        return x;
    }

    // What a pair lane needs of its element: the mantissa m in [1, 2), its exponent and table entry.
    struct LnLane
    {
        double m;
        double e;
        const uint64_t* entry;
    };

    // x positive and finite (denormals scaled by 2^52 first).
    inline LnLane laneOf (double x)
    {
        uint64_t bits = bitsOf64 (x);
        int64_t e = 0;
        if ((bits & exponentField64) == 0)
        {
            bits = bitsOf64 (x * 0x1p52);
            e = -52;
        }
        e += int64_t ((bits >> 52) & 0x7FF) - 1023;
        const auto k = ((bits >> 41 & 0x7FF) + 16) >> 5;
        return { doubleOf ((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull), double (e), lnF64Table[k] };
    }

    inline __m128d entryPair (const LnLane& a, const LnLane& b, int at)
    {
        return _mm_set_pd (doubleOf (b.entry[at]), doubleOf (a.entry[at]));
    }

    // ln of two positive finite doubles: e ln 2 - ln r + t + t^2 P(t), t = m r - 1 formed exactly from
    // m's high 31 mantissa bits (exact product with r) and the rest.
    inline __m128d lnPair (double x0, double x1)
    {
        const auto a = laneOf (x0), b = laneOf (x1);
        const auto m = _mm_set_pd (b.m, a.m), e = _mm_set_pd (b.e, a.e);
        const auto r = entryPair (a, b, 0), negLogHigh = entryPair (a, b, 2), negLogLow = entryPair (a, b, 3);
        const auto mHigh = _mm_and_pd (m, _mm_castsi128_pd (_mm_set1_epi64x (int64_t (0xFFFFFFFFFFE00000ull))));
        const auto mLow = _mm_sub_pd (m, mHigh);
        const auto t = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (mHigh, r), _mm_set1_pd (1.0)), _mm_mul_pd (mLow, r));
        auto p = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (0.142870907231137), t), _mm_set1_pd (-0.166680014614922));
        p = _mm_add_pd (_mm_mul_pd (p, t), _mm_set1_pd (0.199999999499556));
        p = _mm_add_pd (_mm_mul_pd (p, t), _mm_set1_pd (-0.24999999959276));
        p = _mm_add_pd (_mm_mul_pd (p, t), _mm_set1_pd (0.333333333333338));
        p = _mm_add_pd (_mm_mul_pd (p, t), _mm_set1_pd (-0.500000000000003));
        const auto high = _mm_add_pd (_mm_mul_pd (e, _mm_set1_pd (ln2High)), negLogHigh);
        const auto low = _mm_add_pd (_mm_mul_pd (e, _mm_set1_pd (ln2Low)), negLogLow);
        return _mm_add_pd (high, _mm_add_pd (t, _mm_add_pd (_mm_mul_pd (_mm_mul_pd (t, t), p), low)));
    }

    enum class LnKind
    {
        ordinary,
        zero,
        negative,
        infinite,
        nan
    };

    inline LnKind kindOf (double x)
    {
        const auto bits = bitsOf64 (x);
        if (bits == 0)
            return LnKind::zero;
        if ((bits & signBit64) != 0)
            return LnKind::negative;
        if ((bits & exponentField64) == exponentField64)
            return (bits & 0x000FFFFFFFFFFFFFull) == 0 ? LnKind::infinite : LnKind::nan;
        return LnKind::ordinary;
    }

    // Pairs (an odd last element with 1.0); special elements take their fixed results in element
    // order, the code (2 zero, 4 negative) from the first of them.
    template <typename Out, typename Store>
    inline int lnF64Body (const double* src, Out* dst, int64_t n, Store store)
    {
        int code = 0;
        for (int64_t i = 0; i < n; i += 2)
        {
            const bool pair = n - i >= 2;
            double x[2] = { src[i], pair ? src[i + 1] : 1.0 };
            LnKind kinds[2];
            for (int k = 0; k < 2; ++k)
            {
                kinds[k] = kindOf (x[k]);
                if (kinds[k] != LnKind::ordinary)
                    x[k] = 1.0;
            }
            alignas (16) double result[2];
            _mm_store_pd (result, lnPair (x[0], x[1]));
            for (int k = 0; k < (pair ? 2 : 1); ++k)
            {
                if (kinds[k] == LnKind::zero && code == 0)
                    code = 2;
                if (kinds[k] == LnKind::negative && code == 0)
                    code = 4;
                store (dst + i + k, kinds[k], result[k], src[i + k]);
            }
        }
        return code;
    }
} // namespace

extern "C"
{
int SSE_NAME (vecLnF64) (const double* src, double* dst, int64_t n)
{
    return lnF64Body (src, dst, n,
                      [] (double* d, LnKind kind, double value, double input)
                      {
                          switch (kind)
                          {
                              case LnKind::zero: *d = -__builtin_inf(); break;
                              case LnKind::negative: *d = doubleOf (0xFFF8000000000000ull); break;
                              case LnKind::infinite:
                              case LnKind::nan: *d = input; break;
                              default: *d = value;
                          }
                      });
}

int SSE_NAME (vecLnF64ToF32) (const double* src, float* dst, int64_t n)
{
    return lnF64Body (src, dst, n,
                      [] (float* d, LnKind kind, double value, double input)
                      {
                          switch (kind)
                          {
                              case LnKind::zero: *d = __builtin_bit_cast (float, 0xFF800000u); break;
                              case LnKind::negative: *d = __builtin_bit_cast (float, 0xFFC00000u); break;
                              case LnKind::infinite: *d = __builtin_bit_cast (float, 0x7F800000u); break;
                              case LnKind::nan: *d = float (input); break;
                              default: *d = _mm_cvtss_f32 (_mm_cvtsd_ss (_mm_setzero_ps(), _mm_set_sd (value)));
                          }
                      });
}
}
} // namespace tavrin::kernels
