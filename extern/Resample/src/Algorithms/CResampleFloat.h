#pragma once

#include "Algorithms/CResampleBase.h"

// The converter on interleaved float samples; the only variant the system creates.
class CResampleFloat : public CResampleBase
{
public:
    CResampleFloat (int interpolatorLength, int maxInputFrames, int numChannels);

    int process (const void* input, void* output, float inputRate, float outputRate, int numChannels, int numFrames) override;
    void buildFilterTable (int tableSize) override;

protected:
    void filter (const FilterJob& job) const override;
};
