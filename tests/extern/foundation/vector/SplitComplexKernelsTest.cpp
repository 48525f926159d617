/*
 * Runs each listed build of the split-array phase and magnitude kernels over lengths that reach
 * whole groups and tails, at several offsets. Two tables of function pointers drive the same
 * nested loops: build, length, offset. The phase test interleaves its two inputs and takes the
 * interleaved kernel's output as the expected bits, so it shows that two kernels agree, not that
 * either is accurate. The magnitude test computes its own reference. Results go to guarded arrays,
 * whose canaries are checked after the values.
 */
#include "KernelTestSupport.h"

#include "foundation/vector/SpectrumKernelsAVX.h"
#include "foundation/vector/SpectrumKernelsMid.h"
#include "foundation/vector/SpectrumKernelsSSE3.h"
#include "foundation/vector/SpectrumKernelsSSE4.h"
#include "foundation/vector/SplitComplexKernels.h"

#include <cmath>
#include <limits>

// Magnitude and phase from separate real and imaginary arrays: the phase bit for bit against the
// interleaved body of its build (same groups of 4 and tail), the magnitude against double sqrt.
namespace
{
using namespace kerneltest;
namespace k = tavrin::kernels;

const int lengths[] = { 1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 31, 100, 1025 };
const size_t offsets[] = { 0, 4, 8, 12, 2 };

// Values with the phase's special rows mixed in: zeros of both signs, infinities, NaN.
std::vector<float> parts (int n, unsigned seed)
{
    auto v = randomValues (size_t (n), seed, -4, 4);
    const float specials[] = { 0.0f, -0.0f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN(), 1e37f, 1e-30f };
    // Every fifth value is replaced. The seeds for re and im differ by 3, so a pair holds entries
    // three apart in the table: for len 7, index 0 pairs 0 with -infinity and index 5 pairs -0
    // with NaN.
    for (size_t i = 0; i < v.size(); i += 5)
        v[i] = specials[(i / 5 + seed) % 7];
    return v;
}

TEST (SplitComplexKernels, PhaseMatchesTheInterleavedBody)
{
    struct PhaseBuild
    {
        const char* name;
        void (*split) (const float*, const float*, float*, int64_t);
        void (*interleaved) (const float*, float*, int64_t);
    };
    const PhaseBuild phaseBuilds[] = {
        { "AVX", k::cplxPhaseSplit_AVX, k::cplxPhaseKernel_AVX },
        { "SSE4", k::cplxPhaseSplit_SSE4, k::cplxPhaseKernel_SSE4 },
        { "SSE3", k::cplxPhaseSplit_SSE3, k::cplxPhaseKernel_SSE3 },
        { "Mid", k::cplxPhaseSplit_Mid, k::cplxPhaseKernel_Mid },
    };
    for (const auto& b : phaseBuilds)
        for (const int len : lengths)
            for (const size_t offset : offsets)
            {
                const auto re = parts (len, unsigned (len)), im = parts (len, unsigned (len + 3));
                std::vector<float> pairs (2 * size_t (len)), expected (static_cast<size_t> (len));
                for (int i = 0; i < len; ++i)
                    pairs[2 * size_t (i)] = re[size_t (i)], pairs[2 * size_t (i) + 1] = im[size_t (i)];
                b.interleaved (pairs.data(), expected.data(), len);
                GuardedArray r (len, offset), m (len, 12 - offset % 12), d (len, offset == 2 ? 4 : 28 - offset);
                r.fill (re);
                m.fill (im);
                // Read after the interleaved call, so flags raised by that one do not count. Mask
                // 0x11 picks the invalid-operation and underflow flags.
                const unsigned int before = _mm_getcsr();
                b.split (r.data(), m.data(), d.data(), len);
                EXPECT_EQ (_mm_getcsr() & 0x11u, before & 0x11u) << "flags the call raised are cleared";
                // Comparing bits tells -0 from +0 and lets a NaN equal a NaN, which a float
                // comparison would not.
                for (int i = 0; i < len; ++i)
                    ASSERT_EQ (bitsOf (d.get (size_t (i))), bitsOf (expected[size_t (i)])) << b.name << " len " << len << " at " << i;
                EXPECT_TRUE (d.canariesIntact());
            }
}

TEST (SplitComplexKernels, MagnitudeAgainstDouble)
{
    // Kept apart from the phase table because the count is an int here, not an int64_t, and the
    // pointer types must match.
    struct MagnitudeBuild
    {
        const char* name;
        void (*split) (const float*, const float*, float*, int);
    };
    const MagnitudeBuild magnitudeBuilds[] = {
        { "SSE4", k::cplxMagnitudeSplit_SSE4 }, { "SSE3", k::cplxMagnitudeSplit_SSE3 }, { "Mid", k::cplxMagnitudeSplit_Mid }
    };
    for (const auto& b : magnitudeBuilds)
        for (const int len : lengths)
            for (const size_t offset : offsets)
            {
                auto re = randomValues (size_t (len), unsigned (len), -1e3f, 1e3f), im = randomValues (size_t (len), unsigned (len + 1), -1, 1);
                // Every third pair is zero, with -0 as the imaginary part at odd indices, so index
                // 3 checks that 0 and -0 still give +0.
                for (size_t i = 0; i < re.size(); i += 3)
                    re[i] = 0.0f, im[i] = i % 2 ? -0.0f : 0.0f;
                GuardedArray r (len, offset), m (len, 8), d (len, offset == 2 ? 0 : 16 - offset);
                r.fill (re);
                m.fill (im);
                b.split (r.data(), m.data(), d.data(), len);
                for (int i = 0; i < len; ++i)
                {
                    // The square of a float is exact in double, so only the sum and the root round
                    // here. The tolerance below is relative: 5e-4 for a magnitude of 500.
                    const double exact = std::sqrt (double (re[size_t (i)]) * re[size_t (i)] + double (im[size_t (i)]) * im[size_t (i)]);
                    if (exact == 0)
                        ASSERT_EQ (bitsOf (d.get (size_t (i))), 0u) << b.name << " a zero sum gives +0";
                    else
                        ASSERT_NEAR (d.get (size_t (i)), exact, 1e-6 * exact) << b.name << " len " << len << " at " << i;
                    // The result does not depend on the grouping.
                    float one;
                    // A single value takes the tail path, so equal bits mean that tail and full
                    // groups round alike.
                    b.split (&re[size_t (i)], &im[size_t (i)], &one, 1);
                    ASSERT_EQ (bitsOf (one), bitsOf (d.get (size_t (i))));
                }
                EXPECT_TRUE (d.canariesIntact());
            }
    float out;
    const float three = 3, four = 4;
    k::cplxMagnitudeSplit_SSE3 (&three, &four, &out, 1);
    EXPECT_NEAR (out, 5.0f, 5e-6f);
    // The random inputs above hold no NaN, so its passage through the kernel is checked here.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    k::cplxMagnitudeSplit_SSE4 (&nan, &four, &out, 1);
    EXPECT_TRUE (std::isnan (out));
}
} // namespace
