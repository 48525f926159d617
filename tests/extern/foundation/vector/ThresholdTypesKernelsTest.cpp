// The threshold kernels for further element types against scalar models: every kernel, build,
// length and offset bit for bit (the kernels fix every operation), with canaries, out of place and in
// place; then the boundary examples.
#include "TypedKernelTestSupport.h"

#include "foundation/vector/TypedKernels.h"

#include <xmmintrin.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace tavrin::kernels;

namespace
{
// The position in this array is the build number used throughout the tests. It has to agree with
// Builds::operator[], and AVX has to stay first because runTable skips it by starting at 1.
const char* const buildNames[] = { "AVX", "SSE4", "SSE3" };

// Holds the same kernel in its three builds, so that a test can pick one with a loop counter
// instead of naming three functions.
template <typename F>
struct Builds
{
    F avx, sse4, sse3;
    // There is no range check: 0 gives AVX, 1 gives SSE4 and every other number gives SSE3, so
    // callers keep b within 0 to 2.
    F operator[] (int b) const { return b == 0 ? avx : (b == 1 ? sse4 : sse3); }
};

// Pastes the build suffix onto the kernel's name. The pointer type is taken from the SSE4
// function, so the three builds must share one signature or the initialisation does not compile.
#define ALL_BUILDS(name) Builds<decltype (&name##_SSE4)> { &name##_AVX, &name##_SSE4, &name##_SSE3 }
// For kernels tested without an AVX build. Slot 0 is null, so a case using this macro has to set
// hasAvx to false; otherwise runTable would call through the null pointer.
#define SSE_BUILDS(name) Builds<decltype (&name##_SSE4)> { nullptr, &name##_SSE4, &name##_SSE3 }

// One row of a test table: a kernel with its extra arguments already bound, the scalar model that
// predicts its output, and a description of the inputs to draw. T is the type of a single array
// value, so a complex element takes up two of them.
template <typename T>
struct Case
{
    // More than a label for failure messages: runTable looks for "InPlace" in it and then skips
    // the out of place runs.
    std::string name;
    int parts;                       // array values per element
    // False makes runTable begin at build 1. It must be false for every case built on SSE_BUILDS.
    bool hasAvx;
    // len counts elements, not array values, so a complex kernel touches 2 * len values. For an in
    // place run src and dst are the same pointer; the wrappers of the InPlace kernels ignore src.
    std::function<void (int build, const T* src, T* dst, int len)> run;
    // The expected output for the input, given the destination's address (the complex float limit's
    // groups follow it).
    std::function<std::vector<T> (const std::vector<T>& in, uintptr_t dst)> model;
    // Must not be empty, since runTable draws an index from 0 to size() - 1 and that bound would
    // wrap around. A value listed twice is drawn twice as often.
    std::vector<T> specials;         // drawn a third of the time
    // Both ends can be drawn for integers; for floating point the upper end is the open end of the
    // interval. The same range also supplies the old contents of the destination.
    T low, high;                     // the uniform range otherwise
};

template <typename T>
T uniform (std::mt19937& rng, T lo, T hi)
{
    // The if constexpr matters: the branch not taken is not instantiated, so no real distribution
    // is ever formed for an integer type. Integers are drawn in 64 bits and cast back, which loses
    // nothing because both bounds are values of T.
    if constexpr (std::is_integral_v<T>)
        return T (std::uniform_int_distribution<int64_t> (lo, hi) (rng));
    else
        return std::uniform_real_distribution<T> (lo, hi) (rng);
}

// Element-wise models: f (x) for real, f (re, im, out) for complex elements.
template <typename T, typename F>
auto realModel (F f)
{
    // The destination address goes unnamed because the result for an element depends on nothing
    // but that element. Since f is captured by value, the returned model can outlive the call.
    return [f] (const std::vector<T>& in, uintptr_t)
    {
        std::vector<T> out (in.size());
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = f (in[i]);
        return out;
    };
}

template <typename T, typename F>
auto complexModel (F f)
{
    return [f] (const std::vector<T>& in, uintptr_t)
    {
        std::vector<T> out (in.size());
        // Steps over (re, im) pairs and hands f the two output slots of the same element. The
        // bound k + 1 < size() also covers an empty input without a subtraction that could wrap.
        for (size_t k = 0; k + 1 < in.size(); k += 2)
            f (in[k], in[k + 1], &out[k]);
        return out;
    };
}

// Runs each case over the product of builds, lengths, destination offsets, source offsets and the
// two placements. Each combination gets fresh random input, one kernel call and one model call,
// and the outputs are then compared by their bits.
template <typename T>
void runTable (const std::vector<Case<T>>& cases)
{
    // The fixed seed makes a run repeatable. One generator serves the whole table, so adding,
    // removing or moving a case changes the inputs of the cases after it.
    std::mt19937 rng (29);
    const size_t step = sizeof (T);
    // The source gets just two offsets, zero and one array value, while the destination gets all
    // those below 16 bytes: eight for int16_t, four for int32_t and float, two for double. This
    // keeps the product of the loops small.
    std::vector<size_t> dstOffsets, srcOffsets = { 0, step };
    // The step is one array value, not one element, so complex destinations are also tried at
    // offsets that are not a multiple of the element's size, such as 2 bytes for a pair of
    // int16_t.
    for (size_t o = 0; o < 16; o += step)
        dstOffsets.push_back (o);
    for (const auto& c : cases)
        for (int b = c.hasAvx ? 0 : 1; b < 3; ++b)
            for (const int len : kerneltest::typedLengths)
                for (const size_t dstOffset : dstOffsets)
                    for (const size_t srcOffset : srcOffsets)
                        for (const bool inPlace : { false, true })
                        {
                            // The InPlace kernels receive no source pointer. Run out of place they
                            // would work on the random contents of dst, and the model's output for
                            // in would not match.
                            if (! inPlace && c.name.find ("InPlace") != std::string::npos)
                                continue;
                            // Number of array values, the unit of the buffers and of the
                            // comparison; the kernels are given len instead. Three complex
                            // elements make n = 6.
                            const size_t n = size_t (len) * size_t (c.parts);
                            std::vector<T> in (n);
                            // uniform_int_distribution includes both bounds, hence the - 1.
                            std::uniform_int_distribution<size_t> pick (0, c.specials.size() - 1);
                            for (auto& x : in)
                            {
                                x = (rng() % 3 == 0) ? c.specials[pick (rng)] : uniform<T> (rng, c.low, c.high);
                            }
                            kerneltest::GuardedBuffer<T> src (n, srcOffset), dst (n, dstOffset);
                            src.fill (in);
                            // Out of place, the destination starts with random values, so an
                            // element that the kernel fails to write will very likely show up as a
                            // mismatch. In place, it has to start as a copy of the input.
                            for (size_t i = 0; i < n; ++i)
                                dst.set (i, inPlace ? in[i] : T (uniform<T> (rng, c.low, c.high)));
                            if (inPlace)
                                c.run (b, dst.data(), dst.data(), len);
                            else
                                c.run (b, src.data(), dst.data(), len);
                            // The model works from in, not from the buffers, because an in place
                            // run has already overwritten its input. It gets the very address the
                            // kernel wrote to, since complexLimitF32Model derives its groups from
                            // it.
                            const auto expected = c.model (in, reinterpret_cast<uintptr_t> (dst.data()));
                            const auto where = c.name + " " + buildNames[b] + " len " + std::to_string (len) + " dst+" + std::to_string (dstOffset)
                                               + " src+" + std::to_string (srcOffset) + (inPlace ? " in place" : "");
                            int mismatches = 0;
                            // Stops after three mismatches so that one broken kernel does not
                            // flood the log. The comparison is by bits because == would reject
                            // equal NaNs and would accept -0.0 for 0.0.
                            for (size_t i = 0; i < n && mismatches < 3; ++i)
                                if (! kerneltest::sameBits (dst.get (i), expected[i]))
                                {
                                    ++mismatches;
                                    // The index i ^ (parts - 1) finds the other part of a complex
                                    // element: with parts = 2, 4 gives 5 and 5 gives 4. With parts
                                    // = 1 it is i itself, so a real value is printed twice.
                                    ADD_FAILURE() << where << ": [" << i << "] of input " << +in[i] << " (" << +in[i ^ (c.parts - 1)] << ") is " << +dst.get (i) << ", expected " << +expected[i];
                                }
                            EXPECT_TRUE (dst.canariesIntact()) << where;
                            EXPECT_TRUE (src.canariesIntact()) << where;
                            // In place, src is not handed to the kernel, so there is no source to
                            // check.
                            if (! inPlace)
                            {
                                const auto after = src.values();
                                // Compared as bytes because the input may hold NaNs, which compare
                                // unequal even to themselves.
                                EXPECT_EQ (std::memcmp (after.data(), in.data(), n * sizeof (T)), 0) << where << ": source changed";
                            }
                            // A wrong value ends the whole table, including the cases not yet run.
                            // A damaged canary or a changed source is reported but does not stop
                            // the loops.
                            if (mismatches > 0)
                                return;
                        }
}

// ---- models -------------------------------------------------------------------------------------

// The complex int16 limit: exact squares in 64 bits, f = sqrt (L^2 / |z|^2) in double, each part
// sign (c) min (32767, trunc (|c| f + r)).
void complexLimitI16Model (int level, bool above, int16_t re, int16_t im, int16_t* out)
{
    // Keeps the low 16 bits of the level and reads them as signed: 65636 becomes 100, and -32768
    // stays -32768.
    const int64_t l = int16_t (uint16_t (unsigned (level) & 0xFFFF));
    // Two parts of -32768 give s = 2^30 + 2^30 = 2^31, one more than an int32_t can hold, which is
    // why the sums are 64 bits wide.
    const int64_t l2 = l * l, s = int64_t (re) * re + int64_t (im) * im;
    out[0] = re;
    out[1] = im;
    // The comparison is strict, so an element exactly on the circle keeps its value: (3, 4) at
    // level 5 has s = l2 = 25 and returns here in both modes.
    if (! (above ? s > l2 : s < l2))
        return;
    // A zero element has no direction to scale along, and s = 0 would divide by zero below. It
    // becomes (level, 0), with the level's own sign. The above mode needs no such branch, because
    // s > l2 already implies s > 0.
    if (! above && s == 0)
    {
        out[0] = int16_t (l);
        out[1] = 0;
        return;
    }
    const double f = std::sqrt (double (l2) / double (s));
    // Above, the sum is practically truncated, so 3.5355 gives 3. Below, a fraction larger than
    // about 4.2e-11 carries to the next integer, so (1, 1) at level 5 has 3.5355 + 0.99... =
    // 4.53... and gives 4, while an exact 6 stays 6.
    const double r = above ? 1.25e-11 : 0.9999999999582077;
    auto part = [f, r] (int16_t c)
    {
        // The magnitude is taken in double because 32768, the magnitude of -32768, does not fit in
        // an int16_t.
        const double a = std::fabs (double (c));
        int64_t q = int64_t (std::trunc (a * f + r));
        // Saturates before the sign goes back on, so the limits are symmetric: a scaled part can
        // reach -32767 but not -32768. With level -32768 and the element (1, 0), 32768 is cut to
        // 32767.
        q = q > 32767 ? 32767 : q;
        return int16_t (c < 0 ? -q : q);
    };
    out[0] = part (re);
    out[1] = part (im);
}

// Uses the processor's reciprocal square root estimate on purpose. Its bits differ from those of a
// rounded 1 / sqrt (a), so a model built on std::sqrt could not be compared bit for bit.
float rsqrtEstimate (float a) { return _mm_cvtss_f32 (_mm_rsqrt_ss (_mm_set_ss (a))); }

// The complex float limit: groups of four (a single head element while dst is 8 or more bytes past a
// 16-byte boundary; a pair and a single at the tail). A group with a selected element scales every
// element by half y (3 - a y y), a = |z|^2 for the selected ones and L^2 for the others.
std::vector<float> complexLimitF32Model (float level, int mode, const std::vector<float>& in, uintptr_t dst)
{
    // Here only mode 1 limits from above, and any other value limits from below. The int16 and
    // double complex models are instead called with mode != 0.
    const bool above = mode == 1;
    // The smallest normal float, about 1.18e-38, is the border below which a square is too small
    // for the estimate. l2 itself can fall below it: level 1e-20 squares to about 1e-40.
    const float l2 = level * level, half = 0.5f * level, smallest = std::numeric_limits<float>::min();
    // The groups read and write this copy, so a group sees the input values of its own elements;
    // groups do not overlap.
    std::vector<float> out = in;
    const size_t len = in.size() / 2;
    // Works in two passes. The first decides which elements are selected, the second scales. They
    // can't be merged, because a selected element at the end of the group also causes the ones
    // before it to be multiplied.
    auto group = [&] (size_t first, size_t count)
    {
        bool any = false;
        std::vector<bool> selected (count);
        for (size_t k = 0; k < count; ++k)
        {
            // A reference, because the branch for tiny elements below changes the real part
            // directly in the output.
            float& re = out[2 * (first + k)];
            const float im = out[2 * (first + k) + 1];
            const float m = re * re + im * im;
            // A NaN makes both comparisons false, so such an element is not selected. It can still
            // be multiplied along with a selected neighbour, and then stays NaN.
            selected[k] = above ? l2 < m : m < l2;
            // Too small to scale by an estimate, so the level is added to the real part instead.
            // At level 1, (1e-20, 1e-20) has m of about 2e-40 and becomes (1, 1e-20). Clearing the
            // flag keeps the element from being scaled as well, and it does not by itself make the
            // group scale.
            if (! above && selected[k] && m < smallest)
            {
                re = re + level;
                selected[k] = false;
            }
            any = any || selected[k];
        }
        // Without a selected element the group keeps its exact bits, apart from any real part that
        // was just raised.
        if (! any)
            return;
        for (size_t k = 0; k < count; ++k)
        {
            float* z = &out[2 * (first + k)];
            const float m = z[0] * z[0] + z[1] * z[1];
            // Using L^2 for an unselected element brings its factor close to 1: y is about 1 /
            // level, half * y about 0.5, and 3 - a y y about 2. The product is rarely exact, so
            // the neighbours of a selected element may change in their last bits.
            const float a = selected[k] ? m : l2;
            // The lower bound keeps the estimate finite when a is zero or denormal. A NaN also
            // fails the comparison and is replaced by the bound.
            const float y = rsqrtEstimate (a > smallest ? a : smallest);
            // One Newton step joined with the multiplication by the level. For (3, 4) at level 1,
            // a = 25 and y is about 0.2, so the factor is about 0.1 * (3 - 1) = 0.2 and the result
            // about (0.6, 0.8). Keep the parentheses: another order of operations rounds
            // differently and breaks the bit for bit match.
            float factor = (half * y) * (3.0f - (a * y) * y);
            // When L^2 is below the smallest normal float, the factor for unselected elements no
            // longer comes near 1. At level 0 it would be 0 and would wipe out the neighbours of a
            // selected element, so they are left unscaled.
            if (! selected[k] && ! (l2 >= smallest))
                factor = 1.0f;
            z[0] = z[0] * factor;
            z[1] = z[1] * factor;
        }
    };
    size_t k = 0;
    // The head depends on the address: six elements are split 4 + 2 at offset 0, but 1 + 4 + 1 at
    // offset 8. The split matters for the bits because elements are scaled together with their
    // group.
    if (len > 0 && (dst & 15) >= 8)
        group (k++, 1);
    // k never passes len, so the unsigned difference can't wrap, including for an empty input.
    for (; len - k >= 4; k += 4)
        group (k, 4);
    // At most three elements remain here; three are taken as a pair and then a single.
    if (len - k >= 2)
    {
        group (k, 2);
        k += 2;
    }
    if (k < len)
        group (k, 1);
    return out;
}

// Replaces x only when the comparison with the level is true. A NaN makes it false in both
// directions and therefore passes through unchanged.
template <typename T>
T limitReal (T x, T level, bool above)
{
    if (above)
        return level < x ? level : x;
    return level > x ? level : x;
}

template <typename T>
T raiseFloat (T x, T level)
{
    const T m = std::fabs (x);
    // A NaN fails the comparison, so r is the NaN itself and gets its original sign back in the
    // next line.
    const T r = level > m ? level : m;
    // Tests the sign bit, not x < 0, so -0.0 at level 0.5 becomes -0.5 while 0.0 becomes 0.5.
    return std::signbit (x) ? -r : r;
}

// Applies the upper bound first, then the lower one. Both comparisons are written so that a NaN
// fails them, and so it survives.
template <typename T>
T clampFloat (T x, T level)
{
    const T t = level < x ? level : x;
    // Subtracts from zero where a negation would seem natural, because the bits differ at level 0:
    // 0 - 0 is +0.0, while -level would be -0.0. So -1 clamped to level 0 gives +0.0.
    const T n = T (0) - level;
    return n > t ? n : t;
}

template <typename T>
T band (T x, T levelLow, T valueLow, T levelHigh, T valueHigh)
{
    // The negated comparison also catches NaN, which therefore gets valueLow; x < levelLow would
    // let it through. Values equal to either level are kept: with -10 and 10 as levels, -10 and 10
    // stay, and -11 gets valueLow.
    if (! (x >= levelLow))
        return valueLow;
    return x > levelHigh ? valueHigh : x;
}

constexpr float nanF = std::numeric_limits<float>::quiet_NaN();
constexpr double nanD = std::numeric_limits<double>::quiet_NaN();
constexpr float infF = std::numeric_limits<float>::infinity();
constexpr double infD = std::numeric_limits<double>::infinity();
} // namespace

