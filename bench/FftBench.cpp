#include "foundation/CtvrfFFT.h"
#include "foundation/tvrfDispatch.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

// Forward and inverse real FFT through the foundation's FFT family at the selected processor level,
// and with the level capped to SSE4.2 and to SSE3 (the builds that processors without AVX run),
// against FFTW's single-precision r2c / c2r plans (FFTW_MEASURE) at the same sizes; a summary at the
// end gives the ratio of our time to FFTW's per size and direction (below 1: we are faster), for the
// usual sizes and for the large orders' sizes (2^20 to 2^26 points).
namespace
{
const int sizes[] = { 2048, 4096, 8192, 32768 };
const int largeSizes[] = { 1 << 20, 1 << 22, 1 << 24, 1 << 26 };

// Planning by measurement takes minutes from 2^24 points on; those plans are FFTW's estimate.
unsigned fftwPlanning (int n) { return n > (1 << 22) ? FFTW_ESTIMATE : FFTW_MEASURE; }

std::vector<float> randomSignal (size_t n)
{
    std::mt19937 rng (1234);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    std::vector<float> v (n);
    for (auto& x : v)
        x = d (rng);
    return v;
}

const char* levelName (int level)
{
    switch (level)
    {
        case tvrfLevelAVX: return "AVX";
        case tvrfLevelSSE42: return "SSE4.2";
        case tvrfLevelSSE3: return "SSE3";
        case tvrfLevelSSE2: return "SSE2";
        default: return "generic";
    }
}

struct FamilyFft
{
    explicit FamilyFft (int n)
    {
        if (tvrfFFTCreateInstance (&fft, n, 1, tvrfWindowRectangular) != 0)
            fft = nullptr;
        out = tvrf().allocFloats (n);
        in = tvrf().allocFloats (n);
        const auto x = randomSignal (size_t (n));
        std::copy (x.begin(), x.end(), in);
    }
    ~FamilyFft()
    {
        tvrf().freeFloats (&in);
        tvrf().freeFloats (&out);
        if (fft != nullptr)
            tvrfFFTDestroyInstance (&fft);
    }
    FamilyFft (const FamilyFft&) = delete;
    FamilyFft& operator= (const FamilyFft&) = delete;

    CtvrfFFT_If* fft = nullptr;
    float* in = nullptr;
    float* out = nullptr;
};

const char* levelName() { return levelName (tvrfGetProcessorLevel()); }

// The operation table of one level for the time of a benchmark (none: the selected level), the
// machine's own selection again afterwards.
class CappedLevel
{
public:
    explicit CappedLevel (int levelToUse) : level (levelToUse)
    {
        if (level == tvrfLevelNone)
            return;
        tvrfResetDispatchForTesting();
        tvrfInitDispatch (level);
    }
    ~CappedLevel()
    {
        if (level == tvrfLevelNone)
            return;
        tvrfResetDispatchForTesting();
        tvrfInitDispatch (-1);
    }
    CappedLevel (const CappedLevel&) = delete;
    CappedLevel& operator= (const CappedLevel&) = delete;

