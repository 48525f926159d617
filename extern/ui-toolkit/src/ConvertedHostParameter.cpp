/*
 * Keeps a host parameter as an atomic normalised value from 0 to 1 and presents it in plain units
 * through an optional converter; without one, both scales are the same. setValue() stores a change
 * and triggers an async update, and handleAsyncUpdate() later passes listeners the plain value
 * current at that moment. Several quick changes can therefore end in one notification.
 */
#include "ui-toolkit/ConvertedHostParameter.h"

#include <cmath>

namespace tavrin
{
ConvertedHostParameter::ConvertedHostParameter (std::unique_ptr<Converter> converterToUse, const juce::String& nameToUse,
                                                const juce::String& labelToUse, float defaultPlain, bool isAutomatable,
                                                int steps)
    : converter (std::move (converterToUse)),
      name (nameToUse),
      label (labelToUse),
      defaultPlainValue (defaultPlain),
      automatable (isAutomatable),
      numSteps (steps),
      value (0.0f)
{
    value = getDefaultValue();
}

ConvertedHostParameter::~ConvertedHostParameter()
{
    // A callback still queued would otherwise reach a destroyed object.
    cancelPendingUpdate();
}

float ConvertedHostParameter::toPlain (float normalised) const
{
    return converter != nullptr ? converter->toPlain (normalised) : normalised;
}

float ConvertedHostParameter::toNormalised (float plain) const
{
    return converter != nullptr ? converter->toNormalised (plain) : plain;
}

void ConvertedHostParameter::setValue (float x)
{
    // A count of n drops exactly the next n calls.
    for (auto count = ignoreCount.load(); count > 0;)
        if (ignoreCount.compare_exchange_weak (count, count - 1))
            return;

    // A value that is not a number would stick: it compares unequal to everything.
    const auto clamped = std::isnan (x) ? 0.0f : juce::jlimit (0.0f, 1.0f, x);

    // exchange() returns the old value, so setting 1.3 while the value is already 1 notifies
    // nobody.
    if (value.exchange (clamped) == clamped)
        return;

    changed = true;
    triggerAsyncUpdate();
}

float ConvertedHostParameter::getDefaultValue() const
{
    const auto normalised = toNormalised (defaultPlainValue);
    return std::isnan (normalised) ? 0.0f : juce::jlimit (0.0f, 1.0f, normalised);
}

int ConvertedHostParameter::getNumSteps() const
{
    // Zero means no fixed steps and is reported as the largest int, JUCE's default for a
    // continuous parameter.
    return numSteps != 0 ? numSteps : 0x7FFFFFFF;
}

juce::String ConvertedHostParameter::getName (int maximumStringLength) const
{
    return name.substring (0, juce::jmax (0, maximumStringLength));
}

juce::String ConvertedHostParameter::getLabel() const
{
    return label;
}

float ConvertedHostParameter::getValueForText (const juce::String& text) const
{
    // Text without a number reads as 0. The result is not clamped here; setValue() does that.
    return toNormalised (text.getFloatValue());
}

juce::String ConvertedHostParameter::getText (float normalisedValue, int maximumStringLength) const
{
    const juce::String text (toPlain (normalisedValue));
    // A length of zero or less means no limit here, whereas getName() returns an empty string for
    // it.
    return maximumStringLength > 0 ? text.substring (0, maximumStringLength) : text;
}

float ConvertedHostParameter::getPlainValue() const
{
    return toPlain (getValue());
}

void ConvertedHostParameter::handleAsyncUpdate()
{
    const auto plain = getPlainValue();
    listeners.call ([this, plain] (Listener& l) { l.convertedParameterChanged (*this, plain); });
}
} // namespace tavrin
