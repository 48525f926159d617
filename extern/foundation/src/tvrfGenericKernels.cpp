/*
 * Plain scalar loops over float arrays: reductions, element-wise arithmetic, and operations on
 * packed spectra, where two real values come first and re/im pairs follow. Arguments are validated
 * before the work starts, except in the two split/packed converters, which rely on their caller.
 * Domain problems such as a zero divisor do not stop a loop; the whole array is processed and a
 * non-zero status reports the problem afterwards. Nothing is shared between calls, though some
 * kernels finish their work through another, as mulConst does through zero.
 */
#include "tvrfGenericKernels.h"

#include "foundation/vector/KernelStatus.h"

#include <cmath>
#include <cstring>

namespace tavrin::generic
{
namespace status = kernels::status;

namespace
{
    // The argument checks every kernel makes before writing anything.
    template <typename... Pointers>
    int check (int len, const Pointers*... pointers)
    {
        // Null is tested before the length, so a null pointer with len 0 reports nullPointer.
        // Callers test the result as a condition, which relies on status::ok being zero.
        if (((pointers == nullptr) || ...))
            return status::nullPointer;
        return len > 0 ? status::ok : status::badSize;
    }

    // twoPi is exactly twice pi in float, which wrapPhase needs for its end points to come out
    // right.
    constexpr float pi = 3.1415927f;
    constexpr float twoPi = 6.2831855f;
} // namespace

int zero (float* srcDst, int len)
{
    if (const auto s = check (len, srcDst))
        return s;
    std::memset (srcDst, 0, size_t (len) * sizeof (float));
    return status::ok;
}

int maxIndex (const float* src, float* max, int* index, int len)
{
    if (const auto s = check (len, src, max, index))
        return s;
    // The strict comparison keeps the first of equal maxima: {2, 5, 5} gives index 1. A NaN in
    // src[0] is never displaced, while a later NaN is passed over.
    int best = 0;
    for (int i = 1; i < len; ++i)
        if (src[i] > src[best])
            best = i;
    *max = src[best];
    *index = best;
    return status::ok;
}

int minIndex (const float* src, float* min, int* index, int len)
{
    if (const auto s = check (len, src, min, index))
        return s;
    // As in maxIndex, ties go to the lowest index.
    int best = 0;
    for (int i = 1; i < len; ++i)
        if (src[i] < src[best])
            best = i;
    *min = src[best];
    *index = best;
    return status::ok;
}

// Reductions accumulate in double so that long vectors keep single-precision accuracy.
int mean (const float* src, float* out, int len)
{
    if (const auto s = check (len, src, out))
        return s;
    double sum = 0;
    for (int i = 0; i < len; ++i)
        sum += src[i];
    *out = float (sum / len);
    return status::ok;
}

int stdDev (const float* src, float* out, int len)
{
    if (const auto s = check (len, src, out))
        return s;
    // The divisor below is len - 1, so a single element would divide by zero.
    if (len < 2)
        return status::badSize;
    double sum = 0;
    for (int i = 0; i < len; ++i)
        sum += src[i];
    // The second pass needs the finished mean. For {1, 3} the mean is 2, the squares sum to 2, and
    // the result is sqrt (2 / 1), about 1.414.
    const double m = sum / len;
    double squares = 0;
    for (int i = 0; i < len; ++i)
        squares += (src[i] - m) * (src[i] - m);
    *out = float (std::sqrt (squares / (len - 1)));
    return status::ok;
}

int rms (const float* src, float* out, int len)
{
    if (const auto s = check (len, src, out))
        return s;
    // The root of the sum is rounded to float before the division by the float root of len, so the
    // last bits can differ from rooting the mean square in double. {3, 4} gives 5 / 1.4142, about
    // 3.5355.
    double squares = 0;
    for (int i = 0; i < len; ++i)
        squares += double (src[i]) * src[i];
    *out = float (std::sqrt (squares)) / std::sqrt (float (len));
    return status::ok;
}

int maxEvery (float* srcDst, const float* src, int len)
{
    if (const auto s = check (len, srcDst, src))
        return s;
    // A comparison with NaN is false, so srcDst keeps its value when either side is NaN.
    for (int i = 0; i < len; ++i)
        srcDst[i] = srcDst[i] < src[i] ? src[i] : srcDst[i];
    return status::ok;
}

int add (float* srcDst, const float* src, int len)
{
    if (const auto s = check (len, srcDst, src))
        return s;
    for (int i = 0; i < len; ++i)
        srcDst[i] += src[i];
    return status::ok;
}

int addConst (float* srcDst, float value, int len)
{
    if (const auto s = check (len, srcDst))
        return s;
    // Skipping the loop also leaves -0 as it is, where adding +0 would turn it into +0.
    if (value == 0.0f)
        return status::ok;
    for (int i = 0; i < len; ++i)
        srcDst[i] += value;
    return status::ok;
}

int sub (float* srcDst, const float* src, int len)
{
    if (const auto s = check (len, srcDst, src))
        return s;
    for (int i = 0; i < len; ++i)
        srcDst[i] -= src[i];
    return status::ok;
}

int mul (float* srcDst, const float* src, int len)
{
    if (const auto s = check (len, srcDst, src))
        return s;
    for (int i = 0; i < len; ++i)
        srcDst[i] *= src[i];
    return status::ok;
}

int mulConst (float* srcDst, float value, int len)
{
    if (const auto s = check (len, srcDst))
        return s;
    if (value == 1.0f)
        return status::ok;
    // Filling with zeros differs from multiplying: NaN and infinity become 0 as well, and no -0
    // appears.
    if (value == 0.0f)
        return zero (srcDst, len);
    for (int i = 0; i < len; ++i)
        srcDst[i] *= value;
    return status::ok;
}

int div (float* srcDst, const float* src, int len)
{
    if (const auto s = check (len, srcDst, src))
        return s;
    int result = status::ok;
    for (int i = 0; i < len; ++i)
    {
        // srcDst is the dividend and src the divisor. The quotient is still stored, as an
        // infinity, or as NaN for 0 / 0, and later elements are still divided.
        if (src[i] == 0.0f)
            result = 6;
        srcDst[i] /= src[i];
    }
    return result;
}

int addProduct (float* srcDst, const float* src1, const float* src2, int len)
{
    if (const auto s = check (len, srcDst, src1, src2))
        return s;
    for (int i = 0; i < len; ++i)
        srcDst[i] += src1[i] * src2[i];
    return status::ok;
}

int abs (float* srcDst, int len)
{
    if (const auto s = check (len, srcDst))
        return s;
    for (int i = 0; i < len; ++i)
        srcDst[i] = std::fabs (srcDst[i]);
    return status::ok;
}

int exp (float* srcDst, int len)
{
    if (const auto s = check (len, srcDst))
        return s;
    for (int i = 0; i < len; ++i)
        srcDst[i] = std::exp (srcDst[i]);
    return status::ok;
}

int sqrt (float* srcDst, int len)
{
    if (const auto s = check (len, srcDst))
        return s;
    int result = status::ok;
    for (int i = 0; i < len; ++i)
    {
        // Negative input is stored as NaN and noted in the status. -0 is not below zero, so it
        // passes without a warning.
        if (srcDst[i] < 0.0f)
            result = 3;
        srcDst[i] = std::sqrt (srcDst[i]);
    }
    return result;
}

int replaceBelow (float* srcDst, float level, float value, int len)
{
    if (const auto s = check (len, srcDst))
        return s;
    for (int i = 0; i < len; ++i)
        if (srcDst[i] < level)
            srcDst[i] = value;
    return status::ok;
}

int replaceAbove (float* srcDst, float level, float value, int len)
{
    if (const auto s = check (len, srcDst))
        return s;
    for (int i = 0; i < len; ++i)
        if (srcDst[i] > level)
            srcDst[i] = value;
    return status::ok;
}

int lnWithFloor (float* srcDst, float level, float value, int len)
{
    // Replacing first keeps small input away from the logarithm, and its checks cover this
    // function too. With level and value both 0.001, an input of 0 becomes 0.001 and no warning
    // follows.
    if (const auto s = replaceBelow (srcDst, level, value, len))
        return s;
    int result = status::ok;
    for (int i = 0; i < len; ++i)
    {
        // Reached only when level or value lets zero or negative numbers through. The logarithm
        // then gives -infinity or NaN, and the last offending element decides which status is
        // returned.
        if (srcDst[i] == 0.0f)
            result = 7;
        else if (srcDst[i] < 0.0f)
            result = 8;
        srcDst[i] = std::log (srcDst[i]);
    }
    return result;
}

int dotProduct (const float* src1, const float* src2, float* out, int len)
{
    if (const auto s = check (len, src1, src2, out))
        return s;
    // Each product is widened before multiplying, so it can neither overflow nor round as a float
    // product would.
    double sum = 0;
    for (int i = 0; i < len; ++i)
        sum += double (src1[i]) * src2[i];
    *out = float (sum);
    return status::ok;
}

int packedFromSplit (float* packed, const float* re, const float* im, int n)
{
    // The caller must pass valid pointers and an even n of at least 2. Both end bins are real, so
    // they share the first pair. For n = 8, packed[1] takes re[4] and the pairs take re[1..3] with
    // im[0..2].
    packed[0] = re[0];
    packed[1] = re[n / 2];
    if (n < 4)
        return status::ok;
    for (int k = 1; k < n / 2; ++k)
    {
        packed[2 * k] = re[k];
        packed[2 * k + 1] = im[k - 1];
    }
    return status::ok;
}

int splitFromPacked (float* re, float* im, const float* packed, int n)
{
    // Exact reverse of packedFromSplit, with the same preconditions. im has no entries for the two
    // end bins, so bin k reads from im[k - 1].
    re[0] = packed[0];
    re[n / 2] = packed[1];
    if (n < 4)
        return status::ok;
    for (int k = 1; k < n / 2; ++k)
    {
        re[k] = packed[2 * k];
        im[k - 1] = packed[2 * k + 1];
    }
    return status::ok;
}

// count is in complex values: 3 means 6 floats. The argument checks are left to add.
int complexAdd (float* srcDst, const float* src, int count) { return add (srcDst, src, 2 * count); }

int packedMul (float* srcDst, const float* src, int pairs)
{
    if (const auto s = check (pairs, srcDst, src))
        return s;
    // The first two floats are independent real values, so they multiply separately and not as one
    // complex number.
    srcDst[0] *= src[0];
    srcDst[1] *= src[1];
    for (int k = 1; k < pairs; ++k)
    {
        // All four parts are read before either store, because the imaginary part still needs the
        // old real part. (1 + 2i)(3 + 4i) gives -5 + 10i.
        const float ar = srcDst[2 * k], ai = srcDst[2 * k + 1];
        const float br = src[2 * k], bi = src[2 * k + 1];
        srcDst[2 * k] = ar * br - ai * bi;
        srcDst[2 * k + 1] = ar * bi + ai * br;
    }
    return status::ok;
}

void noOperation() {}

int packedPhase (float* out, float* packed, int pairs)
{
    if (const auto s = check (pairs, out, packed))
        return s;
    for (int k = 1; k < pairs; ++k) // forwards: in place, out[k] only overwrites floats already read
        out[k] = std::atan2 (packed[2 * k + 1], packed[2 * k]);
    // Bin 0 gets this constant; neither packed[0] nor packed[1] is read.
    out[0] = pi;
    return status::ok;
}

int packedMulAdd (float* srcDst, const float* src1, const float* src2, int pairs)
{
    if (const auto s = check (pairs, srcDst, src1, src2))
        return s;
    // The same product rule as packedMul, added to what srcDst already holds, so the caller must
    // initialise srcDst.
    srcDst[0] += src1[0] * src2[0];
    srcDst[1] += src1[1] * src2[1];
    for (int k = 1; k < pairs; ++k)
    {
        const float ar = src1[2 * k], ai = src1[2 * k + 1];
        const float br = src2[2 * k], bi = src2[2 * k + 1];
        srcDst[2 * k] += ar * br - ai * bi;
        srcDst[2 * k + 1] += ar * bi + ai * br;
    }
    return status::ok;
}

int packedMagnitude (float* out, float* packed, int pairs)
{
    if (const auto s = check (pairs, out, packed))
        return s;
    // Only the first real value reaches the output; packed[1] is not used. A pair (3, 4) gives 5.
    const float first = std::fabs (packed[0]);
    for (int k = 1; k < pairs; ++k) // forwards, as for the phase
        out[k] = std::sqrt (packed[2 * k] * packed[2 * k] + packed[2 * k + 1] * packed[2 * k + 1]);
    out[0] = first;
    return status::ok;
}

int packedConjugate (float* packed, int len)
{
    if (packed == nullptr)
        return status::nullPointer;
    // len counts floats, not pairs: 8 flips the signs at 3, 5 and 7. The two leading reals stay,
    // and a len below 4 changes nothing and still returns ok.
    for (int k = 1; k < len / 2; ++k)
        packed[2 * k + 1] = -packed[2 * k + 1];
    return status::ok;
}

int wrapPhase (float* dst, const float* src, int len)
{
    if (const auto s = check (len, dst, src))
        return s;
    // Shifts by whole turns into the range above -pi up to and including pi, within rounding. For
    // 4 the floor is -2, giving 4 + 6.2832 - 12.5664 = -2.2832; for -pi the floor is 0, giving pi.
    for (int i = 0; i < len; ++i)
        dst[i] = src[i] + twoPi + twoPi * std::floor (-(src[i] + pi) / twoPi);
    return status::ok;
}

int sinCos (float* sine, float* cosine, const float* src, int len)
{
    if (const auto s = check (len, sine, cosine, src))
        return s;
    int result = status::ok;
    for (int i = 0; i < len; ++i)
    {
        // The copy lets sine or cosine be the same array as src. Infinite input yields NaN in both
        // outputs and sets the status; NaN input passes through without one.
        const float x = src[i];
        if (std::isinf (x))
            result = 19;
        sine[i] = std::sin (x);
        cosine[i] = std::cos (x);
    }
    return result;
}

int twice (int n) { return 2 * n; }
int twicePlusOne (int n) { return 2 * n + 1; }
} // namespace tavrin::generic
