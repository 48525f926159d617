#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

// A stand-in for the stem separation engine's handle interface, linked into the stems node's tests in
// place of the real one. It behaves like a healthy engine at 44.1 kHz: every call takes 1024 input
// samples and returns 1024 samples of every stem channel, stem s channel c being (s + 1) / 4 times
// input channel c delayed by `latency` samples. The test steers it through `fakeStems()`.
namespace fakestems
{
struct Control
{
    // What stemsCreateInstance returns; with a non-zero code it creates nothing.
    std::atomic<int> createCode { 0 };
    std::atomic<int> numCreated { 0 };
    std::atomic<int> latency { 3072 };

    // Call number (0-based) that fails with failCode, after taking its input and advancing as a real
    // instance does; -1: none.
    std::atomic<int> failingCall { -1 };
    std::atomic<int> failCode { 6 };

    // Every call first sleeps this long.
    std::atomic<int> callDelayMs { 0 };
    // Every call spins this long (no sleep, so no point at which a thread could be cancelled), as a
    // long inference does.
    std::atomic<int> busyWaitMs { 0 };

    // Calls running now, and instances destroyed while one ran.
    std::atomic<int> callsInProgress { 0 };
    std::atomic<int> destroyedDuringCall { 0 };

    // While held, calls wait (at most 20 s) until released.
    void hold();
    void release();
    void passGate();

    std::atomic<int> numCalls { 0 };
    std::atomic<float> isolation[4] {};

    void reset();

private:
    std::mutex mutex;
    std::condition_variable condition;
    bool held = false;
};

Control& fakeStems();
} // namespace fakestems
