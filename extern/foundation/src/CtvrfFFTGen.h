#pragma once

#include "foundation/CtvrfFFT.h"

// The portable level's real FFT: its own in-place transform, tables built on the first transform.
class CtvrfFFTGen final : public CtvrfFFT_If
{
public:
    CtvrfFFTGen (int fftSizeToUse, int blockSizeToUse, int windowTypeToUse)
        : CtvrfFFT_If (fftSizeToUse, blockSizeToUse, windowTypeToUse)
    {
    }
    ~CtvrfFFTGen() override;

    void forward (float* out, const float* in) override;
    void inverse (float* out, const float* in) override;
    int initBackend() override { return 0; }
    void freeBackend() override {}
    void init() override;

private:
    void buildTablesOnFirstUse();

    int* workArea = nullptr; // [0] 0 until the tables are built, [2..] the bit-reversal table
    float* tables = nullptr; // twiddles, then the split step's cosines
    float* workBuffer = nullptr;
};
