/*
 * Keeps a pixel rectangle and four host parameters in step in both directions. A drag enters
 * through setFocusFrame, which writes the moved edges inside change gestures; a host change enters
 * through parameterChanged, which raises a flag for handleFocusParameterChanges to pick up later.
 * The set of open gestures joins the two paths, so an edge being dragged ignores its own echo. The
 * editor's size travels separately, from the window into knownSpec and from there into uiState.
 * Pixel conversions read focusAreaBounds, so setFocusAreaBounds has to come before a drawn frame
 * can take effect.
 */
#include "EditorController.h"

#include "StemHelpers.h"

#include <cmath>
#include <limits>

namespace
{
// These names are keys in the plug-in's state tree. Renaming one means that a value stored under
// the old name is no longer found.
const juce::Identifier uiStateId { "uiState" };
const juce::Identifier editorSpecId { "uiStateLastEditorSpec" };
const juce::Identifier invertedOutputMutedId { "isInvertedOutputMuted" };

// The parameters the controller listens to, in the order it registers.
const juce::ParameterID* const listenedParameters[] = { &ParameterIds::freqLow, &ParameterIds::freqHigh, &ParameterIds::azimuthLeft,
                                                        &ParameterIds::azimuthRight, &ParameterIds::invert, &ParameterIds::bypass };

const double logMinFrequency = std::log10 (minFrequency.get());
const double logMaxFrequency = std::log10 (maxFrequency.get());

bool isOnMessageThread()
{
    // Asks for the existing message manager only, so that a query from a host thread never creates
    // one. Without a manager the answer is no.
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->isThisTheMessageThread();
}

bool sameRectangle (juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    return a.getX() == b.getX() && a.getY() == b.getY() && a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight();
}

bool isNonEmpty (juce::Rectangle<int> r) { return r.getWidth() > 0 && r.getHeight() > 0; }

// Equal within the smallest normal float, or within the float epsilon relative to the larger magnitude.
bool approximatelyEqual (float a, float b)
{
    // Also catches two equal infinities, whose difference would be NaN and fail both tests below.
    if (a == b)
        return true;

    // The absolute limit serves values around zero, where the relative one shrinks to nothing. At
    // 1000 the relative limit is about 0.00012, which only neighbouring floats meet.
    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<float>::min()
        || difference <= std::numeric_limits<float>::epsilon() * juce::jmax (std::abs (a), std::abs (b));
}
} // namespace

//==============================================================================
EditorController::EditorController (Window& window, EditorProcessorInterface& processorToUse)
    : uiState ([&processorToUse] {
          // Uses the constructor's argument and not the member: uiState is declared first, so
          // processor is not initialised yet. A ValueTree is a handle on shared data, so later
          // writes through uiState reach this child itself.
          const juce::ScopedLock lock (processorToUse.getStateLock());
          return processorToUse.getValueTreeState().state.getOrCreateChildWithName (uiStateId, nullptr);
      }()),
      editor (window),
      processor (processorToUse),
      focusFrameUpdater ([this] { handleFocusParameterChanges(); }),
      dimmingUpdater ([this] { updateBackgroundDimming(); }),
      editorComponent (window.getWindowComponent()),
      stateAtLastLoad (processorToUse.getValueTreeState().state),
      callbackTarget (std::make_shared<CallbackTarget>())
{
    uiState.addListener (this);
    editorComponent.addComponentListener (this);

    for (const auto* id : listenedParameters)
        processor.getValueTreeState().addParameterListener (id->getParamID(), this);

    // Posted, not called directly: the window builds the controller before its content, so the
    // background to be dimmed does not exist yet.
    dimmingUpdater.triggerAsyncUpdate();

    // The callbacks below hold a weak pointer to this target instead of the controller, because
    // the processor outlives the editor and keeps both functions. Each holds the target's mutex
    // for its whole call, so the controller cannot go away halfway through.
    callbackTarget->controller = this;
    std::weak_ptr<CallbackTarget> target = callbackTarget;

    processor.beforeGetStateCallback = [target] {
        if (const auto locked = target.lock())
        {
            const std::scoped_lock lock (locked->lock);

            if (locked->controller != nullptr)
                locked->controller->storeEditorSize();
        }
    };

    processor.afterSetStateCallback = [target] {
        if (const auto locked = target.lock())
        {
            const std::scoped_lock lock (locked->lock);

            if (locked->controller != nullptr)
                locked->controller->handleStateLoaded();
        }
    };
}

