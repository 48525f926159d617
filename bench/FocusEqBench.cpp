/*
 * Times one stereo block through each of four StereoSeparationProcessorImpl engines in turn, on
 * the calling thread. BenchNode and BenchParameters give the engines fixed answers about layout,
 * host and frame, and both benchmarks go through runFourEngines, differing only in the frame
 * values they pass. Engines are prepared and noise is generated before the clocks start, so the
 * fractions cover just the loop: copying the input and processing it.
 */
#include "StereoSeparationProcessorImpl.h"

#include "foundation/tvrfDispatch.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>

#include <time.h>

// One stereo block of 512 samples at 48 kHz through four Focus EQ engines, one per stem, as the plug-in
// runs them. The counter cpuFraction is the CPU time spent per block divided by the block's duration
// (10.67 ms): 0.02 means the four engines use 2 % of one core. realtimeFraction is the same with
// wall-clock time, which other jobs on a loaded machine stretch.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numStems = 4;

class BenchNode final : public StereoSeparationProcessorImpl::Node
{
public:
    int getTotalNumInputChannels() const override { return 2; }
    int getTotalNumOutputChannels() const override { return 4; }
    int getBusCount (bool isInput) const override { return isInput ? 1 : 2; }
    int getChannelCountOfBus (bool, int bus) const override { return bus < 2 ? 2 : 0; }
    bool isBusEnabled (bool, int) const override { return true; }
    int getChannelIndexInProcessBlockBuffer (bool isInput, int bus, int channel) const override
    {
        // Output buses lie one after another, two channels each, so output bus 1, channel 1 is
        // buffer channel 3. Output bus 0 falls on channels 0 and 1, the same ones that carry the
        // input.
        return isInput ? channel : 2 * bus + channel;
    }
    void setLatencySamples (int) override {}
    bool isNonRealtime() const override { return false; }
    const juce::CriticalSection& getCallbackLock() const override { return lock; }
    HostType getHostType() const override { return HostType::other; }

private:
    juce::CriticalSection lock;
};

class BenchParameters final : public StereoSeparationProcessorImpl::FrameParameters
{
public:
    explicit BenchParameters (StereoSeparationProcessorImpl::FrameValues v) : values (v) {}
    StereoSeparationProcessorImpl::FrameValues getValues() const noexcept override { return values; }
    float getFreqHighLimit() const override { return 20000.0f; }

private:
    StereoSeparationProcessorImpl::FrameValues values;
};

void runFourEngines (benchmark::State& state, StereoSeparationProcessorImpl::FrameValues frame)
{
    BenchNode node;
    BenchParameters parameters (frame);
    // Declared after the node and the parameters, so the engines are destroyed before the two
    // objects they were built on.
    std::array<std::unique_ptr<StereoSeparationProcessorImpl>, numStems> engines;
    for (auto& engine : engines)
    {
        engine = std::make_unique<StereoSeparationProcessorImpl> (node, parameters);
        engine->prepareToPlay (sampleRate, blockSize);
    }

    // A long stretch of noise per stem, so the spectral frames see fresh signal every hop.
    constexpr int stretch = 64 * blockSize;
    std::array<juce::AudioBuffer<float>, numStems> sources;
    std::mt19937 rng (99);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    // One generator runs on across stems and channels, so each gets different noise, while the
    // fixed seed repeats the same signals in every run.
    for (auto& source : sources)
    {
        source.setSize (2, stretch);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < stretch; ++i)
                source.setSample (c, i, noise (rng));
    }

    std::array<juce::AudioBuffer<float>, numStems> buffers;
    for (auto& buffer : buffers)
        buffer.setSize (4, blockSize);
    juce::MidiBuffer midi;

    // The engines run on this thread alone.
    const auto threadCpuSeconds = []
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return double (t.tv_sec) + 1.0e-9 * double (t.tv_nsec);
    };

    int position = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto cpuStart = threadCpuSeconds();
    for (auto _ : state)
    {
        for (int stem = 0; stem < numStems; ++stem)
        {
            // Output bus 0 occupies the input's channels, so the previous block may have
            // overwritten them; fresh input goes in each time. Channels 2 and 3 are not refilled.
            for (int c = 0; c < 2; ++c)
                buffers[size_t (stem)].copyFrom (c, 0, sources[size_t (stem)], c, position, blockSize);
            engines[size_t (stem)]->processBlock (buffers[size_t (stem)], midi);
        }
        benchmark::ClobberMemory();
        // The stretch is a whole number of blocks, so position goes 0, 512, up to 32256 and back
        // to 0, and a copy never reads past the end.
        position = (position + blockSize) % stretch;
    }

    const double cpu = threadCpuSeconds() - cpuStart;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double blockSeconds = blockSize / sampleRate;
    // Both clocks span the whole loop, so their totals are divided by the audio time of all
    // iterations: 1000 iterations cover 10.67 s, and 1.067 s of CPU time gives 0.1.
    state.counters["cpuFraction"] = cpu / (double (state.iterations()) * blockSeconds);
    state.counters["realtimeFraction"] = elapsed.count() / (double (state.iterations()) * blockSeconds);
    state.SetLabel (tvrfGetProcessorLevel() == tvrfLevelAVX ? "AVX" : "below AVX");
}

void BM_FourFocusEqEnginesWithFrame (benchmark::State& state)
{
    runFourEngines (state, { 200.0f, 5000.0f, -0.5f, 0.5f, 0.0f, 1.0f });
}

void BM_FourFocusEqEnginesWithoutFrame (benchmark::State& state)
{
    runFourEngines (state, {});
}
} // namespace

BENCHMARK (BM_FourFocusEqEnginesWithFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FourFocusEqEnginesWithoutFrame)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
