#pragma once

#include "EditorController.h"
#include "PlatformFolders.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <optional>
#include <thread>
#include <vector>

namespace editortest
{
// The processor as the controller sees it, with the real parameters and settings, and snapshots that a
// test queues per stem.
class FakeProcessor final : public TestProcessor, public EditorProcessorInterface
{
public:
    FakeProcessor() : valueTreeState (createValueTreeState (*this)) {}

    juce::AudioProcessor& getAudioProcessor() noexcept override { return *this; }
    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept override { return valueTreeState; }
    Settings& getSettings() noexcept override { return settings; }
    bool hasInputSignal() const noexcept override { return inputSignal; }
    bool isInvertedOutputMuted() const override { return valueTreeState.state.getProperty ("isInvertedOutputMuted", false); }
    void applyInvertedOutputMuted() override { ++mutesApplied; }

    std::optional<Model::Measurement> pullMeasurement (StemProperties::Instrument stem) override
    {
        auto& queue = snapshots[static_cast<size_t> (stem)];

        if (queue.empty())
            return std::nullopt;

        auto measurement = std::move (queue.front());
        queue.pop_front();
        return measurement;
    }

    // A load as the processor makes it: an applied one replaces the state tree but keeps the live
    // "uiState" object with the loaded properties; a refused one (an invalid tree) changes nothing.
    void loadState (const juce::ValueTree& tree)
    {
        if (tree.isValid())
        {
            auto liveUi = valueTreeState.state.getOrCreateChildWithName ("uiState", nullptr);
            valueTreeState.state.removeChild (liveUi, nullptr);
            valueTreeState.replaceState (tree.createCopy());
            auto loadedUi = valueTreeState.state.getOrCreateChildWithName ("uiState", nullptr);
            valueTreeState.state.removeChild (loadedUi, nullptr);
            valueTreeState.state.appendChild (liveUi, nullptr);
            liveUi.copyPropertiesFrom (loadedUi, nullptr);
        }

        if (afterSetStateCallback)
            afterSetStateCallback();
    }

    // The plain value of a parameter, as the host sets it (automation).
    void setPlain (const juce::ParameterID& id, float value)
    {
        auto* parameter = valueTreeState.getParameter (id.getParamID());
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float getPlain (const juce::ParameterID& id) const
    {
        auto* parameter = valueTreeState.getParameter (id.getParamID());
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    Settings settings;
    juce::AudioProcessorValueTreeState valueTreeState;
    bool inputSignal = false;
    int mutesApplied = 0;
    std::array<std::deque<Model::Measurement>, StemProperties::numInstruments> snapshots;
};

// The editor window: applies sizes as the editor does (no EditorSpec gives the design size), records
// what the controller asks of it and on which thread.
class FakeWindow final : public juce::Component, public EditorController::Window
{
public:
    juce::Component& getWindowComponent() override { return *this; }

    void setEditorSpec (std::optional<EditorSpec> spec) override
    {
        noteThread();
        ++specsApplied;
        currentSpec = spec.value_or (EditorSpec {});
        setSize (juce::roundToInt ((float) currentSpec.width * currentSpec.scale), juce::roundToInt (605.0f * currentSpec.scale));
    }

    EditorSpec getEditorSpec() const override
    {
        noteThread();
        return currentSpec;
    }

    void enableBackgroundDimming (bool enable) override
    {
        noteThread();
        dimmed = enable;
    }

    // The user dragging the corner: the window takes a new size and tells its listeners.
    void resizeTo (EditorSpec spec)
    {
        currentSpec = spec;
        setSize (juce::roundToInt ((float) spec.width * spec.scale), juce::roundToInt (605.0f * spec.scale));
    }

    EditorSpec currentSpec;
    std::optional<bool> dimmed;
    int specsApplied = 0;
    mutable bool touchedOffMessageThread = false;

private:
    void noteThread() const
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            touchedOffMessageThread = true;
    }
};

// Gestures and value changes of the parameters it watches, in order.
class ParameterRecorder final : public juce::AudioProcessorParameter::Listener
{
public:
    struct Event
    {
        juce::String id;
        enum Kind { begin, end, value } kind;
    };

    ParameterRecorder (juce::AudioProcessorValueTreeState& state, std::vector<juce::ParameterID> ids)
    {
        for (const auto& id : ids)
        {
            auto* parameter = state.getParameter (id.getParamID());
            parameter->addListener (this);
            watched.push_back ({ parameter, id.getParamID() });
        }
    }

    ~ParameterRecorder() override
    {
        for (const auto& w : watched)
            w.parameter->removeListener (this);
    }

    int count (const juce::String& id, Event::Kind kind) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.id == id && e.kind == kind ? 1 : 0;
        return n;
    }

    int count (Event::Kind kind) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.kind == kind ? 1 : 0;
        return n;
    }

    std::vector<juce::String> idsOf (Event::Kind kind) const
    {
        std::vector<juce::String> ids;
        for (const auto& e : events)
            if (e.kind == kind)
                ids.push_back (e.id);
        return ids;
    }

    std::vector<Event> events;

private:
    void parameterValueChanged (int index, float) override { events.push_back ({ idOf (index), Event::value }); }
    void parameterGestureChanged (int index, bool starting) override { events.push_back ({ idOf (index), starting ? Event::begin : Event::end }); }

    juce::String idOf (int index) const
    {
        for (const auto& w : watched)
            if (w.parameter->getParameterIndex() == index)
                return w.id;
        return {};
    }

    struct Watched
    {
        juce::RangedAudioParameter* parameter;
        juce::String id;
    };
    std::vector<Watched> watched;
};

// Every test gets an application-data folder of its own, so the user's settings are never touched.
class PrivateSettingsFolder
{
public:
    PrivateSettingsFolder()
    {
        const auto unique = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
        root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("talvo-editor-test-" + unique);
        root.createDirectory();
        PlatformFolders::overrideUserApplicationDataDirectory (root);
    }

    ~PrivateSettingsFolder()
    {
        PlatformFolders::overrideUserApplicationDataDirectory (std::nullopt);
        root.deleteRecursively();
    }

private:
    juce::File root;
};
} // namespace editortest