EditorController::~EditorController()
{
    for (const auto* id : listenedParameters)
        processor.getValueTreeState().removeParameterListener (id->getParamID(), this);

    editorComponent.removeComponentListener (this);
    // Has to precede the final storeEditorSize: its property write would otherwise come back
    // through valueTreePropertyChanged and apply a size to a window whose members are already
    // destroyed.
    uiState.removeListener (this);

    // A drag cut short by closing the window must not leave the host waiting for the gesture's end.
    endParameterGestures();

    {
        const std::scoped_lock lock (callbackTarget->lock);
        callbackTarget->controller = nullptr;
    }

    // Set only after the callbacks are cut off, so no saving thread can be reading this plain bool
    // meanwhile. It makes the store below use knownSpec instead of asking the window; if no size
    // was ever seen, nothing is written.
    windowGone = true;
    storeEditorSize();
    // From here on, restores still queued on the message thread get null from their weak
    // references and do nothing.
    masterReference.clear();
}

//==============================================================================
void EditorController::addListener (Listener* listener) { listeners.add (listener); }
void EditorController::removeListener (Listener* listener) { listeners.remove (listener); }

// GCC 12 takes the framework's self-unlinking listener iterator for a dangling pointer.
#if defined(__GNUC__) && ! defined(__clang__) && __GNUC__ >= 12
    #pragma GCC diagnostic push
    #pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
void EditorController::notifyFrameListeners()
{
    listeners.call ([] (Listener& listener) { listener.focusFrameChanged(); });
}
#if defined(__GNUC__) && ! defined(__clang__) && __GNUC__ >= 12
    #pragma GCC diagnostic pop
#endif

std::optional<juce::Rectangle<int>> EditorController::getFocusFrame() const
{
    if (! isNonEmpty (focusFrame))
        return std::nullopt;

    return focusFrame;
}

std::optional<FloatRange> EditorController::getFocusFrameFrequencyRange() const
{
    const auto frame = getFocusFrame();

    if (! frame.has_value())
        return std::nullopt;

    // y grows downwards, so the bottom edge gives the lower frequency. The jmax below keeps the
    // range from ever ending before it starts.
    const auto start = static_cast<float> (yToFrequency (frame->getBottom()).get());
    const auto end = juce::jmax (static_cast<float> (yToFrequency (frame->getY()).get()), start);
    return FloatRange { start, end };
}

void EditorController::setFocusAreaBounds (juce::Rectangle<int> area)
{
    if (sameRectangle (area, focusAreaBounds))
        return;

    // Stored first, since the conversions read it. All four edges are marked because the old pixel
    // positions belong to the old size; each of them is then replaced by one computed from its
    // parameter.
    focusAreaBounds = area;
    updateFocusFrameFromParameters ({ true, true, true, true });
}

void EditorController::setFocusFrame (juce::Rectangle<int>& frame)
{
    frame = frame.getIntersection (focusAreaBounds);

    // Compared after clipping, so dragging further beyond the area's border opens no gesture and
    // notifies nobody.
    if (sameRectangle (frame, focusFrame))
        return;

    if (isNonEmpty (frame))
    {
        // Edges are compared one by one because pixels are coarser than parameter values. In an
        // area 400 wide, azimuth 0.333 lies at x = 267, which converts back to 0.335; rewriting an
        // edge that did not move would shift the host's value. Without an earlier frame all four
        // count as moved.
        const auto old = focusFrame;
        const auto oldIsFrame = isNonEmpty (old);
        const auto topMoved = ! oldIsFrame || old.getY() != frame.getY();
        const auto bottomMoved = ! oldIsFrame || old.getBottom() != frame.getBottom();
        const auto leftMoved = ! oldIsFrame || old.getX() != frame.getX();
        const auto rightMoved = ! oldIsFrame || old.getRight() != frame.getRight();

        focusFrame = frame;

        const auto freqLow = static_cast<float> (yToFrequency (frame.getBottom()).get());
        const auto freqHigh = static_cast<float> (yToFrequency (frame.getY()).get());
        const auto azimuthLeft = xToAzimuth (frame.getX());
        const auto azimuthRight = xToAzimuth (frame.getRight());

        if (bottomMoved)
            setParameterValue (ParameterIds::freqLow, freqLow);
        if (topMoved)
            setParameterValue (ParameterIds::freqHigh, freqHigh);
        if (leftMoved)
            setParameterValue (ParameterIds::azimuthLeft, azimuthLeft);
        if (rightMoved)
            setParameterValue (ParameterIds::azimuthRight, azimuthRight);
    }
    else
    {
        // The resets go through setParameterValue, so this branch opens gestures too and the
        // caller has to end them.
        focusFrame = {};
        resetParameterToDefault (ParameterIds::freqLow);
        resetParameterToDefault (ParameterIds::freqHigh);
        resetParameterToDefault (ParameterIds::azimuthLeft);
        resetParameterToDefault (ParameterIds::azimuthRight);
    }

    notifyFrameListeners();
}

