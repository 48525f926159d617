/*
 * Streams interleaved frames through one history buffer: a call appends its input, works out how
 * many outputs have their full look-ahead, passes the job to a derived class's filter and slides
 * the buffer on. makePlan does the arithmetic without touching state, so size queries and
 * processing agree on the count and a refused call leaves the stream as it was. beginRun, filter
 * and finishRun then run in that order; the fixed-output functions wrap them with a carry-over
 * buffer for surplus frames. init has to succeed before anything can be processed.
 */
#include "Algorithms/CResampleBase.h"

#include "foundation/tvrfDispatch.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr int bufferAlignment = 32;

// Ratios beyond these would overflow the counts long before they made sense.
constexpr double smallestRatio = 1.0e-6;
constexpr double largestRatio = 1.0e6;

// Rejects NaN, infinities, zero and negative rates, so the divisions by a rate that follow are
// well defined.
bool isUsableRate (float rate) { return std::isfinite (rate) && rate > 0.0f; }
} // namespace

// The initialisers use the parameters alone, so the declaration order of the members does not
// matter. A length of 32 gives 33 half taps, 8192 table entries, 66 frames of history, a reserve
// of 33001 frames per channel and a cutoff of 0.925. time starts at the history length, which is
// phase 0, and unreadFrames at its negative, which means no frames are held yet.
CResampleBase::CResampleBase (int interpolatorLength, int maxInputFrames, int numChannels, bool isInteger)
    : tableSize (interpolatorLength * samplesPerZeroCrossingDefault),
      historyLength (2 * interpolatorLength + 2),
      readPosition (2 * interpolatorLength + 2),
      shiftBase (2 * interpolatorLength + 2),
      unreadFrames (-(2 * interpolatorLength + 2)),
      halfTaps (interpolatorLength + 1),
      historyReserve (numChannels * ((interpolatorLength + 1) * 1000 + 1)),
      channels (numChannels),
      inputCapacity (numChannels * (maxInputFrames + 1002 * interpolatorLength + 1003)),
      cutoff (0.9f + float (interpolatorLength) * 0.025f / 32.0f),
      time (2 * interpolatorLength + 2),
      integerVariant (isInteger),
      maxChannels (numChannels)
{
}

// Inside a destructor the virtual call runs this class's freeBuffers; an override in a derived
// class is no longer reached.
CResampleBase::~CResampleBase() { freeBuffers(); }

// Frees first, so that a second call does not leak the buffers of the first.
int CResampleBase::init()
{
    freeBuffers();
    try
    {
        // Reserve and input capacity form one allocation, both counted in samples over all
        // channels. The zeros in the reserve are what a growing history later takes in as its
        // oldest frames.
        const auto bytes = size_t (historyReserve + inputCapacity) * size_t (sampleBytes());
        history = tvrfAlignedMalloc (bytes, bufferAlignment);
        std::memset (history, 0, bytes);
        totalShift = 0;

        if (integerVariant)
        {
            filterTable = tvrfAlignedMalloc (size_t (tableSize) * sizeof (int16_t), bufferAlignment);
            tableDifferences = tvrfAlignedMalloc (size_t (tableSize) * sizeof (int16_t), bufferAlignment);
        }
        else
        {
            filterTable = tvrf().allocFloats (tableSize);
            tableDifferences = tvrf().allocFloats (tableSize);
        }

        carryOverCapacity = 512;
        carryOver = tvrfAlignedMalloc (size_t (carryOverCapacity) * size_t (sampleBytes()), bufferAlignment);
        std::memset (carryOver, 0, size_t (carryOverCapacity) * size_t (sampleBytes()));
    }
    catch (const std::bad_alloc&)
    {
        // Gives back whatever was taken before the failure and leaves history null, which is how
        // makePlan recognises an instance without buffers.
        freeBuffers();
        return ResampleResultAllocationFailed;
    }

    // Pure virtual, so the constructor could not call it; it comes last because both tables have
    // to exist by then.
    buildFilterTable (tableSize);
    return ResampleResultOk;
}

