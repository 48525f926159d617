#pragma once

#include "JuceHeaders.h"

#include <functional>

namespace tavrin
{
// A function run on the message thread. trigger() runs it at once when called there, otherwise it posts
// one delivery; triggers while a delivery is pending give one call.
class AsyncCallback : public juce::AsyncUpdater
{
public:
    explicit AsyncCallback (std::function<void()> callbackToRun);
    ~AsyncCallback() override;

    // From any thread. On the message thread a pending delivery is cancelled and the function runs now.
    void trigger();

private:
    void handleAsyncUpdate() override;

    std::function<void()> callback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AsyncCallback)
};
} // namespace tavrin
