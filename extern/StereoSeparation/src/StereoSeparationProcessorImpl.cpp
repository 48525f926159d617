/*
 * Runs the separator on a host node's audio and fills two stereo outputs: the main one with the
 * separated signal, the inverted one with what the separation took away. prepareToPlay allocates
 * the working blocks, and until it has run processBlock only clears the buffer. Each block reads
 * the parameters once, measures the input level, passes in sections through the dry delay and the
 * separator, and ends by trying to publish a snapshot for pullMeasurement. The dry delay equals
 * the separator's latency, which keeps both outputs aligned in time.
 */
#include "StereoSeparationProcessorImpl.h"

#include <algorithm>
#include <cmath>

using tavrin::AudioBlockView;
using tavrin::FloatRange;

// Holds the node's callback lock for its lifetime when asked to, else nothing.
class StereoSeparationProcessorImpl::ConditionalCallbackLock
{
public:
    // The decision is stored as a pointer, so the destructor releases exactly what was taken here,
    // even if the host's state changes in between.
    ConditionalCallbackLock (const juce::CriticalSection& lockToUse, bool shouldLock)
        : lock (shouldLock ? &lockToUse : nullptr)
    {
        if (lock != nullptr)
            lock->enter();
    }

    ~ConditionalCallbackLock()
    {
        if (lock != nullptr)
            lock->exit();
    }

    // A copy would leave the lock a second time.
    ConditionalCallbackLock (const ConditionalCallbackLock&) = delete;
    ConditionalCallbackLock& operator= (const ConditionalCallbackLock&) = delete;

private:
    const juce::CriticalSection* lock;
};

// Keeps references to the node and the parameters, so both must outlive this object. The upper
// frequency limit is read once, here.
StereoSeparationProcessorImpl::StereoSeparationProcessorImpl (Node& nodeToUse, FrameParameters& parametersToUse, Clock clockToUse)
    : node (nodeToUse),
      parameters (parametersToUse),
      freqHighLimit (parametersToUse.getFreqHighLimit()),
      clock (std::move (clockToUse))
{
}

StereoSeparationProcessorImpl::~StereoSeparationProcessorImpl() = default;

// Generic Cubase and Nuendo render offline through the processing callback; preparation and release
// there must not overlap it.
bool StereoSeparationProcessorImpl::needsCallbackLock() const
{
    const auto host = node.getHostType();
    return (host == Node::HostType::genericCubase || host == Node::HostType::nuendo) && node.isNonRealtime();
}

void StereoSeparationProcessorImpl::prepareToPlay (double sampleRate, int blockSize)
{
    // Runs before the lock below is taken, since reset takes and releases it by itself.
    if (prepared)
        reset();

    const ConditionalCallbackLock lock (node.getCallbackLock(), needsCallbackLock());

    // A host that gives no usable block size gets the default, because processBlock advances by
    // this size and a zero would never finish.
    const size_t maxBlockSize = blockSize > 0 ? size_t (blockSize) : defaultBlockSize;
    const float rate = float (sampleRate);

    separation.prepare (rate);
    // Must follow separation.prepare, whose separator reset puts the gain shape back to 20 dB and
    // 0.5.
    separation.setAttenuation (30.0f);
    separation.setTransitionLength (0.25f);
    // The push stage comes last because it wraps the overlap-add stage, which has to be prepared
    // by then. It accepts blocks from empty up to the maximum size.
    separation.PushStage::prepare ({ 2, tavrin::BlockSize { 0, maxBlockSize } });

    // The sum of both stages' delays is what the host is told and what the dry path is delayed by.
    // If the two differed, subtracting main from dry would no longer cancel the part they share.
    const size_t latency = separation.getLatency() + separation.PushStage::getLatency();
    latencySamples = int (latency);
    node.setLatencySamples (latencySamples);

    dryDelay.prepare (2, latency);
    dryBlock.resize (2, maxBlockSize);
    dryBlock.clear();
    // Stands in for a missing input and must stay zero; the scratch block takes the output that
    // has no channel to go to. One channel each is enough, as left and right may share a pointer.
    silentInputBlock.resize (1, maxBlockSize);
    silentInputBlock.clear();
    scratchOutputBlock.resize (1, maxBlockSize);

    // One point per bin, 2049 at N = 4096. The ring's slots reserve the same number, so a push
    // never has to cut a snapshot short.
    const size_t numPoints = separation.getFftSize() / 2 + 1;
    currentMeasurement.points.reserve (numPoints);
    measurementFifo.reset ([numPoints]
                           {
                               Model::Measurement empty;
                               empty.points.reserve (numPoints);
                               return empty;
                           });

    preparedSampleRate = rate;
    preparedBlockSize = maxBlockSize;
    // Set before the warm-up, as processBlock would otherwise just clear the buffer and return.
    prepared = true;

    // A few blocks through the whole path, so the first real block finds everything touched.
    const int numWarmUpChannels = std::max (node.getTotalNumInputChannels(), node.getTotalNumOutputChannels());
    juce::AudioBuffer<float> warmUp (numWarmUpChannels, int (maxBlockSize));
    juce::MidiBuffer noMidi;
    for (int pass = 0; pass < 8; ++pass)
    {
        warmUp.clear();
        processBlock (warmUp, noMidi);
    }
}

