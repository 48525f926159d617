#pragma once

#include <algorithm>
#include <cstdint>

// Result codes of the resampler's handle interface, shared with the foundation library.
enum ResampleResult : int
{
    ResampleResultOk = 0,
    ResampleResultAllocationFailed = 1000001,
    ResampleResultInvalidArgument = 5000003
};

// Sample-rate conversion by bandlimited interpolation: every output sample is the input evaluated at a
// fractional input time through a Kaiser-windowed sinc held as a table (256 entries per zero crossing,
// linearly interpolated). The ratio comes with every call, so one instance can follow changing rates;
// its history grows when a lower output rate needs a wider filter.
//
// Buffer model, in input frames: the read position ("now") sits H frames into the buffer; the H frames
// before it are history, the H frames after it are the look-ahead the right filter wing needs. A call
// appends its input, produces every output whose time lies inside the frames that now have their full
// look-ahead, and moves the buffer on. Output k of the stream belongs to input time k x inputRate /
// outputRate exactly; the delay is in availability (the first call holds back H frames), not in content.
//
// One thread at a time; process allocates nothing (processToFixedOutput grows its carry-over buffer
// only when asked for more than it holds).
class CResampleBase
{
public:
    CResampleBase (int interpolatorLength, int maxInputFrames, int numChannels, bool integerVariant);
    CResampleBase (const CResampleBase&) = delete;
    CResampleBase& operator= (const CResampleBase&) = delete;

    // Converts numFrames interleaved frames of numChannels channels and returns the output frames written
    // per channel (getNumOutputFrames tells how many beforehand). A negative result is an error and
    // changes nothing: -ResampleResultInvalidArgument for a bad argument (null buffer, channel count
    // outside 1..constructed channels, rates not finite and positive or too far apart, more input than
    // the buffer holds), -ResampleResultAllocationFailed before init succeeded.
    virtual int process (const void* input, void* output, float inputRate, float outputRate, int numChannels, int numFrames) = 0;
    // Clears the stream: zero history, first call pending, no carry-over.
    virtual void reset();
    // Makes the last numFrames frames (at most the history length) the history before the read position.
    virtual int setHistory (const void* frames, int numChannels, int numFrames);
    // Output frames the next process of numInputFrames frames will write; negative for invalid rates.
    virtual int getNumOutputFrames (int numInputFrames, float inputRate, float outputRate) const;
    // Allocates and zeroes the buffers and builds the table: ResampleResultOk or ResampleResultAllocationFailed.
    virtual int init();
    virtual void freeBuffers();
    virtual ~CResampleBase();
    virtual void buildFilterTable (int tableSize) = 0;

    // reset, then the history growth the two rates need, then the read time moves by timeOffset frames.
    void resetForRates (double timeOffset, float inputRate, float outputRate);
    // Input frames the next processToFixedOutput needs to deliver numOutputFrames frames.
    int getNumInputFramesNeeded (int numOutputFrames, float inputRate, float outputRate) const;
    // The frames the first call holds back at these rates.
    int getLatency (float inputRate, float outputRate) const;
    // Runs process and delivers exactly numOutputFrames frames when enough are available, keeping any
    // surplus for the next call. Returns the frames written, or a negative code as process does.
    int processToFixedOutput (const void* input, void* output, float inputRate, float outputRate, int numChannels,
                              int numInputFrames, int numOutputFrames);
    // Grows the carry-over buffer so that processToFixedOutput of numOutputFrames frames does not
    // allocate later. ResampleResultOk or ResampleResultAllocationFailed.
    int reserveFixedOutput (int numChannels, int numOutputFrames);

    // Output gain; must be positive: ResampleResultOk or ResampleResultInvalidArgument.
    int setCutoffScale (float scale);

