/*
 * Holds a parameter value that comes from a source parameter until a local value has been stored.
 * Changes from the user interface and from the host share one store step, which drops
 * insignificant changes and schedules the listeners' notification on the message thread. Only user
 * changes during a gesture go back to the host. The adapter presents the same parameter to the
 * host, converting between real values and proportions from 0 to 1.
 */
#include "ui-toolkit/PlugParameter.h"

#include <cmath>

namespace tavrin
{
namespace
{
    // Thousandths, truncated towards zero, as the change test counts them.
    float thousandths (float v)
    {
        return std::trunc (1000.0f * v);
    }
} // namespace

PlugParameter::PlugParameter (const juce::String& nameToUse, juce::AudioProcessorParameter* sourceToUse, float defaultToUse,
                              const ScaleDescription& scaleToUse)
    : name (nameToUse), source (sourceToUse), defaultValue (defaultToUse), localValue (defaultToUse), scale (scaleToUse)
{
}

PlugParameter::~PlugParameter()
{
    // An AsyncUpdater must not be destroyed with an update pending, as the callback would reach a
    // dead object.
    cancelPendingUpdate();
}

float PlugParameter::getValue() const
{
    // The flag is stored after the value, so a reader that sees it also sees the value.
    if (hasLocalValue.load (std::memory_order_acquire))
        return localValue.load (std::memory_order_relaxed);

    return source != nullptr ? source->getValue() : defaultValue;
}

bool PlugParameter::storeLocalValue (float v)
{
    // Infinities and NaN are refused, and so are changes below the resolution: 0.1234 and 0.1239
    // both count as 123 thousandths, so the second is dropped.
    if (! std::isfinite (v) || thousandths (v) == thousandths (localValue.load (std::memory_order_relaxed)))
        return false;

    localValue.store (v, std::memory_order_relaxed);
    hasLocalValue.store (true, std::memory_order_release);

    // A polled parameter gets its notification from the polling thread, which compares the values
    // itself.
    if (! polled.load())
        triggerAsyncUpdate();

    return true;
}

void PlugParameter::setValue (float v)
{
    if (! storeLocalValue (v))
        return;

    // The host is told only between beginGesture() and endGesture(), and receives a proportion,
    // not the real value.
    if (auto* host = hostParameter.load(); connected.load() && gestureActive.load() && host != nullptr)
        host->setValueNotifyingHost (scale.valueToProportion (v));
}

void PlugParameter::setValueFromHost (float v)
{
    // Does not call the host back, so a value it sends is not echoed to it.
    storeLocalValue (v);
}

void PlugParameter::beginGesture()
{
    if (auto* host = hostParameter.load(); connected.load() && host != nullptr)
        host->beginChangeGesture();

    gestureActive = true;
}

void PlugParameter::endGesture()
{
    if (auto* host = hostParameter.load(); connected.load() && host != nullptr)
        host->endChangeGesture();

    gestureActive = false;
}

void PlugParameter::connect (juce::AudioProcessorParameter* host)
{
    hostParameter = host;
    connected = host != nullptr;
}

void PlugParameter::handleAsyncUpdate()
{
    listeners.call ([this] (Listener& l) { l.plugParameterChanged (*this); });
}

PlugParameterHostAdapter::PlugParameterHostAdapter (PlugParameter::Ptr parameterToUse) : parameter (std::move (parameterToUse))
{
    jassert (parameter != nullptr);
}

float PlugParameterHostAdapter::getValue() const
{
    return parameter->scale.valueToProportion (parameter->getValue());
}

void PlugParameterHostAdapter::setValue (float newValue)
{
    // While the user holds the control, host values are ignored so that they do not fight the
    // gesture.
    if (parameter->isGestureActive())
        return;

    parameter->setValueFromHost (parameter->scale.proportionToValue (newValue));
}

float PlugParameterHostAdapter::getDefaultValue() const
{
    return parameter->scale.valueToProportion (parameter->getDefaultValue());
}

juce::String PlugParameterHostAdapter::getName (int maximumStringLength) const
{
    // A negative length is treated as 0 and gives an empty name.
    return parameter->getName().substring (0, juce::jmax (0, maximumStringLength));
}

juce::String PlugParameterHostAdapter::getLabel() const
{
    return {};
}

float PlugParameterHostAdapter::getValueForText (const juce::String& text) const
{
    return text.getFloatValue();
}

bool PlugParameterHostAdapter::isAutomatable() const
{
    return parameter->isConnected();
}
} // namespace tavrin