    bool available() const { return level == tvrfLevelNone || tvrfGetProcessorLevel() == level; }

private:
    int level;
};

template <int level>
void familyForward (benchmark::State& state)
{
    const CappedLevel capped (level);
    if (! capped.available())
        return state.SkipWithError ("the processor lacks the level");
    const int n = int (state.range (0));
    FamilyFft f (n);
    if (f.fft == nullptr)
        return state.SkipWithError ("FFT creation failed");
    f.fft->forward (f.out, f.in); // the output's pages are touched before the timing
    for (auto _ : state)
    {
        f.fft->forward (f.out, f.in);
        benchmark::DoNotOptimize (f.out);
        benchmark::ClobberMemory();
    }
    state.SetLabel (levelName());
}

template <int level>
void familyInverse (benchmark::State& state)
{
    const CappedLevel capped (level);
    if (! capped.available())
        return state.SkipWithError ("the processor lacks the level");
    const int n = int (state.range (0));
    FamilyFft f (n);
    if (f.fft == nullptr)
        return state.SkipWithError ("FFT creation failed");
    f.fft->forward (f.out, f.in); // a real spectrum to invert
    std::copy (f.out, f.out + n, f.in);
    for (auto _ : state)
    {
        f.fft->inverse (f.out, f.in);
        benchmark::DoNotOptimize (f.out);
        benchmark::ClobberMemory();
    }
    state.SetLabel (levelName());
}

void fftwForward (benchmark::State& state)
{
    const int n = int (state.range (0));
    auto* in = fftwf_alloc_real (size_t (n));
    auto* out = fftwf_alloc_complex (size_t (n / 2 + 1));
    // Planning with FFTW_MEASURE overwrites both arrays, so the input is filled afterwards.
    auto plan = fftwf_plan_dft_r2c_1d (n, in, out, fftwPlanning (n));
    const auto x = randomSignal (size_t (n));
    std::copy (x.begin(), x.end(), in);
    fftwf_execute (plan); // an estimated plan has not touched the output yet
    for (auto _ : state)
    {
        fftwf_execute (plan);
        benchmark::DoNotOptimize (out);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan (plan);
    fftwf_free (out);
    fftwf_free (in);
}

void fftwInverse (benchmark::State& state)
{
    const int n = int (state.range (0));
    auto* in = fftwf_alloc_complex (size_t (n / 2 + 1));
    auto* out = fftwf_alloc_real (size_t (n));
    auto plan = fftwf_plan_dft_r2c_1d (n, out, in, FFTW_ESTIMATE);
    const auto x = randomSignal (size_t (n));
    std::copy (x.begin(), x.end(), out);
    fftwf_execute (plan); // a real spectrum to invert
    fftwf_destroy_plan (plan);
    std::vector<fftwf_complex> spectrum (size_t (n / 2 + 1));
    std::memcpy (spectrum.data(), in, spectrum.size() * sizeof (fftwf_complex));

    plan = fftwf_plan_dft_c2r_1d (n, in, out, fftwPlanning (n));
    for (auto _ : state)
    {
        // c2r destroys its input; restoring it costs a copy of N + 2 floats (ours copies as well).
        std::memcpy (in, spectrum.data(), spectrum.size() * sizeof (fftwf_complex));
        fftwf_execute (plan);
        benchmark::DoNotOptimize (out);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan (plan);
    fftwf_free (out);
    fftwf_free (in);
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
                auto& best = fastest[run.run_name.str()];
                const double t = run.GetAdjustedRealTime();
                best = best == 0.0 ? t : std::min (best, t);
            }
    }

    void printRatios() const
    {
        const std::pair<const char*, const char*> rows[] = { { "tvrf_", levelName() }, { "sse42_", "SSE4.2 (capped)" },
                                                             { "sse3_", "SSE3 (capped)" } };
        for (const auto& [prefix, title] : rows)
        {
            printRatios (prefix, title, std::vector<int> (std::begin (sizes), std::end (sizes)));
            printRatios (prefix, (std::string (title) + ", large sizes (FFTW estimated from 2^24)").c_str(),
                         std::vector<int> (std::begin (largeSizes), std::end (largeSizes)));
        }
    }

private:
    void printRatios (const char* prefix, const char* title, const std::vector<int>& ns) const
    {
        std::printf ("\nours/FFTW (time ratio, below 1 is faster), level %s:\n", title);
        for (const char* direction : { "forward", "inverse" })
            for (int n : ns)
            {
                const auto ours = fastest.find (std::string (prefix) + direction + "/" + std::to_string (n));
                const auto fftw = fastest.find (std::string ("fftw_") + direction + "/" + std::to_string (n));
                if (ours != fastest.end() && fftw != fastest.end() && fftw->second > 0.0)
                    std::printf ("  %s %8d: %.2f\n", direction, n, ours->second / fftw->second);
            }
    }

    std::map<std::string, double> fastest;
};
} // namespace

int main (int argc, char** argv)
{
    const std::pair<const char*, void (*) (benchmark::State&)> cases[] = {
        { "tvrf_forward", familyForward<tvrfLevelNone> },
        { "sse42_forward", familyForward<tvrfLevelSSE42> },
        { "sse3_forward", familyForward<tvrfLevelSSE3> },
        { "fftw_forward", fftwForward },
        { "tvrf_inverse", familyInverse<tvrfLevelNone> },
        { "sse42_inverse", familyInverse<tvrfLevelSSE42> },
        { "sse3_inverse", familyInverse<tvrfLevelSSE3> },
        { "fftw_inverse", fftwInverse },
    };
    for (const auto& [name, function] : cases)
    {
        auto* b = benchmark::RegisterBenchmark (name, function)->Unit (benchmark::kMicrosecond);
        for (int n : sizes)
            b->Arg (n);
        for (int n : largeSizes)
            b->Arg (n);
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
