/*
 * Routes a real FFT of a given order either to the AVX kernels or to the portable transform,
 * behind one set of size, init, forward and inverse calls. init puts a small record at the start
 * of the caller's memory and the chosen side's own data behind it, and the transforms read from
 * that record which side to run. Ask getSize for the same order that init gets, since both choose
 * the side from it.
 */
#include "CtvrfFFTAVX.h"

#include "foundation/fft/RfftAVX.h"
#include "tvrfRealFft.h"

#include <new>

namespace kernels = tavrin::kernels;

struct AVXRfftKernels::Spec
{
    const kernels::RealFftSpec* avx = nullptr;
    const tavrin::portable::RfftKernelSpec* portable = nullptr;
};

namespace
{
constexpr int roadBytes = 32; // the record above, padded so that the kernels' memory stays aligned
static_assert (sizeof (AVXRfftKernels::Spec) <= roadBytes);

// Both bounds are inclusive: order 7 (128 points) goes to the portable transform, order 8 (256
// points) to AVX.
bool avxComputes (int order) { return order >= 8 && order <= 19; }
} // namespace

int AVXRfftKernels::getSize (int order, int flag, int hint, int* specSize, int* initSize, int* workSize)
{
    const int result = avxComputes (order) ? kernels::rfftGetSize_AVX (order, flag, hint, specSize, initSize, workSize)
                                           : tavrin::portable::rfftKernelGetSize (order, flag, specSize, initSize, workSize);
    if (result != kernels::status::ok)
        return result;
    // Tested before adding because the sum could overflow an int: 2147483615 is the largest size
    // accepted and becomes 2147483647.
    if (*specSize > 0x7fffffff - roadBytes)
        return kernels::status::badSize;
    *specSize += roadBytes;
    return result;
}

int AVXRfftKernels::init (Spec** spec, int order, int flag, int hint, uint8_t* specMemory, uint8_t* initBuffer)
{
    if (spec == nullptr || specMemory == nullptr)
        return kernels::status::nullPointer;
    // Built inside the caller's memory, so the caller keeps ownership and the record is never
    // deleted; both pointers start null.
    auto* road = new (specMemory) Spec();
    uint8_t* inner = specMemory + roadBytes;
    int result = 0;
    if (avxComputes (order))
    {
        kernels::RealFftSpec* built = nullptr;
        result = kernels::rfftInit_AVX (&built, order, flag, hint, inner, initBuffer);
        road->avx = built;
    }
    else
    {
        tavrin::portable::RfftKernelSpec* built = nullptr;
        result = tavrin::portable::rfftKernelInit (&built, order, flag, inner);
        road->portable = built;
    }
    // On failure *spec keeps its old value, although specMemory has already been written to.
    if (result == kernels::status::ok)
        *spec = road;
    return result;
}

int AVXRfftKernels::forward (const float* src, float* dst, const Spec* spec, uint8_t* workBuffer)
{
    if (spec == nullptr)
        return kernels::status::nullPointer;
    return spec->avx != nullptr ? kernels::rfftForward_AVX (src, dst, spec->avx, workBuffer)
                                : tavrin::portable::rfftKernelForward (src, dst, spec->portable);
}

int AVXRfftKernels::inverse (const float* src, float* dst, const Spec* spec, uint8_t* workBuffer)
{
    if (spec == nullptr)
        return kernels::status::nullPointer;
    return spec->avx != nullptr ? kernels::rfftInverse_AVX (src, dst, spec->avx, workBuffer)
                                : tavrin::portable::rfftKernelInverse (src, dst, spec->portable);
}
