/*
 * Implements the stems engine's C-style functions with a predictable fake: each call takes 1024
 * stereo samples and returns four stereo stems that are delayed, scaled copies of the input. One
 * shared Control steers it, letting a test block, slow down or fail calls and read back what
 * happened. Since that state outlives each instance, reset() is what restores the defaults.
 */
#include "FakeStemsEngine.h"

#include "StemsInterface.h"

#include <chrono>
#include <thread>
#include <vector>

namespace tavrin
{
// The fake's instance: a delay line per input channel.
class StemsInstance
{
public:
    // The zeros in the history make the first `latency` output samples silent.
    explicit StemsInstance (size_t latencyToUse) : latency (latencyToUse), history (2, std::vector<float> (latencyToUse + 1024, 0.0f)) {}

    void process (const float* const* input, float* const* output)
    {
        for (size_t c = 0; c < 2; ++c)
        {
            auto& line = history[c];
            // line holds the last `latency` samples, then the new block.
            std::copy (input[c], input[c] + 1024, line.begin() + (long) latency);

            // Stem s is scaled by 0.25 * (s + 1), so the level tells the stems apart; the right
            // channel of stem 2 lands in output 5 at 0.75.
            for (size_t s = 0; s < 4; ++s)
                for (size_t i = 0; i < 1024; ++i)
                    output[s * 2 + c][i] = line[i] * 0.25f * (float) (s + 1);

            // Keeps the newest `latency` samples for the next call: with 3072, samples 1024 to
            // 4095 move to 0 to 3071. The ranges overlap, which a forward copy to a lower position
            // allows.
            std::copy (line.begin() + 1024, line.end(), line.begin());
        }
    }

    size_t latency;
    std::vector<std::vector<float>> history;
};
} // namespace tavrin

namespace fakestems
{
Control& fakeStems()
{
    static Control control;
    return control;
}

void Control::hold()
{
    std::lock_guard<std::mutex> lock (mutex);
    held = true;
}

void Control::release()
{
    std::lock_guard<std::mutex> lock (mutex);
    held = false;
    condition.notify_all();
}

void Control::passGate()
{
    std::unique_lock<std::mutex> lock (mutex);
    // Returns at once when not held. After 20 seconds the call goes on regardless, so a missing
    // release() cannot hang a test forever.
    condition.wait_for (lock, std::chrono::seconds (20), [this] { return ! held; });
}

void Control::reset()
{
    // Lets waiting calls go first; release() takes the mutex itself, so it must not be locked
    // here.
    release();
    createCode = 0;
    numCreated = 0;
    latency = 3072;
    // Calls are numbered from 0, so -1 matches none of them.
    failingCall = -1;
    failCode = 6;
    callDelayMs = 0;
    busyWaitMs = 0;
    callsInProgress = 0;
    destroyedDuringCall = 0;
    numCalls = 0;

    for (auto& value : isolation)
        value = 0.0f;
}
} // namespace fakestems

using fakestems::fakeStems;

int stemsCreateInstance (tavrin::StemsInstance** handle, int, float, int, int, bool)
{
    if (*handle != nullptr)
        return 3;

    if (const auto code = fakeStems().createCode.load(); code != 0)
        return code;

    *handle = new tavrin::StemsInstance ((size_t) fakeStems().latency.load());
    ++fakeStems().numCreated;
    return 0;
}

void stemsDestroyInstance (tavrin::StemsInstance** handle)
{
    // Calls in progress are counted across all instances, not just for this handle.
    if (*handle != nullptr && fakeStems().callsInProgress.load() > 0)
        ++fakeStems().destroyedDuringCall;

    delete *handle;
}

int stemsProcess (tavrin::StemsInstance** handle, const float* const* input, size_t numSamples, float* const* output)
{
    if (*handle == nullptr)
        return 2;

    if (numSamples != 1024)
        return 4;

    // Rejected calls have returned by now, so they neither wait at the gate nor use up a call
    // number.
    ++fakeStems().callsInProgress;
    fakeStems().passGate();

    if (const auto delay = fakeStems().callDelayMs.load(); delay > 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (delay));

    if (const auto spin = fakeStems().busyWaitMs.load(); spin > 0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (spin);

        while (std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
    }

    // Reached through the caller's handle after the wait, as the real engine's state would be.
    const auto call = fakeStems().numCalls++;
    (*handle)->process (input, output);
    --fakeStems().callsInProgress;
    // A failing call has still written its output. With failingCall at 2, the third call since
    // reset() returns failCode.
    return call == fakeStems().failingCall.load() ? fakeStems().failCode.load() : 0;
}

int stemsSetParameter (tavrin::StemsInstance** handle, int id, float value)
{
    if (*handle == nullptr)
        return 2;

    if (id < 0 || id > 3)
        return 4;

    // Only recorded for tests to read; the audio does not depend on it.
    fakeStems().isolation[id] = value;
    return 0;
}

// Valid stems give 0, 2, 4 or 6; anything else gives 8, one past the last output channel.
int stemsGetStemChannelOffset (tavrin::StemsInstance**, int stem) { return stem >= 0 && stem < 4 ? 2 * stem : 8; }
size_t stemsGetLatency (tavrin::StemsInstance** handle) { return *handle != nullptr ? (*handle)->latency : 0; }
size_t stemsGetInputBlockSize (tavrin::StemsInstance**) { return 1024; }
size_t stemsGetNumInputSamplesNeeded (tavrin::StemsInstance**) { return 1024; }
