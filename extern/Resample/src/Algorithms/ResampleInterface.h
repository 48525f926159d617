#pragma once

#include "Algorithms/CResampleBase.h"
#include "Algorithms/CResampleFloat.h"
#include "Algorithms/CResampleInt.h"

// C-style handle interface of the sinc resampler. Codes: ResampleResultOk (0),
// ResampleResultAllocationFailed (1000001), ResampleResultInvalidArgument (5000003). A handle is set
// only on success.

enum ResampleSampleType : int
{
    ResampleSampleFloat = 0,
    ResampleSampleInt16 = 1
};

// interpolatorLength: zero crossings per filter wing, 1..120; maxInputFrames: the largest input per
// call (>= 0); numChannels: interleaved channels (>= 1). The flag has no effect.
int ResampleCreateInstance (CResampleBase** handle, int interpolatorLength, int maxInputFrames, int numChannels,
                            int sampleType, int flag);
int ResampleCreateInstanceOfType (CResampleBase** handle, int sampleType, int interpolatorLength, int maxInputFrames,
                                  int numChannels);
// Destroys the instance (none is fine) and empties the handle.
int ResampleDestroyInstance (CResampleBase** handle);
int ResampleSetCutoffScale (CResampleBase* instance, float scale);
// Frames written per channel, or a negative code (see CResampleBase::process).
int ResampleProcess (CResampleBase* instance, const void* input, void* output, float inputRate, float outputRate,
                     int numChannels, int numFrames);
