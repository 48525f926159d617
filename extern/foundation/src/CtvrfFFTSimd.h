/*
 * Runs a windowed, zero-padded real FFT and its inverse on one kernel build, in buffers that the
 * object owns. The constructor only stores the sizes, so init must run before either transform: it
 * allocates the window and time buffer, then has initBackend build the spec. Both directions share
 * timeBuffer and workBuffer, so one object must not run two transforms at the same time.
 */
#pragma once

#include "foundation/CtvrfFFT.h"
#include "foundation/tvrfDispatch.h"
#include "foundation/vector/KernelStatus.h"

#include <cstdint>
#include <cstring>

// The SIMD levels' real FFT, the same code for every build: Kernels supplies the build's four kernel
// functions (getSize, init, forward, inverse), its spec type and the alignment of its buffers.
template <typename Kernels>
class CtvrfFFTSimd : public CtvrfFFT_If
{
public:
    CtvrfFFTSimd (int fftSizeToUse, int blockSizeToUse, int windowTypeToUse)
        : CtvrfFFT_If (fftSizeToUse, blockSizeToUse, windowTypeToUse)
    {
    }

    ~CtvrfFFTSimd() override
    {
        // The qualified name binds the call to this class during destruction; the window is left
        // to the base destructor.
        CtvrfFFTSimd::freeBackend();
        tvrf().freeFloats (&timeBuffer);
    }

    void init() override
    {
        const auto& t = tvrf();
        window = t.allocFloats (blockSize);
        timeBuffer = t.allocFloats (fftSize);
        fillWindow (windowType);
        t.zero (timeBuffer, fftSize);
        // init returns nothing, so a failed backend shows only in errorBits.
        errorBits |= initBackend();
    }

    int initBackend() override
    {
        constexpr int noScaling = 8, fastHint = 1;
        const int order = getOrder (fftSize);
        int specSize = 0, initSize = 0, workSize = 0;
        if (const int status = Kernels::getSize (order, noScaling, fastHint, &specSize, &initSize, &workSize); status < 0)
            return status;
        // A negative size would turn into a huge size_t in the casts below.
        if (specSize < 0 || initSize < 0 || workSize < 0)
            return tavrin::kernels::status::badSize;

        specMemory = static_cast<uint8_t*> (tvrfAlignedMalloc (size_t (specSize), Kernels::alignment));
        initBuffer = static_cast<uint8_t*> (tvrfAlignedMalloc (size_t (initSize), Kernels::alignment));
        workBuffer = static_cast<uint8_t*> (tvrfAlignedMalloc (size_t (workSize), Kernels::alignment));

        if (const int status = Kernels::init (&spec, order, noScaling, fastHint, specMemory, initBuffer); status < 0)
        {
            spec = nullptr;
            return status;
        }
        return 0;
    }

    void freeBackend() override
    {
        tvrfAlignedFree (workBuffer);
        tvrfAlignedFree (initBuffer);
        tvrfAlignedFree (specMemory);
        // Nulling the pointers makes a second call harmless, since tvrfAlignedFree ignores null.
        workBuffer = initBuffer = specMemory = nullptr;
        spec = nullptr;
    }

    void forward (float* out, const float* in) override
    {
        const auto& t = tvrf();
        std::memcpy (timeBuffer, in, size_t (blockSize) * sizeof (float));
        // With blockSize 400 and fftSize 512 this clears the 112 floats from index 400, which
        // still hold data from the previous transform.
        if (fftSize > blockSize)
            t.zero (timeBuffer + blockSize, fftSize - blockSize);
        if (windowType != tvrfWindowRectangular)
            t.mul (timeBuffer, window, blockSize);
        Kernels::forward (timeBuffer, out, spec, workBuffer);
    }

    void inverse (float* out, const float* in) override
    {
        // The result goes through timeBuffer because out receives only blockSize samples, not the
        // full fftSize.
        Kernels::inverse (in, timeBuffer, spec, workBuffer);
        std::memcpy (out, timeBuffer, size_t (blockSize) * sizeof (float));
    }

private:
    typename Kernels::Spec* spec = nullptr;
    uint8_t* workBuffer = nullptr;
    uint8_t* initBuffer = nullptr;
    uint8_t* specMemory = nullptr;
    float* timeBuffer = nullptr;
};
