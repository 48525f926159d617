// The element-wise vector kernels of every build (AVX, SSE4, SSE3) at 64, 1024 and 16384 floats,
// against the portable loops of the foundation's generic level and against the same loops compiled
// with -O3 -mavx auto-vectorisation. Each benchmark runs one operation in place over arrays aligned
// to 32 bytes; the values stay in the normal range however often an operation repeats (multipliers
// and divisors near +-1, square roots of positive values). The summary at the end gives, per
// operation and size, each build's time over the portable loop's and over the auto-vectorised loop's
// (below 1: the kernel is faster).

#include "AutoVectorisedLoops.h"
#include "tvrfGenericKernels.h"

#include "foundation/tvrfDispatch.h"
#include "foundation/vector/AddSubKernels.h"
#include "foundation/vector/VectorKernelTable.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
namespace generic = tavrin::generic;

const int sizes[] = { 64, 1024, 16384 };
const char* const implementations[] = { "portable", "autovec", "AVX", "SSE4", "SSE3" };

struct Arrays
{
    float* dst;
    const float* a;
    const float* b;
};

using Loop = std::function<void (const Arrays&, int)>;

// One operation in its five implementations: portable, auto-vectorised, then the three builds, each
// one direct call inside one std::function, so that every implementation pays the same overhead.
struct Operation
{
    const char* name;
    Loop portable, autovec;
    Loop kernels[3]; // AVX, SSE4, SSE3
    float lo, hi;    // srcDst values
};

// The three builds' lambdas around one call written against k, a constant table.
#define TALVO_BUILDS(call)                                                                   \
    {                                                                                        \
        [] (auto& x, int n) { constexpr auto& k = tavrin::kernels::vectorKernelsAVX; call; },  \
            [] (auto& x, int n) { constexpr auto& k = tavrin::kernels::vectorKernelsSSE4; call; }, \
            [] (auto& x, int n) { constexpr auto& k = tavrin::kernels::vectorKernelsSSE3; call; }  \
    }

// The sample standard deviation by two passes in double.
float portableStdDev (const float* src, int n)
{
    double mean = 0, squares = 0;
    for (int i = 0; i < n; ++i)
        mean += src[i];
    mean /= n;
    for (int i = 0; i < n; ++i)
        squares += (src[i] - mean) * (src[i] - mean);
    return float (std::sqrt (squares / (n - 1)));
}

