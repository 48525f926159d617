#include "EmbeddedModel.h"
#include "StemsInterface.h"
#include "StemsLowLatencyAlgorithm.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

// What one stems instance costs, as CPU time of the whole process (ONNX Runtime's pool included) over
// the duration of the audio it processed: 0.05 is 5% of one core. Wall-clock ratios say whether it
// keeps up.
//
// "network/threads:N" runs the embedded model alone with N intra-operation threads (and the
// inter-operation threads the inference wrapper derives from N): the figures that choose the stems
// node's thread count. Run this again when the model changes.
//
// "instance/rate:R/threads:N" runs one instance at host rate R with N threads. The link wraps the
// inference engine's predict (see bench/CMakeLists.txt), so the instance's own inferences are timed
// inside its calls: the network's share and the signal processing around it (the rest of each call)
// come from the same calls.
namespace
{
constexpr int blockSize = 1024;
constexpr double internalRate = 44100.0;
constexpr double hopSeconds = (double) tavrin::StemsLowLatencyAlgorithm::hopSize / internalRate;
constexpr int threadCounts[] = { 1, 2, 4 };
constexpr const char* modelName = TALVO_BENCH_SHIPPED_MODEL
                                      ? "resources/separation-model.onnx"
                                      : "the stand-in tests/data/stems/stems-quarter.onnx (network figures are not the shipped model's)";

using namespace tavrin::NNPredictionDispatcher::v2::_onnx;

std::vector<float> noise (size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-0.5f, 0.5f);
    std::vector<float> v (n);

    for (auto& x : v)
        x = d (rng);

    return v;
}

// CPU time of every thread of the process, in seconds.
double processCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

double wallSeconds() { return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count(); }

// An engine over the embedded model with its inputs bound to noise, past its first inferences.
struct NetworkAlone
{
    explicit NetworkAlone (int numThreads)
        : model (tavrin::getEmbeddedModelData(), tavrin::getEmbeddedModelSize()), engine (model, numThreads, "Default", "")
    {
        engine.initModelInputTensors (inputs);
        engine.initModelOutputTensors (outputs);
        const auto signal = noise (inputs[0].getRawData().size(), 3);
        inputs[0].copyRawData ({ signal.data(), signal.size() });

        for (int i = 0; i < 4; ++i)
            engine.predict();
    }

    tvrModel model;
    tvrPredictionEngine engine;
    NNVector<tvrTensorChannelsFirst> inputs, outputs;
};

struct Totals
{
    double instanceCpu = 0.0, instanceWall = 0.0, networkCpu = 0.0, networkWall = 0.0;
};

// What every inference of the process has cost so far.
Totals inferences;
} // namespace

#define TALVO_PREDICT _ZN6tavrin22NNPredictionDispatcher2v25_onnx19tvrPredictionEngine7predictEv
#define TALVO_WRAPPED(prefix, name) TALVO_WRAPPED_NAME (prefix, name)
#define TALVO_WRAPPED_NAME(prefix, name) prefix##name

// tvrPredictionEngine::predict (this) as the linker's --wrap names it.
extern "C" void TALVO_WRAPPED (__real_, TALVO_PREDICT) (void* engine);

extern "C" void TALVO_WRAPPED (__wrap_, TALVO_PREDICT) (void* engine)
{
    const auto c0 = processCpuSeconds();
    const auto w0 = wallSeconds();
    TALVO_WRAPPED (__real_, TALVO_PREDICT) (engine);
    inferences.networkCpu += processCpuSeconds() - c0;
    inferences.networkWall += wallSeconds() - w0;
}