// Covers the int16_t kernels. The uniform range is mostly -300 to 300, so that plenty of values
// fall on both sides of the level 100.
TEST (ThresholdTypesKernels, Int16AgainstModel)
{
    const int level = 100;
    // Both ends of the type, zero, and the values at and next to 100 and -100, where a strict and
    // a non-strict comparison would differ.
    const std::vector<int16_t> specials = { -32768, -32767, -101, -100, -99, -1, 0, 1, 99, 100, 101, 32767 };
    const auto limitI16 = ALL_BUILDS (vecLimitI16);
    const auto replaceBelow = ALL_BUILDS (vecReplaceBelowI16);
    const auto replaceAbove = ALL_BUILDS (vecReplaceAboveI16);
    const auto outside = ALL_BUILDS (vecReplaceOutsideI16);
    const auto outsideInPlace = ALL_BUILDS (vecReplaceOutsideI16InPlace);
    const auto raise = ALL_BUILDS (vecRaiseMagnitudeI16);
    const auto clamp = ALL_BUILDS (vecClampMagnitudeI16);
    std::vector<Case<int16_t>> cases;
    // Mode 7 checks that any nonzero mode limits from above, as mode 1 does.
    for (const int mode : { 0, 1, 7 })
        cases.push_back ({ "vecLimitI16 mode " + std::to_string (mode), 1, true,
                           [=] (int b, const int16_t* s, int16_t* d, int n) { limitI16[b] (level, s, d, n, mode); },
                           realModel<int16_t> ([=] (int16_t x) { return limitReal<int16_t> (x, level, mode != 0); }), specials, -300, 300 });
    // The level's upper bits are ignored: 65536 + 100 is 100.
    cases.push_back ({ "vecLimitI16 low bits", 1, true, [=] (int b, const int16_t* s, int16_t* d, int n) { limitI16[b] (65536 + level, s, d, n, 1); },
                       realModel<int16_t> ([=] (int16_t x) { return limitReal<int16_t> (x, level, true); }), specials, -300, 300 });
    cases.push_back ({ "vecReplaceBelowI16", 1, true, [=] (int b, const int16_t* s, int16_t* d, int n) { replaceBelow[b] (s, d, n, level, -7); },
                       realModel<int16_t> ([=] (int16_t x) { return int16_t (x < level ? -7 : x); }), specials, -300, 300 });
    cases.push_back ({ "vecReplaceAboveI16", 1, true, [=] (int b, const int16_t* s, int16_t* d, int n) { replaceAbove[b] (s, d, n, level, -7); },
                       realModel<int16_t> ([=] (int16_t x) { return int16_t (x > level ? -7 : x); }), specials, -300, 300 });
    cases.push_back ({ "vecReplaceOutsideI16", 1, true, [=] (int b, const int16_t* s, int16_t* d, int n) { outside[b] (s, d, n, -100, -32768, 100, 32767); },
                       realModel<int16_t> ([] (int16_t x) { return band<int16_t> (x, -100, -32768, 100, 32767); }), specials, -300, 300 });
    // The low value 5 lies above the high level 1. A kernel that replaced the low side and then
    // tested the result against the high level would turn it into 6; the model decides on the
    // original value.
    cases.push_back ({ "vecReplaceOutsideI16InPlace", 1, true, [=] (int b, const int16_t*, int16_t* d, int n) { outsideInPlace[b] (d, n, -1, 5, 1, 6); },
                       realModel<int16_t> ([] (int16_t x) { return band<int16_t> (x, -1, 5, 1, 6); }), specials, -3, 3 });
    for (const int l : { 0, 100, 32767 })
    {
        // Zero belongs to the positive side and becomes l. At level 32767 the input -32768 is
        // already larger in magnitude than the level and is kept.
        cases.push_back ({ "vecRaiseMagnitudeI16 " + std::to_string (l), 1, true, [=] (int b, const int16_t* s, int16_t* d, int n) { raise[b] (s, d, n, l); },
                           realModel<int16_t> ([=] (int16_t x) { return x < 0 ? (x < -l ? x : int16_t (-l)) : (x > l ? x : int16_t (l)); }), specials, -300, 300 });
        // Drawn from the full range so that level 32767 is covered too; there, -32768 is the one
        // value that changes, to -32767.
        cases.push_back ({ "vecClampMagnitudeI16 " + std::to_string (l), 1, true, [=] (int b, const int16_t* s, int16_t* d, int n) { clamp[b] (s, d, n, l); },
                           realModel<int16_t> ([=] (int16_t x) { return int16_t (x > l ? l : (x < -l ? -l : x)); }), specials, -32768, 32767 });
    }
    runTable (cases);
}