const Operation operations[] = {
    { "zero", [] (auto& x, int n) { generic::zero (x.dst, n); }, [] (auto& x, int n) { autovec::zero (x.dst, n); },
      TALVO_BUILDS (k.vecZero (x.dst, n)), -1, 1 },
    { "replaceBelow", [] (auto& x, int n) { generic::replaceBelow (x.dst, 0.0f, 0.5f, n); },
      [] (auto& x, int n) { autovec::replaceBelow (x.dst, n, 0.0f, 0.5f); },
      TALVO_BUILDS (k.vecReplaceBelow (x.dst, n, 0.0f, 0.5f)), -1, 1 },
    { "replaceAbove", [] (auto& x, int n) { generic::replaceAbove (x.dst, 0.0f, -0.5f, n); },
      [] (auto& x, int n) { autovec::replaceAbove (x.dst, n, 0.0f, -0.5f); },
      TALVO_BUILDS (k.vecReplaceAbove (x.dst, n, 0.0f, -0.5f)), -1, 1 },
    { "addConst", [] (auto& x, int n) { generic::addConst (x.dst, 0.25f, n); },
      [] (auto& x, int n) { autovec::addConst (0.25f, x.dst, n); },
      TALVO_BUILDS (k.vecAddConst (0.25f, x.dst, n)), -1, 1 },
    { "mulConst", [] (auto& x, int n) { generic::mulConst (x.dst, -1.0f, n); },
      [] (auto& x, int n) { autovec::mulConst (-1.0f, x.dst, n); },
      TALVO_BUILDS (k.vecMulConst (-1.0f, x.dst, n)), -1, 1 },
    { "add", [] (auto& x, int n) { generic::add (x.dst, x.a, n); }, [] (auto& x, int n) { autovec::add (x.a, x.dst, n); },
      TALVO_BUILDS (k.vecAdd (x.a, x.dst, n)), -1, 1 },
    { "sub", [] (auto& x, int n) { generic::sub (x.dst, x.a, n); }, [] (auto& x, int n) { autovec::sub (x.a, x.dst, n); },
      TALVO_BUILDS (k.vecSub (x.a, x.dst, n)), -1, 1 },
    { "mul", [] (auto& x, int n) { generic::mul (x.dst, x.a, n); }, [] (auto& x, int n) { autovec::mul (x.a, x.dst, n); },
      TALVO_BUILDS (k.vecMul (x.a, x.dst, n)), -1, 1 },
    { "addProduct", [] (auto& x, int n) { generic::addProduct (x.dst, x.a, x.b, n); },
      [] (auto& x, int n) { autovec::addProduct (x.a, x.b, x.dst, n); },
      TALVO_BUILDS (k.vecAddProduct (x.a, x.b, x.dst, n)), -1, 1 },
    { "div", [] (auto& x, int n) { generic::div (x.dst, x.a, n); }, [] (auto& x, int n) { autovec::div (x.a, x.dst, n); },
      TALVO_BUILDS (k.vecDiv (x.a, x.dst, n)), -1, 1 },
    { "sqrt", [] (auto& x, int n) { generic::sqrt (x.dst, n); }, [] (auto& x, int n) { autovec::sqrt (x.dst, n); },
      TALVO_BUILDS (k.vecSqrt (x.dst, n)), 0.5f, 4 },
    { "abs", [] (auto& x, int n) { generic::abs (x.dst, n); }, [] (auto& x, int n) { autovec::abs (x.dst, n); },
      TALVO_BUILDS (k.vecAbs (x.dst, n)), -1, 1 },
    // Complex operations over n / 2 elements of the n floats; reductions write into a scratch float.
    { "magnitude", [] (auto& x, int n) { for (int i = 0; i < n / 2; ++i) x.dst[i] = std::sqrt (x.a[2 * i] * x.a[2 * i] + x.a[2 * i + 1] * x.a[2 * i + 1]); },
      [] (auto& x, int n) { autovec::magnitude (x.a, x.dst, n / 2); }, TALVO_BUILDS (k.cplxMagnitude (x.a, x.dst, n / 2)), -1, 1 },
    { "phase", [] (auto& x, int n) { for (int i = 0; i < n / 2; ++i) x.dst[i] = std::atan2 (x.a[2 * i + 1], x.a[2 * i]); },
      [] (auto& x, int n) { autovec::phase (x.a, x.dst, n / 2); }, TALVO_BUILDS (k.cplxPhase (x.a, x.dst, n / 2)), -1, 1 },
    { "packedMul", [] (auto& x, int n) { generic::packedMul (x.dst, x.a, n / 2); },
      [] (auto& x, int n) { autovec::packedMul (x.a, x.dst, n); }, TALVO_BUILDS (k.packedMul (x.a, x.dst, n)), -1, 1 },
    { "mean", [] (auto& x, int n) { generic::mean (x.a, x.dst, n); }, [] (auto& x, int n) { x.dst[0] = autovec::mean (x.a, n); },
      TALVO_BUILDS (k.vecMean (x.a, n, x.dst, 1)), -1, 1 },
    { "dotProduct", [] (auto& x, int n) { generic::dotProduct (x.a, x.b, x.dst, n); },
      [] (auto& x, int n) { x.dst[0] = autovec::dotProduct (x.a, x.b, n); }, TALVO_BUILDS (k.vecDotProduct (x.a, x.b, n, x.dst)), -1, 1 },
    { "normL2", [] (auto& x, int n) { generic::rms (x.a, x.dst, n); }, [] (auto& x, int n) { x.dst[0] = autovec::normL2 (x.a, n); },
      TALVO_BUILDS (k.vecNormL2 (x.a, n, x.dst)), -1, 1 },
    { "maxIndex", [] (auto& x, int n) { int i; generic::maxIndex (x.a, x.dst, &i, n); },
      [] (auto& x, int n) { x.dst[0] = float (autovec::maxIndex (x.a, n)); },
      TALVO_BUILDS ([&] { int i; return k.vecMaxIndex (x.a, n, x.dst, &i); }()), -1, 1 },
    { "maxEvery", [] (auto& x, int n) { generic::maxEvery (x.dst, x.a, n); }, [] (auto& x, int n) { autovec::maxEvery (x.a, x.dst, n); },
      TALVO_BUILDS (k.vecMaxEvery (x.a, x.dst, n)), -1, 1 },
    { "stdDev", [] (auto& x, int n) { x.dst[0] = portableStdDev (x.a, n); }, [] (auto& x, int n) { x.dst[0] = autovec::stdDev (x.a, n); },
      TALVO_BUILDS (k.vecStdDev (x.a, n, x.dst, 1)), -1, 1 },
    // src1 4 bytes past the boundary: the realigning (AVX, SSE4) and the unaligned-load (SSE3) schemes.
    { "dotProduct+4", [] (auto& x, int n) { generic::dotProduct (x.a + 1, x.b, x.dst, n - 1); },
      [] (auto& x, int n) { x.dst[0] = autovec::dotProduct (x.a + 1, x.b, n - 1); },
      TALVO_BUILDS (k.vecDotProduct (x.a + 1, x.b, n - 1, x.dst)), -1, 1 },
    // Three operands, dst = a + b: the complex add over n / 2 elements.
    { "add3", [] (auto& x, int n) { for (int i = 0; i < n; ++i) x.dst[i] = x.a[i] + x.b[i]; },
      [] (auto& x, int n) { autovec::add3 (x.a, x.b, x.dst, n); },
      { [] (auto& x, int n) { tavrin::kernels::cplxAdd_AVX (x.a, x.b, x.dst, n / 2); },
        [] (auto& x, int n) { tavrin::kernels::cplxAdd_SSE4 (x.a, x.b, x.dst, n / 2); },
        [] (auto& x, int n) { tavrin::kernels::cplxAdd_SSE3 (x.a, x.b, x.dst, n / 2); } },
      -1, 1 },
};

