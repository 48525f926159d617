#pragma once

#include <cstdint>

namespace tavrin::kernels
{
// The int result of every vector and FFT kernel: 0 success, negative an error (nothing was written),
// positive a warning (every output was written; some input had no ordinary result).
using KernelStatus = int;

namespace status
{
    constexpr KernelStatus ok = 0;
    constexpr KernelStatus badSize = -6;     // length 0 or negative (standard deviation: below 2)
    constexpr KernelStatus nullPointer = -8;
    constexpr KernelStatus outOfMemory = -9; // the FFT's temporary work buffer
    constexpr KernelStatus fftOrder = -15;   // no FFT of that length
    constexpr KernelStatus fftFlag = -16;    // unknown or unsupported scaling flag
    constexpr KernelStatus wrongSpec = -17;  // the FFT set-up record lacks its tag
    constexpr KernelStatus sqrtOfNegative = 3;
    constexpr KernelStatus divisionByZero = 6;
    constexpr KernelStatus logOfZero = 7;
    constexpr KernelStatus logOfNegative = 8;
    constexpr KernelStatus infiniteArgument = 19;
    constexpr KernelStatus cpuUnsupported = 36;
    constexpr KernelStatus noCacheInfo = 37;
} // namespace status
} // namespace tavrin::kernels
