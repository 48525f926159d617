/*
 * Runs the real FFT in place on the portable transform, with buffers that init allocates once. The
 * first transform in either direction fills the bit-reversal and twiddle tables, and workArea[0]
 * turning non-zero stops later calls from filling them again. init must therefore come before
 * forward or inverse.
 */
#include "CtvrfFFTGen.h"

#include "tvrfRealFft.h"
#include "foundation/tvrfDispatch.h"

#include <cmath>
#include <cstring>

CtvrfFFTGen::~CtvrfFFTGen()
{
    tvrfAlignedFree (workArea);
    tvrf().freeFloats (&tables);
    tvrf().freeFloats (&workBuffer);
}

void CtvrfFFTGen::init()
{
    const auto& t = tvrf();
    window = t.allocFloats (blockSize);
    // Two leading ints plus the bit-reversal table: for fftSize 1024, sqrt (512) is 22.6, giving
    // 22 + 2 = 24 ints.
    const int workAreaInts = int (std::sqrt (double (fftSize / 2))) + 2;
    workArea = static_cast<int*> (tvrfAlignedMalloc (size_t (workAreaInts) * sizeof (int), 8));
    workArea[0] = 0;
    tables = t.allocFloats (fftSize / 4 * 5 + 1);
    workBuffer = t.allocFloats (fftSize);
    fillWindow (windowType);
    errorBits |= initBackend();
}

void CtvrfFFTGen::buildTablesOnFirstUse()
{
    if (workArea[0] != 0)
        return;
    tavrin::portable::rfftBuildTables (getOrder (fftSize), workArea + 2, tables);
    workArea[0] = fftSize;
    workArea[1] = fftSize / 4;
}

void CtvrfFFTGen::forward (float* out, const float* in)
{
    const auto& t = tvrf();
    if (out != in)
        std::memcpy (out, in, size_t (blockSize) * sizeof (float));
    if (fftSize > blockSize)
        t.zero (out + blockSize, fftSize - blockSize);
    if (windowType != tvrfWindowRectangular)
        t.mul (out, window, blockSize);
    buildTablesOnFirstUse();
    tavrin::portable::rfftForwardInPlace (out, getOrder (fftSize), workArea + 2, tables);
}

void CtvrfFFTGen::inverse (float* out, const float* in)
{
    // The transform overwrites its data, so it runs on a copy: in stays intact, and out needs room
    // for only blockSize samples.
    std::memcpy (workBuffer, in, size_t (fftSize) * sizeof (float));
    buildTablesOnFirstUse();
    // The transform gives N/2 times the signal; the doubling makes it N times.
    tavrin::portable::rfftInverseInPlace (workBuffer, getOrder (fftSize), workArea + 2, tables, 0.5f);
    std::memcpy (out, workBuffer, size_t (blockSize) * sizeof (float));
    tvrf().mulConst (out, 2.0f, blockSize);
}
