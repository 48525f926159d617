#pragma once

#include "Measurement.h"
#include "MeasurementFifo.h"
#include "NonOwningStereoBuffer.h"
#include "StereoSeparation.h"

#include "Algorithms/AudioBlock.h"
#include "Algorithms/Delay.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>

// The Focus EQ engine of one stem: the graph node StereoSeparationProcessor owns one and reaches it as
// StereoSeparationProcessor::Impl. Each block it reads the frame parameters once, runs the stem through
// the spectral stage to the node's main output, delays the dry stem by the same latency, writes the
// complement (dry minus processed) to the node's second output, and publishes analysis snapshots for
// the editor.
//
// Threads: prepareToPlay and reset where the graph is prepared and released, processBlock on the audio
// thread (it never allocates, locks or waits), pullMeasurement on one reader thread, and
// setInvertedOutputMuted from anywhere.
class StereoSeparationProcessorImpl
{
public:
    // What the engine needs of the graph node that owns it; the node's framework class provides it.
    class Node
    {
    public:
        // The hosts whose offline rendering needs preparation and release under the callback lock.
        enum class HostType
        {
            other,
            genericCubase, // a Cubase that matches none of the versioned Cubase names
            nuendo
        };

        virtual ~Node() = default;

        virtual int getTotalNumInputChannels() const = 0;
        virtual int getTotalNumOutputChannels() const = 0;
        virtual int getBusCount (bool isInput) const = 0;
        // 0 for a bus that does not exist.
        virtual int getChannelCountOfBus (bool isInput, int busIndex) const = 0;
        virtual bool isBusEnabled (bool isInput, int busIndex) const = 0;
        // The buffer channel of a bus channel; negative when there is none.
        virtual int getChannelIndexInProcessBlockBuffer (bool isInput, int busIndex, int channelIndex) const = 0;
        virtual void setLatencySamples (int latencyInSamples) = 0;
        virtual bool isNonRealtime() const = 0;
        // The lock under which the framework calls the node's processing.
        virtual const juce::CriticalSection& getCallbackLock() const = 0;
        virtual HostType getHostType() const = 0;
    };

    // The six frame parameters, as floats; a switch is on at 0.5 or more.
    struct FrameValues
    {
        float freqLow = 20000.0f;
        float freqHigh = 20.0f;
        float azimuthLeft = 1.0f;
        float azimuthRight = -1.0f;
        float invert = 0.0f;
        float bypass = 1.0f; // on: the Focus EQ works
    };

    // Where the engine reads the frame parameters: "FreqLow", "FreqHigh", "AzimuthLeft", "AzimuthRight",
    // "Invert" and "Bypass".
    class FrameParameters
    {
    public:
        virtual ~FrameParameters() = default;
        // Called once per block on the audio thread: reads atomics only.
        virtual FrameValues getValues() const noexcept = 0;
        // The largest legal value of "FreqHigh" (20000 Hz); read once, at construction.
        virtual float getFreqHighLimit() const = 0;
    };

    // Wall-clock time in milliseconds.
    using Clock = std::function<juce::int64()>;

    // Node and parameters must outlive the engine.
    StereoSeparationProcessorImpl (Node& node, FrameParameters& parameters, Clock clock = &juce::Time::currentTimeMillis);
    ~StereoSeparationProcessorImpl();

    StereoSeparationProcessorImpl (const StereoSeparationProcessorImpl&) = delete;
    StereoSeparationProcessorImpl& operator= (const StereoSeparationProcessorImpl&) = delete;

    // Allocates everything for the rate, reports the latency (the FFT size) to the node and runs the
    // stage warm. A block size below 1 is taken as a default maximum; longer host blocks are split
    // later, so the value only decides how the work is portioned. Throws the precondition error for a
    // sample rate that is not above 0; the engine then stays unprepared.
    void prepareToPlay (double sampleRate, int blockSize);

    // Unprepared again: frees the spectral buffers and empties the delay. The snapshot ring stays.
    void reset();

    // Unprepared: clears the whole buffer. The MIDI buffer is not read.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages);

    // The oldest snapshot not yet taken, or nothing.
    std::optional<Model::Measurement> pullMeasurement();

    void setInvertedOutputMuted (bool shouldBeMuted) noexcept { invertedOutputMuted.store (shouldBeMuted, std::memory_order_relaxed); }
    bool isInvertedOutputMuted() const noexcept { return invertedOutputMuted.load (std::memory_order_relaxed); }

    bool isPrepared() const noexcept { return prepared; }
    int getLatencySamples() const noexcept { return latencySamples; }
    size_t getFftSize() const noexcept { return separation.getFftSize(); }
    size_t getPreparedBlockSize() const noexcept { return preparedBlockSize; }

    // A block size below 1 at preparation stands for this.
    static constexpr size_t defaultBlockSize = 512;

private:
    struct StereoBusViews
    {
        NonOwningStereoBuffer input;
        NonOwningStereoBuffer mainOutput;
        NonOwningStereoBuffer invertedOutput;
    };

    struct Frame
    {
        tavrin::FloatRange frequencyRange;
        tavrin::FloatRange azimuthRange;
        bool invert = false;
        bool active = false;
    };

    class ConditionalCallbackLock;

    bool needsCallbackLock() const;
    Frame makeFrame (const FrameValues& values) const noexcept;
    // Views of samples [start, start + numSamples) of the three buses; numSamples <= the prepared size.
    StereoBusViews makeStereoBuffers (juce::AudioBuffer<float>& buffer, int start, size_t numSamples) noexcept;
    void processSection (const StereoBusViews& views, size_t numSamples, bool active);
    void publishMeasurement();

    Node& node;
    FrameParameters& parameters;
    float freqHighLimit;
    Clock clock;

    tavrin::AudioBlock silentInputBlock;
    tavrin::AudioBlock scratchOutputBlock;
    tavrin::StereoSeparation separation;
    tavrin::Algorithms::Delay dryDelay;
    tavrin::AudioBlock dryBlock;
    bool prepared = false;
    std::atomic<bool> invertedOutputMuted { false };
    juce::int64 measurementIntervalMs = 50;
    juce::int64 lastMeasurementTimeMs = 0;
    Model::Measurement currentMeasurement;
    MeasurementFifo measurementFifo;

    float preparedSampleRate = 0.0f;
    size_t preparedBlockSize = 0;
    int latencySamples = 0;
};
