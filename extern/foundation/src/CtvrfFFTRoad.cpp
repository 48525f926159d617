/*
 * Implements the kernel set shared by the SIMD levels: each order goes to the level's own kernels
 * when its build description covers it, else to the portable transform. getSize reports the chosen
 * side's needs plus room for a leading record, init fills that record and the data behind it, and
 * forward and inverse follow whichever pointer init stored. The caller allocates and owns all the
 * memory.
 */
#include "CtvrfFFTRoad.h"

#include "CtvrfFFTAVX.h"
#include "CtvrfFFTSSE3.h"
#include "CtvrfFFTSSE4.h"
#include "tvrfRealFft.h"

#include <new>

namespace kernels = tavrin::kernels;

// init sets at most one of these pointers; a null built sends the transforms to the portable side.
template <typename Build>
struct RoadRfftKernels<Build>::Spec
{
    const kernels::RealFftSpec* built = nullptr;
    const tavrin::portable::RfftKernelSpec* portable = nullptr;
};

namespace
{
constexpr int roadBytes = 32; // the record above, padded so that the kernels' memory stays aligned

template <typename Build>
bool computes (int order)
{
    return order >= Build::firstOrder && order <= Build::lastOrder;
}
} // namespace

template <typename Build>
int RoadRfftKernels<Build>::getSize (int order, int flag, int hint, int* specSize, int* initSize, int* workSize)
{
    // Asserted here because the size of Spec is known only once Build is; a larger record would
    // run into the kernels' data.
    static_assert (sizeof (Spec) <= roadBytes);
    const int result = computes<Build> (order) ? Build::getSize (order, flag, hint, specSize, initSize, workSize)
                                               : tavrin::portable::rfftKernelGetSize (order, flag, specSize, initSize, workSize);
    if (result != kernels::status::ok)
        return result;
    if (*specSize > 0x7fffffff - roadBytes)
        return kernels::status::badSize;
    *specSize += roadBytes;
    return result;
}

template <typename Build>
int RoadRfftKernels<Build>::init (Spec** spec, int order, int flag, int hint, uint8_t* specMemory, uint8_t* initBuffer)
{
    // Checked before anything else because the record is constructed straight into specMemory.
    if (spec == nullptr || specMemory == nullptr)
        return kernels::status::nullPointer;
    auto* road = new (specMemory) Spec();
    // A 32-byte offset keeps whatever alignment up to 32 bytes specMemory has.
    uint8_t* inner = specMemory + roadBytes;
    int result = 0;
    if (computes<Build> (order))
    {
        kernels::RealFftSpec* built = nullptr;
        result = Build::init (&built, order, flag, hint, inner, initBuffer);
        road->built = built;
    }
    else
    {
        tavrin::portable::RfftKernelSpec* built = nullptr;
        result = tavrin::portable::rfftKernelInit (&built, order, flag, inner);
        road->portable = built;
    }
    if (result == kernels::status::ok)
        *spec = road;
    return result;
}

template <typename Build>
int RoadRfftKernels<Build>::forward (const float* src, float* dst, const Spec* spec, uint8_t* workBuffer)
{
    if (spec == nullptr)
        return kernels::status::nullPointer;
    // The portable transform takes no work buffer, so workBuffer matters only on the build's side.
    return spec->built != nullptr ? Build::forward (src, dst, spec->built, workBuffer)
                                  : tavrin::portable::rfftKernelForward (src, dst, spec->portable);
}

template <typename Build>
int RoadRfftKernels<Build>::inverse (const float* src, float* dst, const Spec* spec, uint8_t* workBuffer)
{
    if (spec == nullptr)
        return kernels::status::nullPointer;
    return spec->built != nullptr ? Build::inverse (src, dst, spec->built, workBuffer)
                                  : tavrin::portable::rfftKernelInverse (src, dst, spec->portable);
}

// The member bodies are visible only in this source file, so each build used elsewhere must be
// instantiated here or its calls fail to link.
template struct RoadRfftKernels<AVXRfftBuild>;
template struct RoadRfftKernels<SSE4RfftBuild>;
template struct RoadRfftKernels<SSE3RfftBuild>;
