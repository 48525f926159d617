/*
 * Wraps a separation instance behind a caller-owned handle and turns failures into integer result
 * codes. Creation checks its arguments, builds the instance and stores it in the handle; the other
 * calls look the instance up through that handle and forward to it or to its algorithm. Processing
 * and creation catch exceptions at this boundary, so callers see a code instead.
 */
#include "StemsInterface.h"

#include "StemsInstance.h"

#include <cmath>
#include <exception>
#include <new>

namespace
{
// Folds a null handle address and an empty handle into one null result, so callers need a single
// test.
tavrin::StemsInstance* instanceBehind (tavrin::StemsInstance** handle)
{
    return handle != nullptr ? *handle : nullptr;
}
} // namespace

int stemsCreateInstance (tavrin::StemsInstance** handle, int numChannels, float sampleRate, int blockSize, int numThreads, bool extraOutput)
{
    if (handle == nullptr)
        return stemsResultInvalidArgument;

    if (*handle != nullptr)
        return stemsResultInstanceExists;

    // Written so that a NaN rate fails too.
    if (! (sampleRate >= 11025.0f && sampleRate <= 192000.0f))
        return stemsResultInvalidArgument;

    if (numChannels != 1 && numChannels != 2)
        return stemsResultInvalidArgument;

    if (numThreads <= 0)
        return stemsResultInvalidArgument;

    // The limit scales with the rate and rounds up: 128000 samples at 44100 Hz, 139320 at 48000
    // Hz. The rate was checked above, so the cast to int stays in range.
    if (blockSize <= 0 || blockSize > (int) std::ceil (sampleRate / 44100.0f * 128000.0f))
        return stemsResultInvalidArgument;

    // The handle is assigned after the constructor returns, so a throw leaves it null and creation
    // can be tried again.
    try
    {
        *handle = new tavrin::StemsInstance (sampleRate, (size_t) numChannels, (size_t) blockSize, numThreads, extraOutput);
        return stemsResultOk;
    }
    catch (const std::bad_alloc&)
    {
        return stemsResultOutOfMemory;
    }
    catch (...)
    {
        return stemsResultFailed;
    }
}

void stemsDestroyInstance (tavrin::StemsInstance** handle)
{
    if (handle != nullptr)
        delete *handle;
}

int stemsProcess (tavrin::StemsInstance** handle, const float* const* input, size_t numSamples, float* const* output)
{
    auto* instance = instanceBehind (handle);

    if (instance == nullptr)
        return stemsResultNoInstance;

    try
    {
        return instance->process (input, numSamples, output);
    }
    catch (...)
    {
        return stemsResultFailed;
    }
}

int stemsSetParameter (tavrin::StemsInstance** handle, int id, float value)
{
    auto* instance = instanceBehind (handle);

    if (instance == nullptr)
        return stemsResultNoInstance;

    if (! (value >= 0.0f && value <= 1.0f))
        return stemsResultInvalidArgument;

    // Id 4 equals numStems, so this test must precede the range check, which would otherwise
    // report it as an invalid argument. The value is checked earlier still: id 4 with a value of 2
    // gives code 4, not 7.
    if (id == 4)
        return stemsResultParameterNotSettable;

    if (id < 0 || id >= tavrin::StemsLowLatencyAlgorithm::numStems)
        return stemsResultInvalidArgument;

    instance->getAlgorithm().setParameter (id, value);
    return stemsResultOk;
}

int stemsGetStemChannelOffset (tavrin::StemsInstance** handle, int stem)
{
    const auto* instance = instanceBehind (handle);
    // Stem 0 also has offset 0, so this result alone does not tell a caller whether an instance
    // exists.
    return instance != nullptr ? (int) instance->getAlgorithm().getStemChannelOffset (stem) : 0;
}

size_t stemsGetLatency (tavrin::StemsInstance** handle)
{
    const auto* instance = instanceBehind (handle);
    return instance != nullptr ? instance->getAlgorithm().getLatency() : 0;
}

size_t stemsGetInputBlockSize (tavrin::StemsInstance** handle)
{
    const auto* instance = instanceBehind (handle);
    return instance != nullptr ? instance->getMaxInputBlockSize() : 0;
}

size_t stemsGetNumInputSamplesNeeded (tavrin::StemsInstance** handle)
{
    const auto* instance = instanceBehind (handle);
    return instance != nullptr ? instance->getNumInputSamplesNeeded() : 0;
}