namespace
{
void network (benchmark::State& state)
{
    NetworkAlone alone ((int) state.range (0));
    const auto before = inferences;

    for (auto _ : state)
    {
        alone.engine.predict();
        benchmark::ClobberMemory();
    }

    const auto n = (double) state.iterations();
    const auto wall = (inferences.networkWall - before.networkWall) / n;
    state.counters["network_cpu"] = (inferences.networkCpu - before.networkCpu) / n / hopSeconds;
    state.counters["network_wall"] = wall / hopSeconds;
    state.counters["us_per_inference"] = 1.0e6 * wall;
}

// One instance through its calling protocol; each iteration returns one block of 1024 host samples.
void instance (benchmark::State& state)
{
    const auto rate = (float) state.range (0);
    const auto numThreads = (int) state.range (1);
    tavrin::StemsInstance* handle = nullptr;

    if (stemsCreateInstance (&handle, 2, rate, blockSize, numThreads, false) != 0)
        return state.SkipWithError ("the stems instance could not be created");

    const auto maxInput = stemsGetInputBlockSize (&handle);
    const auto left = noise (maxInput, 1), right = noise (maxInput, 2);
    const float* input[] = { left.data(), right.data() };
    std::vector<std::vector<float>> out (8, std::vector<float> (blockSize));
    float* output[8];

    for (size_t c = 0; c < 8; ++c)
        output[c] = out[c].data();

    // Past the first call's warm-up.
    for (int i = 0; i < 4; ++i)
        stemsProcess (&handle, input, stemsGetNumInputSamplesNeeded (&handle), output);

    Totals totals;
    const auto before = inferences;

    for (auto _ : state)
    {
        const auto c0 = processCpuSeconds();
        const auto w0 = wallSeconds();
        const auto code = stemsProcess (&handle, input, stemsGetNumInputSamplesNeeded (&handle), output);
        benchmark::DoNotOptimize (code);
        benchmark::ClobberMemory();
        totals.instanceCpu += processCpuSeconds() - c0;
        totals.instanceWall += wallSeconds() - w0;
    }

    const auto n = (double) state.iterations();
    const auto blockSeconds = (double) blockSize / (double) rate;
    state.counters["total_cpu"] = totals.instanceCpu / n / blockSeconds;
    state.counters["total_wall"] = totals.instanceWall / n / blockSeconds;
    state.counters["network_cpu"] = (inferences.networkCpu - before.networkCpu) / n / blockSeconds;
    state.counters["network_wall"] = (inferences.networkWall - before.networkWall) / n / blockSeconds;
    stemsDestroyInstance (&handle);
}

// The console output as usual, then a summary of the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        // With --benchmark_repetitions the summary keeps each benchmark's least disturbed repetition,
        // the one of the lowest CPU figure: on a loaded machine other jobs only ever add to it.
        for (const auto& run : runs)
        {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;

            const auto name = run.run_name.function_name + "/" + run.run_name.args;
            const auto known = results.find (name);

            if (known == results.end() || cpuOf (run.counters) < cpuOf (known->second))
                results[name] = run.counters;
        }
    }

    void printSummary() const
    {
        std::printf ("\nModel %s. CPU ratios are CPU time of all threads over audio time (0.05 is 5%% of one core).\n", modelName);
        std::printf ("\nNetwork alone, one inference per hop of 1024 samples at 44.1 kHz:\n");
        std::printf ("  threads   CPU      wall     us per inference\n");
        int cheapest = 0;
        double cheapestCpu = 0.0;

        for (const int threads : threadCounts)
        {
            const auto r = results.find ("network/threads:" + std::to_string (threads));

            if (r == results.end())
                continue;

            const auto cpu = value (r->second, "network_cpu");
            std::printf ("  %-7d   %.4f   %.4f   %.0f\n", threads, cpu, value (r->second, "network_wall"),
                         value (r->second, "us_per_inference"));

            if (cheapest == 0 || cpu < cheapestCpu)
                cheapest = threads, cheapestCpu = cpu;
        }

        if (cheapest != 0)
            std::printf ("  cheapest: %d thread%s\n", cheapest, cheapest == 1 ? "" : "s");

        std::printf ("\nOne instance, its network and signal processing timed inside the same calls:\n");
        std::printf ("  rate     threads   CPU total = network + signal processing   wall total\n");

        for (const int rate : { 44100, 48000 })
        {
            for (const int threads : threadCounts)
            {
                const auto r = results.find ("instance/rate:" + std::to_string (rate) + "/threads:" + std::to_string (threads));

                if (r == results.end())
                    continue;

                const auto total = value (r->second, "total_cpu"), net = value (r->second, "network_cpu");
                std::printf ("  %-6d   %-7d   %.4f    = %.4f  + %.4f                 %.4f\n", rate, threads, total, net,
                             total - net, value (r->second, "total_wall"));
            }
        }
    }

private:
    static double cpuOf (const benchmark::UserCounters& counters)
    {
        return counters.count ("total_cpu") != 0 ? value (counters, "total_cpu") : value (counters, "network_cpu");
    }

    static double value (const benchmark::UserCounters& counters, const std::string& name)
    {
        const auto c = counters.find (name);
        return c == counters.end() ? 0.0 : c->second.value;
    }

    std::map<std::string, benchmark::UserCounters> results;
};
} // namespace

int main (int argc, char** argv)
{
    auto* net = benchmark::RegisterBenchmark ("network", network);
    auto* inst = benchmark::RegisterBenchmark ("instance", instance);

    for (const int threads : threadCounts)
    {
        net->Arg (threads);

        for (const int rate : { 44100, 48000 })
            inst->Args ({ rate, threads });
    }

    net->ArgName ("threads")->MeasureProcessCPUTime()->Unit (benchmark::kMicrosecond);
    inst->ArgNames ({ "rate", "threads" })->MeasureProcessCPUTime()->Unit (benchmark::kMicrosecond);
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