// Covers the int32_t kernels, where limiting from below and from above are separate functions
// without a mode. The negative level -5 checks that the comparison is signed.
TEST (ThresholdTypesKernels, Int32AgainstModel)
{
    const int32_t level = -5;
    const std::vector<int32_t> specials = { INT32_MIN, INT32_MIN + 1, -6, -5, -4, -1, 0, 1, 4, 5, 6, INT32_MAX };
    const auto below = ALL_BUILDS (vecLimitBelowI32);
    const auto belowInPlace = ALL_BUILDS (vecLimitBelowI32InPlace);
    const auto above = ALL_BUILDS (vecLimitAboveI32);
    const auto aboveInPlace = ALL_BUILDS (vecLimitAboveI32InPlace);
    const auto outside = ALL_BUILDS (vecReplaceOutsideI32);
    const auto outsideInPlace = ALL_BUILDS (vecReplaceOutsideI32InPlace);
    const auto raise = ALL_BUILDS (vecRaiseMagnitudeI32);
    const auto clamp = ALL_BUILDS (vecClampMagnitudeI32);
    std::vector<Case<int32_t>> cases;
    // Used for both the out of place and the in place kernel, which therefore have to agree with
    // each other.
    auto belowModel = realModel<int32_t> ([=] (int32_t x) { return x < level ? level : x; });
    auto aboveModel = realModel<int32_t> ([=] (int32_t x) { return x > level ? level : x; });
    cases.push_back ({ "vecLimitBelowI32", 1, true, [=] (int b, const int32_t* s, int32_t* d, int n) { below[b] (s, d, n, level); }, belowModel, specials, -20, 20 });
    cases.push_back ({ "vecLimitBelowI32InPlace", 1, true, [=] (int b, const int32_t*, int32_t* d, int n) { belowInPlace[b] (d, n, level); }, belowModel, specials, -20, 20 });
    cases.push_back ({ "vecLimitAboveI32", 1, true, [=] (int b, const int32_t* s, int32_t* d, int n) { above[b] (s, d, n, level); }, aboveModel, specials, -20, 20 });
    cases.push_back ({ "vecLimitAboveI32InPlace", 1, true, [=] (int b, const int32_t*, int32_t* d, int n) { aboveInPlace[b] (d, n, level); }, aboveModel, specials, -20, 20 });
    auto bandModel = realModel<int32_t> ([] (int32_t x) { return band<int32_t> (x, -10, -99, 10, 99); });
    cases.push_back ({ "vecReplaceOutsideI32", 1, true, [=] (int b, const int32_t* s, int32_t* d, int n) { outside[b] (s, d, n, -10, -99, 10, 99); }, bandModel, specials, -20, 20 });
    cases.push_back ({ "vecReplaceOutsideI32InPlace", 1, true, [=] (int b, const int32_t*, int32_t* d, int n) { outsideInPlace[b] (d, n, -10, -99, 10, 99); }, bandModel, specials, -20, 20 });
    // The largest level is INT32_MAX, because the models negate l: -INT32_MAX is INT32_MIN + 1 and
    // still fits, whereas negating INT32_MIN would overflow.
    for (const int32_t l : { 0, 5, INT32_MAX })
    {
        cases.push_back ({ "vecRaiseMagnitudeI32 " + std::to_string (l), 1, true, [=] (int b, const int32_t* s, int32_t* d, int n) { raise[b] (s, d, n, l); },
                           realModel<int32_t> ([=] (int32_t x) { return x < 0 ? (x < -l ? x : -l) : (x > l ? x : l); }), specials, -20, 20 });
        cases.push_back ({ "vecClampMagnitudeI32 " + std::to_string (l), 1, true, [=] (int b, const int32_t* s, int32_t* d, int n) { clamp[b] (s, d, n, l); },
                           realModel<int32_t> ([=] (int32_t x) { return x > l ? l : (x < -l ? -l : x); }), specials, INT32_MIN, INT32_MAX });
    }
    runTable (cases);
}