void runOperation (benchmark::State& state, const Operation& op, const std::string& implementation)
{
    const int n = int (state.range (0));
    const auto bytes = size_t (n) * sizeof (float);
    auto* dst = static_cast<float*> (tvrfAlignedMalloc (bytes, 32));
    auto* a = static_cast<float*> (tvrfAlignedMalloc (bytes, 32));
    auto* b = static_cast<float*> (tvrfAlignedMalloc (bytes, 32));
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> values (op.lo, op.hi), nearOne (0.999f, 1.001f);
    for (int i = 0; i < n; ++i)
    {
        dst[i] = values (rng);
        a[i] = (i & 1 ? -1.0f : 1.0f) * nearOne (rng); // multipliers and divisors near +-1
        b[i] = values (rng);
    }
    const Arrays arrays { dst, a, b };

    Loop run;
    if (implementation == "portable")
        run = op.portable;
    else if (implementation == "autovec")
        run = op.autovec;
    else
        run = op.kernels[implementation == std::string ("AVX") ? 0 : implementation == std::string ("SSE4") ? 1 : 2];
    for (auto _ : state)
    {
        run (arrays, n);
        benchmark::DoNotOptimize (dst);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (int64_t (state.iterations()) * n);
    tvrfAlignedFree (b);
    tvrfAlignedFree (a);
    tvrfAlignedFree (dst);
}

// The console output as usual, plus the fastest time of every run for the summary.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && ! run.error_occurred)
            {
                // The key without the "/min_time:..." that the registration adds to the name.
                auto key = run.run_name.str();
                key = key.substr (0, key.find ("/min_time"));
                auto& best = fastest[key];
                const double t = run.GetAdjustedRealTime();
                best = best == 0.0 ? t : std::min (best, t);
            }
    }

    void printRatios() const
    {
        std::printf ("\nkernel time / portable loop time, and / auto-vectorised (-O3 -mavx) loop time (below 1: the kernel is faster)\n");
        std::printf ("%-13s %6s | %6s %6s %6s | %6s %6s %6s\n", "operation", "n", "AVX/p", "SSE4/p", "SSE3/p", "AVX/a", "SSE4/a", "SSE3/a");
        for (const auto& op : operations)
            for (int n : sizes)
            {
                auto time = [&] (const char* implementation)
                {
                    const auto it = fastest.find (std::string (op.name) + "/" + implementation + "/" + std::to_string (n));
                    return it != fastest.end() ? it->second : 0.0;
                };
                const double portable = time ("portable"), automatic = time ("autovec");
                if (portable <= 0.0 || automatic <= 0.0)
                    continue;
                std::printf ("%-13s %6d | %6.2f %6.2f %6.2f | %6.2f %6.2f %6.2f\n", op.name, n, time ("AVX") / portable,
                             time ("SSE4") / portable, time ("SSE3") / portable, time ("AVX") / automatic,
                             time ("SSE4") / automatic, time ("SSE3") / automatic);
            }
    }

private:
    std::map<std::string, double> fastest;
};
} // namespace

int main (int argc, char** argv)
{
    for (const auto& op : operations)
        for (const char* implementation : implementations)
        {
            const auto name = std::string (op.name) + "/" + implementation;
            auto* b = benchmark::RegisterBenchmark (name.c_str(), [&op, implementation] (benchmark::State& state)
                                                    { runOperation (state, op, implementation); });
            for (int n : sizes)
                b->Arg (n);
            b->MinTime (0.05);
        }
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
