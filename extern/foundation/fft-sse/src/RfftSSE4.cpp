#include "foundation/fft/RfftSSE4.h"

#include "tvrfRealFft.h"

// Runs the portable transform until this build has kernels of its own.
namespace tavrin::kernels
{
namespace
{
    const portable::RfftKernelSpec* portableSpec (const RfftSpec_SSE4* spec)
    {
        return reinterpret_cast<const portable::RfftKernelSpec*> (spec);
    }
} // namespace

KernelStatus rfftGetSize_SSE4 (int order, int flag, int, int* specSize, int* initBufferSize, int* workBufferSize)
{
    return portable::rfftKernelGetSize (order, flag, specSize, initBufferSize, workBufferSize);
}

KernelStatus rfftInit_SSE4 (RfftSpec_SSE4** spec, int order, int flag, int, uint8_t* specMemory, uint8_t*)
{
    if (spec == nullptr)
        return status::nullPointer;
    portable::RfftKernelSpec* built = nullptr;
    const auto result = portable::rfftKernelInit (&built, order, flag, specMemory);
    if (result == status::ok)
        *spec = reinterpret_cast<RfftSpec_SSE4*> (built);
    return result;
}

KernelStatus rfftForward_SSE4 (const float* src, float* dst, const RfftSpec_SSE4* spec, uint8_t*)
{
    return portable::rfftKernelForward (src, dst, portableSpec (spec));
}

KernelStatus rfftInverse_SSE4 (const float* src, float* dst, const RfftSpec_SSE4* spec, uint8_t*)
{
    return portable::rfftKernelInverse (src, dst, portableSpec (spec));
}
} // namespace tavrin::kernels
