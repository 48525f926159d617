/*
 * Drives a pair of resamplers, one to 44.1 kHz and one back to 48 kHz, through runPair, a template
 * that needs only getInputBlockSize, getOutputBlockSize and process. Shared offers these over one
 * multichannel Resampler, PerChannelResampler over one filter instance per channel. Block sizes
 * are asked for before each process call, because only one side of each conversion is fixed. The
 * way back is fed its own noise, not the first conversion's output.
 */
#include "Algorithms/ResampleInterface.h"
#include "Algorithms/Resampler.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

// The stems engine's two resamplers at 48 kHz (2 channels to 44.1 kHz with the output fixed at 1024,
// 8 channels back with the input fixed at 1024), through the multichannel resampler, against the same
// conversion with the filter as it was before channels shared their coefficients: one instance per
// channel, each interpolating every coefficient itself. Both give the same samples; the time per
// second of audio is what differs. "cpu_ratio" is the CPU time over the audio's duration.
namespace
{
using tavrin::AudioBlock;
using tavrin::AudioBlockView;
using tavrin::Algorithms::Resampler;

constexpr float hostRate = 48000.0f;
constexpr float internalRate = 44100.0f;
constexpr int fixedBlock = 1024;

// The per-channel filter: every channel interpolates each coefficient again.
class PerChannelResampleFloat : public CResampleFloat
{
public:
    PerChannelResampleFloat (int interpolatorLength, int maxInputFrames) : CResampleFloat (interpolatorLength, maxInputFrames, 1)
    {
        init();
    }

protected:
    // Each output frame sums two wings of the filter: the left walks back from input frame base,
    // the right forward from base + 1. h is the position in the coefficient table and grows by
    // tableStep per input frame. Samples are interleaved, so moving one frame means numChannels
    // floats.
    void filter (const FilterJob& job) const override
    {
        const auto* frames = static_cast<const float*> (job.frames);
        auto* out = static_cast<float*> (job.output);
        const auto* table = static_cast<const float*> (filterTable);
        const auto* differences = static_cast<const float*> (tableDifferences);
        const int numChannels = job.numChannels;
        const int step = job.tableStep;
        constexpr float fractionScale = 1.0f / float (positionsPerEntry);

        for (int k = 0; k < job.numOutputs; ++k)
        {
            const auto [base, leftStart, rightStart, numLeft, numRight] = wingsFor (job, k);
            for (int c = 0; c < numChannels; ++c)
            {
                const float* x = frames + base * numChannels + c;
                float left = 0.0f;
                auto h = leftStart;
                for (int64_t j = 0; j < numLeft; ++j, h += step, x -= numChannels)
                {
                    // The upper bits of h select the table entry, the low 7 bits the way to the
                    // next: h = 300 gives entry 2 and remainder 44, so the coefficient is table[2]
                    // plus 44/128 of differences[2]. positionsPerEntry has to be 128 to agree with
                    // this shift and mask.
                    const auto entry = h >> 7;
                    left += (table[entry] + float (h & 127) * fractionScale * differences[entry]) * *x;
                }

                x = frames + (base + 1) * numChannels + c;
                float right = 0.0f;
                h = rightStart;
                for (int64_t j = 0; j < numRight; ++j, h += step, x += numChannels)
                {
                    const auto entry = h >> 7;
                    right += (table[entry] + float (h & 127) * fractionScale * differences[entry]) * *x;
                }

                out[size_t (k) * size_t (numChannels) + size_t (c)] = (left + right) * job.gain;
            }
        }
    }
};

// The conversion the per-channel way: one instance per channel, prepared and driven as the
// multichannel resampler does.
class PerChannelResampler
{
public:
    // Every instance gets the same rates and settings, and process hands each the same frame
    // counts, so the channels stay in step and instance 0 can answer size questions for all of
    // them.
    PerChannelResampler (size_t numChannels, float inRate, float outRate, bool inputFixed, size_t inputBound)
        : inRate (inRate), outRate (outRate), inputFixed (inputFixed)
    {
        for (size_t c = 0; c < numChannels; ++c)
        {
            instances.push_back (std::make_unique<PerChannelResampleFloat> (16, int (inputBound)));
            instances.back()->setCutoffScale (1.0f);
            instances.back()->resetForRates (0.0, inRate, outRate);
            if (! inputFixed)
                instances.back()->reserveFixedOutput (1, fixedBlock);
        }
    }

    int getInputBlockSize() const
    {
        // 1024 frames at 44.1 kHz correspond to 1024 * 48000 / 44100 = 1114.6 host frames, not a
        // whole number, so the count can differ between calls.
        return inputFixed ? fixedBlock : instances[0]->getNumInputFramesNeeded (fixedBlock, inRate, outRate);
    }