// Frees the processing stages and marks the node unprepared, so blocks that still arrive come out
// silent until the next prepareToPlay.
void StereoSeparationProcessorImpl::reset()
{
    const ConditionalCallbackLock lock (node.getCallbackLock(), needsCallbackLock());

    separation.PushStage::reset();
    separation.reset();
    dryDelay.reset();
    prepared = false;
}

// Turns raw parameter values into ranges that setRanges accepts, plus the flag that decides
// whether the separated signal is heard.
StereoSeparationProcessorImpl::Frame StereoSeparationProcessorImpl::makeFrame (const FrameValues& values) const noexcept
{
    const float nyquist = preparedSampleRate * 0.5f;

    Frame frame;
    frame.frequencyRange = { values.freqLow, values.freqHigh > nyquist ? nyquist : values.freqHigh };
    frame.azimuthRange = { values.azimuthLeft, values.azimuthRight };
    frame.invert = values.invert >= 0.5f;

    // A band without width, such as 1000 to 1000 Hz, is replaced by the whole plane, not inverted.
    // The active flag below still looks at the raw values, so that example stays inactive.
    if (frame.frequencyRange.end - frame.frequencyRange.start == 0.0f)
    {
        frame.frequencyRange = { 0.0f, nyquist };
        frame.azimuthRange = { -1.0f, 1.0f };
        frame.invert = false;
    }

    // The highest setting means no upper edge: at 96 kHz it opens the band up to 48000 Hz. Only
    // the exact limit counts; anything just below it stays a real edge.
    if (frame.frequencyRange.end == freqHighLimit)
        frame.frequencyRange.end = nyquist;

    // Parameter ranges keep these inside the separator's limits already; values from elsewhere must not
    // make it throw on the audio thread.
    frame.frequencyRange.start = std::max (frame.frequencyRange.start, 0.0f);
    frame.azimuthRange.start = std::max (frame.azimuthRange.start, -1.0f);
    frame.azimuthRange.end = std::min (frame.azimuthRange.end, 1.0f);

    // Here a bypass value of 0.5 or more lets the frame be active and a lower one turns it off.
    // Empty or reversed ranges turn it off too.
    frame.active = ! (values.bypass < 0.5f || values.freqHigh <= values.freqLow || values.azimuthLeft >= values.azimuthRight);
    return frame;
}

// Maps the node's buses onto three stereo views of one section. Each view always has two valid
// channels, so the processing needs no special case for mono or missing buses.
StereoSeparationProcessorImpl::StereoBusViews
    StereoSeparationProcessorImpl::makeStereoBuffers (juce::AudioBuffer<float>& buffer, int start, size_t numSamples) noexcept
{
    const int numBufferChannels = buffer.getNumChannels();

    // A bus channel's samples from `start`, or null when the buffer has no such channel.
    const auto busChannel = [&] (bool isInput, int bus, int channel) -> float*
    {
        const int index = node.getChannelIndexInProcessBlockBuffer (isInput, bus, channel);
        if (index < 0 || index >= numBufferChannels)
            return nullptr;
        return buffer.getWritePointer (index) + start;
    };

    // The stand-in blocks are never offset: each section starts at their first sample.
    float* const silence = silentInputBlock.getChannelPointer (0);
    float* const scratch = scratchOutputBlock.getChannelPointer (0);

    const auto orElse = [] (float* pointer, float* fallback) { return pointer != nullptr ? pointer : fallback; };

    const auto outputView = [&] (int bus, int n)
    {
        if (n <= 0)
            return NonOwningStereoBuffer (scratch, scratch, numSamples);
        float* left = orElse (busChannel (false, bus, 0), scratch);
        float* right = n >= 2 ? orElse (busChannel (false, bus, 1), scratch) : scratch;
        return NonOwningStereoBuffer (left, right, numSamples);
    };

    // Limited to the channels really in the buffer. A mono input feeds both sides from the same
    // pointer, and no input at all leaves the silent block in place.
    const int numInput = std::min (node.getChannelCountOfBus (true, 0), numBufferChannels);
    NonOwningStereoBuffer input (silence, silence, numSamples);
    if (numInput > 0)
    {
        float* left = orElse (busChannel (true, 0, 0), silence);
        float* right = numInput >= 2 ? orElse (busChannel (true, 0, 1), silence) : left;
        input = NonOwningStereoBuffer (left, right, numSamples);
    }

    const int numMain = std::min (node.getChannelCountOfBus (false, 0), numBufferChannels);
    // Without an enabled second output bus, the count is whatever the main bus leaves over; at
    // zero or less the view goes to the scratch block.
    const int numInverted = (node.getBusCount (false) > 1 && node.isBusEnabled (false, 1))
                                ? std::min (node.getChannelCountOfBus (false, 1), numBufferChannels)
                                : node.getTotalNumOutputChannels() - std::max (numMain, 0);

    return { input, outputView (0, numMain), outputView (1, numInverted) };
}

