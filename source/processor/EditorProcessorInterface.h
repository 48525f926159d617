#pragma once

#include "Measurement.h"
#include "Parameters.h"
#include "Settings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <mutex>
#include <optional>

// A callback that one thread may assign while another runs it (the editor sets it on the message thread,
// the host saves or restores on its own): the function is swapped and copied under a lock and run
// outside it, so a callback may itself assign one.
class SharedCallback
{
public:
    SharedCallback() = default;
    SharedCallback (const SharedCallback& other) : function (other.get()) {}
    SharedCallback& operator= (const SharedCallback& other) { return *this = other.get(); }

    SharedCallback& operator= (std::function<void()> newFunction)
    {
        const std::scoped_lock lock (mutex);
        function.swap (newFunction);
        return *this; // the old function is released outside the lock
    }

    std::function<void()> get() const
    {
        const std::scoped_lock lock (mutex);
        return function;
    }

    explicit operator bool() const { return static_cast<bool> (get()); }

    void operator()() const
    {
        if (const auto f = get())
            f();
    }

private:
    mutable std::mutex mutex;
    std::function<void()> function;
};

// The processor as its editor sees it: the parameters and their state tree, the per-user settings, the
// input-signal flag, the inverted output's mute, the Focus EQ snapshots and the two state callbacks.
// The editor is built against this alone, so it can be tested with a stand-in and needs nothing of the
// processor's graph.
class EditorProcessorInterface
{
public:
    // The framework's processor that the editor window belongs to.
    virtual juce::AudioProcessor& getAudioProcessor() noexcept = 0;

    // The eighteen parameters; its state tree is the instance state. Message thread.
    virtual juce::AudioProcessorValueTreeState& getValueTreeState() noexcept = 0;

    virtual Settings& getSettings() noexcept = 0;

    // Whether the last block carried a non-zero input sample. Any thread.
    virtual bool hasInputSignal() const noexcept = 0;

    // The state property "isInvertedOutputMuted" (false when absent), and handing it to the Focus EQ
    // nodes. Message thread.
    virtual bool isInvertedOutputMuted() const = 0;
    virtual void applyInvertedOutputMuted() = 0;

    // The oldest analysis snapshot of the stem's Focus EQ node not yet taken; empty when there is none
    // or the graph has no such node. Safe against the graph being rebuilt meanwhile. One reader thread
    // (the editor's render thread) at a time.
    virtual std::optional<Model::Measurement> pullMeasurement (StemProperties::Instrument stem) = 0;

    // Run at the end of every setStateInformation, applied or refused, and at the start of every
    // getStateInformation, on the thread that called them. Assigned by the editor on the message thread.
    SharedCallback afterSetStateCallback;
    SharedCallback beforeGetStateCallback;

    // Held wherever the state tree is read or changed off the audio thread: hosts save from threads of
    // their own while the editor writes its properties. Recursive; never taken on the audio thread.
    juce::CriticalSection& getStateLock() const noexcept { return stateLock; }

protected:
    EditorProcessorInterface() = default;
    ~EditorProcessorInterface() = default;
    EditorProcessorInterface (const EditorProcessorInterface&) = delete;
    EditorProcessorInterface& operator= (const EditorProcessorInterface&) = delete;

private:
    mutable juce::CriticalSection stateLock;
};
