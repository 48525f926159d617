#include "StemsProcessor.h"

#include "Parameters.h"
#include "ThreadedAudioProcessing.h"

#include "StemsInterface.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>

namespace
{
constexpr int numStems = 4;
constexpr int stemsBlockSize = 1024;
// ONNX Runtime's intra-operation threads (the inter-operation pool gets max (1, n / 2)). The shipped
// model's operators are too small to share: one thread costs the least CPU and the least time per
// inference. Re-measure with bench/stems_bench (its network figures per thread count) when the model
// changes.
constexpr int numInferenceThreads = 1;
// What offline rendering waits for the worker per block at most; a worker that finishes no block in
// that time is stuck, and later blocks do not wait for it again until it moves.
constexpr int offlineWaitTimeoutMs = 2000;
constexpr double internalSampleRate = 44100.0;
constexpr double stemsLatencyAtInternalRate = 3072.0;

constexpr double minimumSampleRate = 11025.0;
constexpr double maximumSampleRate = 192000.0;

// A failed engine call as one sentence, to the current logger when one is set, else the debug output.
void logStemsResultCode (int code, const juce::String& whatFailed, const char* consequence)
{
    if (code != 0)
        juce::Logger::writeToLog ("TALVO SPLIT 2: the stem separation engine failed " + whatFailed + " (code "
                                  + juce::String (code) + "); " + consequence + ".");
}

bool isUsableRate (double sampleRate) { return std::isfinite (sampleRate) && sampleRate > 0.0 && sampleRate <= 1.0e7; }

// The engine's block: a hop at 44.1 kHz and above; below, the hop's length at the host rate, so that the
// stems come back in pieces no longer than what the pre-roll's input block covers.
int getStemsBlockSizeForRate (double sampleRate)
{
    if (sampleRate >= internalSampleRate || ! isUsableRate (sampleRate))
        return stemsBlockSize;

    return std::max (1, (int) std::floor (stemsBlockSize * sampleRate / internalSampleRate));
}

// A real-time caller waits at most about one block.
int getRealtimeWaitTimeoutMs (int numSamples, double sampleRate)
{
    return std::clamp ((int) std::ceil (1000.0 * numSamples / sampleRate), 1, 100);
}
} // namespace

class StemsProcessor::Impl
{
public:
    struct SharedData
    {
        std::atomic<bool> ready { false };
        juce::AudioBuffer<float> stems;
    };

    Impl (StemsProcessor& ownerToUse, juce::AudioProcessorValueTreeState& state) : owner (ownerToUse)
    {
        for (int stem = 0; stem < numStems; ++stem)
            isolationParameters[stem] = getFloatParameter (state, makeStemParameterId (stem, (int) StemParameterKind::Isolation));
    }

    virtual ~Impl()
    {
        // The worker uses the instance and this object: it has ended (after its current block, however
        // long) before anything goes.
        worker.stop();
        stemBuffer.setSize (0, 0);
        stemsDestroyInstance (&instance);
        instance = nullptr;
        isolationParameters.clear();
    }