void EditorController::clearFocusFrame()
{
    // An empty rectangle takes the reset branch of setFocusFrame. The gestures end at once,
    // including those left open by a drag still under way.
    juce::Rectangle<int> none;
    setFocusFrame (none);
    endParameterGestures();
}

void EditorController::endParameterGestures()
{
    // The set holds each id once, so every begin gets exactly one end. Emptying it makes a second
    // call harmless and lets the next drag begin new gestures.
    for (const auto& id : parametersWithOpenGesture)
        if (auto* parameter = getParameter (id))
            parameter->endChangeGesture();

    parametersWithOpenGesture.clear();
}

int EditorController::frequencyToY (Frequency frequency) const
{
    // With a height of 600, 200 Hz is one of three decades up, so t = 1/3 and y = 400. Frequencies
    // outside the range are clamped first: 5 Hz lands on the bottom edge, y = 600.
    const auto h = static_cast<double> (focusAreaBounds.getHeight());
    const auto f = juce::jlimit (minFrequency.get(), maxFrequency.get(), frequency.get());
    const auto t = (std::log10 (f) - logMinFrequency) / (logMaxFrequency - logMinFrequency);
    return juce::roundToInt (h + t * (0.0 - h));
}

Frequency EditorController::yToFrequency (int y) const
{
    const auto h = static_cast<double> (focusAreaBounds.getHeight());

    // Without an area every y is the bottom edge.
    const auto t = h != 0.0 ? (y - h) / (0.0 - h) : 0.0;
    // The inverse of frequencyToY, without its clamp: at height 600, y = 400 gives 200 Hz, but y =
    // -200 gives 200 kHz. setFocusFrame clips its rectangle before converting for this reason.
    return Frequency { std::pow (10.0, logMinFrequency + t * (logMaxFrequency - logMinFrequency)) };
}

int EditorController::azimuthToX (float azimuth) const
{
    // At width 400, azimuth 0.5 gives 400 * 1.5 * 0.5 = 300, and xToAzimuth turns 300 back into
    // 0.5. The azimuth is not clamped, so a value beyond 1 lands outside the area.
    const auto w = static_cast<float> (focusAreaBounds.getWidth());
    return juce::roundToInt ((w - 0.0f) * (azimuth + 1.0f) * 0.5f + 0.0f);
}

float EditorController::xToAzimuth (int x) const
{
    const auto w = static_cast<float> (focusAreaBounds.getWidth());

    // Without an area every x is the left edge.
    if (w == 0.0f)
        return -1.0f;

    return (static_cast<float> (x) - 0.0f) * 2.0f / (w - 0.0f) - 1.0f;
}

