#pragma once

#include "Algorithms/CResampleBase.h"

// The converter on interleaved float samples; the only variant the system creates.
class CResampleFloat : public CResampleBase
{
public:
    // The most instances one lockstep call takes.
    static constexpr int maxLockstepInstances = 8;

    CResampleFloat (int interpolatorLength, int maxInputFrames, int numChannels);

    int process (const void* input, void* output, float inputRate, float outputRate, int numChannels, int numFrames) override;
    void buildFilterTable (int tableSize) override;

    // process and processToFixedOutput for 1..maxLockstepInstances one-channel instances that carry the
    // same stream position: the channels of a multichannel signal, created alike and always driven by
    // the same calls (as the multichannel resampler drives them). Each output's coefficients are
    // interpolated once for all of them. Instance i reads inputs[i] and writes outputs[i], bit for bit
    // as its own call would; the result is the first instance's. A negative result changed nothing.
    static int processLockstep (CResampleFloat* const* instances, int count, const float* const* inputs,
                                float* const* outputs, float inputRate, float outputRate, int numFrames);
    static int processToFixedOutputLockstep (CResampleFloat* const* instances, int count, const float* const* inputs,
                                             float* const* outputs, float inputRate, float outputRate,
                                             int numInputFrames, int numOutputFrames);

protected:
    void filter (const FilterJob& job) const override;

private:
    struct Lanes;

    // Whether the jobs of these instances read the same table at the same positions.
    static bool canShareCoefficients (CResampleFloat* const* instances, const Run* runs, int count);
    // The lockstep call with every instance's result; 0, or a negative code that changed nothing.
    static int runLockstep (CResampleFloat* const* instances, int count, const float* const* inputs,
                            float* const* outputs, float inputRate, float outputRate, int numFrames, int* results);
    // The job's outputs for 1..maxLockstepInstances channels at once.
    void filterLanes (const FilterJob& job, const Lanes& lanes, int count) const;
    template <int count>
    void filterLanes (const FilterJob& job, const Lanes& lanes) const;
    // filterLanes through a window of frames with the channels side by side, a tap of every channel
    // in one vector operation; false (nothing written) when one output reaches wider than the window.
    template <int vectors>
    bool filterSideBySide (const FilterJob& job, const Lanes& lanes, int count) const;
};
