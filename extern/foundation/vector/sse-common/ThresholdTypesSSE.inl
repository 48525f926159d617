// Threshold kernels for 16- and 32-bit integers, doubles and complex elements, and the float ones
// beyond the table's: one 128-bit code for every build, compiled with SSE_NAME giving the build's
// suffix. Bodies without entries: they check nothing (len >= 1, valid arrays) and return nothing.
// Every comparison is strict, so an element equal to a level never changes.
// Needs: SSE_NAME (name), <immintrin.h>, the build's declarations; SSE_BODY_END() may end every
// body (the AVX build's vzeroupper); SSE_THRESHOLD_SSE_ONLY defined in the builds that carry the
// float limit and the float and double clamp kernels.

#ifndef SSE_BODY_END
#define SSE_BODY_END()
#endif

#include "TypedLoopSSE.inl"

namespace tavrin::kernels
{
namespace
{
    constexpr float smallestNormalFloat = 1.17549435e-38f;

    inline __m128i set16 (int x) { return _mm_set1_epi16 (short (x)); }
    inline int16_t low16 (int x) { return int16_t (uint16_t (unsigned (x) & 0xFFFF)); }

    // Real limits: min (level, x) keeps x unless level < x, max (level, x) unless level > x; a NaN
    // element stays.
    inline __m128 limitF32 (__m128 x, __m128 level, bool above) { return above ? _mm_min_ps (level, x) : _mm_max_ps (level, x); }
    inline __m128d limitF64 (__m128d x, __m128d level, bool above) { return above ? _mm_min_pd (level, x) : _mm_max_pd (level, x); }

    inline __m128i limitI32 (__m128i x, __m128i level, bool above)
    {
        const auto beyond = above ? _mm_cmpgt_epi32 (x, level) : _mm_cmpgt_epi32 (level, x);
        return select (beyond, level, x);
    }

    // |z|^2 of two complex floats, in both lanes of each: re*re + im*im.
    inline __m128 squaredMagnitudes (__m128 x)
    {
        const auto sq = _mm_mul_ps (x, x);
        return _mm_add_ps (sq, _mm_shuffle_ps (sq, sq, _MM_SHUFFLE (2, 3, 0, 1)));
    }

    // |z|^2 of one complex double in both lanes.
    inline __m128d squaredMagnitude (__m128d x)
    {
        const auto sq = _mm_mul_pd (x, x);
        return _mm_add_pd (sq, _mm_shuffle_pd (sq, sq, 1));
    }

    // The complex float limit over a group of one or two vectors (two or four elements).
    struct ComplexLimitF32
    {
        __m128 levelSquared, half, three, levelReal, smallest;
        bool above, tinyLevel;

        ComplexLimitF32 (float level, int mode)
            : levelSquared (_mm_set1_ps (level * level)),
              half (_mm_set1_ps (0.5f * level)),
              three (_mm_set1_ps (3.0f)),
              levelReal (_mm_setr_ps (level, 0.0f, level, 0.0f)),
              smallest (_mm_set1_ps (smallestNormalFloat)),
              above (mode == 1),
              tinyLevel (! (level * level >= smallestNormalFloat))
        {
        }

        // Selection, with the below side's (near-)zero elements moved to (re + level, im) first.
        __m128 selectIn (__m128& x) const
        {
            const auto m = squaredMagnitudes (x);
            auto selected = above ? _mm_cmplt_ps (levelSquared, m) : _mm_cmplt_ps (m, levelSquared);
            if (! above)
            {
                // |z|^2 below the smallest normal float would give an infinite estimate: such an
                // element is treated as zero.
                // Only the real lanes change: adding 0 elsewhere would turn -0 into +0.
                const auto zeroLike = _mm_and_ps (selected, _mm_cmplt_ps (m, smallest));
                const auto realLanes = _mm_and_ps (zeroLike, _mm_castsi128_ps (_mm_setr_epi32 (-1, 0, -1, 0)));
                x = _mm_or_ps (_mm_andnot_ps (realLanes, x), _mm_and_ps (realLanes, _mm_add_ps (x, levelReal)));
                selected = _mm_andnot_ps (zeroLike, selected);
            }
            return selected;
        }

