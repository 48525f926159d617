#pragma once

#include "RfftLargeReference.h"
#include "foundation/fft/FftLargeSSE3.h"
#include "foundation/fft/FftLargeSSE4.h"
#include "foundation/fft/RfftSSE3.h"
#include "foundation/fft/RfftSSE4.h"

#include <string>

// The two SSE builds' large-order entries side by side, with the plan constants the tests hold them to.
namespace rfftsselarge
{
using namespace rfftlarge;

using Transform = KernelStatus (*) (const float*, float*, const RealFftSpec*, void*);

struct LargeBuild
{
    const char* name;
    bool (*usable)();
    GetSizeEntry getSize;
    InitEntry init;
    Transform forward, inverse;
    int firstOrder; // the first real order on the large path
    int tilesFrom;  // complex order from which the bit reversal runs by tiles
    int leafLimit;
    int (*split) (int n);
    int (*block) (int n);
};

inline const LargeBuild sse4 {
    "SSE4",
    [] { return __builtin_cpu_supports ("sse4.2") != 0; },
    rfftGetSize_SSE4, rfftInit_SSE4, rfftForward_SSE4, rfftInverse_SSE4, 19, 19, 18,
    [] (int n) { return n <= 19 ? 4 : 8; },
    [] (int n) { return n <= 19 ? 10 : 14; },
};

inline const LargeBuild sse3 {
    "SSE3",
    [] { return true; },
    rfftGetSize_SSE3, rfftInit_SSE3, rfftForward_SSE3, rfftInverse_SSE3, 18, 20, 17,
    [] (int n) { return n <= 20 ? 4 : n == 21 ? 6 : 8; },
    [] (int n) { return n == 17 ? 9 : n <= 20 ? 10 : n == 21 ? 13 : 15; },
};

inline const LargeBuild* const largeBuilds[] = { &sse4, &sse3 };

struct BuildAndOrder
{
    const LargeBuild* build;
    int order;
};

inline std::string nameOf (const BuildAndOrder& p) { return std::string (p.build->name) + "Order" + std::to_string (p.order); }

inline std::vector<double> timesN (const std::vector<float>& x)
{
    std::vector<double> scaled (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        scaled[i] = double (x.size()) * x[i];
    return scaled;
}
} // namespace rfftsselarge
