/*
 * Exercises work that has to run on the message thread but is requested by another thread. A test
 * either pumps the message loop while a worker calls in, or joins the worker without pumping, so
 * that the call runs into its time limit. The first group does this with callSync alone, the next
 * with a whole processor's preparation and release. The last two tests cover host detection and
 * the case in which the steps run on the calling thread instead.
 */
#include "CallSync.h"
#include "HostType.h"
#include "ProcessorTestSupport.h"
#include "SanitizerBuild.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

using namespace ProcessorTestSupport;
using namespace std::chrono_literals;

namespace
{
// Each of these tests blocks or pumps the message thread (the test's main thread) while another
// thread waits for it; the time-outs keep a regression from hanging the suite.
constexpr auto shortLimit = 200ms;

// Makes itself JUCE's current logger for as long as it lives, so that a test can search what was
// logged. The destructor sets the logger to null and does not restore an earlier one, so two of
// these must not overlap.
class CapturingLogger : public juce::Logger
{
public:
    CapturingLogger() { juce::Logger::setCurrentLogger (this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger (nullptr); }

    bool contains (const juce::String& text)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return messages.joinIntoString ("\n").contains (text);
    }

private:
    void logMessage (const juce::String& message) override
    {
        // Messages arrive on whichever thread logs them, such as the host threads below, while the
        // test reads them on the main thread.
        const std::lock_guard<std::mutex> lock (mutex);
        messages.add (message);
    }