void CResampleBase::freeBuffers()
{
    tvrfAlignedFree (history);
    history = nullptr;
    tvrfAlignedFree (carryOver);
    carryOver = nullptr;
    // The tables go back to the allocator they came from, so integerVariant must still be what it
    // was in init. freeFloats takes the address of a float pointer, hence the typed locals in the
    // other branch.
    if (integerVariant)
    {
        tvrfAlignedFree (filterTable);
        tvrfAlignedFree (tableDifferences);
    }
    else if (filterTable != nullptr || tableDifferences != nullptr)
    {
        auto* table = static_cast<float*> (filterTable);
        auto* differences = static_cast<float*> (tableDifferences);
        tvrf().freeFloats (&table);
        tvrf().freeFloats (&differences);
    }
    filterTable = nullptr;
    tableDifferences = nullptr;
}

// Brings the history back to its smallest length and clears the whole buffer, reserve included,
// since later growth relies on silence there. The tables, the gain and the channel count stay.
void CResampleBase::reset()
{
    if (history != nullptr)
        std::memset (history, 0, size_t (historyReserve + inputCapacity) * size_t (sampleBytes()));
    totalShift = 0;
    unreadFrames = -2 * halfTaps;
    historyLength = readPosition = shiftBase = 2 * halfTaps;
    time = 2 * halfTaps;
    carryOverFrames = 0;
    timeCreep = 0;
    outputCount = 0;
    firstCall = true;
}

// With unusable rates this ends as a plain reset. Growth that does not fit the reserve is left out
// here, and a later makePlan at those rates refuses it. An offset of 0.25 gives phase 0.25, one of
// 3 ends just below 1, and a negative or NaN offset is ignored.
void CResampleBase::resetForRates (double timeOffset, float inputRate, float outputRate)
{
    reset();
    if (! isUsableRate (inputRate) || ! isUsableRate (outputRate))
        return;

    const int grown = historyFor (double (outputRate) / double (inputRate));
    const int growth = grown - historyLength;
    if (growth > 0 && totalShift + growth * channels <= historyReserve)
    {
        // The buffer is silent, so moving its start back into the reserve costs nothing.
        totalShift += growth * channels;
        historyLength = grown;
        readPosition += growth;
        shiftBase += growth;
        time += growth;
        unreadFrames -= growth;
    }

    // The phase stays within one frame: the buffer holds no input for a later start.
    if (std::isfinite (timeOffset) && timeOffset > 0.0)
        time += std::min (timeOffset, 1.0 - 1.0e-9);
}

// Places the newest frames right before the read position and zeroes what is older. With a history
// of 66, 10 frames land in 56 to 65 after 56 silent ones; of 100 frames the first 34 are skipped.
int CResampleBase::setHistory (const void* frames, int numChannels, int numFrames)
{
    if (history == nullptr || numChannels < 1 || numChannels > maxChannels || numFrames < 0
        || (numFrames > 0 && frames == nullptr))
        return ResampleResultInvalidArgument;

    // Set before the copies, because bufferFrame multiplies by it.
    channels = numChannels;
    const int kept = std::min (numFrames, historyLength);
    const auto frameBytes = size_t (numChannels) * size_t (sampleBytes());
    std::memset (bufferFrame (0), 0, size_t (historyLength - kept) * frameBytes);
    if (kept > 0)
        std::memcpy (bufferFrame (historyLength - kept),
                     static_cast<const char*> (frames) + size_t (numFrames - kept) * frameBytes,
                     size_t (kept) * frameBytes);
    return ResampleResultOk;
}

int CResampleBase::setCutoffScale (float scale)
{
    if (! std::isfinite (scale) || scale <= 0.0f)
        return ResampleResultInvalidArgument;
    cutoffScale = scale;
    return ResampleResultOk;
}

// Address of a frame counted from the current start, which lies totalShift samples inside the
// reserve. Raising totalShift therefore renumbers the stored frames without moving them. The
// result depends on channels, so that has to be set first.
char* CResampleBase::bufferFrame (int frame) const
{
    const auto sample = ptrdiff_t (historyReserve - totalShift) + ptrdiff_t (frame) * channels;
    return static_cast<char*> (history) + sample * sampleBytes();
}

