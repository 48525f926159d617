#pragma once

#include <cstdint>

namespace tavrin::kernels
{
// The int result of every vector and FFT kernel: 0 success, negative an error, positive a warning.
using KernelStatus = int;

namespace status
{
    constexpr KernelStatus ok = 0;
    constexpr KernelStatus nullPointer = -8;
    constexpr KernelStatus outOfMemory = -9;
    constexpr KernelStatus badSize = -6;
    constexpr KernelStatus fftOrder = -15; // no FFT of that length
    constexpr KernelStatus fftFlag = -16;  // unknown or unsupported scaling flag
    constexpr KernelStatus wrongSpec = -17; // not a built FFT spec
    constexpr KernelStatus cpuUnsupported = 36;
} // namespace status
} // namespace tavrin::kernels
