#include "ui-toolkit/AsyncCallback.h"

namespace tavrin
{
AsyncCallback::AsyncCallback (std::function<void()> callbackToRun) : callback (std::move (callbackToRun))
{
}

AsyncCallback::~AsyncCallback()
{
    cancelPendingUpdate();
}

void AsyncCallback::trigger()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager != nullptr && messageManager->isThisTheMessageThread())
    {
        cancelPendingUpdate();
        handleAsyncUpdate();
        return;
    }

    // The framework clears the pending mark itself when the post fails.
    triggerAsyncUpdate();
}

void AsyncCallback::handleAsyncUpdate()
{
    if (callback)
        callback();
}
} // namespace tavrin