// A lower output rate stretches the filter, so the wing grows by 1 / ratio. With 33 half taps and
// a history of 66, ratio 1 stays at 66 and ratio 1/3 needs 33 x 3 + 1 = 100. The current length is
// a lower bound, so the history does not shrink before a reset.
int CResampleBase::historyFor (double ratio) const
{
    return int (std::max (double (historyLength), double (halfTaps) * std::max (1.0, 1.0 / ratio) + 1.0));
}

int CResampleBase::countOutputs (double phase, double step, int framesToProcess)
{
    // Outputs lie at phase + k x step; every one before the end of the processed frames is produced.
    // The estimate is corrected with the very comparison the end-of-call bookkeeping relies on.
    if (framesToProcess <= 0)
        return 0;
    const double end = double (framesToProcess);
    // Phase 0.5, step 2 and 5 frames give ceil (4.5 / 2) = 3 outputs, at 0.5, 2.5 and 4.5. The
    // loops below repair a rounding error in the division.
    auto k = int64_t (std::ceil ((end - phase) / step));
    k = std::max<int64_t> (k, 0);
    while (k > 0 && phase + double (k - 1) * step >= end)
        --k;
    while (phase + double (k) * step < end)
        ++k;
    // A count that does not fit int is reported as -1, which makePlan turns into an invalid
    // argument.
    return k > INT_MAX ? -1 : int (k);
}

// Works from the current state but changes none of it, so it can be asked any number of times
// before the call it describes. Sums are made in 64 bits, so that large frame counts are refused
// by the capacity test instead of overflowing.
CResampleBase::Plan CResampleBase::makePlan (int numInputFrames, float inputRate, float outputRate, int numChannels) const
{
    Plan plan;
    if (history == nullptr)
    {
        plan.status = ResampleResultAllocationFailed;
        return plan;
    }
    if (! isUsableRate (inputRate) || ! isUsableRate (outputRate) || numInputFrames < 0 || numChannels < 1
        || numChannels > maxChannels)
    {
        plan.status = ResampleResultInvalidArgument;
        return plan;
    }

    plan.ratio = double (outputRate) / double (inputRate);
    plan.step = double (inputRate) / double (outputRate);
    if (plan.ratio < smallestRatio || plan.ratio > largestRatio)
    {
        plan.status = ResampleResultInvalidArgument;
        return plan;
    }

    plan.historyLength = historyFor (plan.ratio);
    plan.growth = plan.historyLength - historyLength;

    // The history grows into the reserve in front of the start; the frames from the new start (history,
    // held frames, new input and the silent guard) must fit the rest of the buffer.
    const int64_t shiftAfter = int64_t (totalShift) + int64_t (plan.growth) * numChannels;
    // Frames already stored after the read position: 0 before the first input, later the
    // look-ahead kept from the last call.
    const int64_t heldFrames = int64_t (historyLength) + unreadFrames;
    const int64_t framesFromStart = plan.historyLength + heldFrames + numInputFrames + guardFrames;
    const int64_t samplesFromStart = int64_t (historyReserve) + inputCapacity - (historyReserve - shiftAfter);
    if (shiftAfter > historyReserve || framesFromStart * numChannels > samplesFromStart)
    {
        plan.status = ResampleResultInvalidArgument;
        return plan;
    }

    // Only frames with a full look-ahead behind them count. With a history of 66, a first call of
    // 100 frames processes 34, and the next, holding 66, processes 100. Zero or less is valid and
    // means no output yet.
    plan.framesToProcess = int (heldFrames + numInputFrames - plan.historyLength);
    // The old time and the old history length go together here; growth adds the same amount to
    // both, so the phase stays the same.
    plan.numOutputs = countOutputs (time - historyLength, plan.step, plan.framesToProcess);
    if (plan.numOutputs < 0)
        plan.status = ResampleResultInvalidArgument;
    return plan;
}