        __m128 scaled (__m128 x, __m128 selected) const
        {
            const auto m = squaredMagnitudes (x);
            const auto a = _mm_or_ps (_mm_and_ps (selected, m), _mm_andnot_ps (selected, levelSquared));
            const auto y = _mm_rsqrt_ps (_mm_max_ps (a, smallest));
            const auto t = _mm_mul_ps (_mm_mul_ps (a, y), y);
            auto factor = _mm_mul_ps (_mm_mul_ps (half, y), _mm_sub_ps (three, t));
            if (tinyLevel)
                factor = _mm_or_ps (_mm_and_ps (selected, factor), _mm_andnot_ps (selected, _mm_set1_ps (1.0f)));
            return _mm_mul_ps (x, factor);
        }

        __m128i operator() (__m128i v) const
        {
            auto x = asFloats (v);
            const auto selected = selectIn (x);
            if (_mm_movemask_ps (selected) == 0)
                return asBits (x);
            return asBits (scaled (x, selected));
        }

        void operator() (__m128i& v0, __m128i& v1) const
        {
            auto x0 = asFloats (v0), x1 = asFloats (v1);
            const auto s0 = selectIn (x0), s1 = selectIn (x1);
            if ((_mm_movemask_ps (s0) | _mm_movemask_ps (s1)) != 0)
            {
                x0 = scaled (x0, s0);
                x1 = scaled (x1, s1);
            }
            v0 = asBits (x0);
            v1 = asBits (x1);
        }
    };

    // One complex int16 part scaled by f: sign (c) min (32767, trunc (|c| f + r)).
    inline int16_t scaledPart (int16_t c, double f, double r)
    {
        const double a = c < 0 ? -double (c) : double (c);
        int q = _mm_cvttsd_si32 (_mm_add_sd (_mm_mul_sd (_mm_set_sd (a), _mm_set_sd (f)), _mm_set_sd (r)));
        if (q > 32767)
            q = 32767;
        return int16_t (c < 0 ? -q : q);
    }

    // The complex int16 limit over one vector of four elements; |z|^2 exact, 2^31 compared as the
    // largest magnitude.
    struct ComplexLimitI16
    {
        __m128i levelSquared;
        uint32_t levelSquaredValue;
        int16_t level;
        bool above;

        ComplexLimitI16 (int levelArgument, int mode)
            : level (low16 (levelArgument)), above (mode != 0)
        {
            levelSquaredValue = uint32_t (int32_t (level) * int32_t (level));
            levelSquared = _mm_set1_epi32 (int (levelSquaredValue));
        }

        __m128i operator() (__m128i x) const
        {
            const auto s = _mm_madd_epi16 (x, x);
            const auto selected = above ? greaterUnsigned32 (s, levelSquared) : greaterUnsigned32 (levelSquared, s);
            const int bits = _mm_movemask_ps (_mm_castsi128_ps (selected));
            if (bits == 0)
                return x;
            alignas (16) int16_t parts[8];
            alignas (16) uint32_t squares[4];
            _mm_store_si128 (reinterpret_cast<__m128i*> (parts), x);
            _mm_store_si128 (reinterpret_cast<__m128i*> (squares), s);
            const double r = above ? 1.25e-11 : 0.9999999999582077;
            for (int k = 0; k < 4; ++k)
            {
                if ((bits & (1 << k)) == 0)
                    continue;
                if (! above && squares[k] == 0)
                {
                    parts[2 * k] = level;
                    parts[2 * k + 1] = 0;
                    continue;
                }
                const double f = sqrtDouble (double (levelSquaredValue) / double (squares[k]));
                parts[2 * k] = scaledPart (parts[2 * k], f, r);
                parts[2 * k + 1] = scaledPart (parts[2 * k + 1], f, r);
            }
            return _mm_load_si128 (reinterpret_cast<const __m128i*> (parts));
        }
    };

