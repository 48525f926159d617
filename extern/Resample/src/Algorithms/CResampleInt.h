#pragma once

#include "Algorithms/CResampleBase.h"

// The converter on interleaved 16-bit samples, with a Q15 table and 64-bit accumulation. Outputs
// beyond the 16-bit range saturate.
class CResampleInt : public CResampleBase
{
public:
    CResampleInt (int interpolatorLength, int maxInputFrames, int numChannels);

    int process (const void* input, void* output, float inputRate, float outputRate, int numChannels, int numFrames) override;
    void buildFilterTable (int tableSize) override;

protected:
    void filter (const FilterJob& job) const override;
};