// Covers the float kernels. The limit and clamp kernels come from SSE_BUILDS, so their cases pass
// false for hasAvx.
TEST (ThresholdTypesKernels, FloatAgainstModel)
{
    // Static because the kernels take these by address: the lambdas use the variables themselves
    // without capturing copies, and lambdas without a capture can use them as well.
    static const float level = 0.5f, lo = -0.25f, vlo = -1.0f, hi = 0.75f, vhi = 1.0f;
    // The NaNs have both signs because results are compared by bits. The nextafter values are the
    // closest floats on either side of the level, and the 1e-40 values are denormal and would
    // expose a kernel that flushes them to zero.
    const std::vector<float> specials = { nanF, -nanF, infF, -infF, 0.0f, -0.0f, level, -level, std::nextafter (level, 1.0f), std::nextafter (level, 0.0f), lo, hi,
                                          1e-40f, -1e-40f };
    const auto limit = SSE_BUILDS (vecLimitF32);
    const auto limitInPlace = SSE_BUILDS (vecLimitF32InPlace);
    const auto outside = ALL_BUILDS (vecReplaceOutsideF32);
    const auto outsideInPlace = ALL_BUILDS (vecReplaceOutsideF32InPlace);
    const auto raise = ALL_BUILDS (vecRaiseMagnitudeF32);
    const auto clamp = SSE_BUILDS (vecClampMagnitudeF32);
    std::vector<Case<float>> cases;
    // Mode 2 checks that for this kernel only 1 means above: it has to behave like 0, unlike the
    // int16_t and double limits.
    for (const int mode : { 0, 1, 2 })
    {
        auto model = realModel<float> ([=] (float x) { return limitReal (x, level, mode == 1); });
        cases.push_back ({ "vecLimitF32 mode " + std::to_string (mode), 1, false, [=] (int b, const float* s, float* d, int n) { limit[b] (&level, s, d, n, mode); }, model, specials, -1, 1 });
        cases.push_back ({ "vecLimitF32InPlace mode " + std::to_string (mode), 1, false, [=] (int b, const float*, float* d, int n) { limitInPlace[b] (&level, d, n, mode); }, model, specials, -1, 1 });
    }
    auto bandModel = realModel<float> ([] (float x) { return band (x, lo, vlo, hi, vhi); });
    cases.push_back ({ "vecReplaceOutsideF32", 1, true, [=] (int b, const float* s, float* d, int n) { outside[b] (s, d, n, &lo, &vlo, &hi, &vhi); }, bandModel, specials, -1, 1 });
    cases.push_back ({ "vecReplaceOutsideF32InPlace", 1, true, [=] (int b, const float*, float* d, int n) { outsideInPlace[b] (d, n, &lo, &vlo, &hi, &vhi); }, bandModel, specials, -1, 1 });
    static const float zero = 0.0f;
    // At level 0 raising must leave every input's bits alone, while clamping must turn negative
    // values into +0.0. The lambdas copy the pointer l, which points to a static and so stays
    // valid.
    for (const float* l : { &level, &zero })
    {
        cases.push_back ({ "vecRaiseMagnitudeF32 " + std::to_string (*l), 1, true, [=] (int b, const float* s, float* d, int n) { raise[b] (s, d, n, l); },
                           realModel<float> ([=] (float x) { return raiseFloat (x, *l); }), specials, -1, 1 });
        cases.push_back ({ "vecClampMagnitudeF32 " + std::to_string (*l), 1, false, [=] (int b, const float* s, float* d, int n) { clamp[b] (s, d, n, l); },
                           realModel<float> ([=] (float x) { return clampFloat (x, *l); }), specials, -1, 1 });
    }
    runTable (cases);
}