    bool isReady() const noexcept { return worker.getSharedData().ready.load(); }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
    {
        // The worker may still run from an earlier preparation; it must not use the instance now, nor
        // while it is replaced below.
        worker.stop();
        worker.getSharedData().ready = false;

        const auto rate = (float) sampleRate;

        // An instance runs at the rate it was made for: a new rate needs a new one.
        if (instance != nullptr && instanceSampleRate != rate)
        {
            stemsDestroyInstance (&instance);
            instance = nullptr;
        }

        if (instance == nullptr && StemsProcessor::isSupportedSampleRate (sampleRate))
        {
            const auto blockSize = getStemsBlockSizeForRate (sampleRate);
            const auto code = stemsCreateInstance (&instance, (int) workerInputChannels, rate, blockSize, numInferenceThreads, false);

            if (code == 0 || code == 3)
            {
                instanceSampleRate = rate;
                instanceBlockSize = blockSize;
                engineConsumed = 0;
                engineDelivered = 0;
            }
            else
            {
                logStemsResultCode (code, "to start at " + juce::String (sampleRate) + " Hz",
                                    "the stems are silent until the next preparation");
                instance = nullptr;
            }
        }

        const auto hasEngine = instance != nullptr;
        const auto usableRate = isUsableRate (sampleRate);
        const auto margin = usableRate ? (juce::int64) (sampleRate * 0.06) : 0;

        // Without an engine the node is silent; it reports what an engine at this rate would need, so
        // the host's latency stays plausible.
        juce::int64 inputBlockSize = 0, engineLatency = 0;

        if (hasEngine)
        {
            inputBlockSize = (juce::int64) stemsGetInputBlockSize (&instance);
            engineLatency = (juce::int64) stemsGetLatency (&instance);
        }
        else if (usableRate)
        {
            inputBlockSize = (juce::int64) std::ceil (stemsBlockSize * sampleRate / internalSampleRate);
            engineLatency = (juce::int64) (stemsLatencyAtInternalRate * sampleRate / internalSampleRate + 0.5);
        }

        const auto latency = margin + inputBlockSize + engineLatency;

        if (owner.getLatencySamples() != (int) latency)
            owner.setLatencySamples ((int) latency);

        maximumBlockSize = std::max (1, maximumExpectedSamplesPerBlock);
        stemBuffer.setSize ((int) workerOutputChannels, maximumBlockSize, false, true, false);
        stemBuffer.clear();
        worker.getSharedData().stems.setSize ((int) workerOutputChannels, stemsBlockSize, false, true, false);
        worker.getSharedData().stems.clear();

        updateStemChannels();

        if (hasEngine)
        {
            Worker::Configuration configuration;
            configuration.sampleRate = sampleRate;
            configuration.inputBlockSize = (size_t) inputBlockSize;
            configuration.numInputChannels = workerInputChannels;
            configuration.numOutputChannels = workerOutputChannels;
            configuration.ringSize = (size_t) maximumBlockSize + 1 + (size_t) latency;
            configuration.dataAvailableCallback = createDataAvailableCallback();
            configuration.nextRequestCallback = [this] { return stemsGetNumInputSamplesNeeded (&instance); };
            // The callback's output is one engine block, which may exceed the engine's input block.
            configuration.maxOutputBlockSize = (size_t) instanceBlockSize;
            configuration.waitTimeoutMs = offlineWaitTimeoutMs;
            worker.prepare (std::move (configuration));
        }

        preRoll = inputBlockSize + margin;
        initialPreRoll = preRoll;
        hostSamples = 0;
        inputDeficit = 0;
        // A kept engine still holds input it has taken but not yet answered (its rings and resampler
        // look-ahead): its first output after the rings were emptied belongs before the new input.
        streamPosition = engineDelivered - engineConsumed;
        hasPreviousBlock = false;
        preparedSampleRate = usableRate ? sampleRate : internalSampleRate;

        worker.getSharedData().ready = hasEngine;
    }

    void releaseResources()
    {
        worker.stop();
        worker.getSharedData().ready = false;
    }

    // The node's block: decides the wait mode, then hands the block over in pieces of at most the
    // prepared maximum (a host that sends longer blocks breaks its contract, not the node).
    void processHostBlock (juce::AudioBuffer<float>& buffer)
    {
        const auto numSamples = buffer.getNumSamples();

        if (! isReady())
        {
            buffer.clear();
            return;
        }

        if (numSamples <= 0)
            return;

        const auto halfBlock = maximumBlockSize / preparedSampleRate * 0.5;
        const auto now = juce::Time::currentTimeMillis();
        const auto elapsed = hasPreviousBlock ? now - previousBlockTime : 0;
        const auto fast = halfBlock > (double) elapsed * 0.001 && preRoll > 0;
        previousBlockTime = now;
        hasPreviousBlock = true;

        const auto nonRealtime = owner.isNonRealtime();
        const auto wait = nonRealtime || fast;
        const auto timeoutMs = nonRealtime ? offlineWaitTimeoutMs : getRealtimeWaitTimeoutMs (numSamples, preparedSampleRate);

        if (numSamples <= maximumBlockSize)
        {
            processPiece (buffer, wait, timeoutMs);
            return;
        }

        for (int start = 0; start < numSamples; start += maximumBlockSize)
        {
            const auto length = std::min (maximumBlockSize, numSamples - start);
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
            processPiece (piece, wait, timeoutMs);
        }
    }