    // The complex double limit of one element.
    struct ComplexLimitF64
    {
        double level, levelSquared;
        bool above;

        __m128i operator() (__m128i v) const
        {
            const auto x = asDoubles (v);
            const double m = _mm_cvtsd_f64 (squaredMagnitude (x));
            if (! (above ? levelSquared < m : m < levelSquared))
                return v;
            if (! above && m == 0)
                return asBits (_mm_move_sd (x, _mm_set_sd (level)));
            const double f = sqrtDouble (levelSquared / m);
            return asBits (_mm_mul_pd (x, _mm_set1_pd (f)));
        }
    };

    // Replace below: keep x where level <= x (a NaN fails and is replaced). Replace above: replace
    // where level < x (a NaN stays).
    inline __m128i replaceF64 (__m128i v, __m128d level, __m128d value, bool below)
    {
        const auto x = asDoubles (v);
        if (below)
        {
            const auto keep = _mm_cmple_pd (level, x);
            return asBits (_mm_or_pd (_mm_and_pd (keep, x), _mm_andnot_pd (keep, value)));
        }
        const auto replace = _mm_cmplt_pd (level, x);
        return asBits (_mm_or_pd (_mm_and_pd (replace, value), _mm_andnot_pd (replace, x)));
    }

    // The band: valueLow where x < levelLow (a NaN too), valueHigh where x > levelHigh, else x.
    struct BandI
    {
        __m128i levelLow, valueLow, levelHigh, valueHigh;
    };

    struct BandF32
    {
        __m128 levelLow, valueLow, levelHigh, valueHigh;
    };

    struct BandF64
    {
        __m128d levelLow, valueLow, levelHigh, valueHigh;
    };

    inline __m128i bandF32 (__m128i v, const BandF32& b)
    {
        const auto x = asFloats (v);
        const auto low = _mm_cmpnge_ps (x, b.levelLow);
        const auto high = _mm_cmpgt_ps (x, b.levelHigh);
        const auto r = _mm_or_ps (_mm_and_ps (low, b.valueLow), _mm_and_ps (high, b.valueHigh));
        return asBits (_mm_or_ps (r, _mm_andnot_ps (_mm_or_ps (low, high), x)));
    }

    inline __m128i bandF64 (__m128i v, const BandF64& b)
    {
        const auto x = asDoubles (v);
        const auto low = _mm_cmpnge_pd (x, b.levelLow);
        const auto high = _mm_cmpgt_pd (x, b.levelHigh);
        const auto r = _mm_or_pd (_mm_and_pd (low, b.valueLow), _mm_and_pd (high, b.valueHigh));
        return asBits (_mm_or_pd (r, _mm_andnot_pd (_mm_or_pd (low, high), x)));
    }

    inline __m128i bandI16 (__m128i x, const BandI& b)
    {
        const auto low = _mm_cmplt_epi16 (x, b.levelLow);
        const auto high = _mm_cmpgt_epi16 (x, b.levelHigh);
        const auto r = _mm_or_si128 (_mm_and_si128 (low, b.valueLow), _mm_and_si128 (high, b.valueHigh));
        return _mm_or_si128 (r, _mm_andnot_si128 (_mm_or_si128 (low, high), x));
    }

    inline __m128i bandI32 (__m128i x, const BandI& b)
    {
        const auto low = _mm_cmplt_epi32 (x, b.levelLow);
        const auto high = _mm_cmpgt_epi32 (x, b.levelHigh);
        const auto r = _mm_or_si128 (_mm_and_si128 (low, b.valueLow), _mm_and_si128 (high, b.valueHigh));
        return _mm_or_si128 (r, _mm_andnot_si128 (_mm_or_si128 (low, high), x));
    }

    inline BandI bandOfI16 (int levelLow, int valueLow, int levelHigh, int valueHigh)
    {
        return { set16 (levelLow), set16 (valueLow), set16 (levelHigh), set16 (valueHigh) };
    }

