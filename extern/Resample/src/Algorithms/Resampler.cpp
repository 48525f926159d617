#include "Algorithms/Resampler.h"

#include "Algorithms/Precondition.h"
#include "Algorithms/ResampleInterface.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

namespace tavrin::Algorithms
{
namespace
{
constexpr int defaultInterpolatorLength = 16;

CResampleBase* instanceAt (const Vector<void*>& instances, size_t index)
{
    return static_cast<CResampleBase*> (instances.data()[index]);
}

CResampleBase* createInstance (int interpolatorLength, int maxInputFrames)
{
    CResampleBase* instance = nullptr;
    const int code = ResampleCreateInstance (&instance, interpolatorLength, maxInputFrames, 1, ResampleSampleFloat, 0);
    if (code == ResampleResultAllocationFailed)
        throw std::bad_alloc();
    if (code != ResampleResultOk)
        throw std::invalid_argument ("Resampler: the resampler instance could not be created.");
    return instance;
}

struct InstanceGuard
{
    CResampleBase* instance;
    ~InstanceGuard() { ResampleDestroyInstance (&instance); }
};
} // namespace

Resampler::~Resampler() { release(); }

bool Resampler::isSupportedConversion (float inputRate, float outputRate)
{
    return std::isfinite (inputRate) && std::isfinite (outputRate) && inputRate / outputRate <= maxSupportedRatio
           && outputRate / inputRate <= maxSupportedRatio;
}

void Resampler::destroyInstances()
{
    for (size_t i = 0; i < resampleInstances.size(); ++i)
    {
        auto* instance = instanceAt (resampleInstances, i);
        ResampleDestroyInstance (&instance);
        resampleInstances.data()[i] = nullptr;
    }
}

void Resampler::release()
{
    destroyInstances();
    resampleInstances.release();
    prepared = false;
    inputBlockSize = 0;
    outputBlockSize = 0;
}

int Resampler::getLatency() const
{
    if (resampleInstances.size() == 0)
        return 0;
    return instanceAt (resampleInstances, 0)->getLatency (inputSampleRate, outputSampleRate);
}

void Resampler::prepare (const Parameters& parameters)
{
    TAVRIN_CHECK_PREPARE (parameters.numChannels > 0);
    TAVRIN_CHECK_PREPARE (parameters.inputSampleRate > 0.f);
    TAVRIN_CHECK_PREPARE (parameters.outputSampleRate > 0.f);
    TAVRIN_CHECK_PREPARE (parameters.maxFixedBlockSize > 0);

    const int interpolatorLength = parameters.interpolatorLength.value_or (defaultInterpolatorLength);

    if (parameters.interpolatorLength.has_value())
    {
        // Zero crossings per wing.
        TAVRIN_CHECK_PREPARE (interpolatorLength > 0 && interpolatorLength <= 120);
    }

    TAVRIN_CHECK_PREPARE (isSupportedConversion (parameters.inputSampleRate, parameters.outputSampleRate));
    TAVRIN_CHECK_PREPARE (parameters.maxFixedBlockSize <= maxSupportedBlockSize);

    // Whatever an earlier prepare created goes first: its instances would be lost otherwise.
    release();

    const float inRate = parameters.inputSampleRate;
    const float outRate = parameters.outputSampleRate;
    const int fixedSize = int (parameters.maxFixedBlockSize);
    size_t newInputBlockSize = parameters.maxFixedBlockSize;
    size_t newOutputBlockSize = parameters.maxFixedBlockSize;
    // The variable side's bound: with the input fixed, the rounded output plus one frame; with the
    // output fixed, the first call's need, which also fills the look-ahead.
    if (parameters.isInputFixed)
        newOutputBlockSize = size_t (outRate / inRate * float (fixedSize) + 0.5f) + 1;
    else
        newInputBlockSize = getFirstInputFramesNeeded (interpolatorLength, fixedSize, inRate, outRate);

    resampleInstances.resize (parameters.numChannels);
    resampleInstances.clear();

    // One mono instance per channel; they advance in lockstep, so the first answers for all.
    try
    {
        for (size_t i = 0; i < parameters.numChannels; ++i)
        {
            auto* instance = createInstance (interpolatorLength, int (newInputBlockSize));
            resampleInstances.data()[i] = instance;
            // Unity gain: the filter's own gain at low frequencies is already one.
            ResampleSetCutoffScale (instance, 1.0f);
            instance->resetForRates (0.0, inRate, outRate);
            // The fixed-output path would otherwise grow its carry-over on its first calls.
            if (! parameters.isInputFixed && instance->reserveFixedOutput (1, fixedSize) != ResampleResultOk)
                throw std::bad_alloc();
        }
    }
    catch (...)
    {
        release();
        throw;
    }

    inputSampleRate = inRate;
    outputSampleRate = outRate;
    isInputFixed = parameters.isInputFixed;
    maxFixedBlockSize = parameters.maxFixedBlockSize;
    inputBlockSize = newInputBlockSize;
    outputBlockSize = newOutputBlockSize;
    prepared = true;
}

void Resampler::process (AudioBlockView<const float> inputBlock, AudioBlockView<float> outputBlock)
{
    TAVRIN_CHECK_PROCESS (inputBlock.hasDimensions (ChannelCount{ resampleInstances.size() }, SampleCount{ getInputBlockSize() }));
    TAVRIN_CHECK_PROCESS (outputBlock.hasDimensions (ChannelCount{ resampleInstances.size() }, SampleCount{ getOutputBlockSize() }));

    const int numInput = int (inputBlock.getNumSamples());
    const int numOutput = int (outputBlock.getNumSamples());
    constexpr int groupSize = CResampleFloat::maxLockstepInstances;
    // The channels go through in groups that share each output's filter coefficients.
    for (size_t first = 0; first < resampleInstances.size(); first += groupSize)
    {
        const int count = int (std::min<size_t> (groupSize, resampleInstances.size() - first));
        CResampleFloat* instances[groupSize] {};
        const float* in[groupSize] {};
        float* out[groupSize] {};
        for (int c = 0; c < count; ++c)
        {
            instances[c] = static_cast<CResampleFloat*> (instanceAt (resampleInstances, first + size_t (c)));
            in[c] = inputBlock.getChannelPointer (first + size_t (c));
            out[c] = outputBlock.getChannelPointer (first + size_t (c));
        }
        const int written = isInputFixed
                                ? CResampleFloat::processLockstep (instances, count, in, out, inputSampleRate, outputSampleRate, numInput)
                                : CResampleFloat::processToFixedOutputLockstep (instances, count, in, out, inputSampleRate,
                                                                                outputSampleRate, numInput, numOutput);
        // The sizes were asked of the instances themselves, so every call fills its block; should one
        // ever fall short, the rest is silence rather than stale samples.
        for (int c = 0; c < count; ++c)
            for (int j = written < 0 ? 0 : written; j < numOutput; ++j)
                out[c][j] = 0.0f;
    }
}

size_t Resampler::getInputBlockSize() const
{
    if (resampleInstances.size() == 0)
        return 0;
    if (isInputFixed)
        return maxFixedBlockSize;
    const int needed = instanceAt (resampleInstances, 0)->getNumInputFramesNeeded (int (maxFixedBlockSize), inputSampleRate, outputSampleRate);
    return needed > 0 ? size_t (needed) : 0;
}

size_t Resampler::getOutputBlockSize() const
{
    if (resampleInstances.size() == 0)
        return 0;
    if (! isInputFixed)
        return maxFixedBlockSize;
    const int frames = instanceAt (resampleInstances, 0)->getNumOutputFrames (int (maxFixedBlockSize), inputSampleRate, outputSampleRate);
    return frames > 0 ? size_t (frames) : 0;
}

// The input a fresh instance needs for its first fixed output block: the bound of every later call.
size_t Resampler::getFirstInputFramesNeeded (int interpolatorLength, int numOutputFrames, float inRate, float outRate)
{
    InstanceGuard probe { createInstance (interpolatorLength, numOutputFrames) };
    const int needed = probe.instance->getNumInputFramesNeeded (numOutputFrames, inRate, outRate);
    return needed > 0 ? size_t (needed) : 0;
}
} // namespace tavrin::Algorithms
