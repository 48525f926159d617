#pragma once

#include <cstddef>

namespace tavrin
{
class StemsInstance;
}

// The stem separation engine's handle interface. Every function takes the address of a caller-owned
// handle; no exception leaves it. Result codes:
//   0 success
//   1 out of memory while creating
//   2 no instance behind the handle
//   3 an instance already exists behind the handle (it is kept unchanged)
//   4 invalid argument
//   5 the instance is marked unusable
//   6 any other failure (an exception while creating or processing)
//   7 parameter id 4, which cannot be set
enum StemsResultCode
{
    stemsResultOk = 0,
    stemsResultOutOfMemory = 1,
    stemsResultNoInstance = 2,
    stemsResultInstanceExists = 3,
    stemsResultInvalidArgument = 4,
    stemsResultUnusable = 5,
    stemsResultFailed = 6,
    stemsResultParameterNotSettable = 7
};

// Host rates 11025..192000 Hz, 1 or 2 channels, numThreads > 0 and a block of 1 up to
// ceilf (sampleRate / 44100 x 128000) samples. The handle is set on success only.
int stemsCreateInstance (tavrin::StemsInstance** handle, int numChannels, float sampleRate, int blockSize, int numThreads, bool extraOutput);

// Deletes the instance, if any. The handle keeps its old value: do not use it again.
void stemsDestroyInstance (tavrin::StemsInstance** handle);

// Takes exactly stemsGetNumInputSamplesNeeded input samples per channel (possibly 0) and writes one
// block of every output channel (stem s, channel c at s x channels + c).
int stemsProcess (tavrin::StemsInstance** handle, const float* const* input, size_t numSamples, float* const* output);

// Ids 0..3 set the isolation (0..1) of Vocal, Bass, Drums, Other; 4 gives 7; any other id gives 4.
int stemsSetParameter (tavrin::StemsInstance** handle, int id, float value);

// Without an instance the getters return 0.
int stemsGetStemChannelOffset (tavrin::StemsInstance** handle, int stem);
// The framing latency in host samples: 3072 at 44100 Hz.
size_t stemsGetLatency (tavrin::StemsInstance** handle);
// The most input samples one call can need: 1024 at 44100 Hz.
size_t stemsGetInputBlockSize (tavrin::StemsInstance** handle);
size_t stemsGetNumInputSamplesNeeded (tavrin::StemsInstance** handle);
