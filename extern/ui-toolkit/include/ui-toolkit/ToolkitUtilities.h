#pragma once

#include "JuceHeaders.h"

#include <functional>
#include <utility>

namespace tavrin
{
// To the framework's current logger, or to the debug output when none is set.
void writeToLog (const juce::String& text);

// Removes the component's own look-and-feel, if it has one that still exists; the framework then
// repaints it and tells it and its children of the change.
void clearLookAndFeel (juce::Component& component);

// Forwards each call to the first of two callbacks that is set; with neither set the call throws
// std::bad_function_call.
template <typename Argument>
class CallbackFallback
{
public:
    using Callback = std::function<void (Argument)>;

    CallbackFallback() = default;
    CallbackFallback (Callback firstChoice, Callback fallback)
        : first (std::move (firstChoice)), second (std::move (fallback))
    {
    }

    void operator() (Argument argument) const
    {
        if (first)
            first (std::forward<Argument> (argument));
        else
            second (std::forward<Argument> (argument)); // throws when empty too
    }

    Callback first;
    Callback second;
};
} // namespace tavrin