void EditorController::updateFocusFrameFromParameters (ChangedEdges changed)
{
    const auto freqLow = getPlainValue (ParameterIds::freqLow);
    const auto freqHigh = getPlainValue (ParameterIds::freqHigh);
    const auto azimuthLeft = getPlainValue (ParameterIds::azimuthLeft);
    const auto azimuthRight = getPlainValue (ParameterIds::azimuthRight);

    const auto old = focusFrame;

    // Equal or crossed limits mean no frame. This is tested whatever edges are marked, so even a
    // call with none marked can clear the rectangle.
    if (freqLow >= freqHigh || azimuthLeft >= azimuthRight)
    {
        focusFrame = {};
    }
    else
    {
        auto x = focusFrame.getX();
        auto y = focusFrame.getY();
        auto width = focusFrame.getWidth();
        auto height = focusFrame.getHeight();

        if (changed.azimuthLeft)
        {
            // Moves the left edge and keeps the right one: x 100 with width 200 and a new left of
            // 150 becomes width 150, still ending at 300. A new left beyond the right edge gives
            // width 0, not a negative one. The top edge below works the same way.
            const auto newX = azimuthToX (azimuthLeft);
            width = juce::jmax (0, width + x - newX);
            x = newX;
        }

        if (changed.azimuthRight)
        {
            // Moves the right edge and keeps the left one, unless the right edge passes it: with x
            // 100 and a new right of 60, x follows to 60 and the width is 0. The bottom edge below
            // works the same way.
            const auto right = azimuthToX (azimuthRight);
            x = juce::jmin (x, right);
            width = right - x;
        }

        if (changed.freqHigh)
        {
            const auto newY = frequencyToY (Frequency { static_cast<double> (freqHigh) });
            height = juce::jmax (0, height + y - newY);
            y = newY;
        }

        if (changed.freqLow)
        {
            const auto bottom = frequencyToY (Frequency { static_cast<double> (freqLow) });
            y = juce::jmin (y, bottom);
            height = bottom - y;
        }

        // A width or height of 0 is stored as it is; getFocusFrame reports such a rectangle as no
        // frame.
        focusFrame = { x, y, width, height };
    }

    if (! sameRectangle (focusFrame, old))
        notifyFrameListeners();
}

void EditorController::handleFocusParameterChanges()
{
    // The exchange reads and clears the flag in one step, so a change arriving meanwhile raises it
    // again and is not lost. It stands before the gesture test so that the echo of a drag's own
    // write is dropped for good; recomputing that edge from its parameter could move it under the
    // mouse.
    const auto take = [this] (std::atomic<bool>& flag, const juce::ParameterID& id) {
        return flag.exchange (false) && parametersWithOpenGesture.count (id.getParamID()) == 0;
    };

    ChangedEdges changed;
    changed.freqHigh = take (freqHighChanged, ParameterIds::freqHigh);
    changed.azimuthRight = take (azimuthRightChanged, ParameterIds::azimuthRight);
    changed.freqLow = take (freqLowChanged, ParameterIds::freqLow);
    changed.azimuthLeft = take (azimuthLeftChanged, ParameterIds::azimuthLeft);
    updateFocusFrameFromParameters (changed);
}

void EditorController::updateBackgroundDimming()
{
    const auto dimmed = isNonEmpty (focusFrame) && getNormalisedValue (ParameterIds::invert) < 0.5f
                     && getNormalisedValue (ParameterIds::bypass) >= 0.5f;
    editor.enableBackgroundDimming (dimmed);
}

//==============================================================================
juce::RangedAudioParameter* EditorController::getParameter (const juce::String& id) const
{
    return processor.getValueTreeState().getParameter (id);
}

float EditorController::getPlainValue (const juce::ParameterID& id) const
{
    // A missing parameter reads as 0. If both frequencies were missing,
    // updateFocusFrameFromParameters would see equal limits and find no frame.
    if (auto* parameter = getParameter (id.getParamID()))
        return parameter->convertFrom0to1 (parameter->getValue());

    return 0.0f;
}

float EditorController::getNormalisedValue (const juce::ParameterID& id) const
{
    if (auto* parameter = getParameter (id.getParamID()))
        return parameter->getValue();

    return 0.0f;
}

void EditorController::setParameterValue (const juce::ParameterID& id, float value)
{
    // The cast gives null for an unknown id and for a parameter of another type alike; neither
    // opens a gesture.
    auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (getParameter (id.getParamID()));

    if (parameter == nullptr)
        return;

    // insert reports true only for an id not yet in the set, so a drag of many steps begins its
    // gesture once. This comes before the equality test, so an unchanged value opens a gesture as
    // well.
    if (parametersWithOpenGesture.insert (id.getParamID()).second)
        parameter->beginChangeGesture();

    if (approximatelyEqual (parameter->get(), value))
        return;

    // Snapping works on plain values and the host expects 0 to 1, so the value is snapped first
    // and normalised afterwards.
    const auto& range = parameter->getNormalisableRange();
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
}