    std::mutex mutex;
    juce::StringArray messages;
};

// Runs the function on a thread of its own while the message thread keeps dispatching. (The bound only
// keeps a fault from hanging the test: instrumented, 40 preparations take well over 20 s.)
template <typename Result>
Result onOtherThreadWhilePumping (std::function<Result()> function)
{
    // The async policy is needed: a deferred task would never report ready to wait_for, and get()
    // would then run it on the message thread itself.
    auto result = std::async (std::launch::async, std::move (function));
    const auto limit = std::chrono::milliseconds ((long long) TestSupport::slackMs (20000.0));
    EXPECT_TRUE (pumpUntil ([&] { return result.wait_for (0ms) == std::future_status::ready; }, limit));
    // An exception that escaped the function is rethrown here, on the test's thread.
    return result.get();
}

//==============================================================================
TEST (CallSync, RunsAtOnceOnTheMessageThread)
{
    // A default-constructed id stands for no thread, so the comparison fails if the call never
    // ran.
    auto ranOn = std::thread::id();
    EXPECT_EQ (callSync ([&] { ranOn = std::this_thread::get_id(); }), CallSyncOutcome::ran);
    EXPECT_EQ (ranOn, std::this_thread::get_id());
}

TEST (CallSync, RunsACallFromAnotherThreadOnTheMessageThread)
{
    auto ranOn = std::thread::id();
    const auto outcome = onOtherThreadWhilePumping<CallSyncOutcome> ([&] { return callSync ([&] { ranOn = std::this_thread::get_id(); }); });

    EXPECT_EQ (outcome, CallSyncOutcome::ran);
    EXPECT_EQ (ranOn, std::this_thread::get_id());
}

TEST (CallSync, HandsAnExceptionBackToTheCaller)
{
    const auto message = onOtherThreadWhilePumping<std::string> ([] {
        try
        {
            // The throw happens on the message thread while it dispatches, yet the catch below
            // sits on the worker: the exception has to cross over through callSync.
            callSync ([] { throw std::runtime_error ("from the message thread"); });
        }
        catch (const std::runtime_error& e)
        {
            return std::string (e.what());
        }
        // Reached only if callSync swallowed the exception; the empty string then fails the
        // comparison.
        return std::string();
    });

    EXPECT_EQ (message, "from the message thread");
}

TEST (CallSync, GivesUpOnAStuckMessageThreadAndNeverRunsTheCallLater)
{
    std::atomic<bool> ran { false };
    auto outcome = CallSyncOutcome::ran;
    const auto start = std::chrono::steady_clock::now();

    // The message thread waits for the caller: the classic deadlock.
    std::thread caller ([&] { outcome = callSync ([&] { ran = true; }, shortLimit); });
    // Joining blocks the message thread without dispatching anything, so the call can only end
    // through its 200 ms limit. The join also makes it sound to read outcome afterwards, as the
    // worker has finished writing it.
    caller.join();

    EXPECT_EQ (outcome, CallSyncOutcome::messageThreadUnresponsive);
    EXPECT_LT (std::chrono::steady_clock::now() - start, 5s);

    // Gives anything still queued its chance to be delivered. A call that was given up must not
    // run then, because its caller has returned and the variables it captured by reference may be
    // gone.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (ran);
}

TEST (CallSync, WaitsForAMessageThreadThatIsBusyWithOtherCalls)
{
    // Another instance builds its network on the message thread for longer than the limit, while this
    // call waits in the queue.
    auto busy = std::async (std::launch::async, [] { return callSync ([] { std::this_thread::sleep_for (3 * shortLimit); }); });
    // The 50 ms pause lets the busy call get in first. It sleeps for 600 ms, so this one waits
    // about 550 ms against a limit of 200 ms and must still run: time the message thread spends on
    // another call does not count as being stuck.
    auto waiting = std::async (std::launch::async, [] {
        std::this_thread::sleep_for (50ms);
        return callSync ([] {}, shortLimit);
    });

    // Pumping has to go on until both futures are ready, since each call needs the message thread
    // to be dispatched.
    EXPECT_TRUE (pumpUntil ([&] { return busy.wait_for (0ms) == std::future_status::ready
                                         && waiting.wait_for (0ms) == std::future_status::ready; },
                            20s));
    EXPECT_EQ (busy.get(), CallSyncOutcome::ran);
    EXPECT_EQ (waiting.get(), CallSyncOutcome::ran);
}

// While a worker holds the MessageManagerLock the message thread is held up, so a call posted to
// it could not be delivered before the limit. Holding the lock gives the same rights as being on
// that thread, so the function must run right where it is, on the worker. Pumping is still needed
// for the worker to obtain the lock at all.
TEST (CallSync, RunsAtOnceForACallerThatHoldsTheMessageManagerLock)
{
    auto ranOn = std::thread::id();
    auto callerId = std::thread::id();

    const auto outcome = onOtherThreadWhilePumping<CallSyncOutcome> ([&] {
        const juce::MessageManagerLock lock;
        callerId = std::this_thread::get_id();
        return callSync ([&] { ranOn = std::this_thread::get_id(); }, shortLimit);
    });

    EXPECT_EQ (outcome, CallSyncOutcome::ran);
    EXPECT_EQ (ranOn, callerId);
}

TEST (CallSync, RefusesAnEmptyFunction)
{
    // The braces turn into an empty std::function, which must be reported to the caller as calling
    // one would be.
    EXPECT_THROW (callSync ({}), std::bad_function_call);
}

//==============================================================================
class OffThreadPreparation : public ::testing::Test
{
protected:
    // Being a fixture member, it is set up before a test creates its processor and outlives it.
    TemporaryAppData appData;
};

TEST_F (OffThreadPreparation, PreparesFromAnotherThreadThroughTheMessageThread)
{
    TalvoSplitProcessor processor;
    onOtherThreadWhilePumping<bool> ([&] {
        processor.prepareToPlay (44100.0, 512);
        return true;
    });

    EXPECT_TRUE (processor.isPrepared());
    EXPECT_EQ (processor.getLatencySamples(), 10838);

    onOtherThreadWhilePumping<bool> ([&] {
        processor.releaseResources();
        return true;
    });
    EXPECT_FALSE (processor.isPrepared());
}

TEST_F (OffThreadPreparation, RepeatedPreparationsFromAnotherThreadNeverRaceTheMessageThread)
{
    // The graph may only change where it is rebuilt: a graph changed on the preparing thread while the
    // message thread rebuilds its processing order from it breaks either.
    TalvoSplitProcessor processor;
    onOtherThreadWhilePumping<bool> ([&] {
        // The rate changes on every turn, so no preparation repeats the one before it. The last
        // turn, i = 39, is odd and leaves the processor at 48000 Hz.
        for (int i = 0; i < 40; ++i)
            processor.prepareToPlay (i % 2 == 0 ? 44100.0 : 48000.0, 256);
        return true;
    });

    EXPECT_TRUE (processor.isPrepared());
    const auto input = makeNoise (2, 20000, 3);
    processor.setNonRealtime (true);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;

    // Runs 78 whole blocks, 19968 samples, and drops the remaining 32. The output is not compared;
    // the graph only has to survive being processed after all the rebuilds.
    for (int start = 0; start + 256 <= input.getNumSamples(); start += 256)
    {
        block.copyFrom (0, 0, input, 0, start, 256);
        block.copyFrom (1, 0, input, 1, start, 256);
        processor.processBlock (block, midi);
    }

    auto nodes = 0;

    // Ids 3 to 15 inclusive are 13 slots, so the count matches only if every one of them holds a
    // processor.
    for (juce::uint32 id = 3; id <= 15; ++id)
        nodes += processor.getNodeProcessor (juce::AudioProcessorGraph::NodeID (id)) != nullptr ? 1 : 0;

    EXPECT_EQ (nodes, 13);
}

TEST_F (OffThreadPreparation, WaitsWhileAnotherInstanceBuildsItsNetworkOnTheMessageThread)
{
    TalvoSplitProcessor processor;
    processor.setMessageThreadWaitLimit (shortLimit);

    // The message thread spends longer than the limit in another instance's preparation.
    auto other = std::async (std::launch::async, [] { return callSync ([] { std::this_thread::sleep_for (4 * shortLimit); }); });
    // Starts 50 ms into a sleep of 800 ms, so the preparation waits for about 750 ms, well over
    // the 200 ms limit, and must still complete.
    auto preparation = std::async (std::launch::async, [&] {
        std::this_thread::sleep_for (50ms);
        processor.prepareToPlay (44100.0, 512);
    });

    EXPECT_TRUE (pumpUntil ([&] { return other.wait_for (0ms) == std::future_status::ready
                                         && preparation.wait_for (0ms) == std::future_status::ready; },
                            20s));
    EXPECT_TRUE (processor.isPrepared());
    EXPECT_EQ (processor.getLatencySamples(), 10838);
}

TEST_F (OffThreadPreparation, AStuckMessageThreadLeavesTheProcessorUnpreparedAndSilentInsteadOfHanging)
{
    CapturingLogger logger;
    TalvoSplitProcessor processor;
    processor.setMessageThreadWaitLimit (shortLimit);

    std::thread host ([&] { processor.prepareToPlay (44100.0, 512); });
    host.join(); // the message thread waits for the preparing thread, as some hosts do

    EXPECT_FALSE (processor.isPrepared());
    EXPECT_TRUE (logger.contains ("did not respond"));

    // Lets late messages through first, so that the checks below would notice a graph built after
    // the preparation had been given up.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    auto block = makeNoise (2, 512, 1);
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
    // The block went in full of noise, so a magnitude of zero shows that processBlock cleared it
    // rather than leaving it untouched.
    EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);
    EXPECT_EQ (processor.getNodeProcessor (stemsNodeId), nullptr);

