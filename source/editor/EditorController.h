#pragma once

#include "EditorProcessorInterface.h"
#include "EditorSpec.h"
#include "FloatRange.h"
#include "Frequency.h"
#include "Measurement.h"
#include "Parameters.h"

#include <ui-toolkit/AsyncCallback.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

// The model and controller behind the editor window: every widget reads and writes the plug-in's state
// through it. It turns the Focus EQ frame between the four host parameters ("FreqLow", "FreqHigh",
// "AzimuthLeft", "AzimuthRight") and a pixel rectangle on the focus area, keeps the stems' on/off state
// with solo, stores and restores the editor's size, dims the background while a frame acts, and hands
// the render thread the Focus EQ snapshots. It owns no widget.
//
// The focus area: x = 0 is azimuth -1 (left), x = W is +1 (right); y = 0 is 20 kHz, y = H is 20 Hz,
// logarithmic in between. The frame's top edge is "FreqHigh", its bottom "FreqLow", its left
// "AzimuthLeft", its right "AzimuthRight".
//
// Threads: message thread, except parameterChanged (any thread, often the audio thread: it only sets
// atomic flags and triggers async callbacks), getFrequencyAzimuthPoints (the render thread) and the two
// state callbacks it installs in the processor (the thread that saves or loads the state; they never
// touch the editor there).
class EditorController final : public juce::AudioProcessorValueTreeState::Listener,
                               public juce::ComponentListener,
                               public juce::ValueTree::Listener
{
public:
    // Told on the message thread after the frame changed.
    class Listener
    {
    public:
        virtual void focusFrameChanged() = 0;

    protected:
        ~Listener() = default;
    };

    // What the controller needs of the editor window that owns it. The window constructs the controller
    // first among its members and destroys it last; the controller reads the window's size only while
    // the window is alive and on the message thread.
    class Window
    {
    public:
        // The window itself: the controller follows its resizes and its becoming visible.
        virtual juce::Component& getWindowComponent() = 0;

        // Applies a stored size; none gives the design size, 518 x 1.0.
        virtual void setEditorSpec (std::optional<EditorSpec> spec) = 0;

        // The size last applied or reached by resizing.
        virtual EditorSpec getEditorSpec() const = 0;

        // Does nothing when the state already is the requested one.
        virtual void enableBackgroundDimming (bool enable) = 0;

    protected:
        ~Window() = default;
    };

    EditorController (Window& window, EditorProcessorInterface& processor);
    ~EditorController() override;

    //==============================================================================
    // Frame and coordinates.
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // Nothing when no frame is set.
    std::optional<juce::Rectangle<int>> getFocusFrame() const;

    // The frame's frequency edges in Hz, {bottom, top}; nothing when no frame is set.
    std::optional<FloatRange> getFocusFrameFrequencyRange() const;

    // The focus area in which the frame lives, (0, 0, W, H); a change recomputes the whole frame from
    // the parameters.
    void setFocusAreaBounds (juce::Rectangle<int> area);

    // Sets the frame the user drew: clipped in place to the focus area, written to the parameters of the
    // edges that moved, each inside a change gesture (ended by endParameterGestures). A frame that comes
    // out empty resets the four parameters to their defaults, which describe no frame.
    void setFocusFrame (juce::Rectangle<int>& frame);
    void clearFocusFrame();

    // Ends every gesture the controller opened. The frame widgets call it when the mouse is released.
    void endParameterGestures();

    int frequencyToY (Frequency frequency) const;
    Frequency yToFrequency (int y) const;
    int azimuthToX (float azimuth) const;
    float xToAzimuth (int x) const;

    //==============================================================================
    // Parameters.
    juce::RangedAudioParameter* getParameter (const juce::String& id) const;

    // Writes a plain (denormalised) value, opening the parameter's change gesture first when it is not
    // open yet. A value approximately equal to the current one is not written.
    void setParameterValue (const juce::ParameterID& id, float value);
    void resetParameterToDefault (const juce::ParameterID& id);

    //==============================================================================
    // Stems.
    bool isStemEnabled (StemProperties::Instrument stem) const;

    // The stem is on and the three others are off.
    bool isStemSoloed (StemProperties::Instrument stem) const;

    // On the stem that is alone on, switches all four on; otherwise leaves only this stem on.
    void toggleStemSolo (StemProperties::Instrument stem);

    //==============================================================================
    // Size and options.

    // Writes the editor's size into the instance state's "uiState" ("uiStateLastEditorSpec").
    void storeEditorSize();

    // Applies the instance's stored size, else the user's default size, else the design size.
    void restoreEditorSize();

    void saveEditorSizeAsDefault();
    void clearCustomUserEditorSpec();
    bool hasCustomUserEditorSpec() const;

    void setInvertedOutputMuted (bool shouldBeMuted);
    bool isInvertedOutputMuted() const;

    // "VST3", "AAX", ...; an empty text for a type the framework does not name.
    juce::String getWrapperTypeName() const;

    // Any thread.
    bool hasInputSignal() const;

    // Per stem, in stem order, the snapshot that was ready, or one without points. The render thread.
    std::array<Model::Measurement, StemProperties::numInstruments> getFrequencyAzimuthPoints();

    Window& getEditor() noexcept { return editor; }
    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return processor.getValueTreeState(); }
    Settings& getSettings() noexcept { return processor.getSettings(); }

    //==============================================================================
    // Framework callbacks.
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void componentParentHierarchyChanged (juce::Component& component) override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    void onUIIsBecomingVisible();

private:
    // In the order FreqHigh, AzimuthRight, FreqLow, AzimuthLeft.
    struct ChangedEdges
    {
        bool freqHigh = false;
        bool azimuthRight = false;
        bool freqLow = false;
        bool azimuthLeft = false;
    };

    void updateFocusFrameFromParameters (ChangedEdges changed);
    void handleFocusParameterChanges();
    void updateBackgroundDimming();
    void notifyFrameListeners();
    float getPlainValue (const juce::ParameterID& id) const;
    float getNormalisedValue (const juce::ParameterID& id) const;
    void rememberEditorSpec();
    void handleStateLoaded();

    juce::ValueTree uiState;
    Window& editor;
    EditorProcessorInterface& processor;
    juce::ListenerList<Listener> listeners;
    juce::Rectangle<int> focusAreaBounds;
    juce::Rectangle<int> focusFrame;
    std::set<juce::String> parametersWithOpenGesture;
    std::atomic<bool> freqHighChanged { false };
    std::atomic<bool> azimuthRightChanged { false };
    std::atomic<bool> freqLowChanged { false };
    std::atomic<bool> azimuthLeftChanged { false };
    tavrin::AsyncCallback focusFrameUpdater;
    tavrin::AsyncCallback dimmingUpdater;

    // The window's size as last seen on the message thread: what a state save on another thread, or the
    // destructor (the window's members are gone by then), stores.
    juce::Component& editorComponent;
    mutable juce::SpinLock knownSpecLock;
    std::optional<EditorSpec> knownSpec;
    bool windowGone = false; // set by the destructor

    // The parameter state's tree as the last applied load left it: a refused load leaves it as it is,
    // and then leaves the editor as it is too. Touched only by the after-load callback.
    juce::ValueTree stateAtLastLoad;

    // What the processor's state callbacks reach the controller through, from the thread that saves or
    // loads: the destructor clears it, waiting for a callback that is running.
    struct CallbackTarget
    {
        std::mutex lock;
        EditorController* controller = nullptr;
    };
    std::shared_ptr<CallbackTarget> callbackTarget;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EditorController)
    JUCE_DECLARE_NON_COPYABLE (EditorController)
};