void EditorController::resetParameterToDefault (const juce::ParameterID& id)
{
    auto* parameter = getParameter (id.getParamID());

    if (parameter == nullptr)
        return;

    // getDefaultValue is normalised while setParameterValue takes a plain value, hence the
    // conversion. The limit keeps the input inside the 0 to 1 that the range expects.
    const auto& range = parameter->getNormalisableRange();
    const auto normalised = juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue());
    setParameterValue (id, range.snapToLegalValue (range.convertFrom0to1 (normalised)));
}

//==============================================================================
bool EditorController::isStemEnabled (StemProperties::Instrument stem) const
{
    if (auto* parameter = getParameter (getStemOnOffParameterID (stem).getParamID()))
        return parameter->getValue() > 0.5f;

    return false;
}

bool EditorController::isStemSoloed (StemProperties::Instrument stem) const
{
    for (const auto other : StemProperties::allInstruments)
        if (isStemEnabled (other) != (other == stem))
            return false;

    return true;
}

void EditorController::toggleStemSolo (StemProperties::Instrument stem)
{
    // Decided once before the loop, because the first write already changes what isStemSoloed
    // would answer.
    const auto allOn = isStemSoloed (stem);

    forEachInstrument ([this, stem, allOn] (StemProperties::Instrument other) {
        if (auto* parameter = getParameter (getStemOnOffParameterID (other).getParamID()))
        {
            // Each switch is a complete gesture of its own and never enters
            // parametersWithOpenGesture, so endParameterGestures does not end it a second time.
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (allOn || other == stem ? 1.0f : 0.0f);
            parameter->endChangeGesture();
        }
    });
}

//==============================================================================
void EditorController::rememberEditorSpec()
{
    // Read before the spin lock is taken, so a thread that is saving waits only for the copy.
    const auto spec = editor.getEditorSpec();
    const juce::SpinLock::ScopedLockType lock (knownSpecLock);
    knownSpec = spec;
}

void EditorController::storeEditorSize()
{
    // Off the message thread (a host saving from its own thread) the window is not touched: the size
    // it had when last seen is stored.
    if (! windowGone && isOnMessageThread())
        rememberEditorSpec();

    std::optional<EditorSpec> spec;
    {
        // Copied out so that the spin lock is released before the state lock is taken; the two are
        // never held together here.
        const juce::SpinLock::ScopedLockType lock (knownSpecLock);
        spec = knownSpec;
    }

    if (spec.has_value())
    {
        const juce::ScopedLock lock (processor.getStateLock());
        // A changed value calls valueTreePropertyChanged from inside this line, with the state
        // lock held. On the message thread that applies the size just stored once more. The null
        // undo manager keeps the write out of any undo history.
        uiState.setProperty (editorSpecId, EditorSpec::toVar (*spec), nullptr);
    }
}

void EditorController::restoreEditorSize()
{
    std::optional<EditorSpec> spec;

    if (uiState.hasProperty (editorSpecId))
        spec = EditorSpec::fromVar (uiState.getProperty (editorSpecId));
    else
        spec = processor.getSettings().getCustomUserEditorSpec();

    // Both sources pass through the same limit. No size at all stays empty and makes the window
    // take its design size.
    if (spec.has_value())
        spec = limitEditorSpec (*spec);

    editor.setEditorSpec (spec);
    // Reads the size back from the window instead of keeping spec, because the window's
    // constrainer may have changed it.
    rememberEditorSpec();
}

void EditorController::saveEditorSizeAsDefault() { processor.getSettings().setCustomUserEditorSpec (editor.getEditorSpec()); }
void EditorController::clearCustomUserEditorSpec() { processor.getSettings().setCustomUserEditorSpec (std::nullopt); }
bool EditorController::hasCustomUserEditorSpec() const { return processor.getSettings().getCustomUserEditorSpec().has_value(); }

void EditorController::setInvertedOutputMuted (bool shouldBeMuted)
{
    {
        // The inner scope releases the state lock before the processor is told to apply the new
        // value.
        const juce::ScopedLock lock (processor.getStateLock());
        processor.getValueTreeState().state.setProperty (invertedOutputMutedId, shouldBeMuted, nullptr);
    }
    processor.applyInvertedOutputMuted();
}