// A refused or too short run has no outputs, so filter is skipped and finishRun just hands back
// the stored result.
int CResampleBase::runProcess (const void* input, void* output, float inputRate, float outputRate, int numChannels, int numFrames)
{
    const auto run = beginRun (input, output, inputRate, outputRate, numChannels, numFrames);
    if (run.job.numOutputs > 0)
        filter (run.job);
    return finishRun (run);
}

// The tests come before the first change of state, so a refusal leaves the stream untouched. Once
// pending is set, the history has grown and the input is stored, but time and buffer still wait
// for finishRun. The job points into the history buffer, so filtering has to be done before that.
CResampleBase::Run CResampleBase::beginRun (const void* input, void* output, float inputRate, float outputRate,
                                            int numChannels, int numFrames)
{
    Run run;
    run.plan = makePlan (numFrames, inputRate, outputRate, numChannels);
    const auto& plan = run.plan;
    if (plan.status != ResampleResultOk)
    {
        run.result = -plan.status;
        return run;
    }
    // A null input is accepted with 0 frames, and a null output when the call produces nothing.
    if ((numFrames > 0 && input == nullptr) || (plan.numOutputs > 0 && output == nullptr))
    {
        run.result = -ResampleResultInvalidArgument;
        return run;
    }

    channels = numChannels;
    const auto frameBytes = size_t (numChannels) * size_t (sampleBytes());
    // Taken before the growth, exactly as the plan counted with it.
    run.phase = time - historyLength;

    if (plan.growth > 0)
    {
        // Zero frames from the reserve become the oldest history.
        totalShift += plan.growth * numChannels;
        historyLength = plan.historyLength;
        readPosition += plan.growth;
        shiftBase += plan.growth;
        time += plan.growth;
        // Keeps historyLength + unreadFrames, the number of held frames, unchanged by the growth.
        unreadFrames -= plan.growth;
    }

    run.numFrames = numFrames;
    run.heldFrames = historyLength + unreadFrames;
    run.endFrame = historyLength + run.heldFrames + numFrames;
    if (numFrames > 0)
        std::memcpy (bufferFrame (historyLength + run.heldFrames), input, size_t (numFrames) * frameBytes);
    // Needed on each call, because moving the buffer on leaves old samples behind the frames that
    // were kept.
    std::memset (bufferFrame (run.endFrame), 0, size_t (guardFrames) * frameBytes);

    firstCall = false;
    outputCount = plan.numOutputs;

    // Too little input for a single output position: the frames stay stored for the next call and
    // nothing moves. A first call of 40 frames with a history of 66 sets unreadFrames to -26, so
    // the next call finds 40 held frames.
    if (plan.framesToProcess <= 0)
    {
        unreadFrames = run.heldFrames + numFrames - historyLength;
        timeCreep = 0;
        return run;
    }

    // Table positions to advance per input frame, rounded. Ratios of 1 and more give 256 x 128 =
    // 32768, one zero crossing per frame; ratio 0.5 gives 16384, so the filter spans twice as many
    // frames.
    tableStep = int (std::min (256.0, 256.0 * plan.ratio) * 128.0 + 0.5);
    // Below ratio 1 more taps add up in each output, and the factor ratio compensates for that.
    const float gain = float (double (cutoffScale) * std::min (1.0, plan.ratio));
    run.job = { bufferFrame (0), output, numChannels, plan.numOutputs, time, plan.step, tableStep, gain,
                0, run.endFrame + guardFrames };
    run.pending = true;
    return run;
}