// Covers the double kernels, with clamp as the one kernel here that has no AVX case. Level, value
// and band limits are passed by address and are static for that reason.
TEST (ThresholdTypesKernels, DoubleAgainstModel)
{
    static const double level = 0.5, value = -9.0, lo = -0.25, vlo = -1.0, hi = 0.75, vhi = 1.0, zero = 0.0;
    const std::vector<double> specials = { nanD, -nanD, infD, -infD, 0.0, -0.0, level, -level, std::nextafter (level, 1.0), std::nextafter (level, 0.0), lo, hi, 1e-310 };
    const auto limit = ALL_BUILDS (vecLimitF64);
    const auto limitInPlace = ALL_BUILDS (vecLimitF64InPlace);
    const auto below = ALL_BUILDS (vecReplaceBelowF64);
    const auto belowInPlace = ALL_BUILDS (vecReplaceBelowF64InPlace);
    const auto above = ALL_BUILDS (vecReplaceAboveF64);
    const auto aboveInPlace = ALL_BUILDS (vecReplaceAboveF64InPlace);
    const auto outside = ALL_BUILDS (vecReplaceOutsideF64);
    const auto outsideInPlace = ALL_BUILDS (vecReplaceOutsideF64InPlace);
    const auto raise = ALL_BUILDS (vecRaiseMagnitudeF64);
    const auto clamp = SSE_BUILDS (vecClampMagnitudeF64);
    std::vector<Case<double>> cases;
    // Mode -3 checks that the test is for nonzero, not for positive or for 1.
    for (const int mode : { 0, 1, -3 })
    {
        auto model = realModel<double> ([=] (double x) { return limitReal (x, level, mode != 0); });
        cases.push_back ({ "vecLimitF64 mode " + std::to_string (mode), 1, true, [=] (int b, const double* s, double* d, int n) { limit[b] (&level, s, d, n, mode); }, model, specials, -1, 1 });
        cases.push_back ({ "vecLimitF64InPlace mode " + std::to_string (mode), 1, true, [=] (int b, const double*, double* d, int n) { limitInPlace[b] (&level, d, n, mode); }, model, specials, -1, 1 });
    }
    // A NaN counts as below every level: replaced by the below kernels, kept by the above ones.
    auto belowModel = realModel<double> ([] (double x) { return level <= x ? x : value; });
    // Written as level < x so that a NaN fails the test and is kept, whereas the below model keeps
    // x only if level <= x is true.
    auto aboveModel = realModel<double> ([] (double x) { return level < x ? value : x; });
    cases.push_back ({ "vecReplaceBelowF64", 1, true, [=] (int b, const double* s, double* d, int n) { below[b] (s, d, n, &level, &value); }, belowModel, specials, -1, 1 });
    cases.push_back ({ "vecReplaceBelowF64InPlace", 1, true, [=] (int b, const double*, double* d, int n) { belowInPlace[b] (d, n, &level, &value); }, belowModel, specials, -1, 1 });
    cases.push_back ({ "vecReplaceAboveF64", 1, true, [=] (int b, const double* s, double* d, int n) { above[b] (s, d, n, &level, &value); }, aboveModel, specials, -1, 1 });
    cases.push_back ({ "vecReplaceAboveF64InPlace", 1, true, [=] (int b, const double*, double* d, int n) { aboveInPlace[b] (d, n, &level, &value); }, aboveModel, specials, -1, 1 });
    auto bandModel = realModel<double> ([] (double x) { return band (x, lo, vlo, hi, vhi); });
    cases.push_back ({ "vecReplaceOutsideF64", 1, true, [=] (int b, const double* s, double* d, int n) { outside[b] (s, d, n, &lo, &vlo, &hi, &vhi); }, bandModel, specials, -1, 1 });
    cases.push_back ({ "vecReplaceOutsideF64InPlace", 1, true, [=] (int b, const double*, double* d, int n) { outsideInPlace[b] (d, n, &lo, &vlo, &hi, &vhi); }, bandModel, specials, -1, 1 });
    for (const double* l : { &level, &zero })
    {
        cases.push_back ({ "vecRaiseMagnitudeF64 " + std::to_string (*l), 1, true, [=] (int b, const double* s, double* d, int n) { raise[b] (s, d, n, l); },
                           realModel<double> ([=] (double x) { return raiseFloat (x, *l); }), specials, -1, 1 });
        cases.push_back ({ "vecClampMagnitudeF64 " + std::to_string (*l), 1, false, [=] (int b, const double* s, double* d, int n) { clamp[b] (s, d, n, l); },
                           realModel<double> ([=] (double x) { return clampFloat (x, *l); }), specials, -1, 1 });
    }
    runTable (cases);
}