    int getTableSize() const { return tableSize; }
    float getCutoff() const { return cutoff; }
    float getCutoffScale() const { return cutoffScale; }
    int getHistoryLength() const { return historyLength; }
    int getInterpolatorLength() const { return halfTaps - 1; }
    int getNumChannels() const { return maxChannels; }
    bool isIntegerVariant() const { return integerVariant; }
    bool isFirstCallPending() const { return firstCall; }
    int getCarryOverFrames() const { return carryOverFrames; }
    double getTime() const { return time; }

protected:
    // Everything one call needs to know, worked out without touching the state.
    struct Plan
    {
        int status = ResampleResultOk;
        int historyLength = 0; // H after the growth these rates need
        int growth = 0;        // frames the history grows by
        int framesToProcess = 0;
        int numOutputs = 0;
        double ratio = 1.0;    // outputRate / inputRate
        double step = 1.0;     // inputRate / outputRate, the time between outputs
    };

    // Filters numOutputs outputs of every channel. Frame i of the buffer is frames + i x numChannels;
    // reads are kept inside [lowestFrame, endFrame).
    struct FilterJob
    {
        const void* frames;
        void* output;
        int numChannels;
        int numOutputs;
        double startTime;
        double step;
        int tableStep;
        float gain;
        int lowestFrame;
        int endFrame;
    };

    // Unit of the table position: 1/128 of an entry, so a wing of N entries spans N x 128 positions.
    static constexpr int positionsPerEntry = 128;
    static constexpr int samplesPerZeroCrossingDefault = 256;

    // Where output k of a job reads, whatever the sample type: the left wing runs back from frame base,
    // the right wing forward from base + 1, each from its first table position in steps of the job's
    // tableStep, for as many taps as stay inside the table and inside the job's frames.
    struct Wings
    {
        int64_t base;
        int64_t leftStart;
        int64_t rightStart;
        int64_t numLeft;
        int64_t numRight;
    };

    Wings wingsFor (const FilterJob& job, int k) const
    {
        const int step = job.tableStep;
        const int64_t leftEnd = int64_t (tableSize) * positionsPerEntry;
        const int64_t rightEnd = leftEnd - positionsPerEntry;
        const auto [base, leftStart, rightStart] = wingStarts (job, k);
        return withinFrames (job, base, leftStart, rightStart,
                             leftStart < leftEnd ? (leftEnd - 1 - leftStart) / step + 1 : int64_t (0),
                             rightStart < rightEnd ? (rightEnd - 1 - rightStart) / step + 1 : int64_t (0));
    }

    // The quotients and remainders behind wingsFor's tap counts at one table step, so that a job's
    // outputs can count their taps without dividing: a wing's first position s lies in [0, step], and
    // (end - 1 - s) / step + 1 is then q + 1 for s <= r and q otherwise (0 once s >= end), where q and
    // r are the quotient and remainder of (end - 1) / step.
    struct TapCounts
    {
        int64_t leftQuotient;
        int64_t leftRemainder;
        int64_t rightQuotient;
        int64_t rightRemainder;
    };

    TapCounts tapCountsFor (int step) const
    {
        const int64_t leftEnd = int64_t (tableSize) * positionsPerEntry;
        const int64_t rightEnd = leftEnd - positionsPerEntry;
        return { (leftEnd - 1) / step, (leftEnd - 1) % step, (rightEnd - 1) / step, (rightEnd - 1) % step };
    }

    // wingsFor with the tap counts taken from counts (tapCountsFor (job.tableStep)): the same wings.
    Wings wingsFor (const FilterJob& job, int k, const TapCounts& counts) const
    {
        const auto [base, leftStart, rightStart] = wingStarts (job, k);
        return withinFrames (job, base, leftStart, rightStart,
                             counts.leftQuotient + (leftStart <= counts.leftRemainder ? 1 : 0),
                             counts.rightQuotient + (rightStart <= counts.rightRemainder ? 1 : 0));
    }

