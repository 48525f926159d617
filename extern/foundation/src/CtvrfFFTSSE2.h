#pragma once

#include "CtvrfFFTSSE3.h"

// The SSE2 level's real FFT: the SSE3 class's code and kernels under a class identity of its own, so
// that each level's destroyer accepts only its own objects.
class CtvrfFFTSSE2 final : public CtvrfFFTSimd<SSE3RfftKernels>
{
public:
    using CtvrfFFTSimd::CtvrfFFTSimd;
};
