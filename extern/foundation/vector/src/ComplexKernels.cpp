#include "foundation/vector/ComplexKernels.h"

#include <cmath>

namespace tavrin::kernels
{
KernelStatus cplxMagnitude (const float* src, float* dst, int count)
{
    if (src == nullptr || dst == nullptr)
        return status::nullPointer;
    if (count < 1)
        return status::badSize;
    for (int k = 0; k < count; ++k)
        dst[k] = std::sqrt (src[2 * k] * src[2 * k] + src[2 * k + 1] * src[2 * k + 1]);
    return status::ok;
}

KernelStatus cplxPhase (const float* src, float* dst, int count)
{
    if (src == nullptr || dst == nullptr)
        return status::nullPointer;
    if (count < 1)
        return status::badSize;
    for (int k = 0; k < count; ++k)
        dst[k] = std::atan2 (src[2 * k + 1], src[2 * k]);
    return status::ok;
}
} // namespace tavrin::kernels