    const tavrin::StemsInstance* getInstance() const noexcept { return instance; }

private:
    using Worker = Audio::ThreadedAudioProcessing<SharedData>;

    void processPiece (juce::AudioBuffer<float>& buffer, bool wait, int timeoutMs)
    {
        const auto numSamples = buffer.getNumSamples();
        // One time-out for the whole block, whatever it waits for.
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        pushInput (buffer, wait, timeoutMs);
        processBlock (buffer, wait, deadline);

        preRoll = std::max<juce::int64> (0, preRoll - numSamples);
        hostSamples += numSamples;
    }

    // Input the ring could not take is made up for with silence as soon as there is room, so that the
    // worker's input stays in step with the host's samples.
    void pushInput (juce::AudioBuffer<float>& buffer, bool wait, int timeoutMs)
    {
        const auto numSamples = buffer.getNumSamples();

        if (inputDeficit > 0)
            inputDeficit -= (juce::int64) worker.pushSilence ((size_t) inputDeficit);

        if (inputDeficit > 0)
        {
            inputDeficit += numSamples;
            return;
        }

        const auto written = worker.pushInput ({ &buffer, 0, numSamples }, wait, timeoutMs);
        inputDeficit += numSamples - (juce::int64) written;
    }

    static int getRemainingMs (double deadline)
    {
        return std::max (0, (int) std::ceil (deadline - juce::Time::getMillisecondCounterHiRes()));
    }

    void processBlock (juce::AudioBuffer<float>& buffer, bool wait, double deadline)
    {
        const auto numSamples = buffer.getNumSamples();

        if (preRoll >= numSamples)
        {
            if (! buffer.hasBeenCleared())
                buffer.clear();

            return;
        }

        const auto stemsStart = (int) preRoll;
        const auto length = numSamples - stemsStart;
        // The index, in the worker's output, of the stem sample that belongs at stemsStart.
        const auto expected = hostSamples + stemsStart - initialPreRoll;

        // Behind (the worker was late or stalled, or a kept engine still answers input from before the
        // preparation): those samples are dropped.
        if (streamPosition < expected)
            streamPosition += (juce::int64) worker.discardOutput ((size_t) (expected - streamPosition), wait, getRemainingMs (deadline));

        if (streamPosition < expected)
        {
                buffer.clear();
            return;
        }

        // Ahead: silence until the worker's output lines up again.
        const auto pad = (int) std::min<juce::int64> (length, streamPosition - expected);
        const auto first = stemsStart + pad;
        auto delivered = 0;

        if (length > pad)
        {
            juce::AudioSourceChannelInfo request { &stemBuffer, first, length - pad };
            delivered = worker.pullOutput (request, wait, getRemainingMs (deadline)).numSamples;
            streamPosition += delivered;
        }

        if (delivered == 0)
        {
            buffer.clear();
            return;
        }

        const auto numChannels = buffer.getNumChannels();
        std::array<bool, 64> written {};

        for (int stem = 0; stem < numStems; ++stem)
        {
            const auto channel = stemChannels[(size_t) stem];

            if (channel < 0 || channel + 1 >= numChannels)
                continue;

            for (int j = 0; j < 2; ++j)
            {
                buffer.copyFrom (channel + j, first, stemBuffer, stemOffsets[(size_t) stem] + j, first, delivered);

                if (channel + j < (int) written.size())
                    written[(size_t) (channel + j)] = true;
            }
        }

        for (int channel = 0; channel < numChannels; ++channel)
        {
            if (channel >= (int) written.size() || ! written[(size_t) channel])
                buffer.clear (channel, first, delivered);

            if (first > 0)
                buffer.clear (channel, 0, first);

            if (first + delivered < numSamples)
                buffer.clear (channel, first + delivered, numSamples - first - delivered);
        }
    }