// Expects the run beginRun returned, with no other call on the instance in between, since it
// combines the run's numbers with the current state.
int CResampleBase::finishRun (const Run& run)
{
    if (! run.pending)
        return run.result;

    const auto& plan = run.plan;
    const auto frameBytes = size_t (channels) * size_t (sampleBytes());
    const int numFrames = run.numFrames;

    // The next output's phase is at least 0 (that is how the count was chosen); whole frames of it
    // move the read position on.
    double nextPhase = (run.phase + double (plan.numOutputs) * plan.step) - double (plan.framesToProcess);
    // Steps longer than a frame can jump past the processed frames. Phase 0, step 3 and 34 frames
    // give 12 outputs; the next lies at 36, so the creep is 2 and the remaining phase 0.
    timeCreep = int (nextPhase);
    nextPhase -= timeCreep;
    time = historyLength + nextPhase;

    const int consumed = plan.framesToProcess + timeCreep;
    // Twice the history length less the creep remains. That is positive, as the creep is below one
    // step, or 0, and the history covers at least a wing of that width. The ranges can overlap,
    // hence memmove.
    std::memmove (bufferFrame (0), bufferFrame (consumed), size_t (run.endFrame - consumed) * frameBytes);
    // Works out to -timeCreep: frames skipped ahead of time are missing from the next call's held
    // frames.
    unreadFrames = run.heldFrames + numFrames - consumed - historyLength;
    return plan.numOutputs;
}

// Uses the channel count of the latest call, which matters only for whether the input fits the
// buffer.
int CResampleBase::getNumOutputFrames (int numInputFrames, float inputRate, float outputRate) const
{
    const auto plan = makePlan (numInputFrames, inputRate, outputRate, channels);
    return plan.status == ResampleResultOk ? plan.numOutputs : -plan.status;
}

// Inverts countOutputs: finds the fewest processed frames that give the missing outputs, then adds
// the look-ahead and takes off what is held. At equal rates, phase 0 and a history of 66, 100
// outputs need 166 frames on the first call and 100 once 66 are held.
int CResampleBase::getNumInputFramesNeeded (int numOutputFrames, float inputRate, float outputRate) const
{
    if (! isUsableRate (inputRate) || ! isUsableRate (outputRate) || numOutputFrames < 0)
        return -ResampleResultInvalidArgument;

    const double ratio = double (outputRate) / double (inputRate);
    const double step = double (inputRate) / double (outputRate);
    if (ratio < smallestRatio || ratio > largestRatio)
        return -ResampleResultInvalidArgument;

    // The smallest input that brings the outputs still missing after the carry-over.
    const int grown = historyFor (ratio);
    const int held = historyLength + unreadFrames; // frames beyond the read position
    const int missing = numOutputFrames - carryOverFrames;
    const double phase = time - historyLength;
    int64_t needed = 0;
    if (missing > 0)
    {
        // The last missing output must lie strictly before the end, hence floor plus 1. The loops
        // settle the result with countOutputs itself, so rounding cannot leave the caller one
        // output short.
        auto frames = int64_t (std::floor (phase + double (missing - 1) * step)) + 1;
        while (frames > 1 && countOutputs (phase, step, int (frames - 1)) >= missing)
            --frames;
        while (countOutputs (phase, step, int (frames)) < missing)
            ++frames;
        needed = std::max<int64_t> (0, frames + grown - held);
    }

    if (firstCall)
    {
        // The first call also fills the look-ahead; its size is the classic estimate, which the
        // callers size their largest block by.
        const double estimate = std::ceil (double (numOutputFrames) * step
                                           + std::max (double (historyLength), std::max (1.0, step) * halfTaps + 1.0));
        needed = std::max (needed, int64_t (std::max (0.0, estimate)));
    }
    return needed > INT_MAX ? -ResampleResultInvalidArgument : int (needed);
}

// Same formula as historyFor, current length included, so a history that has already grown keeps
// the latency up. Unusable rates give the current length.
int CResampleBase::getLatency (float inputRate, float outputRate) const
{
    if (! isUsableRate (inputRate) || ! isUsableRate (outputRate))
        return historyLength;
    return int (std::max (double (historyLength), double (halfTaps) * std::max (1.0, double (inputRate) / double (outputRate)) + 1.0));
}