bool EditorController::isInvertedOutputMuted() const { return processor.isInvertedOutputMuted(); }

juce::String EditorController::getWrapperTypeName() const
{
    using P = juce::AudioProcessor;

    // There is no default case, so a compiler that checks enum switches can point out a type added
    // to the framework later.
    switch (processor.getAudioProcessor().wrapperType)
    {
        case P::wrapperType_Undefined: return "Undefined";
        case P::wrapperType_VST: return "VST";
        case P::wrapperType_VST3: return "VST3";
        case P::wrapperType_AudioUnit: return "AU";
        case P::wrapperType_AudioUnitv3: return "AUv3";
        case P::wrapperType_AAX: return "AAX";
        case P::wrapperType_Standalone: return "Standalone";
        case P::wrapperType_Unity: return "Unity";
        case P::wrapperType_LV2: return "LV2";
    }

    return {};
}

bool EditorController::hasInputSignal() const { return processor.hasInputSignal(); }

std::array<Model::Measurement, StemProperties::numInstruments> EditorController::getFrequencyAzimuthPoints()
{
    std::array<Model::Measurement, StemProperties::numInstruments> measurements;

    // The enum value serves as the array index, so the instruments have to be numbered from 0
    // without gaps. A stem with nothing ready keeps its default-constructed entry.
    for (const auto stem : StemProperties::allInstruments)
        if (auto measurement = processor.pullMeasurement (stem))
            measurements[static_cast<size_t> (stem)] = std::move (*measurement);

    return measurements;
}

//==============================================================================
void EditorController::parameterChanged (const juce::String& parameterID, float)
{
    // Compared with the id constants: nothing here allocates or locks, whichever thread calls.
    if (parameterID == ParameterIds::invert.getParamID() || parameterID == ParameterIds::bypass.getParamID())
    {
        // These two switches affect the dimming only; the rectangle stays as it is.
        dimmingUpdater.triggerAsyncUpdate();
        return;
    }

    std::atomic<bool>* flag = nullptr;

    if (parameterID == ParameterIds::freqLow.getParamID())
        flag = &freqLowChanged;
    else if (parameterID == ParameterIds::freqHigh.getParamID())
        flag = &freqHighChanged;
    else if (parameterID == ParameterIds::azimuthLeft.getParamID())
        flag = &azimuthLeftChanged;
    else if (parameterID == ParameterIds::azimuthRight.getParamID())
        flag = &azimuthRightChanged;
    else
        return;

    // Raised before the update is triggered, so the handler cannot run for this change and miss
    // it. The dimming is triggered as well, since it depends on whether there is a frame.
    flag->store (true);
    focusFrameUpdater.triggerAsyncUpdate();
    dimmingUpdater.triggerAsyncUpdate();
}

void EditorController::componentParentHierarchyChanged (juce::Component& component)
{
    // The hierarchy also changes when the window is taken off its parent; only a window that is
    // showing gets its size restored.
    if (component.isShowing())
        onUIIsBecomingVisible();
}

void EditorController::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Keeps knownSpec current after each resize, for a save from another thread or the destructor.
    // A mere move does not change the size.
    if (wasResized)
        rememberEditorSpec();
}

void EditorController::onUIIsBecomingVisible() { restoreEditorSize(); }

void EditorController::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property != editorSpecId)
        return;

    if (isOnMessageThread())
    {
        restoreEditorSize();
        return;
    }

    // A state saved or loaded on another thread: the window is resized on the message thread.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<EditorController> (this)] {
        if (auto* controller = weak.get())
            controller->restoreEditorSize();
    });
}

void EditorController::handleStateLoaded()
{
    // A refused chunk leaves the state tree as it was, and the window too: re-applying the stored size
    // would undo every resize since the last save.
    const auto state = processor.getValueTreeState().state;

    // ValueTree equality compares the shared node and not the contents, so a newly installed tree
    // counts as a load even when it holds the same values.
    if (state == stateAtLastLoad)
        return;

    stateAtLastLoad = state;

    // This runs on the thread that loads, so the window is left to the message thread. The
    // controller may be gone by then, hence the weak reference.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<EditorController> (this)] {
        if (auto* controller = weak.get())
            controller->restoreEditorSize();
    });
}