    std::function<void (juce::AudioSourceChannelInfo&, SharedData&)> createDataAvailableCallback()
    {
        return [this] (juce::AudioSourceChannelInfo& info, SharedData& shared)
        {
            for (const auto& [stem, parameter] : isolationParameters)
            {
                if (parameter == nullptr)
                    continue;

                // A host may write anything into a parameter; the engine takes 0..1.
                const auto value = parameter->get();
                logStemsResultCode (stemsSetParameter (&instance, stem, std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : 0.0f),
                                    "to take an isolation value", "it keeps its previous one");
            }

            const auto numInput = info.numSamples;
            auto& stems = shared.stems;
            stems.setNotClear();
            const auto code = stemsProcess (&instance, info.buffer->getArrayOfReadPointers(), (size_t) info.numSamples,
                                            stems.getArrayOfWritePointers());
            logStemsResultCode (code, "on a block", "that block of stems is silent");

            // A failed call gives a block of silence: the stems stay in step, and no block is repeated.
            const auto count = std::min ({ instanceBlockSize, stems.getNumSamples(), info.buffer->getNumSamples() });
            const auto numChannels = std::min (stems.getNumChannels(), info.buffer->getNumChannels());

            for (int channel = 0; channel < numChannels; ++channel)
            {
                if (code == 0)
                    info.buffer->copyFrom (channel, 0, stems, channel, 0, count);
                else
                    juce::FloatVectorOperations::clear (info.buffer->getWritePointer (channel), count);
            }

            info.numSamples = count;
            engineConsumed += numInput;
            engineDelivered += count;
        };
    }

    // Where each stem goes: the first buffer channel of its output bus when that bus is enabled and
    // stereo, else nowhere.
    void updateStemChannels()
    {
        for (int stem = 0; stem < numStems; ++stem)
        {
            const auto offset = instance != nullptr ? stemsGetStemChannelOffset (&instance, stem) : 2 * stem;
            const auto bus = offset / 2;
            auto* outputBus = bus < owner.getBusCount (false) ? owner.getBus (false, bus) : nullptr;
            const auto usable = outputBus != nullptr && outputBus->isEnabled()
                                && outputBus->getCurrentLayout() == juce::AudioChannelSet::stereo();
            stemOffsets[(size_t) stem] = offset;
            stemChannels[(size_t) stem] = usable ? owner.getChannelIndexInProcessBlockBuffer (false, bus, 0) : -1;
        }
    }

    StemsProcessor& owner;
    std::map<int, juce::AudioParameterFloat*> isolationParameters;
    tavrin::StemsInstance* instance = nullptr;
    const size_t workerInputChannels = 2;
    const size_t workerOutputChannels = 8;
    juce::int64 preRoll = 0;
    Worker worker;
    juce::AudioBuffer<float> stemBuffer;
    juce::int64 previousBlockTime = 0;
    bool hasPreviousBlock = false;

    float instanceSampleRate = 0.0f;
    int instanceBlockSize = stemsBlockSize;
    double preparedSampleRate = internalSampleRate;
    int maximumBlockSize = 1;
    std::array<int, numStems> stemOffsets {};
    std::array<int, numStems> stemChannels {};

    // Alignment: host samples since the preparation, the index of the next sample in the worker's
    // output, the pre-roll as armed, and host input not yet given to the worker.
    juce::int64 hostSamples = 0;
    juce::int64 streamPosition = 0;
    juce::int64 initialPreRoll = 0;
    juce::int64 inputDeficit = 0;
    // Written by the worker only, read while it is stopped: what the engine took and gave so far.
    juce::int64 engineConsumed = 0;
    juce::int64 engineDelivered = 0;
};

StemsProcessor::StemsProcessor (juce::AudioProcessorValueTreeState& state)
    : GraphNodeProcessor (createBusesProperties())
{
    impl = std::make_unique<Impl> (*this, state);
}

StemsProcessor::~StemsProcessor() = default;

bool StemsProcessor::isSupportedSampleRate (double sampleRate) noexcept
{
    // Written so that a NaN rate is not supported.
    return sampleRate >= minimumSampleRate && sampleRate <= maximumSampleRate;
}

juce::AudioProcessor::BusesProperties StemsProcessor::createBusesProperties()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Vocal", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Bass", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Drums", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Other", juce::AudioChannelSet::stereo(), true);
}

void StemsProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    impl->prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
}

void StemsProcessor::releaseResources() { impl->releaseResources(); }

void StemsProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { impl->processHostBlock (buffer); }

const tavrin::StemsInstance* StemsProcessor::getStemsInstance() const noexcept { return impl->getInstance(); }
bool StemsProcessor::isReady() const noexcept { return impl->isReady(); }

const juce::String StemsProcessor::getName() const { return {}; }
