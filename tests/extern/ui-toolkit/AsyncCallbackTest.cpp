/*
 * Checks when a callback runs: at once if triggered on the message thread, otherwise by a posted
 * message that needs the queue to be pumped. Several triggers before delivery merge into one call,
 * and a direct run or the destructor discards what is pending.
 */
#include "UiTestHarness.h"

#include "ui-toolkit/AsyncCallback.h"

#include <atomic>
#include <thread>

namespace tavrin
{
namespace
{
    using AsyncCallbackTest = test::UiTest;

    TEST_F (AsyncCallbackTest, TriggerOnTheMessageThreadRunsAtOnceAndDropsThePendingDelivery)
    {
        int calls = 0;
        AsyncCallback callback ([&calls] { ++calls; });

        callback.triggerAsyncUpdate();
        EXPECT_EQ (calls, 0);
        callback.trigger();
        EXPECT_EQ (calls, 1);
        EXPECT_FALSE (callback.isUpdatePending());
        pumpMessages();
        EXPECT_EQ (calls, 1);
    }

    TEST_F (AsyncCallbackTest, TriggersFromAnotherThreadArePostedAndCoalesced)
    {
        std::atomic<int> calls { 0 };
        std::atomic<bool> ranOnMessageThread { true };
        AsyncCallback callback ([&] {
            ranOnMessageThread = ranOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
            ++calls;
        });

        std::thread other ([&callback] {
            for (int i = 0; i < 5; ++i)
                callback.trigger();
        });
        other.join();

        // The test itself occupies the message thread and has not pumped yet, so the five triggers
        // can only be waiting.
        EXPECT_EQ (calls.load(), 0);
        ASSERT_TRUE (pumpUntil ([&] { return calls.load() > 0; }));
        // Pumping again after the first call gives a surplus delivery the chance to show up.
        pumpMessages();
        EXPECT_EQ (calls.load(), 1);
        EXPECT_TRUE (ranOnMessageThread.load());
    }

    TEST_F (AsyncCallbackTest, DestructionCancelsAPendingDeliveryAndAnEmptyFunctionIsNotCalled)
    {
        // Declared outside the block so that a late delivery could still be counted.
        int calls = 0;
        {
            AsyncCallback callback ([&calls] { ++calls; });
            callback.triggerAsyncUpdate();
        }
        pumpMessages();
        EXPECT_EQ (calls, 0);

        AsyncCallback empty (nullptr);
        empty.trigger();
        empty.triggerAsyncUpdate();
        pumpMessages();
    }
} // namespace
} // namespace tavrin