// Covers the complex int16_t kernels. Uniform parts from the full range almost always lie far
// outside a small circle, so extra cases with parts from -9 to 9 supply elements on both sides of
// level 5.
TEST (ThresholdTypesKernels, ComplexInt16AgainstModel)
{
    // Parts around the level 5's circle ((3, 4) lies on it) and the extremes; -32768 twice makes 2^31.
    const std::vector<int16_t> specials = { -32768, -32768, -32767, 32767, 0, 0, 3, 4, -3, -4, 5, -5, 1, -1 };
    const auto limit = ALL_BUILDS (cplxLimitI16);
    const auto below = ALL_BUILDS (cplxReplaceBelowI16);
    const auto above = ALL_BUILDS (cplxReplaceAboveI16);
    static const int16_t value[2] = { -32768, 77 };
    std::vector<Case<int16_t>> cases;
    // Includes -32768, whose square 2^30 is the largest possible, and 0, at which no element can
    // lie below the circle.
    for (const int level : { 0, 1, 5, 3, 32767, -32768 })
        for (const int mode : { 0, 1, -1 })
            cases.push_back ({ "cplxLimitI16 " + std::to_string (level) + " mode " + std::to_string (mode), 2, true,
                               [=] (int b, const int16_t* s, int16_t* d, int n) { limit[b] (level, s, d, n, mode); },
                               complexModel<int16_t> ([=] (int16_t re, int16_t im, int16_t* out) { complexLimitI16Model (level, mode != 0, re, im, out); }), specials, -32768,
                               32767 });
    cases.push_back ({ "cplxLimitI16 small parts", 2, true, [=] (int b, const int16_t* s, int16_t* d, int n) { limit[b] (5, s, d, n, 1); },
                       complexModel<int16_t> ([=] (int16_t re, int16_t im, int16_t* out) { complexLimitI16Model (5, true, re, im, out); }), specials, -9, 9 });
    cases.push_back ({ "cplxLimitI16 small parts below", 2, true, [=] (int b, const int16_t* s, int16_t* d, int n) { limit[b] (5, s, d, n, 0); },
                       complexModel<int16_t> ([=] (int16_t re, int16_t im, int16_t* out) { complexLimitI16Model (5, false, re, im, out); }), specials, -9, 9 });
    for (const int level : { 5, -32768 })
    {
        // Only the square of the level enters the comparison, so -32768 acts as a radius of 32768.
        const int64_t l2 = int64_t (level) * level;
        // Widened before multiplying, because two parts of -32768 add up to 2^31.
        auto square = [] (int16_t re, int16_t im) { return int64_t (re) * re + int64_t (im) * im; };
        cases.push_back ({ "cplxReplaceBelowI16 " + std::to_string (level), 2, true, [=] (int b, const int16_t* s, int16_t* d, int n) { below[b] (s, d, n, level, value); },
                           complexModel<int16_t> ([=] (int16_t re, int16_t im, int16_t* out)
                                                  {
                                                      // Strictly less, so (3, 4) at level 5 is kept here
                                                      // and, by the strict test in the above case, there
                                                      // too.
                                                      const bool r = square (re, im) < l2;
                                                      out[0] = r ? value[0] : re;
                                                      out[1] = r ? value[1] : im;
                                                  }),
                           specials, -9, 9 });
        cases.push_back ({ "cplxReplaceAboveI16 " + std::to_string (level), 2, true, [=] (int b, const int16_t* s, int16_t* d, int n) { above[b] (s, d, n, level, value); },
                           complexModel<int16_t> ([=] (int16_t re, int16_t im, int16_t* out)
                                                  {
                                                      const bool r = square (re, im) > l2;
                                                      out[0] = r ? value[0] : re;
                                                      out[1] = r ? value[1] : im;
                                                  }),
                           specials, -32768, 32767 });
    }
    runTable (cases);
}

// Covers the complex float kernels. The limit follows the grouped model with its estimate, while
// the replace kernels are modelled element by element.
TEST (ThresholdTypesKernels, ComplexFloatAgainstModel)
{
    // Level 1e-20 is there for its square, about 1e-40: it is not zero but lies below the smallest
    // normal float, so it reaches the branch that forces the factor to 1. The array is static
    // because the kernels are given addresses into it.
    static const float levels[] = { 1.0f, 0.0f, 5.0f, 1e-20f };
    static const float value[2] = { -7.0f, 8.0f };
    const std::vector<float> specials = { 3.0f, 4.0f, -3.0f, 0.0f, -0.0f, 0.6f, 0.8f, 1.0f, 1e-20f, 1e-30f, nanF, infF };
    const auto limit = ALL_BUILDS (cplxLimitF32);
    const auto limitInPlace = ALL_BUILDS (cplxLimitF32InPlace);
    const auto below = ALL_BUILDS (cplxReplaceBelowF32);
    const auto above = ALL_BUILDS (cplxReplaceAboveF32);
    std::vector<Case<float>> cases;
    for (const float& level : levels)
        for (const int mode : { 0, 1, 2 })
        {
            const float* l = &level;
            // Not built with complexModel, because an element's result depends on its group and
            // thereby on its neighbours and on the destination address.
            auto model = [=] (const std::vector<float>& in, uintptr_t dst) { return complexLimitF32Model (*l, mode, in, dst); };
            const auto tag = std::to_string (level) + " mode " + std::to_string (mode);
            cases.push_back ({ "cplxLimitF32 " + tag, 2, true, [=] (int b, const float* s, float* d, int n) { limit[b] (l, s, d, n, mode); }, model, specials, -2, 2 });
            cases.push_back ({ "cplxLimitF32InPlace " + tag, 2, true, [=] (int b, const float*, float* d, int n) { limitInPlace[b] (l, d, n, mode); }, model, specials, -2, 2 });
        }
    // A NaN part counts as above every level.
    static const float level = 1.0f;
    cases.push_back ({ "cplxReplaceBelowF32", 2, true, [=] (int b, const float* s, float* d, int n) { below[b] (s, d, n, &level, value); },
                       complexModel<float> ([] (float re, float im, float* out)
                                            {
                                                const bool r = re * re + im * im < level * level;
                                                out[0] = r ? value[0] : re;
                                                out[1] = r ? value[1] : im;
                                            }),
                       specials, -2, 2 });
    cases.push_back ({ "cplxReplaceAboveF32", 2, true, [=] (int b, const float* s, float* d, int n) { above[b] (s, d, n, &level, value); },
                       complexModel<float> ([] (float re, float im, float* out)
                                            {
                                                // The negated <= is true for a NaN, so the element
                                                // is replaced; a plain > would keep it.
                                                const bool r = ! (re * re + im * im <= level * level);
                                                out[0] = r ? value[0] : re;
                                                out[1] = r ? value[1] : im;
                                            }),
                       specials, -2, 2 });
    runTable (cases);
}