    // The next preparation that can reach the message thread succeeds.
    processor.prepareToPlay (44100.0, 512);
    EXPECT_TRUE (processor.isPrepared());
}

TEST_F (OffThreadPreparation, AStuckMessageThreadDuringARepreparationLeavesNoStaleGraphInUse)
{
    CapturingLogger logger;
    TalvoSplitProcessor processor;
    // Runs on the message thread itself and before the short limit is set, so there is a working
    // graph for the failed second preparation to leave behind.
    processor.prepareToPlay (44100.0, 512);
    ASSERT_TRUE (processor.isPrepared());

    // Neither the release of the old graph nor the new one's steps can run: the old graph, prepared for
    // another rate, must not go on producing audio.
    processor.setMessageThreadWaitLimit (shortLimit);
    std::thread host ([&] { processor.prepareToPlay (48000.0, 512); });
    host.join();

    EXPECT_FALSE (processor.isPrepared());
    // The two steps time out separately and each logs its own message, so a failed release does
    // not keep the reconfiguration from being tried.
    EXPECT_TRUE (logger.contains ("release step"));
    EXPECT_TRUE (logger.contains ("reconfiguration step"));

    juce::MidiBuffer midi;

    for (const auto bypassed : { false, true })
    {
        // Fresh noise for each turn, because the first turn leaves the block silent. Bypassed
        // processing must be silent too, not pass the input through.
        auto block = makeNoise (2, 512, 2);

        if (bypassed)
            processor.processBlockBypassed (block, midi);
        else
            processor.processBlock (block, midi);

        EXPECT_EQ (block.getMagnitude (0, 512), 0.0f) << bypassed;
    }

    // Asks for the same rate as the attempt that failed, which must not be mistaken for a
    // preparation already done.
    processor.prepareToPlay (48000.0, 512);
    EXPECT_TRUE (processor.isPrepared());
}

