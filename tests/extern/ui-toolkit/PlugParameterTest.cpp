/*
 * Checks how parameter values travel between a plug-in, its host and its listeners. A
 * PlugParameter holds a plain value and reads from a source or writes to a connected host,
 * PlugParameterHostAdapter shows it to the host on a 0 to 1 scale, and ConvertedHostParameter does
 * its own conversion. Sets take effect at once, but listeners hear of them later on the message
 * thread, so the tests read values directly and pump messages before counting calls. The later
 * tests repeat this with a host thread and a polling thread running alongside.
 */
#include "UiTestHarness.h"

#include "ui-toolkit/ConvertedHostParameter.h"
#include "ui-toolkit/PlugParameter.h"
#include "ui-toolkit/PlugParameterChangeAndNotifyThread.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace tavrin
{
namespace
{
    // A host parameter that keeps its value in an atomic and counts what reaches it.
    class FakeParameter : public juce::AudioProcessorParameter, private juce::AudioProcessorParameter::Listener
    {
    public:
        // Listens to itself, so notified counts sets that were announced to listeners. A bare
        // setValue stores the number and leaves the counter alone.
        explicit FakeParameter (float initial = 0.0f) : value (initial) { addListener (this); }
        ~FakeParameter() override { removeListener (this); }

        float getValue() const override { return value.load(); }
        void setValue (float v) override { value = v; }
        float getDefaultValue() const override { return 0.0f; }
        juce::String getName (int) const override { return "fake"; }
        juce::String getLabel() const override { return {}; }
        float getValueForText (const juce::String& t) const override { return t.getFloatValue(); }

        std::atomic<float> value;
        std::atomic<int> notified { 0 }, gestureBegins { 0 }, gestureEnds { 0 };

    private:
        void parameterValueChanged (int, float) override { ++notified; }
        void parameterGestureChanged (int, bool starting) override { ++(starting ? gestureBegins : gestureEnds); }
    };

    struct CountingListener : PlugParameter::Listener
    {
        void plugParameterChanged (PlugParameter&) override
        {
            // Once false it stays false, so a single call on a wrong thread is still visible at
            // the end.
            onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
            ++calls;
        }
        std::atomic<int> calls { 0 };
        bool onMessageThread = true;
    };

    // Plain values -60 .. 0 (dB, say) on the host's 0 .. 1.
    ScaleDescription decibels() { return ScaleDescription (-60.0f, 0.0f); }

    using PlugParameterTest = test::UiTest;

    TEST_F (PlugParameterTest, ChangesFinerThanThreeDecimalsAreIgnored)
    {
        FakeParameter source (0.25f);
        PlugParameter::Ptr p = new PlugParameter ("Gain", &source, 0.0f, ScaleDescription (0.0f, 1.0f));
        CountingListener listener;
        p->addListener (&listener);
        EXPECT_EQ (p->getValue(), 0.25f) << "reads through to the source until set";

        struct Step
        {
            float set;
            float expected;
        };

        // Thousandths truncated towards zero: 0.1234 and 0.1239 are both 123, 0.1244 is 124; -0.0009 is
        // 0 like the default, so the source still shows through.
        const Step steps[] { { -0.0009f, 0.25f }, { 0.1234f, 0.1234f }, { 0.1239f, 0.1234f }, { 0.1244f, 0.1244f },
                             { std::numeric_limits<float>::quiet_NaN(), 0.1244f },
                             { std::numeric_limits<float>::infinity(), 0.1244f }, { -0.5f, -0.5f } };
        // Counts the steps that really altered the value: to 0.1234, to 0.1244 and to -0.5, so 3
        // in all. That is the upper limit for listener calls, since several sets may share one
        // update.
        int changes = 0;

        for (const auto& s : steps)
        {
            const auto before = p->getValue();
            p->setValue (s.set);
            EXPECT_EQ (p->getValue(), s.expected) << "set " << s.set;
            changes += p->getValue() != before ? 1 : 0;
        }

        // Waits for the first update; the pump after it delivers any others before the count is
        // compared.
        ASSERT_TRUE (pumpUntil ([&] { return listener.calls.load() > 0; }));
        pumpMessages();
        EXPECT_GE (listener.calls.load(), 1);
        EXPECT_LE (listener.calls.load(), changes) << "updates coalesce";
        EXPECT_TRUE (listener.onMessageThread);
        p->removeListener (&listener);
    }

    // A set is forwarded to the host only when a host is connected and a gesture is open. Each
    // condition is first tried without the other.
    TEST_F (PlugParameterTest, SetsReachTheHostOnlyWhileConnectedAndInsideAGesture)
    {
        FakeParameter host;
        PlugParameter::Ptr p = new PlugParameter ("Gain", nullptr, -6.0f, decibels());
        EXPECT_EQ (p->getValue(), -6.0f) << "the default without a source";

        p->beginGesture();
        p->setValue (-30.0f);
        EXPECT_EQ (host.notified.load(), 0) << "not connected";
        p->endGesture();

        p->connect (&host);
        EXPECT_TRUE (p->isConnected());
        // Connected but outside a gesture: the local value changes and the host hears nothing.
        p->setValue (-20.0f);
        EXPECT_EQ (host.notified.load(), 0) << "no gesture";

        p->beginGesture();
        EXPECT_TRUE (p->isGestureActive());
        p->setValue (-15.0f);
        EXPECT_EQ (host.notified.load(), 1);
        // The host receives the scaled value: -15 on the range -60 to 0 is (-15 + 60) / 60 = 0.75.
        EXPECT_FLOAT_EQ (host.getValue(), 0.75f);
        p->endGesture();
        EXPECT_FALSE (p->isGestureActive());
        // The first gesture was over before the host was connected, so only the second one shows
        // up.
        EXPECT_EQ (host.gestureBegins.load(), 1);
        EXPECT_EQ (host.gestureEnds.load(), 1);

        p->connect (nullptr);
        EXPECT_FALSE (p->isConnected());
    }

    TEST_F (PlugParameterTest, TheHostAdapterShowsTheScaledValueAndIsIgnoredDuringAGesture)
    {
        FakeParameter host;
        PlugParameter::Ptr p = new PlugParameter ("Output gain", nullptr, -15.0f, decibels());
        PlugParameterHostAdapter adapter (p);

        EXPECT_FLOAT_EQ (adapter.getDefaultValue(), 0.75f);
        EXPECT_FLOAT_EQ (adapter.getValue(), 0.75f);
        // The argument is the longest length the host accepts, so the name is cut to 6 characters;
        // at 100 it fits whole.
        EXPECT_EQ (adapter.getName (6), "Output");
        EXPECT_EQ (adapter.getName (100), "Output gain");
        EXPECT_EQ (adapter.getLabel(), "");
        EXPECT_FLOAT_EQ (adapter.getValueForText ("0.5"), 0.5f);
        EXPECT_FALSE (adapter.isAutomatable());

        // The host's 0.5 becomes -60 + 0.5 x 60 = -30 in the parameter.
        adapter.setValue (0.5f);
        EXPECT_FLOAT_EQ (p->getValue(), -30.0f);

        p->connect (&host);
        EXPECT_TRUE (adapter.isAutomatable());
        p->beginGesture();
        // While the user holds the control, the host's value must not pull it away, so this set is
        // dropped and -30 stays.
        adapter.setValue (0.0f);
        EXPECT_FLOAT_EQ (p->getValue(), -30.0f);
        p->endGesture();

        // The host's set is not forwarded back to it.
        adapter.setValue (1.0f);
        EXPECT_FLOAT_EQ (p->getValue(), 0.0f);
        EXPECT_EQ (host.notified.load(), 0);
    }

    // plain = -60 + 60 x normalised.
    struct DecibelConverter : ConvertedHostParameter::Converter
    {
        float toPlain (float n) const override { return -60.0f + 60.0f * n; }
        float toNormalised (float plain) const override { return (plain + 60.0f) / 60.0f; }
    };

    // Clamping happens on the 0 to 1 scale, after the conversion. The default of -12 dB is (-12 +
    // 60) / 60 = 0.8 for the host.
    TEST_F (PlugParameterTest, TheConvertedParameterClampsConvertsAndReportsSteps)
    {
        ConvertedHostParameter p (std::make_unique<DecibelConverter>(), "Level", "dB", -12.0f);
        EXPECT_FLOAT_EQ (p.getDefaultValue(), 0.8f);
        EXPECT_FLOAT_EQ (p.getValue(), 0.8f);
        // No step count was given, so this is JUCE's own default for a continuous parameter.
        EXPECT_EQ (p.getNumSteps(), 0x7FFFFFFF);
        EXPECT_EQ (ConvertedHostParameter (nullptr, "n", "", 0.0f, true, 5).getNumSteps(), 5);
        EXPECT_EQ (p.getName (3), "Lev");
        EXPECT_EQ (p.getLabel(), "dB");
        EXPECT_FLOAT_EQ (p.getValueForText ("-30"), 0.5f);
        EXPECT_EQ (p.getText (0.5f, 100), "-30");
        EXPECT_EQ (p.getText (0.25f, 3), "-45");

        // The default is clamped to the host's range too.
        EXPECT_FLOAT_EQ (ConvertedHostParameter (std::make_unique<DecibelConverter>(), "n", "", 20.0f).getDefaultValue(), 1.0f);

        struct Case
        {
            float set, value;
            bool changed;
        };

        // The rows run in order on one parameter, starting from 0.8. Setting 0.5 twice reports a
        // change just the first time, and NaN leaves the 0 from the row before it.
        for (const auto& c : { Case { 0.5f, 0.5f, true }, Case { 0.5f, 0.5f, false }, Case { 1.5f, 1.0f, true },
                               Case { -2.0f, 0.0f, true }, Case { std::numeric_limits<float>::quiet_NaN(), 0.0f, false } })
        {
            p.setValue (c.set);
            EXPECT_EQ (p.getValue(), c.value) << c.set;
            // Reading the flag clears it, so each row sees the effect of its own set alone.
            EXPECT_EQ (p.getAndClearChanged(), c.changed) << c.set;
        }

        struct Listener : ConvertedHostParameter::Listener
        {
            void convertedParameterChanged (ConvertedHostParameter&, float plain) override { values.push_back (plain); }
            std::vector<float> values;
        } listener;
        p.addListener (&listener);
        p.setValue (0.25f);
        // The new value can be read straight away, while the listener gets it only once messages
        // are pumped.
        EXPECT_FLOAT_EQ (p.getPlainValue(), -45.0f);
        ASSERT_TRUE (pumpUntil ([&] { return ! listener.values.empty(); }));
        EXPECT_FLOAT_EQ (listener.values.back(), -45.0f);
        p.removeListener (&listener);
    }

    TEST_F (PlugParameterTest, AnIgnoreCountOfNIgnoresExactlyNCalls)
    {
        for (const int n : { 0, 1, 2, 3, 7 })
        {
            ConvertedHostParameter p (nullptr, "n", "", 0.0f);
            p.ignoreNextChanges (n);
            int applied = 0;

            // Makes three calls more than are ignored, so the end of the count is tested as well
            // as its length.
            for (int call = 1; call <= n + 3; ++call)
            {
                const auto before = p.getValue();
                // Every call sets a new value above the starting 0, so a set that was applied
                // shows as a change. The largest is call 10 for n = 7, which gives 0.625 and stays
                // clear of the clamp at 1.
                p.setValue ((float) call / 16.0f);
                applied += p.getValue() != before ? 1 : 0;
                EXPECT_EQ (p.getValue() != before, call > n) << "n = " << n << ", call " << call;
            }

            EXPECT_EQ (applied, 3) << "n = " << n;
            EXPECT_EQ (p.getIgnoreCount(), 0);
        }
    }

    // The count must stay exact when the sets come from another thread: 2000 calls with 500
    // ignored leave 1500 applied.
    TEST_F (PlugParameterTest, IgnoredCountsHoldForSetsFromAHostThread)
    {
        ConvertedHostParameter p (nullptr, "n", "", 0.0f);
        constexpr int ignored = 500, calls = 2000;
        p.ignoreNextChanges (ignored);
        std::atomic<int> applied { 0 };
        std::atomic<bool> done { false };

        std::thread host ([&] {
            for (int i = 1; i <= calls; ++i)
            {
                // Alternates 0.75 and 0.25 so that each applied set differs from the last. Call
                // 501, the first to be applied, moves the value from 0 to 0.75.
                const auto v = (float) (i % 2 == 0 ? 0.25 : 0.75);
                // This thread is the only writer, so comparing the value before and after its own
                // set is reliable.
                const auto before = p.getValue();
                p.setValue (v);
                applied += p.getValue() != before ? 1 : 0;
            }

            done = true;
        });

        // The message thread meanwhile reads what the host writes.
        while (! done.load())
        {
            (void) p.getValue();
            (void) p.getAndClearChanged();
        }

        host.join();
        EXPECT_EQ (applied.load(), calls - ignored);
        // Lets updates still queued from the sets run while the parameter exists.
        pumpMessages();
    }

    // The poller on its own thread, the parameter's source and local value written by the test's
    // (message) thread and by a host thread meanwhile. Under ThreadSanitizer a plain field shared between
    // them fails the run.
    TEST_F (PlugParameterTest, ThePollerNoticesChangesInTheHundredthsAndNotifiesOnTheMessageThread)
    {
        FakeParameter source (0.5f);
        PlugParameter::Ptr p = new PlugParameter ("Watched", &source, 0.0f, ScaleDescription (0.0f, 1.0f));
        // 0.003 is 0 in hundredths, the same as the value the poller starts from, so this
        // parameter should never look changed.
        PlugParameter::Ptr quiet = new PlugParameter ("Quiet", nullptr, 0.003f, ScaleDescription (0.0f, 1.0f));
        CountingListener listener, quietListener, lateListener;
        p->addListener (&listener);
        quiet->addListener (&quietListener);

        PlugParameterChangeAndNotifyThread poller (2);
        poller.addParameter (p);
        poller.addParameter (quiet);
        EXPECT_TRUE (p->isPolled());
        poller.startThread();

        // First sight: 0.5 against nothing (0).
        ASSERT_TRUE (pumpUntil ([&] { return listener.calls.load() == 1; }));

        // 0.501 to 0.509 stays in the same hundredth: unnoticed.
        source.value = 0.501f;
        // Pumps for a fixed time, since an absent notification can't be waited for.
        pumpMessages (60);
        source.value = 0.509f;
        pumpMessages (60);
        EXPECT_EQ (listener.calls.load(), 1);

        // A local value set on the message thread is the poller's to notice (no update of its own).
        p->setValue (0.52f);
        // 0.52 is in another hundredth than the 0.50 last noticed, so exactly one more call is
        // due.
        ASSERT_TRUE (pumpUntil ([&] { return listener.calls.load() == 2; }));
        EXPECT_TRUE (listener.onMessageThread);

        // A parameter added while the thread runs gets its own slot: the quiet one, whose value
        // (0.003) rounds to the 0 it is first compared with, is never notified.
        PlugParameter::Ptr late = new PlugParameter ("Late", nullptr, 0.7f, ScaleDescription (0.0f, 1.0f));
        late->addListener (&lateListener);
        poller.addParameter (late);
        ASSERT_TRUE (pumpUntil ([&] { return lateListener.calls.load() == 1; }));
        // Leaves the poller time for further rounds, which would show up as a second call for the
        // late parameter or a first one for the quiet one.
        pumpMessages (60);
        EXPECT_EQ (quietListener.calls.load(), 0);
        EXPECT_EQ (lateListener.calls.load(), 1);

        // A host thread sets and reads through the adapter while the message thread runs gestures and
        // sets; the poller reads throughout.
        PlugParameterHostAdapter adapter (p);
        std::atomic<bool> stop { false };
        std::thread host ([&] {
            for (int i = 0; ! stop.load(); ++i)
            {
                // Runs through 0.00 to 0.99 over and over. Sets that fall inside one of the
                // message thread's gestures are ignored by the adapter.
                adapter.setValue ((float) (i % 100) / 100.0f);
                (void) adapter.getValue();
                (void) adapter.isAutomatable();
            }
        });

        for (int i = 0; i < 200; ++i)
        {
            p->beginGesture();
            p->setValue ((float) (i % 50) / 50.0f);
            p->endGesture();

            // Pumps after every twentieth gesture, so updates are delivered during the contest as
            // well as after it.
            if (i % 20 == 0)
                pumpMessages (1);
        }

        stop = true;
        // The host thread uses the adapter and the stop flag, both locals here, so it must have
        // ended before they go out of scope.
        host.join();

        poller.stopThread (1000);
        // Stopping the thread hands its parameters back: none counts as polled any longer and the
        // list is empty.
        EXPECT_FALSE (p->isPolled());
        EXPECT_FALSE (late->isPolled());
        EXPECT_EQ (poller.getNumParameters(), 0);
        // Delivers notifications still queued from the poller, so the count taken below isn't
        // raised by an old one.
        pumpMessages();
        EXPECT_TRUE (listener.onMessageThread);

        // Unpolled again, the parameter notifies by itself.
        const auto before = listener.calls.load();
        p->setValue (0.9f);
        ASSERT_TRUE (pumpUntil ([&] { return listener.calls.load() > before; }));

        // p and quiet were declared before their listeners and so outlive them; the listeners have
        // to be removed before they are destroyed.
        p->removeListener (&listener);
        quiet->removeListener (&quietListener);
        late->removeListener (&lateListener);
    }

    // The thread is never started, so the release has to come from the poller's destructor and not
    // from its run ending.
    TEST_F (PlugParameterTest, APollerThatNeverRanReleasesItsParameters)
    {
        PlugParameter::Ptr p = new PlugParameter ("p", nullptr, 0.0f, ScaleDescription (0.0f, 1.0f));
        {
            PlugParameterChangeAndNotifyThread poller (10);
            poller.addParameter (p);
            EXPECT_TRUE (p->isPolled());
        }
        EXPECT_FALSE (p->isPolled());
        // Only p itself still refers to the parameter, so the poller dropped its reference along
        // with the polled mark.
        EXPECT_EQ (p->getReferenceCount(), 1);
    }
} // namespace
} // namespace tavrin