// Covers the complex double kernels. The limit is modelled with a true square root and without
// groups, so an element's neighbours have no influence.
TEST (ThresholdTypesKernels, ComplexDoubleAgainstModel)
{
    static const double levels[] = { 2.0, 0.0, 1.0 };
    static const double value[2] = { -7.0, 8.0 };
    // 1e-200 squares to zero, so an element made of such parts counts as zero although its parts
    // are not. The parts 1.2 and 1.6 together lie at about magnitude 2, one of the levels.
    const std::vector<double> specials = { 0.0, -0.0, 0.5, 2.0, -2.0, 1.2, 1.6, nanD, infD, 1e-200 };
    const auto limit = ALL_BUILDS (cplxLimitF64);
    const auto below = ALL_BUILDS (cplxReplaceBelowF64);
    const auto belowInPlace = ALL_BUILDS (cplxReplaceBelowF64InPlace);
    const auto above = ALL_BUILDS (cplxReplaceAboveF64);
    const auto aboveInPlace = ALL_BUILDS (cplxReplaceAboveF64InPlace);
    std::vector<Case<double>> cases;
    for (const double& level : levels)
        for (const int mode : { 0, 1 })
        {
            const double l = level;
            // The init capture p = &level takes the address of the static array's entry, since
            // level is a reference to it. The model uses the copy l.
            cases.push_back ({ "cplxLimitF64 " + std::to_string (level) + " mode " + std::to_string (mode), 2, true,
                               [=, p = &level] (int b, const double* s, double* d, int n) { limit[b] (p, s, d, n, mode); },
                               complexModel<double> ([=] (double re, double im, double* out)
                                                     {
                                                         const double m = re * re + im * im, l2 = l * l;
                                                         out[0] = re;
                                                         out[1] = im;
                                                         // A NaN squared magnitude fails either comparison
                                                         // and leaves the element as it was.
                                                         if (! (mode != 0 ? l2 < m : m < l2))
                                                             return;
                                                         // Avoids dividing by zero. Only the real part is
                                                         // set; the imaginary part keeps its bits, including
                                                         // the sign of -0.0 or a value as small as 1e-200.
                                                         if (mode == 0 && m == 0)
                                                         {
                                                             out[0] = l;
                                                             return;
                                                         }
                                                         // An infinite part makes m infinite and f zero, so
                                                         // in the above mode (inf, 0.5) becomes (NaN, 0). The
                                                         // kernel has to reproduce that too.
                                                         const double f = std::sqrt (l2 / m);
                                                         out[0] = re * f;
                                                         out[1] = im * f;
                                                     }),
                               specials, -3, 3 });
        }
    static const double level = 2.0;
    auto belowModel = complexModel<double> ([] (double re, double im, double* out)
                                            {
                                                const bool r = re * re + im * im < level * level;
                                                out[0] = r ? value[0] : re;
                                                out[1] = r ? value[1] : im;
                                            });
    auto aboveModel = complexModel<double> ([] (double re, double im, double* out)
                                            {
                                                const bool r = ! (re * re + im * im <= level * level);
                                                out[0] = r ? value[0] : re;
                                                out[1] = r ? value[1] : im;
                                            });
    cases.push_back ({ "cplxReplaceBelowF64", 2, true, [=] (int b, const double* s, double* d, int n) { below[b] (s, d, n, &level, value); }, belowModel, specials, -3, 3 });
    cases.push_back ({ "cplxReplaceBelowF64InPlace", 2, true, [=] (int b, const double*, double* d, int n) { belowInPlace[b] (d, n, &level, value); }, belowModel, specials, -3, 3 });
    cases.push_back ({ "cplxReplaceAboveF64", 2, true, [=] (int b, const double* s, double* d, int n) { above[b] (s, d, n, &level, value); }, aboveModel, specials, -3, 3 });
    cases.push_back ({ "cplxReplaceAboveF64InPlace", 2, true, [=] (int b, const double*, double* d, int n) { aboveInPlace[b] (d, n, &level, value); }, aboveModel, specials, -3, 3 });
    runTable (cases);
}

// ---- boundary examples, every build -------------------------------------------------------------

TEST (ThresholdTypesKernels, IntegerExamples)
{
    // Starts at build 0, so only kernels available through ALL_BUILDS can be used in this loop.
    for (int b = 0; b < 3; ++b)
    {
        SCOPED_TRACE (buildNames[b]);
        const std::vector<int16_t> limitIn = { 50, 100, 150, -200 };
        std::vector<int16_t> out (4);
        // The limit compares signed values, not magnitudes: -200 is kept when limiting from above
        // and is raised to 100 when limiting from below.
        ALL_BUILDS (vecLimitI16)[b](100, limitIn.data(), out.data(), 4, 1);
        EXPECT_EQ (out, (std::vector<int16_t> { 50, 100, 100, -200 }));
        ALL_BUILDS (vecLimitI16)[b](100, limitIn.data(), out.data(), 4, 0);
        EXPECT_EQ (out, (std::vector<int16_t> { 100, 100, 150, 100 }));

        const std::vector<int32_t> bandIn = { -11, -10, 0, 10, 11 };
        std::vector<int32_t> bandOut (5);
        ALL_BUILDS (vecReplaceOutsideI32)[b](bandIn.data(), bandOut.data(), 5, -10, -99, 10, 99);
        EXPECT_EQ (bandOut, (std::vector<int32_t> { -99, -10, 0, 10, 99 }));

        const std::vector<int16_t> raiseIn = { -3, 0, 3, -7, 7, -5 };
        std::vector<int16_t> raiseOut (6);
        // Zero has no sign to follow and becomes +5, while -5 already has the required magnitude
        // and stays.
        ALL_BUILDS (vecRaiseMagnitudeI16)[b](raiseIn.data(), raiseOut.data(), 6, 5);
        EXPECT_EQ (raiseOut, (std::vector<int16_t> { -5, 5, 5, -7, 7, -5 }));
        ALL_BUILDS (vecRaiseMagnitudeI16)[b](raiseIn.data(), raiseOut.data(), 6, 0);
        EXPECT_EQ (raiseOut, raiseIn);

        const std::vector<int32_t> clampIn = { -7, 3, 9 };
        std::vector<int32_t> clampOut (3);
        ALL_BUILDS (vecClampMagnitudeI32)[b](clampIn.data(), clampOut.data(), 3, 5);
        EXPECT_EQ (clampOut, (std::vector<int32_t> { -5, 3, 5 }));
    }
}

