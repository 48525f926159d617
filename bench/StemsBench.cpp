#include "EmbeddedModel.h"
#include "StemsInterface.h"
#include "StemsLowLatencyAlgorithm.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

// The real-time factor of one stems instance (processing time over the duration of the audio it
// processed) at 44.1 and 48 kHz, split into the network's share (one inference per hop of 1024
// samples at 44.1 kHz, run alone on the same model with the same four threads) and the signal
// processing around it (the rest). Wall-clock ratios say whether the engine keeps up; process CPU
// ratios (every thread of the process, ONNX Runtime's pool included) say how much of one core it uses.
namespace
{
constexpr int blockSize = 1024;
constexpr int numThreads = 4;
constexpr double internalRate = 44100.0;
constexpr const char* modelName = TALVO_BENCH_SHIPPED_MODEL
                                      ? "resources/separation-model.onnx"
                                      : "the stand-in tests/data/stems/stems-quarter.onnx (network figures are not the shipped model's)";

std::vector<float> noise (size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-0.5f, 0.5f);
    std::vector<float> v (n);

    for (auto& x : v)
        x = d (rng);

    return v;
}

// One instance through its calling protocol; each iteration returns one block of 1024 host samples.
void instance (benchmark::State& state)
{
    const auto rate = (float) state.range (0);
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

    for (auto _ : state)
    {
        const auto code = stemsProcess (&handle, input, stemsGetNumInputSamplesNeeded (&handle), output);
        benchmark::DoNotOptimize (code);
        benchmark::ClobberMemory();
    }

    state.counters["audio_s"] = (double) blockSize / (double) rate;
    stemsDestroyInstance (&handle);
}

// One inference of the embedded model alone: the network's share of one hop.
void network (benchmark::State& state)
{
    using namespace tavrin::NNPredictionDispatcher::v2::_onnx;
    tvrModel model (tavrin::getEmbeddedModelData(), tavrin::getEmbeddedModelSize());
    tvrPredictionEngine engine (model, numThreads, "Default", "");
    NNVector<tvrTensorChannelsFirst> inputs, outputs;
    engine.initModelInputTensors (inputs);
    engine.initModelOutputTensors (outputs);
    const auto signal = noise (inputs[0].getRawData().size(), 3);
    inputs[0].copyRawData ({ signal.data(), signal.size() });

    for (int i = 0; i < 4; ++i)
        engine.predict();

    for (auto _ : state)
    {
        engine.predict();
        benchmark::ClobberMemory();
    }

    state.counters["audio_s"] = (double) tavrin::StemsLowLatencyAlgorithm::hopSize / internalRate;
}

// The console output as usual, plus every run's times per second of audio for the summary.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
        {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;

            const auto audio = run.counters.find ("audio_s");

            if (audio == run.counters.end() || audio->second.value <= 0.0)
                continue;

            // Seconds per iteration over audio seconds per iteration.
            const auto perIteration = [&] (double accumulated) { return accumulated / (double) run.iterations / audio->second.value; };
            ratios[run.run_name.function_name + "/" + run.run_name.args] = { perIteration (run.real_accumulated_time), perIteration (run.cpu_accumulated_time) };
        }
    }

    void printSummary() const
    {
        std::printf ("\nReal-time factor of one instance (processing time / audio time), model %s:\n", modelName);
        const auto net = ratios.find ("network/");

        for (const int rate : { 44100, 48000 })
        {
            const auto total = ratios.find ("instance/" + std::to_string (rate));

            if (total == ratios.end() || net == ratios.end())
                continue;

            std::printf ("  %d Hz  wall: total %.4f = network %.4f + signal processing %.4f\n", rate, total->second.wall,
                         net->second.wall, total->second.wall - net->second.wall);
            std::printf ("  %d Hz  CPU:  total %.4f = network %.4f + signal processing %.4f (all threads; 0.10 is 10%% of one core)\n",
                         rate, total->second.cpu, net->second.cpu, total->second.cpu - net->second.cpu);
        }
    }

private:
    struct Ratio
    {
        double wall = 0.0, cpu = 0.0;
    };

    std::map<std::string, Ratio> ratios;
};
} // namespace

int main (int argc, char** argv)
{
    benchmark::RegisterBenchmark ("instance", instance)->Arg (44100)->Arg (48000)->MeasureProcessCPUTime()->Unit (benchmark::kMicrosecond);
    benchmark::RegisterBenchmark ("network", network)->MeasureProcessCPUTime()->Unit (benchmark::kMicrosecond);
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
