#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace tavrin
{
// A host parameter that keeps its normalised value itself and shows the host a plain value through its
// converter. Its listeners are told the plain value on the message thread after a change. The host may
// call it from any thread: the value, the changed flag and the ignore count are atomics.
class ConvertedHostParameter : public juce::AudioProcessorParameter, private juce::AsyncUpdater
{
public:
    struct Converter
    {
        virtual ~Converter() = default;
        virtual float toPlain (float normalised) const = 0;
        virtual float toNormalised (float plain) const = 0;
    };

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void convertedParameterChanged (ConvertedHostParameter& parameter, float plainValue) = 0;
    };

    // Without a converter, plain and normalised values are the same. numSteps 0 means continuous.
    ConvertedHostParameter (std::unique_ptr<Converter> converter, const juce::String& name, const juce::String& label,
                            float defaultPlainValue, bool automatable = true, int numSteps = 0);
    ~ConvertedHostParameter() override;

    float getValue() const override { return value.load(); }
    // Clamped to 0..1; the next ignoreNextChanges (n) sets after a call of that are dropped.
    void setValue (float normalisedValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    float getValueForText (const juce::String& text) const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    bool isAutomatable() const override { return automatable; }

    float getPlainValue() const;

    // The next `count` calls of setValue change nothing (for the echo of a value just sent to the host).
    void ignoreNextChanges (int count) noexcept { ignoreCount = juce::jmax (0, count); }
    int getIgnoreCount() const noexcept { return ignoreCount.load(); }

    // Whether a set changed the value since the last call.
    bool getAndClearChanged() noexcept { return changed.exchange (false); }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

private:
    float toPlain (float normalised) const;
    float toNormalised (float plain) const;
    void handleAsyncUpdate() override;

    std::unique_ptr<Converter> converter;
    juce::String name;
    juce::String label;
    float defaultPlainValue;
    bool automatable;
    int numSteps;
    std::atomic<float> value;
    std::atomic<bool> changed { false };
    std::atomic<int> ignoreCount { 0 };
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConvertedHostParameter)
};
} // namespace tavrin
