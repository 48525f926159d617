/*
 * Sends problem messages to one shared handler, or to the JUCE debug output while none is set;
 * installing a handler returns the previous one for later restoring.
 */
#include "ui-toolkit/layout/LayoutMessages.h"

namespace tavrin::Layout
{
namespace
{
    MessageHandler& currentHandler()
    {
        static MessageHandler handler;
        return handler;
    }
} // namespace

void reportProblem (const juce::String& message)
{
    if (auto& handler = currentHandler())
        handler (message);
    else
        juce::Logger::outputDebugString (message);
}

MessageHandler setMessageHandler (MessageHandler handler)
{
    return std::exchange (currentHandler(), std::move (handler));
}
} // namespace tavrin::Layout