    int getOutputBlockSize() const
    {
        return inputFixed ? instances[0]->getNumOutputFrames (fixedBlock, inRate, outRate) : fixedBlock;
    }

    void process (const AudioBlock& in, AudioBlock& out)
    {
        // Both sizes are read before the loop, since instance 0 moves on once it has processed;
        // later channels must get the same counts.
        const int numIn = getInputBlockSize(), numOut = getOutputBlockSize();
        for (size_t c = 0; c < instances.size(); ++c)
        {
            auto& instance = *instances[c];
            if (inputFixed)
                instance.process (in.getChannelPointer (c), out.getChannelPointer (c), inRate, outRate, 1, numIn);
            else
                instance.processToFixedOutput (in.getChannelPointer (c), out.getChannelPointer (c), inRate, outRate, 1, numIn, numOut);
        }
    }

private:
    float inRate, outRate;
    bool inputFixed;
    std::vector<std::unique_ptr<PerChannelResampleFloat>> instances;
};

AudioBlock noise (size_t channels, size_t frames)
{
    std::mt19937 random (5);
    std::uniform_real_distribution<float> values (-0.5f, 0.5f);
    AudioBlock block (channels, frames);
    for (size_t c = 0; c < channels; ++c)
        for (size_t i = 0; i < frames; ++i)
            block.getChannelPointer (c)[i] = values (random);
    return block;
}

Resampler::Parameters parameters (size_t channels, bool toInternal)
{
    Resampler::Parameters p;
    p.numChannels = channels;
    p.inputSampleRate = toInternal ? hostRate : internalRate;
    p.outputSampleRate = toInternal ? internalRate : hostRate;
    // The 44.1 kHz side is the one held at 1024 frames: the output on the way in, the input on the
    // way back.
    p.isInputFixed = ! toInternal;
    p.maxFixedBlockSize = fixedBlock;
    return p;
}

// One call of either pair of resamplers per iteration: host -> 44.1 kHz (2 channels), then back (8).
template <typename Pair>
void runPair (benchmark::State& state, Pair& toInternal, Pair& toHost)
{
    const auto input = noise (2, 4096), stems = noise (8, fixedBlock);
    AudioBlock internal (2, fixedBlock), output (8, 2048);
    double hostSamples = 0.0;
    for (auto _ : state)
    {
        // Blocks are sized anew in each iteration, so their allocation counts in the time of both
        // benchmarks alike.
        AudioBlock in (2, size_t (toInternal.getInputBlockSize()));
        in.copyFrom (AudioBlockView<const float> (input).getSection (0, in.getNumSamples()));
        AudioBlock out (8, size_t (toHost.getOutputBlockSize()));
        toInternal.process (in, internal);
        toHost.process (stems, out);
        hostSamples += double (out.getNumSamples());
        benchmark::ClobberMemory();
    }
    // hostSamples / hostRate is the audio time produced. kIsRate divides it by the CPU time and
    // kInvert turns the quotient over: 10 s of audio in 0.1 s of CPU time is 100, reported as
    // 0.01.
    state.counters["cpu_ratio"] = benchmark::Counter (hostSamples / hostRate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

struct Shared
{
    explicit Shared (size_t channels, bool toInternal) { resampler.prepare (parameters (channels, toInternal)); }
    int getInputBlockSize() const { return int (resampler.getInputBlockSize()); }
    int getOutputBlockSize() const { return int (resampler.getOutputBlockSize()); }
    void process (const AudioBlock& in, AudioBlock& out) { resampler.process (AudioBlockView<const float> (in), out); }
    Resampler resampler;
};

void BM_StemsResamplersAt48kHz (benchmark::State& state)
{
    Shared toInternal (2, true), toHost (8, false);
    runPair (state, toInternal, toHost);
}

void BM_StemsResamplersAt48kHzPerChannelFormula (benchmark::State& state)
{
    // The probe processes nothing; it supplies the multichannel resampler's bound on input blocks,
    // so the per-channel instances are built for the same largest block. On the way back the input
    // is fixed, so the bound is fixedBlock itself.
    Shared probe (2, true);
    PerChannelResampler toInternal (2, hostRate, internalRate, false, probe.resampler.getMaxInputBlockSize());
    PerChannelResampler toHost (8, internalRate, hostRate, true, fixedBlock);
    runPair (state, toInternal, toHost);
}
} // namespace

BENCHMARK (BM_StemsResamplersAt48kHzPerChannelFormula)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_StemsResamplersAt48kHz)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