    inline BandI bandOfI32 (int32_t levelLow, int32_t valueLow, int32_t levelHigh, int32_t valueHigh)
    {
        return { _mm_set1_epi32 (levelLow), _mm_set1_epi32 (valueLow), _mm_set1_epi32 (levelHigh), _mm_set1_epi32 (valueHigh) };
    }

    inline BandF32 bandOfF32 (const float* levelLow, const float* valueLow, const float* levelHigh, const float* valueHigh)
    {
        return { _mm_set1_ps (*levelLow), _mm_set1_ps (*valueLow), _mm_set1_ps (*levelHigh), _mm_set1_ps (*valueHigh) };
    }

    inline BandF64 bandOfF64 (const double* levelLow, const double* valueLow, const double* levelHigh, const double* valueHigh)
    {
        return { _mm_set1_pd (*levelLow), _mm_set1_pd (*valueLow), _mm_set1_pd (*levelHigh), _mm_set1_pd (*valueHigh) };
    }

    // Raise and clamp magnitude. Integers: x < 0 gives min (x, -L), else max (x, L); clamp is
    // max (-L, min (L, x)). Floats: the sign of x on max (L, |x|) (a NaN stays); clamp is
    // max (-L, min (L, x)) (a NaN stays).
    inline __m128i raiseI16 (__m128i x, __m128i level, __m128i negLevel)
    {
        const auto negative = _mm_cmplt_epi16 (x, _mm_setzero_si128());
        return select (negative, _mm_min_epi16 (x, negLevel), _mm_max_epi16 (x, level));
    }

    inline __m128i minI32 (__m128i a, __m128i b) { return select (_mm_cmplt_epi32 (a, b), a, b); }
    inline __m128i maxI32 (__m128i a, __m128i b) { return select (_mm_cmpgt_epi32 (a, b), a, b); }

    inline __m128i raiseI32 (__m128i x, __m128i level, __m128i negLevel)
    {
        const auto negative = _mm_cmplt_epi32 (x, _mm_setzero_si128());
        return select (negative, minI32 (x, negLevel), maxI32 (x, level));
    }

    inline __m128i raiseF32 (__m128i v, __m128 level)
    {
        const auto signMask = _mm_set1_ps (-0.0f);
        const auto x = asFloats (v);
        return asBits (_mm_or_ps (_mm_and_ps (signMask, x), _mm_max_ps (level, _mm_andnot_ps (signMask, x))));
    }