void StereoSeparationProcessorImpl::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! prepared)
    {
        buffer.clear();
        return;
    }

    const int numSamples = buffer.getNumSamples();
    if (numSamples <= 0)
        return;

    // One read per block, so a block never mixes two frames.
    const Frame frame = makeFrame (parameters.getValues());
    auto& separator = separation.getSeparator();
    separator.setRanges (frame.frequencyRange, frame.azimuthRange);
    separator.setInvert (frame.invert);

    // Blocks longer than prepared are processed in sections of at most the prepared size. The level is
    // taken over the whole block before any output overwrites an input sharing its channel.
    const size_t total = size_t (numSamples);
    double sumOfSquares[2] = { 0.0, 0.0 };
    // With 512 samples prepared, a block of 1200 is taken as 512, 512 and 176. Multiplying each
    // squared RMS by its section length weights the short last section correctly.
    for (size_t done = 0; done < total; done += preparedBlockSize)
    {
        const size_t n = std::min (preparedBlockSize, total - done);
        const auto views = makeStereoBuffers (buffer, int (done), n);
        for (size_t c = 0; c < 2; ++c)
        {
            const double rms = views.input.getChannel (c).rms();
            sumOfSquares[c] += rms * rms * double (n);
        }
    }
    // The RMS of each channel over the whole block, then their mean: 0.5 on the left and 0.1 on
    // the right give 0.3.
    currentMeasurement.level = float ((std::sqrt (sumOfSquares[0] / double (total)) + std::sqrt (sumOfSquares[1] / double (total))) * 0.5);

    for (size_t done = 0; done < total; done += preparedBlockSize)
    {
        const size_t n = std::min (preparedBlockSize, total - done);
        processSection (makeStereoBuffers (buffer, int (done), n), n, frame.active);
    }

    publishMeasurement();
}

void StereoSeparationProcessorImpl::processSection (const StereoBusViews& views, size_t numSamples, bool active)
{
    const AudioBlockView<const float> input (views.input);
    const AudioBlockView<float>& mainOutput = views.mainOutput;
    const AudioBlockView<float>& invertedOutput = views.invertedOutput;
    const AudioBlockView<float> dry = dryBlock.getSection (0, numSamples);

    // The dry copy comes first because the main output may share memory with the input. Both
    // stages also run while inactive, so their history is current when the frame becomes active
    // again.
    dryDelay.process (input, dry);
    separation.PushStage::process (input, mainOutput);

    if (! active)
    {
        // The delayed input rather than the direct one, so the latency is the same whether the
        // frame is active or not.
        mainOutput.copyFrom (AudioBlockView<const float> (dry));
        invertedOutput.clear();
        return;
    }

    invertedOutput.copyFrom (AudioBlockView<const float> (dry));
    if (isInvertedOutputMuted())
    {
        invertedOutput.clear();
        return;
    }

    // Inverted is dry minus main, so the two outputs add up to the delayed input: dry 0.8 and main
    // 0.5 leave 0.3. Main must be finished before this step.
    for (size_t c = 0; c < 2; ++c)
        invertedOutput.getChannel (c).subtract (mainOutput.getChannel (c));
}

void StereoSeparationProcessorImpl::publishMeasurement()
{
    if (node.getTotalNumInputChannels() == 0)
        return;

    const juce::int64 now = clock();
    // The stored time moves only when a push fails, so this holds back publishing just after a
    // full ring.
    if (! (lastMeasurementTimeMs + measurementIntervalMs < now))
        return;

    const auto points = separation.getSeparator().getPoints();
    using Point = StereoSeparationIf::FrequencyAzimuthPointInfo;
    const float lowest = float (Model::lowestPointFrequency.get());
    const float highest = float (Model::highestPointFrequency.get());
    // Binary search works because the points ascend in frequency. Both limits are inclusive: at 48
    // kHz with N = 4096 the points kept run from bin 2 (23.4375 Hz) to bin 1706 (19992.1875 Hz).
    const Point* first = std::lower_bound (points.begin(), points.end(), lowest,
                                           [] (const Point& point, float f) { return point.frequency < f; });
    const Point* last = std::upper_bound (first, points.end(), highest,
                                          [] (float f, const Point& point) { return f < point.frequency; });

    // The points were reserved in preparation; stopping at the capacity keeps this free of allocation.
    auto& out = currentMeasurement.points;
    // Clearing a vector keeps its capacity, so the loop below refills storage that is already
    // there.
    out.clear();
    for (const Point* point = first; point != last && out.size() < out.capacity(); ++point)
        out.push_back ({ Frequency (double (point->frequency)), point->azimuth, point->amplitude });

    // While the reader keeps up every block publishes; while the ring stays full, retry every interval.
    if (! measurementFifo.push (currentMeasurement))
        lastMeasurementTimeMs = now;
}

// For the reader's thread: the pull takes a mutex and copies the points into a new vector.
std::optional<Model::Measurement> StereoSeparationProcessorImpl::pullMeasurement()
{
    return measurementFifo.pull();
}