    // Output k's frame and each wing's first table position.
    struct WingStarts
    {
        int64_t base;
        int64_t leftStart;
        int64_t rightStart;
    };

    static WingStarts wingStarts (const FilterJob& job, int k)
    {
        const int step = job.tableStep;
        const auto position = int64_t ((job.startTime + double (k) * job.step) * 32768.0);
        const auto base = position >> 15;
        const auto leftPhase = position & 0x7FFF;
        const auto rightPhase = (-position) & 0x7FFF;

        const auto leftStart = (leftPhase * step) >> 15;
        auto rightStart = (rightPhase * step) >> 15;
        if (rightPhase == 0)
            rightStart += step;
        return { base, leftStart, rightStart };
    }

    // The wings with their tap counts kept inside the job's frames.
    static Wings withinFrames (const FilterJob& job, int64_t base, int64_t leftStart, int64_t rightStart,
                               int64_t numLeft, int64_t numRight)
    {
        return { base, leftStart, rightStart, std::clamp<int64_t> (numLeft, 0, base - job.lowestFrame + 1),
                 std::clamp<int64_t> (numRight, 0, job.endFrame - base - 1) };
    }

    // One call of process split around its filtering, so that instances in lockstep can share it:
    // beginRun plans, grows the history and appends the input (or refuses, changing nothing); the job
    // is filtered when it has outputs; finishRun moves the stream on and gives process's result.
    struct Run
    {
        int result = 0; // negative: refused
        bool pending = false; // finishRun still has to move the stream on
        Plan plan;
        FilterJob job {};
        double phase = 0.0;
        int numFrames = 0;
        int heldFrames = 0;
        int endFrame = 0;
    };

    int runProcess (const void* input, void* output, float inputRate, float outputRate, int numChannels, int numFrames);
    Run beginRun (const void* input, void* output, float inputRate, float outputRate, int numChannels, int numFrames);
    int finishRun (const Run& run);
    // processToFixedOutput around its process: the checks and the carry-over's growth, giving where the
    // process writes (0, or a negative code that changed nothing); then the delivery from the carry-over.
    int beginFixedOutput (const void* output, float inputRate, float outputRate, int numChannels, int numInputFrames,
                          int numOutputFrames, void*& target);
    int finishFixedOutput (int produced, void* output, int numChannels, int numOutputFrames);
    virtual void filter (const FilterJob& job) const = 0;

    Plan makePlan (int numInputFrames, float inputRate, float outputRate, int numChannels) const;
    int historyFor (double ratio) const;
    static int countOutputs (double phase, double step, int framesToProcess);
    int sampleBytes() const { return integerVariant ? 2 : 4; }
    char* bufferFrame (int frame) const;

    // Fields in the order of the design; see the class comment for the buffer model.
    int tableSize;
    int timeCreep = 0;
    int historyLength;
    int readPosition;
    int shiftBase;
    int outputCount = 0;
    int tableStep = 0;
    int samplesPerZeroCrossing = samplesPerZeroCrossingDefault;
    // Frames beyond the read position that are not look-ahead: -H while the first call is pending,
    // afterwards 0 or minus the frames the last call's time creep took ahead of time.
    int unreadFrames;
    int halfTaps;
    int totalShift = 0;      // samples the buffer start moved back into the reserve
    int historyReserve;      // samples in front of the start position
    int channels;
    int inputCapacity;       // samples from the start position on
    bool firstCall = true;
    float cutoff;
    float kaiserBeta = 9.0f;
    float cutoffScale = 0.99f;
    double time;
    bool integerVariant;
    int carryOverFrames = 0;
    int carryOverCapacity = 512;
    void* carryOver = nullptr;
    void* filterTable = nullptr;
    void* tableDifferences = nullptr;
    void* history = nullptr;

    int maxChannels; // channels the buffers were sized for
    // Frames kept zero after the appended input, so that a filter reaching past it reads silence.
    static constexpr int guardFrames = 4;
};