    inline __m128i raiseF64 (__m128i v, __m128d level)
    {
        const auto signMask = _mm_set1_pd (-0.0);
        const auto x = asDoubles (v);
        return asBits (_mm_or_pd (_mm_and_pd (signMask, x), _mm_max_pd (level, _mm_andnot_pd (signMask, x))));
    }
} // namespace

extern "C"
{
void SSE_NAME (vecLimitI16) (int level, const int16_t* src, int16_t* dst, int len, int mode)
{
    const auto l = set16 (level);
    if (mode != 0)
        shapeC<2> (src, dst, len, [l] (__m128i x) { return _mm_min_epi16 (x, l); });
    else
        shapeC<2> (src, dst, len, [l] (__m128i x) { return _mm_max_epi16 (x, l); });
    SSE_BODY_END();
}

#ifdef SSE_THRESHOLD_SSE_ONLY
void SSE_NAME (vecLimitF32) (const float* levelPtr, const float* src, float* dst, int len, int mode)
{
    const auto l = _mm_set1_ps (*levelPtr);
    const bool above = mode == 1;
    shapeC<4> (src, dst, len, [l, above] (__m128i x) { return asBits (limitF32 (asFloats (x), l, above)); });
}

void SSE_NAME (vecLimitF32InPlace) (const float* levelPtr, float* srcDst, int len, int mode)
{
    SSE_NAME (vecLimitF32) (levelPtr, srcDst, srcDst, len, mode);
}
#endif

void SSE_NAME (vecLimitF64) (const double* levelPtr, const double* src, double* dst, int len, int mode)
{
    const auto l = _mm_set1_pd (*levelPtr);
    const bool above = mode != 0;
    shapeC<8> (src, dst, len, [l, above] (__m128i x) { return asBits (limitF64 (asDoubles (x), l, above)); });
    SSE_BODY_END();
}

void SSE_NAME (vecLimitF64InPlace) (const double* levelPtr, double* srcDst, int len, int mode)
{
    SSE_NAME (vecLimitF64) (levelPtr, srcDst, srcDst, len, mode);
}

void SSE_NAME (vecLimitBelowI32) (const int32_t* src, int32_t* dst, int len, int32_t level)
{
    const auto l = _mm_set1_epi32 (level);
    shapeC<4> (src, dst, len, [l] (__m128i x) { return limitI32 (x, l, false); });
    SSE_BODY_END();
}

void SSE_NAME (vecLimitBelowI32InPlace) (int32_t* srcDst, int len, int32_t level)
{
    SSE_NAME (vecLimitBelowI32) (srcDst, srcDst, len, level);
}

void SSE_NAME (vecLimitAboveI32) (const int32_t* src, int32_t* dst, int len, int32_t level)
{
    const auto l = _mm_set1_epi32 (level);
    shapeC<4> (src, dst, len, [l] (__m128i x) { return limitI32 (x, l, true); });
    SSE_BODY_END();
}

void SSE_NAME (vecLimitAboveI32InPlace) (int32_t* srcDst, int len, int32_t level)
{
    SSE_NAME (vecLimitAboveI32) (srcDst, srcDst, len, level);
}

void SSE_NAME (cplxLimitI16) (int level, const int16_t* src, int16_t* dst, int len, int mode)
{
    const ComplexLimitI16 op (level, mode);
    shapeC<4> (src, dst, len, op);
    SSE_BODY_END();
}

void SSE_NAME (cplxLimitF32) (const float* levelPtr, const float* src, float* dst, int len, int mode)
{
    const ComplexLimitF32 op (*levelPtr, mode);
    shapeC<8> (src, dst, len, op, op);
    SSE_BODY_END();
}

void SSE_NAME (cplxLimitF32InPlace) (const float* levelPtr, float* srcDst, int len, int mode)
{
    SSE_NAME (cplxLimitF32) (levelPtr, srcDst, srcDst, len, mode);
}

void SSE_NAME (cplxLimitF64) (const double* levelPtr, const double* src, double* dst, int len, int mode)
{
    const double level = *levelPtr;
    const ComplexLimitF64 op { level, level * level, mode != 0 };
    shapeC<16> (src, dst, len, op);
    SSE_BODY_END();
}

void SSE_NAME (vecReplaceBelowI16) (const int16_t* src, int16_t* dst, int len, int level, int value)
{
    const auto l = set16 (level), v = set16 (value);
    shapeC<2> (src, dst, len, [l, v] (__m128i x) { return select (_mm_cmplt_epi16 (x, l), v, x); });
    SSE_BODY_END();
}

void SSE_NAME (vecReplaceAboveI16) (const int16_t* src, int16_t* dst, int len, int level, int value)
{
    const auto l = set16 (level), v = set16 (value);
    shapeC<2> (src, dst, len, [l, v] (__m128i x) { return select (_mm_cmpgt_epi16 (x, l), v, x); });
    SSE_BODY_END();
}

void SSE_NAME (vecReplaceBelowF64) (const double* src, double* dst, int len, const double* levelPtr, const double* valuePtr)
{
    const auto l = _mm_set1_pd (*levelPtr), v = _mm_set1_pd (*valuePtr);
    shapeC<8> (src, dst, len, [l, v] (__m128i x) { return replaceF64 (x, l, v, true); });
    SSE_BODY_END();
}

void SSE_NAME (vecReplaceAboveF64) (const double* src, double* dst, int len, const double* levelPtr, const double* valuePtr)
{
    const auto l = _mm_set1_pd (*levelPtr), v = _mm_set1_pd (*valuePtr);
    shapeC<8> (src, dst, len, [l, v] (__m128i x) { return replaceF64 (x, l, v, false); });
    SSE_BODY_END();
}

void SSE_NAME (vecReplaceBelowF64InPlace) (double* srcDst, int len, const double* levelPtr, const double* valuePtr)
{
    SSE_NAME (vecReplaceBelowF64) (srcDst, srcDst, len, levelPtr, valuePtr);
}

void SSE_NAME (vecReplaceAboveF64InPlace) (double* srcDst, int len, const double* levelPtr, const double* valuePtr)
{
    SSE_NAME (vecReplaceAboveF64) (srcDst, srcDst, len, levelPtr, valuePtr);
}

void SSE_NAME (cplxReplaceBelowI16) (const int16_t* src, int16_t* dst, int len, int level, const int16_t* valuePtr)
{
    const int16_t l = low16 (level);
    const auto l2 = _mm_set1_epi32 (int32_t (l) * int32_t (l));
    const auto v = _mm_set1_epi32 (int (uint32_t (uint16_t (valuePtr[0])) | (uint32_t (uint16_t (valuePtr[1])) << 16)));
    shapeC<4> (src, dst, len, [l2, v] (__m128i x) { return select (greaterUnsigned32 (l2, _mm_madd_epi16 (x, x)), v, x); });
    SSE_BODY_END();
}

void SSE_NAME (cplxReplaceAboveI16) (const int16_t* src, int16_t* dst, int len, int level, const int16_t* valuePtr)
{
    const int16_t l = low16 (level);
    const auto l2 = _mm_set1_epi32 (int32_t (l) * int32_t (l));
    const auto v = _mm_set1_epi32 (int (uint32_t (uint16_t (valuePtr[0])) | (uint32_t (uint16_t (valuePtr[1])) << 16)));
    shapeC<4> (src, dst, len, [l2, v] (__m128i x) { return select (greaterUnsigned32 (_mm_madd_epi16 (x, x), l2), v, x); });
    SSE_BODY_END();
}

// A part that is NaN makes |z|^2 NaN, which counts as above every level.
void SSE_NAME (cplxReplaceBelowF32) (const float* src, float* dst, int len, const float* levelPtr, const float* valuePtr)
{
    const float level = *levelPtr;
    const auto l2 = _mm_set1_ps (level * level);
    const auto v = _mm_setr_ps (valuePtr[0], valuePtr[1], valuePtr[0], valuePtr[1]);
    shapeC<8> (src, dst, len, [l2, v] (__m128i x)
               {
                   const auto f = asFloats (x);
                   const auto replace = _mm_cmplt_ps (squaredMagnitudes (f), l2);
                   return asBits (_mm_or_ps (_mm_and_ps (replace, v), _mm_andnot_ps (replace, f)));
               });
    SSE_BODY_END();
}

void SSE_NAME (cplxReplaceAboveF32) (const float* src, float* dst, int len, const float* levelPtr, const float* valuePtr)
{
    const float level = *levelPtr;
    const auto l2 = _mm_set1_ps (level * level);
    const auto v = _mm_setr_ps (valuePtr[0], valuePtr[1], valuePtr[0], valuePtr[1]);
    shapeC<8> (src, dst, len, [l2, v] (__m128i x)
               {
                   const auto f = asFloats (x);
                   const auto replace = _mm_cmpnle_ps (squaredMagnitudes (f), l2);
                   return asBits (_mm_or_ps (_mm_and_ps (replace, v), _mm_andnot_ps (replace, f)));
               });
    SSE_BODY_END();
}

void SSE_NAME (cplxReplaceBelowF64) (const double* src, double* dst, int len, const double* levelPtr, const double* valuePtr)
{
    const double level = *levelPtr;
    const auto l2 = _mm_set1_pd (level * level);
    const auto v = _mm_setr_pd (valuePtr[0], valuePtr[1]);
    shapeC<16> (src, dst, len, [l2, v] (__m128i x)
                {
                    const auto d = asDoubles (x);
                    const auto replace = _mm_cmplt_pd (squaredMagnitude (d), l2);
                    return asBits (_mm_or_pd (_mm_and_pd (replace, v), _mm_andnot_pd (replace, d)));
                });
    SSE_BODY_END();
}

void SSE_NAME (cplxReplaceAboveF64) (const double* src, double* dst, int len, const double* levelPtr, const double* valuePtr)
{
    const double level = *levelPtr;
    const auto l2 = _mm_set1_pd (level * level);
    const auto v = _mm_setr_pd (valuePtr[0], valuePtr[1]);
    shapeC<16> (src, dst, len, [l2, v] (__m128i x)
                {
                    const auto d = asDoubles (x);
                    const auto replace = _mm_cmpnle_pd (squaredMagnitude (d), l2);
                    return asBits (_mm_or_pd (_mm_and_pd (replace, v), _mm_andnot_pd (replace, d)));
                });
    SSE_BODY_END();
}

void SSE_NAME (cplxReplaceBelowF64InPlace) (double* srcDst, int len, const double* levelPtr, const double* valuePtr)
{
    SSE_NAME (cplxReplaceBelowF64) (srcDst, srcDst, len, levelPtr, valuePtr);
}

void SSE_NAME (cplxReplaceAboveF64InPlace) (double* srcDst, int len, const double* levelPtr, const double* valuePtr)
{
    SSE_NAME (cplxReplaceAboveF64) (srcDst, srcDst, len, levelPtr, valuePtr);
}

void SSE_NAME (vecReplaceOutsideI16) (const int16_t* src, int16_t* dst, int len, int levelLow, int valueLow, int levelHigh, int valueHigh)
{
    const auto band = bandOfI16 (levelLow, valueLow, levelHigh, valueHigh);
    shapeC<2> (src, dst, len, [band] (__m128i x) { return bandI16 (x, band); });
    SSE_BODY_END();
}

void SSE_NAME (vecReplaceOutsideI16InPlace) (int16_t* srcDst, int len, int levelLow, int valueLow, int levelHigh, int valueHigh)
{
    SSE_NAME (vecReplaceOutsideI16) (srcDst, srcDst, len, levelLow, valueLow, levelHigh, valueHigh);
}

void SSE_NAME (vecReplaceOutsideI32) (const int32_t* src, int32_t* dst, int len, int32_t levelLow, int32_t valueLow, int32_t levelHigh, int32_t valueHigh)
{
    const auto band = bandOfI32 (levelLow, valueLow, levelHigh, valueHigh);
    shapeC<4> (src, dst, len, [band] (__m128i x) { return bandI32 (x, band); });
    SSE_BODY_END();
}

void SSE_NAME (vecReplaceOutsideI32InPlace) (int32_t* srcDst, int len, int32_t levelLow, int32_t valueLow, int32_t levelHigh, int32_t valueHigh)
{
    SSE_NAME (vecReplaceOutsideI32) (srcDst, srcDst, len, levelLow, valueLow, levelHigh, valueHigh);
}

void SSE_NAME (vecReplaceOutsideF32) (const float* src, float* dst, int len, const float* levelLow, const float* valueLow, const float* levelHigh, const float* valueHigh)
{
    const auto band = bandOfF32 (levelLow, valueLow, levelHigh, valueHigh);
    shapeC<4> (src, dst, len, [band] (__m128i x) { return bandF32 (x, band); });
    SSE_BODY_END();
}

void SSE_NAME (vecReplaceOutsideF32InPlace) (float* srcDst, int len, const float* levelLow, const float* valueLow, const float* levelHigh, const float* valueHigh)
{
    SSE_NAME (vecReplaceOutsideF32) (srcDst, srcDst, len, levelLow, valueLow, levelHigh, valueHigh);
}

void SSE_NAME (vecReplaceOutsideF64) (const double* src, double* dst, int len, const double* levelLow, const double* valueLow, const double* levelHigh, const double* valueHigh)
{
    const auto band = bandOfF64 (levelLow, valueLow, levelHigh, valueHigh);
    shapeC<8> (src, dst, len, [band] (__m128i x) { return bandF64 (x, band); });
    SSE_BODY_END();
}

void SSE_NAME (vecReplaceOutsideF64InPlace) (double* srcDst, int len, const double* levelLow, const double* valueLow, const double* levelHigh, const double* valueHigh)
{
    SSE_NAME (vecReplaceOutsideF64) (srcDst, srcDst, len, levelLow, valueLow, levelHigh, valueHigh);
}

void SSE_NAME (vecRaiseMagnitudeI16) (const int16_t* src, int16_t* dst, int len, int level)
{
    const int16_t l = low16 (level);
    const auto lv = _mm_set1_epi16 (l), nv = _mm_set1_epi16 (int16_t (-l));
    shapeC<2> (src, dst, len, [lv, nv] (__m128i x) { return raiseI16 (x, lv, nv); });
    SSE_BODY_END();
}

void SSE_NAME (vecRaiseMagnitudeI32) (const int32_t* src, int32_t* dst, int len, int32_t level)
{
    const auto lv = _mm_set1_epi32 (level), nv = _mm_sub_epi32 (_mm_setzero_si128(), lv);
    shapeC<4> (src, dst, len, [lv, nv] (__m128i x) { return raiseI32 (x, lv, nv); });
    SSE_BODY_END();
}

void SSE_NAME (vecRaiseMagnitudeF32) (const float* src, float* dst, int len, const float* levelPtr)
{
    const auto l = _mm_set1_ps (*levelPtr);
    shapeC<4> (src, dst, len, [l] (__m128i x) { return raiseF32 (x, l); });
    SSE_BODY_END();
}

void SSE_NAME (vecRaiseMagnitudeF64) (const double* src, double* dst, int len, const double* levelPtr)
{
    const auto l = _mm_set1_pd (*levelPtr);
    shapeC<8> (src, dst, len, [l] (__m128i x) { return raiseF64 (x, l); });
    SSE_BODY_END();
}

void SSE_NAME (vecClampMagnitudeI16) (const int16_t* src, int16_t* dst, int len, int level)
{
    const int16_t l = low16 (level);
    const auto lv = _mm_set1_epi16 (l), nv = _mm_sub_epi16 (_mm_setzero_si128(), lv);
    shapeC<2> (src, dst, len, [lv, nv] (__m128i x) { return _mm_max_epi16 (nv, _mm_min_epi16 (lv, x)); });
    SSE_BODY_END();
}

void SSE_NAME (vecClampMagnitudeI32) (const int32_t* src, int32_t* dst, int len, int32_t level)
{
    const auto lv = _mm_set1_epi32 (level), nv = _mm_sub_epi32 (_mm_setzero_si128(), lv);
    shapeC<4> (src, dst, len, [lv, nv] (__m128i x) { return maxI32 (nv, minI32 (lv, x)); });
    SSE_BODY_END();
}

#ifdef SSE_THRESHOLD_SSE_ONLY
void SSE_NAME (vecClampMagnitudeF32) (const float* src, float* dst, int len, const float* levelPtr)
{
    const auto l = _mm_set1_ps (*levelPtr);
    const auto n = _mm_sub_ps (_mm_setzero_ps(), l);
    shapeC<4> (src, dst, len, [l, n] (__m128i x) { return asBits (_mm_max_ps (n, _mm_min_ps (l, asFloats (x)))); });
}

void SSE_NAME (vecClampMagnitudeF64) (const double* src, double* dst, int len, const double* levelPtr)
{
    const auto l = _mm_set1_pd (*levelPtr);
    const auto n = _mm_sub_pd (_mm_setzero_pd(), l);
    shapeC<8> (src, dst, len, [l, n] (__m128i x) { return asBits (_mm_max_pd (n, _mm_min_pd (l, asDoubles (x)))); });
}
#endif
}
} // namespace tavrin::kernels
