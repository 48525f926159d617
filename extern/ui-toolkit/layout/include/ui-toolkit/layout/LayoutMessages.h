#pragma once

#include "ui-toolkit/JuceHeaders.h"

#include <functional>

namespace tavrin::Layout
{
// Every problem the layout engine finds is one line through here. By default it goes to
// juce::Logger::outputDebugString (standard error on Linux); a handler replaces that, for tests.
// Message thread only.
void reportProblem (const juce::String& message);

using MessageHandler = std::function<void (const juce::String&)>;

// Installs a handler (an empty one restores the default) and returns the previous one.
MessageHandler setMessageHandler (MessageHandler handler);
} // namespace tavrin::Layout