//==============================================================================
TEST (HostTypeSeam, NamesTheHostsWithRulesOfTheirOwn)
{
    using H = juce::PluginHostType;
    // The three flags exclude each other, and a host may have none. A specific Cubase such as
    // SteinbergCubase10_5 is not generic, whereas SteinbergNuendo3 counts together with the
    // generic entries.
    const struct
    {
        H::HostType type;
        bool waveLab, live, genericCubaseOrNuendo;
    } cases[] = {
        { H::SteinbergWavelab5, true, false, false },      { H::SteinbergWavelab6, true, false, false },
        { H::SteinbergWavelab7, true, false, false },      { H::SteinbergWavelab8, true, false, false },
        { H::SteinbergWavelabGeneric, true, false, false }, { H::AbletonLive6, false, true, false },
        { H::AbletonLive11, false, true, false },          { H::AbletonLiveGeneric, false, true, false },
        { H::SteinbergCubaseGeneric, false, false, true }, { H::SteinbergCubase10_5, false, false, false },
        { H::SteinbergNuendo3, false, false, true },       { H::SteinbergNuendoGeneric, false, false, true },
        { H::Reaper, false, false, false },                { H::UnknownHost, false, false, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (HostType::isWaveLab (c.type), c.waveLab) << c.type;
        EXPECT_EQ (HostType::isAbletonLive (c.type), c.live) << c.type;
        EXPECT_EQ (HostType::isGenericCubaseOrNuendo (c.type), c.genericCubaseOrNuendo) << c.type;
    }

    HostType::overrideForTests (H::BitwigStudio);
    EXPECT_EQ (HostType::get(), H::BitwigStudio);
    // An empty override returns to real detection. The override outlasts the test that sets it, so
    // each test has to clear it again.
    HostType::overrideForTests (std::nullopt);
    EXPECT_EQ (HostType::get(), juce::PluginHostType().type);
}

TEST_F (OffThreadPreparation, LiveHostingAnAudioUnitRunsTheStepsOnTheCallingThread)
{
    using H = juce::PluginHostType;
    using W = juce::AudioProcessor::WrapperType;

    // Both conditions are needed: Live with a VST3 wrapper, or an Audio Unit in another host,
    // still goes through the message thread.
    const struct
    {
        H::HostType host;
        W wrapper;
        bool onCallingThread;
    } cases[] = {
        { H::AbletonLive11, W::wrapperType_AudioUnit, true },
        { H::AbletonLiveGeneric, W::wrapperType_AudioUnit, true },
        { H::AbletonLive11, W::wrapperType_VST3, false },
        { H::Reaper, W::wrapperType_AudioUnit, false },
    };

    for (const auto& c : cases)
    {
        HostType::overrideForTests (c.host);

        {
            // JUCE's processor constructor picks up this type, so it must be set before the
            // processor is created. It is set back right afterwards so that later processors do
            // not inherit it.
            juce::AudioProcessor::setTypeOfNextNewPlugin (c.wrapper);
            TestProcessor processor;
            juce::AudioProcessor::setTypeOfNextNewPlugin (W::wrapperType_Undefined);
            auto ranOn = std::thread::id();
            auto callerId = std::thread::id();
            auto outcome = CallSyncOutcome::ran;

            std::thread caller ([&] {
                callerId = std::this_thread::get_id();
                outcome = runOnMessageThreadIfNeeded (processor, [&] { ranOn = std::this_thread::get_id(); }, shortLimit);
            });
            // The message thread is blocked here, so a step can succeed only by running on the
            // caller; one sent to the message thread times out.
            caller.join();

            EXPECT_EQ (outcome, c.onCallingThread ? CallSyncOutcome::ran : CallSyncOutcome::messageThreadUnresponsive) << c.host;
            // When the step timed out, ranOn is still the id of no thread and so differs from
            // callerId.
            EXPECT_EQ (ranOn == callerId, c.onCallingThread) << c.host;
        }

        HostType::overrideForTests (std::nullopt);
        // Clears out any message a given-up call left in the queue before the next case begins.
        // The processor and the captured locals are gone by now, so a step that ran late would
        // touch dead objects.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
}
} // namespace
