#pragma once

#include "ui-toolkit/ScaleDescription.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace tavrin
{
// A parameter value that a user interface edits. Until it is set it reads through to its source
// parameter; once set, its local value holds. While connected and inside a gesture, every set is
// forwarded to the host parameter through the scale. Listeners are told on the message thread, either
// after each set or, while a PlugParameterChangeAndNotifyThread polls the parameter, when that thread
// sees a change.
//
// Threads: setValue, the gesture calls and connect run on the message thread; getValue, the gesture flag
// and the connection flag may be read from any thread (the poller's, the host's), so the values those
// reads see are atomics. The source and host parameters must outlive this one.
class PlugParameter : public juce::ReferenceCountedObject, public juce::AsyncUpdater
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<PlugParameter>;

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void plugParameterChanged (PlugParameter& parameter) = 0;
    };

    PlugParameter (const juce::String& name, juce::AudioProcessorParameter* source, float defaultValue,
                   const ScaleDescription& scale);
    ~PlugParameter() override;

    const juce::String& getName() const noexcept { return name; }
    float getDefaultValue() const noexcept { return defaultValue; }
    ScaleDescription getScale() const { return scale; }

    // The local value once one is set, else the source's value (the default without a source).
    float getValue() const;

    // Ignores changes finer than three decimals and values that are not finite.
    void setValue (float plainValue);

    // Sets the value as the host adapter does: same change test, nothing forwarded.
    void setValueFromHost (float plainValue);

    void beginGesture();
    void endGesture();
    bool isGestureActive() const noexcept { return gestureActive.load(); }

    // Forwards sets to the host parameter (null disconnects).
    void connect (juce::AudioProcessorParameter* hostParameter);
    bool isConnected() const noexcept { return connected.load(); }

    void startPolling() noexcept { polled = true; }
    void stopPolling() noexcept { polled = false; }
    bool isPolled() const noexcept { return polled.load(); }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

private:
    friend class PlugParameterHostAdapter; // reads the scale without copying it on the host's threads

    bool storeLocalValue (float plainValue);
    void handleAsyncUpdate() override;

    juce::ListenerList<Listener> listeners;
    juce::String name;
    juce::AudioProcessorParameter* source;
    float defaultValue;
    std::atomic<float> localValue;
    ScaleDescription scale;
    std::atomic<bool> gestureActive { false };
    std::atomic<bool> hasLocalValue { false };
    std::atomic<bool> polled { false };
    std::atomic<bool> connected { false };
    std::atomic<juce::AudioProcessorParameter*> hostParameter { nullptr };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlugParameter)
};

// Presents a PlugParameter to a host, in the 0..1 range of its scale. The host's sets are ignored while
// a user gesture is in progress.
class PlugParameterHostAdapter : public juce::AudioProcessorParameter
{
public:
    explicit PlugParameterHostAdapter (PlugParameter::Ptr parameter);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    float getValueForText (const juce::String& text) const override;
    // Whether the parameter forwards its changes to the host.
    bool isAutomatable() const override;

    PlugParameter& getParameter() const noexcept { return *parameter; }

private:
    PlugParameter::Ptr parameter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlugParameterHostAdapter)
};
} // namespace tavrin
