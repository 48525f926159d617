/*
 * Turns caller-supplied sizes into a ready resampler instance behind a handle, and forwards later
 * calls to it after null checks. Creation validates its arguments, allocates the float or 16-bit
 * converter, and runs its init before the handle receives it. Failures come back as result codes,
 * so allocation here uses the non-throwing new. The caller owns the instance until it is destroyed
 * through the same handle.
 */
#include "Algorithms/ResampleInterface.h"

#include "foundation/tvrfDispatch.h"

#include <climits>
#include <cstdint>
#include <new>

namespace
{
bool isValidLength (int interpolatorLength) { return interpolatorLength >= 1 && interpolatorLength <= 120; }

// The buffers are counted in int samples (reserve in front, capacity behind); sizes whose counts
// would not fit are refused rather than wrapped.
bool fitsBuffers (int interpolatorLength, int maxInputFrames, int numChannels)
{
    // Both products are widened to 64 bits before multiplying, so the check itself cannot
    // overflow. One channel with length 16 and 512 input frames needs 17001 + 17547 = 34548
    // samples, far below the limit of 1073741823.
    const int64_t reserve = int64_t (numChannels) * ((interpolatorLength + 1) * 1000 + 1);
    const int64_t capacity = int64_t (numChannels) * (int64_t (maxInputFrames) + 1002 * interpolatorLength + 1003);
    return reserve + capacity <= INT_MAX / 2;
}
} // namespace

int ResampleCreateInstance (CResampleBase** handle, int interpolatorLength, int maxInputFrames, int numChannels,
                            int sampleType, int)
{
    // A bad length returns here with the handle untouched; failures past the null check in the
    // function below leave it null.
    if (handle == nullptr || ! isValidLength (interpolatorLength))
        return ResampleResultInvalidArgument;
    return ResampleCreateInstanceOfType (handle, sampleType, interpolatorLength, maxInputFrames, numChannels);
}

int ResampleCreateInstanceOfType (CResampleBase** handle, int sampleType, int interpolatorLength, int maxInputFrames,
                                  int numChannels)
{
    tvrfInitDispatch (-1);
    if (handle == nullptr)
        return ResampleResultInvalidArgument;
    *handle = nullptr;

    if ((sampleType != ResampleSampleFloat && sampleType != ResampleSampleInt16) || ! isValidLength (interpolatorLength)
        || maxInputFrames < 0 || numChannels < 1 || ! fitsBuffers (interpolatorLength, maxInputFrames, numChannels))
        return ResampleResultInvalidArgument;

    CResampleBase* instance = nullptr;
    if (sampleType == ResampleSampleFloat)
        instance = new (std::nothrow) CResampleFloat (interpolatorLength, maxInputFrames, numChannels);
    else
        instance = new (std::nothrow) CResampleInt (interpolatorLength, maxInputFrames, numChannels);
    if (instance == nullptr)
        return ResampleResultAllocationFailed;

    // The handle is still null at this point, so a failed init frees the instance and the caller
    // has nothing to destroy.
    if (const int code = instance->init(); code != ResampleResultOk)
    {
        delete instance;
        return code;
    }
    *handle = instance;
    return ResampleResultOk;
}

int ResampleDestroyInstance (CResampleBase** handle)
{
    if (handle == nullptr)
        return ResampleResultInvalidArgument;
    delete *handle;
    *handle = nullptr;
    return ResampleResultOk;
}

int ResampleSetCutoffScale (CResampleBase* instance, float scale)
{
    if (instance == nullptr)
        return ResampleResultInvalidArgument;
    return instance->setCutoffScale (scale);
}

int ResampleProcess (CResampleBase* instance, const void* input, void* output, float inputRate, float outputRate,
                     int numChannels, int numFrames)
{
    // Negated because non-negative results are frame counts.
    if (instance == nullptr)
        return -ResampleResultInvalidArgument;
    return instance->process (input, output, inputRate, outputRate, numChannels, numFrames);
}