int CResampleBase::reserveFixedOutput (int numChannels, int numOutputFrames)
{
    if (numChannels < 1 || numChannels > maxChannels || numOutputFrames < 0)
        return ResampleResultInvalidArgument;
    // Uses the same margin of 256 frames as beginFixedOutput, so the two agree on the size: 2
    // channels and 512 frames take 1536 samples.
    const int64_t needed = int64_t (numChannels) * (int64_t (numOutputFrames) + 256);
    if (needed > INT_MAX)
        return ResampleResultInvalidArgument;
    // The null test matters because freeBuffers drops the buffer but leaves the recorded capacity.
    if (needed <= carryOverCapacity && carryOver != nullptr)
        return ResampleResultOk;
    try
    {
        carryOver = tvrfAlignedRealloc (carryOver, size_t (needed) * size_t (sampleBytes()), bufferAlignment);
        // Recorded only after the reallocation succeeded, so a failure does not claim room that is
        // not there.
        carryOverCapacity = int (needed);
    }
    catch (const std::bad_alloc&)
    {
        return ResampleResultAllocationFailed;
    }
    return ResampleResultOk;
}

// New output is written behind the carried frames, so the carry-over buffer holds one continuous
// stretch from which finishFixedOutput delivers the oldest frames first.
int CResampleBase::processToFixedOutput (const void* input, void* output, float inputRate, float outputRate,
                                         int numChannels, int numInputFrames, int numOutputFrames)
{
    void* target = nullptr;
    const int code = beginFixedOutput (output, inputRate, outputRate, numChannels, numInputFrames, numOutputFrames, target);
    if (code < 0)
        return code;
    const int produced = runProcess (input, target, inputRate, outputRate, numChannels, numInputFrames);
    return finishFixedOutput (produced, output, numChannels, numOutputFrames);
}

int CResampleBase::beginFixedOutput (const void* output, float inputRate, float outputRate, int numChannels,
                                     int numInputFrames, int numOutputFrames, void*& target)
{
    if (numOutputFrames < 0 || (numOutputFrames > 0 && output == nullptr))
        return -ResampleResultInvalidArgument;
    // runProcess plans again from the same unchanged state and gets the same count, so the room
    // made here is enough for it.
    const auto plan = makePlan (numInputFrames, inputRate, outputRate, numChannels);
    if (plan.status != ResampleResultOk)
        return -plan.status;

    // Room for the frames carried over plus everything this call produces, however much input came.
    const int64_t neededFrames = std::max (int64_t (numOutputFrames) + 256, int64_t (carryOverFrames) + plan.numOutputs);
    const int64_t needed = neededFrames * numChannels;
    if (needed > INT_MAX)
        return -ResampleResultInvalidArgument;
    if (needed > carryOverCapacity)
    {
        try
        {
            carryOver = tvrfAlignedRealloc (carryOver, size_t (needed) * size_t (sampleBytes()), bufferAlignment);
            carryOverCapacity = int (needed);
        }
        catch (const std::bad_alloc&)
        {
            return -ResampleResultAllocationFailed;
        }
    }

    const auto frameBytes = size_t (numChannels) * size_t (sampleBytes());
    target = static_cast<char*> (carryOver) + size_t (carryOverFrames) * frameBytes;
    return ResampleResultOk;
}

// With 10 frames carried and 120 produced, a request for 100 delivers 100 and keeps 30; with only
// 50 produced it returns 60 and keeps none.
int CResampleBase::finishFixedOutput (int produced, void* output, int numChannels, int numOutputFrames)
{
    // A refused run leaves the carried frames in place for the next call.
    if (produced < 0)
        return produced;

    const auto frameBytes = size_t (numChannels) * size_t (sampleBytes());
    auto* carry = static_cast<char*> (carryOver);
    const int available = produced + carryOverFrames;
    const int copied = std::min (numOutputFrames, available);
    if (copied > 0)
        std::memcpy (output, carry, size_t (copied) * frameBytes);

    const int surplus = available - numOutputFrames;
    carryOverFrames = std::max (0, surplus);
    if (surplus > 0)
    {
        // Moves the surplus to the front, where the next call expects it; source and target
        // overlap when the surplus is larger than the delivery.
        std::memmove (carry, carry + size_t (numOutputFrames) * frameBytes, size_t (surplus) * frameBytes);
        return numOutputFrames;
    }
    return copied;
}
