#pragma once

#include "ui-toolkit/layout/LayoutMessages.h"

namespace tavrin::test
{
// Collects the layout engine's problem lines while it exists, in place of the debug output.
struct CapturedMessages
{
    CapturedMessages() : previous (Layout::setMessageHandler ([this] (const juce::String& m) { lines.add (m); })) {}
    ~CapturedMessages() { Layout::setMessageHandler (previous); }

    juce::StringArray lines;
    Layout::MessageHandler previous;
};
} // namespace tavrin::test