TEST (ThresholdTypesKernels, ComplexInt16LimitExamples)
{
    struct Example
    {
        int level, mode;
        int16_t re, im, outRe, outIm;
    };
    // Each row holds level, mode, input and expected output. For { 32767, 0, -1, -1 } the factor
    // is 32767 / sqrt (2), about 23169.77; the below rounding lifts it to 23170 and the sign then
    // gives -23170. In { 3, 1, -32768, -32768 }, 2.12 is truncated to 2.
    const Example examples[] = {
        { 1, 1, 3, 4, 0, 0 },           { 5, 1, 30000, -30000, 3, -3 },      { 3, 1, -32768, -32768, -2, -2 }, { 0, 1, 1, -1, 0, 0 },
        { 0, 1, -32768, -32768, 0, 0 }, { 10, 0, 3, 4, 6, 8 },               { 5, 0, 1, 1, 4, 4 },             { 5, 0, -1, 1, -4, 4 },
        { 32767, 0, -1, -1, -23170, -23170 }, { 7, 0, 0, 0, 7, 0 },          { 0, 0, -32768, -32768, -32768, -32768 },
        { 5, 1, 3, 4, 3, 4 },           { 5, 0, 3, 4, 3, 4 },                // on the circle: unchanged
        { -32768, 0, 1, 0, 32767, 0 },  // saturated to 32767 before the sign
        { -32768, 1, -32768, -32768, -23170, -23170 },
    };
    for (int b = 0; b < 3; ++b)
        for (const auto& e : examples)
        {
            // At every position of a group of four and of the tail.
            for (int at = 0; at < 6; ++at)
            {
                // The other five elements are zero and are not checked. The output starts at 99,
                // which no row expects, so a result that is not written fails.
                std::vector<int16_t> in (12, 0), out (12, 99);
                in[2 * at] = e.re;
                in[2 * at + 1] = e.im;
                ALL_BUILDS (cplxLimitI16)[b](e.level, in.data(), out.data(), 6, e.mode);
                EXPECT_EQ (out[2 * at], e.outRe) << buildNames[b] << " level " << e.level << " mode " << e.mode << " (" << e.re << ", " << e.im << ") at " << at;
                EXPECT_EQ (out[2 * at + 1], e.outIm) << buildNames[b] << " level " << e.level << " mode " << e.mode << " (" << e.re << ", " << e.im << ") at " << at;
            }
        }
}

TEST (ThresholdTypesKernels, FloatAndComplexExamples)
{
    for (int b = 0; b < 3; ++b)
    {
        SCOPED_TRACE (buildNames[b]);
        const float half = 0.5f;
        const std::vector<float> zeros = { -0.0f, 0.0f };
        std::vector<float> raised (2);
        ALL_BUILDS (vecRaiseMagnitudeF32)[b](zeros.data(), raised.data(), 2, &half);
        EXPECT_EQ (kerneltest::bitPattern (raised[0]), kerneltest::bitPattern (-0.5f));
        EXPECT_EQ (kerneltest::bitPattern (raised[1]), kerneltest::bitPattern (0.5f));

        const double two = 2.0;
        const std::vector<double> z = { 0.0, -0.0, 0.5, 0.0 };
        std::vector<double> limited (4);
        ALL_BUILDS (cplxLimitF64)[b](&two, z.data(), limited.data(), 2, 0);
        EXPECT_EQ (limited[0], 2.0);
        // Checked through the sign bit because -0.0 == 0.0 would hide a lost sign. The zero
        // element became (2, -0.0): only its real part was replaced.
        EXPECT_TRUE (std::signbit (limited[1]));
        EXPECT_EQ (limited[2], 2.0);
        EXPECT_EQ (limited[3], 0.0);

        // Only the first of two neighbours lies inside the level's circle.
        const double one = 1.0, value[2] = { 9.0, 9.0 };
        std::vector<double> pair = { 0.5, 0.5, 1.0, 1.0 };
        std::vector<double> replaced (4);
        ALL_BUILDS (cplxReplaceBelowF64)[b](pair.data(), replaced.data(), 2, &one, value);
        EXPECT_EQ (replaced, (std::vector<double> { 9.0, 9.0, 1.0, 1.0 }));
        // Has to come after the out of place call, since it overwrites the input that call reads.
        // The earlier result then serves as the expected value.
        ALL_BUILDS (cplxReplaceBelowF64InPlace)[b](pair.data(), 2, &one, value);
        EXPECT_EQ (pair, replaced);

        // (3, 4) above level 1 becomes (0.6, 0.8); (0.25, 0) in its group stays (0.25, 0); both within
        // single precision (the estimate's Newton step leaves a few units).
        const float unit = 1.0f;
        // The alignment puts the destination on a 16-byte boundary, so no head element is split
        // off and all four elements form one group. That is what makes the three small neighbours
        // take part in the scaling.
        alignas (16) float group[8] = { 3.0f, 4.0f, 0.25f, 0.0f, 0.25f, 0.0f, 0.25f, 0.0f };
        alignas (16) float limitedGroup[8];
        ALL_BUILDS (cplxLimitF32)[b](&unit, group, limitedGroup, 4, 1);
        EXPECT_NEAR (limitedGroup[0], 0.6f, 1e-6f);
        EXPECT_NEAR (limitedGroup[1], 0.8f, 1e-6f);
        for (int k = 1; k < 4; ++k)
        {
            // Only near 0.25, because the unselected neighbours are multiplied by a factor that is
            // close to 1 but not exact. Their zero imaginary parts stay exactly zero under any
            // finite factor.
            EXPECT_NEAR (limitedGroup[2 * k], 0.25f, 1e-6f);
            EXPECT_EQ (limitedGroup[2 * k + 1], 0.0f);
        }
        // Below, an element whose squared magnitude is a denormal still gets the level (not NaN).
        const std::vector<float> tiny = { 1e-20f, 1e-20f };
        std::vector<float> lifted (2);
        ALL_BUILDS (cplxLimitF32)[b](&unit, tiny.data(), lifted.data(), 1, 0);
        // The squares add up to about 2e-40, so the level is added to the real part: (1 + 1e-20,
        // 1e-20) rounds to (1, 1e-20), whose magnitude is 1.
        EXPECT_NEAR (std::hypot (lifted[0], lifted[1]), 1.0f, 1e-6f);
    }
}
