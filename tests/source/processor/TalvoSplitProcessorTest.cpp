/*
 * Runs the complete TalvoSplitProcessor as a host would: choose a bus layout, set parameters,
 * prepare, then push synthetic audio through in blocks and compare the result with the input
 * shifted by the reported latency. Bypass and pass-through have to match that shifted input
 * exactly, while the separated path gets a small tolerance because the stems are summed again.
 * Layouts and most parameters are set before prepare, which builds the graph; a further prepare
 * gives fresh nodes and so separates one run from the next. Other tests look at the graph's node
 * ids, latency reports, logging, refused preparations and the shared look and feel.
 */
#include "GainProcessor.h"
#include "HostType.h"
#include "ProcessorTestSupport.h"
#include "StemsProcessor.h"
#include "StereoSeparationProcessor.h"
#include "TalvoSplitLookAndFeel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace ProcessorTestSupport;

namespace
{
constexpr double rate = 44100.0;
// The latency counts one Focus EQ node although each stem has its own, because the stems run side
// by side: 6742 + 4096 = 10838.
constexpr int latencyAt44100 = 10838; // the stems node's 6742 plus one Focus EQ node's 4096

// Every stem of the test model is a quarter of the engine's reconstruction of the dithered input, which
// the engine's own tests bound by 3.05e-5 for tones; four quarters add up to that reconstruction within
// a few float roundings of the signal's magnitude (0.6, so about 2e-7). The stems are only that close
// from the first frame (4096 samples) after the one that holds the input's start.
constexpr float sumTolerance = 4.0e-5f;
// 10838 + 4096 = 14934, the position from which separated output is compared. The shortest renders
// checked this way are 2 * latencyAt44100 = 21676 samples long, which leaves 6742 samples beyond
// it.
constexpr int settled = latencyAt44100 + 4096;

using Layout = juce::AudioProcessor::BusesLayout;

// There are two output buses here even when the inverted one is disabled, which matches the
// processor's normal bus count. JUCE refuses a layout whose bus count differs before it asks the
// processor about it.
Layout makeLayout (juce::AudioChannelSet input, juce::AudioChannelSet output, juce::AudioChannelSet inverted)
{
    Layout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    layout.outputBuses.add (inverted);
    return layout;
}

// The application data folder sits in the base class so that it is constructed before, and
// destroyed after, the processor held by the derived fixture or created in a test body.
class ProcessorTest : public ::testing::Test
{
protected:
    TemporaryAppData appData;
};

class PreparedProcessor : public ProcessorTest
{
protected:
    // Offline, as a host renders a mixdown: the stems node then waits for its worker, so every run
    // of the same input gives the same stems.
    void prepare (double sampleRate = rate, int blockSize = 512)
    {
        // The offline flag is set before prepareToPlay so that it already holds when the graph is
        // built.
        processor.setNonRealtime (true);
        processor.prepareToPlay (sampleRate, blockSize);
        // ASSERT_TRUE returns from this helper and not from the test that called it, so after a
        // failed preparation the test continues with the failure recorded.
        ASSERT_TRUE (processor.isPrepared());
    }

    // To be called before prepare, since the layout decides which buses the graph is built for.
    // Afterwards blocks have four channels: 0 and 1 are "Output", 2 and 3 are "InvOut".
    void enableInvertedOutput()
    {
        ASSERT_TRUE (processor.setBusesLayout (makeLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(),
                                                           juce::AudioChannelSet::stereo())));
    }

    TalvoSplitProcessor processor;
};

//==============================================================================
TEST_F (ProcessorTest, DescribesItselfAsTheProductWithoutProgramsAndWithAnEditor)
{
    TalvoSplitProcessor processor;
    EXPECT_EQ (processor.getName(), "TALVO SPLIT 2 2.0.0");
    EXPECT_EQ (processor.getNumPrograms(), 0);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Asking for program 0 is out of range when there are no programs, and must still give an
    // empty name.
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor()); // the window it makes is tested with the editor
    EXPECT_EQ (processor.getParameters().size(), 18);
    EXPECT_EQ (processor.getValueTreeState().state.getProperty ("stateVersion"), juce::var ("2.0.0+e77397a"));
    EXPECT_EQ (processor.getValueTreeState().state.getProperty ("chunkVersion"), juce::var (1));
}

TEST_F (ProcessorTest, DeclaresInputOutputAndADisabledInvertedOutput)
{
    TalvoSplitProcessor processor;
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 2);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (false, 1)->getName(), "InvOut");
    EXPECT_EQ (processor.getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
    // The bus is off but keeps stereo as its default layout, so both properties are checked
    // separately.
    EXPECT_FALSE (processor.getBus (false, 1)->isEnabled());
    EXPECT_EQ (processor.getBus (false, 1)->getDefaultLayout(), juce::AudioChannelSet::stereo());
}

TEST_F (ProcessorTest, DeclaresNoInvertedOutputInWaveLab)
{
    for (const auto host : { juce::PluginHostType::SteinbergWavelab5, juce::PluginHostType::SteinbergWavelab8,
                             juce::PluginHostType::SteinbergWavelabGeneric })
    {
        // The buses are declared during construction, so the override needs to cover no more than
        // the constructor. The preparation below then works from a processor that simply has one
        // output bus.
        HostType::overrideForTests (host);
        TalvoSplitProcessor processor;
        HostType::overrideForTests (std::nullopt);

        EXPECT_EQ (processor.getBusCount (false), 1) << host;

        // The inverted paths have nowhere to go, and are skipped.
        processor.prepareToPlay (rate, 256);
        EXPECT_TRUE (processor.isPrepared());
        EXPECT_EQ (processor.getLatencySamples(), latencyAt44100);
    }
}

TEST_F (ProcessorTest, AcceptsStereoOrMonoInputAndStereoOrDisabledOutputs)
{
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();
    const auto off = juce::AudioChannelSet::disabled();

    // The processor is stricter than a single Focus EQ node: it refuses a mono "Output" and a mono
    // "InvOut". Mono is accepted on the input alone.
    const struct
    {
        Layout layout;
        bool supported;
    } cases[] = {
        { makeLayout (stereo, stereo, off), true },
        { makeLayout (stereo, stereo, stereo), true },
        { makeLayout (mono, stereo, off), true },
        { makeLayout (mono, stereo, stereo), true },
        { makeLayout (stereo, mono, off), false },
        { makeLayout (stereo, stereo, mono), false },
        { makeLayout (juce::AudioChannelSet::create5point1(), stereo, off), false },
        { makeLayout (off, stereo, off), false },
    };

    TalvoSplitProcessor processor;

    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (c.layout), c.supported)
            << c.layout.getMainInputChannelSet().getDescription() << " / " << c.layout.getMainOutputChannelSet().getDescription()
            << " / " << c.layout.getChannelSet (false, 1).getDescription();
}

//==============================================================================
TEST_F (PreparedProcessor, BuildsTheGraphUnderItsFixedNodeIds)
{
    // Before the first preparation there is no graph, and both lookups answer with null instead of
    // failing.
    EXPECT_EQ (processor.getStereoSeparationNode (StemProperties::Instrument::Vocal), nullptr);
    EXPECT_EQ (processor.getNodeProcessor (stemsNodeId), nullptr);

    prepare();

    // The input and output ids lead back to the processor itself, so the graph's two ends have no
    // processors of their own.
    EXPECT_EQ (processor.getNodeProcessor (inputNodeId), &processor);
    EXPECT_EQ (processor.getNodeProcessor (outputNodeId), &processor);
    EXPECT_NE (dynamic_cast<StemsProcessor*> (processor.getNodeProcessor (stemsNodeId)), nullptr);

    for (const auto stem : StemProperties::allInstruments)
    {
        // The enum value of a stem is the index into stemNodeIds, so the two must keep the same
        // order.
        const auto& ids = stemNodeIds[static_cast<size_t> (stem)];
        auto* focus = processor.getNodeProcessor (juce::AudioProcessorGraph::NodeID ((juce::uint32) ids.focusEqNodeId));
        EXPECT_EQ (processor.getStereoSeparationNode (stem), focus);
        EXPECT_NE (dynamic_cast<StereoSeparationProcessor*> (focus), nullptr);
        EXPECT_NE (dynamic_cast<GainProcessor*> (processor.getNodeProcessor (juce::AudioProcessorGraph::NodeID ((juce::uint32) ids.mainGainNodeId))), nullptr);
        EXPECT_NE (dynamic_cast<GainProcessor*> (processor.getNodeProcessor (juce::AudioProcessorGraph::NodeID ((juce::uint32) ids.invertedGainNodeId))), nullptr);
    }

    // The first and last ids pin the numbering: 4 to 15 is twelve ids, three nodes for each of
    // four stems.
    EXPECT_EQ (stemNodeIds[0].focusEqNodeId, 4);
    EXPECT_EQ (stemNodeIds[3].invertedGainNodeId, 15);
    // 4 is the first value past the last stem's index of 3. The text is compared in full and is
    // the wording of Microsoft's standard library for std::array.
    EXPECT_THAT ([&] { processor.getStereoSeparationNode (static_cast<StemProperties::Instrument> (4)); },
                 ::testing::ThrowsMessage<std::out_of_range> (::testing::StrEq ("invalid array<T, N> subscript")));
}

TEST_F (PreparedProcessor, ReportsTheStemsAndFocusEqLatency)
{
    prepare();
    EXPECT_EQ (processor.getLatencySamples(), latencyAt44100);
}

TEST_F (PreparedProcessor, OutputIsTheInputDelayedByTheLatencyAndInvOutSilentWithoutAFrame)
{
    enableInvertedOutput();
    prepare();
    const auto input = makeTones (2, 3 * latencyAt44100, 1);
    const auto output = render (processor, input, { 512 }, 4);

    for (int c = 0; c < 2; ++c)
        EXPECT_LT (maxDelayedError (output, c, input, c, latencyAt44100, 1.0f, settled), sumTolerance) << c;

    // These are exact zeros with no tolerance: without a frame not even the engine's dither may
    // reach "InvOut".
    EXPECT_EQ (maxMagnitude (output, 2), 0.0f);
    EXPECT_EQ (maxMagnitude (output, 3), 0.0f);
}

TEST_F (PreparedProcessor, OutputAndInvertedOutputOfAFrameSumToTheOutputWithoutIt)
{
    enableInvertedOutput();
    const auto input = makeNoise (2, 2 * latencyAt44100, 2);

    prepare();
    const auto plain = render (processor, input, { 512 }, 4);

    setFrame (processor.getValueTreeState(), 200.0f, 5000.0f, -0.5f, 0.5f);
    // Preparing again rebuilds the nodes, so this run starts as empty as the first one. Together
    // with the offline rendering that gives both runs the same stems, which is what allows them to
    // be compared.
    prepare();
    const auto framed = render (processor, input, { 512 }, 4);

    // Guards the sum check below, which would also hold if the frame did nothing and "InvOut"
    // stayed silent.
    EXPECT_GT (maxMagnitude (framed, 2), 0.01f);

    for (int c = 0; c < 2; ++c)
    {
        auto error = 0.0f;

        // Both runs have the same latency, so samples are compared at equal positions from 0 on,
        // with no shift and no settling time. Channel c + 2 is the inverted partner of channel c.
        for (int i = 0; i < input.getNumSamples(); ++i)
            error = std::max (error, std::abs (framed.getSample (c, i) + framed.getSample (c + 2, i) - plain.getSample (c, i)));

        EXPECT_LT (error, sumTolerance) << c;
    }
}

TEST_F (PreparedProcessor, StemsSwitchedOffAreSilent)
{
    const auto input = makeTones (2, 2 * latencyAt44100, 3);
    auto& state = processor.getValueTreeState();

    // One stem off leaves three quarters of the input.
    setParameter (state, makeStemParameterId (StemProperties::Instrument::Drums, StemParameterKind::OnOff), 0.0f);
    prepare();
    auto output = render (processor, input, { 512 }, 2);

    // The stems of the test model are equal quarters, so with one of four off the expected gain is
    // 0.75.
    for (int c = 0; c < 2; ++c)
        EXPECT_LT (maxDelayedError (output, c, input, c, latencyAt44100, 0.75f, settled), sumTolerance);

    for (const auto stem : StemProperties::allInstruments)
        setParameter (state, makeStemParameterId (stem, StemParameterKind::OnOff), 0.0f);

    prepare();
    output = render (processor, input, { 512 }, 2);
    // With the four stems off the result is exactly zero, so no unseparated signal or dither finds
    // a way round the switches.
    EXPECT_EQ (maxMagnitude (output, 0), 0.0f);
    EXPECT_EQ (maxMagnitude (output, 1), 0.0f);
}

TEST_F (PreparedProcessor, HandlesEveryBlockSizeUpToThePreparedOneAndChangesBetweenCalls)
{
    prepare (rate, 4096);
    const auto input = makeTones (2, 3 * latencyAt44100, 4);
    // The largest size equals the prepared 4096, and 4095 and 1 sit at the edges. One pass through
    // the list is 14664 samples, so the 32514 samples of input run through it more than twice and
    // the block boundaries fall at different places each time.
    const std::vector<int> sizes { 1, 4096, 2, 3, 1000, 4095, 17, 64, 1, 512, 4096, 777 };
    const auto output = render (processor, input, sizes, 2);

    for (int c = 0; c < 2; ++c)
        EXPECT_LT (maxDelayedError (output, c, input, c, latencyAt44100, 1.0f, settled), sumTolerance);
}

TEST_F (PreparedProcessor, SplitsBlocksLongerThanPrepared)
{
    // The host breaks the preparation contract; the dry path must not be written beyond its size and
    // the signal stays aligned, bypassed or not.
    prepare (rate, 64);
    const auto input = makeTones (2, 2 * latencyAt44100, 5);

    for (const auto bypassed : { false, true })
    {
        // A fresh preparation for each pass empties the delays; otherwise the second pass would
        // begin with the tail of the first.
        prepare (rate, 64);
        // 1000 samples against a prepared 64 amount to 15 full pieces and one of 40, so a
        // remainder is covered as well. The 64 in the middle checks a block that fits between two
        // that do not.
        const auto output = render (processor, input, { 1000, 64, 3000 }, 2, bypassed);

        // The bypassed path is pure delay, so it is compared from the first sample with a bound of
        // 0. That is why this is EXPECT_LE: a strict comparison could not pass with an error of
        // zero.
        for (int c = 0; c < 2; ++c)
            EXPECT_LE (maxDelayedError (output, c, input, c, latencyAt44100, 1.0f, bypassed ? 0 : settled),
                       bypassed ? 0.0f : sumTolerance) << bypassed;
    }
}

TEST_F (PreparedProcessor, FeedsAMonoInputToBothSides)
{
    ASSERT_TRUE (processor.setBusesLayout (makeLayout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(),
                                                       juce::AudioChannelSet::disabled())));
    prepare();
    const auto input = makeTones (1, 2 * latencyAt44100, 6);

    for (const auto bypassed : { false, true })
    {
        prepare();
        const auto output = render (processor, input, { 512 }, 2, bypassed);

        // Both output channels are compared with input channel 0, the one channel there is.
        for (int c = 0; c < 2; ++c)
            EXPECT_LE (maxDelayedError (output, c, input, 0, latencyAt44100, 1.0f, bypassed ? 0 : settled),
                       bypassed ? 0.0f : sumTolerance) << c << bypassed;
    }
}

TEST_F (PreparedProcessor, FollowsSampleRateChangesBetweenPreparations)
{
    // The signal has to be longer than the largest latency met below, or the comparison would
    // contain none of the delayed input.
    const auto input = makeNoise (2, 40000, 7);

    // The list goes up, comes down and ends where it began, so a latency left over from an earlier
    // rate would show at the second 44100.
    for (const auto sampleRate : { 44100.0, 96000.0, 48000.0, 44100.0 })
    {
        prepare (sampleRate, 480);
        const auto latency = processor.getLatencySamples();

        if (sampleRate == 44100.0)
            EXPECT_EQ (latency, latencyAt44100);
        else
            EXPECT_GT (latency, latencyAt44100);

        // Rendering in bypass leaves out the stems' rounding and dither, so an error of exactly 0
        // tests the length of the delay alone.
        const auto output = render (processor, input, { 480 }, 2, true);
        EXPECT_EQ (maxDelayedError (output, 0, input, 0, latency), 0.0f) << sampleRate;
    }
}

//==============================================================================
TEST_F (PreparedProcessor, BypassOutputsTheInputDelayedByExactlyTheLatencyWhileTheGraphRuns)
{
    prepare();
    const auto input = makeTones (2, 4 * latencyAt44100, 8);
    // Half is 21676 samples, more than the 14934 the stems need to settle. The graph is therefore
    // past its start by the time bypass ends, provided it kept running.
    const auto half = 2 * latencyAt44100;

    juce::AudioBuffer<float> first (2, half), second (2, input.getNumSamples() - half);
    first.copyFrom (0, 0, input, 0, 0, half);
    first.copyFrom (1, 0, input, 1, 0, half);
    second.copyFrom (0, 0, input, 0, half, second.getNumSamples());
    second.copyFrom (1, 0, input, 1, half, second.getNumSamples());

    const auto bypassed = render (processor, first, { 512 }, 2, true);

    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (maxDelayedError (bypassed, c, first, c, latencyAt44100), 0.0f);

    // Leaving bypass continues without a gap: the graph kept running, so its output is the input's from
    // the first sample on.
    const auto processed = render (processor, second, { 512 }, 2, false);

    // Sample i of the second part is input sample half + i, heard one latency later. At i = 0 that
    // reads input 21676 - 10838 = 10838, so the index never goes negative. No preparation happens
    // between the two renders, as it would empty the delays this check depends on.
    for (int i = 0; i < second.getNumSamples(); ++i)
        ASSERT_NEAR (processed.getSample (0, i), input.getSample (0, half + i - latencyAt44100), sumTolerance) << i;
}

TEST_F (PreparedProcessor, BypassedInvertedOutputIsSilentWhateverTheHostLeftInIt)
{
    enableInvertedOutput();
    // With a frame set the graph does produce inverted signal, so silence on "InvOut" shows that
    // bypass suppresses it.
    setFrame (processor.getValueTreeState(), 200.0f, 5000.0f, -0.5f, 0.5f);
    prepare();
    const auto input = makeNoise (2, 2 * latencyAt44100, 9);

    // render fills the output-only channels with stale values before every block.
    const auto output = render (processor, input, { 512 }, 4, true);

    EXPECT_EQ (maxDelayedError (output, 0, input, 0, latencyAt44100), 0.0f);
    EXPECT_EQ (maxMagnitude (output, 2), 0.0f);
    EXPECT_EQ (maxMagnitude (output, 3), 0.0f);
}

TEST_F (PreparedProcessor, FlagsInputSignalFromTheInputChannelsOnly)
{
    enableInvertedOutput();
    prepare();
    juce::AudioBuffer<float> block (4, 256);
    juce::MidiBuffer midi;

    block.clear();
    // One tiny value in the last sample of the second channel: the detection has to scan both
    // channels to the end and treat any nonzero value as signal, without a threshold. 1.0e-20 is
    // still a normal float, so flushing denormals to zero does not remove it.
    block.setSample (1, 255, 1.0e-20f);
    processor.processBlock (block, midi);
    EXPECT_TRUE (processor.hasInputSignal());

    // The block now holds processed output and has to be cleared before it can serve as silent
    // input. The flag must drop again, as it describes the latest block and does not latch.
    block.clear();
    processor.processBlock (block, midi);
    EXPECT_FALSE (processor.hasInputSignal());

    // What the host left in the inverted output's channels is not input.
    block.clear();
    juce::FloatVectorOperations::fill (block.getWritePointer (2), 0.5f, 256);
    processor.processBlock (block, midi);
    EXPECT_FALSE (processor.hasInputSignal());
}

TEST_F (PreparedProcessor, MutesTheInvertedOutputOfEveryFocusEqNode)
{
    enableInvertedOutput();
    // Without a frame "InvOut" would be silent anyway and muting could not be observed.
    setFrame (processor.getValueTreeState(), 200.0f, 5000.0f, -0.5f, 0.5f);
    const auto input = makeNoise (2, 2 * latencyAt44100, 10);

    EXPECT_FALSE (processor.isInvertedOutputMuted());
    processor.setInvertedOutputMuted (true); // before the graph exists: applied when it is built
    prepare();
    EXPECT_TRUE (processor.isInvertedOutputMuted());
    auto output = render (processor, input, { 512 }, 4);
    EXPECT_EQ (maxMagnitude (output, 2), 0.0f);
    EXPECT_GT (maxMagnitude (output, 0), 0.01f);

    // Unmuting has to reach the nodes of the running graph, because no preparation follows.
    processor.setInvertedOutputMuted (false);
    output = render (processor, input, { 512 }, 4);
    // The graph still holds audio from the muted render, so the level is measured from one latency
    // on, where the output stems from input given after unmuting.
    EXPECT_GT (maxMagnitude (output, 2, latencyAt44100), 0.01f);
}

TEST_F (PreparedProcessor, HandsOnEachStemsAnalysisSnapshot)
{
    // Before a preparation there are no nodes to ask, and each stem's entry is an empty optional
    // instead of an empty list of points.
    for (const auto& measurement : processor.getFrequencyAzimuthPoints())
        EXPECT_FALSE (measurement.has_value());

    prepare();
    render (processor, makeTones (2, 2 * latencyAt44100, 13), { 512 }, 2);
    const auto measurements = processor.getFrequencyAzimuthPoints();

    for (const auto& measurement : measurements)
    {
        ASSERT_TRUE (measurement.has_value());
        EXPECT_FALSE (measurement->points.empty());
    }
}

TEST_F (PreparedProcessor, ARepeatedPreparationRebuildsWithoutReportingTheLatencyAgain)
{
    struct LatencyListener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            // Other kinds of change arrive through the same callback, so the count is limited to
            // those that flag the latency.
            if (details.latencyChanged)
                ++latencyReports;
        }
        int latencyReports = 0;
    } listener;

    // Registered before the first preparation so that the step from the initial latency to the
    // real one is counted as the single expected report.
    processor.addListener (&listener);
    prepare();
    EXPECT_EQ (listener.latencyReports, 1);

    const auto input = makeNoise (2, 2 * latencyAt44100, 12);
    render (processor, input, { 512 }, 2);
    prepare();
    EXPECT_EQ (listener.latencyReports, 1);
    // The listener is local to the test while the processor belongs to the fixture and outlives
    // it, so it must be taken off the list here.
    processor.removeListener (&listener);

    // New nodes start empty: the signal from before the preparation does not come out after it, only
    // the engine's dither.
    const juce::AudioBuffer<float> silence (2, 2 * latencyAt44100);
    juce::AudioBuffer<float> silent (silence);
    // A newly sized juce::AudioBuffer has undefined contents and is not silent until cleared.
    silent.clear();
    const auto output = render (processor, silent, { 512 }, 2);
    EXPECT_LT (maxMagnitude (output, 0), 1.0e-3f);
}

TEST_F (PreparedProcessor, ReleasingTwiceDoesNothingTheSecondTime)
{
    prepare();
    processor.releaseResources();
    EXPECT_FALSE (processor.isPrepared());
    processor.releaseResources();
    EXPECT_FALSE (processor.isPrepared());

    // Unprepared blocks are silent.
    auto block = makeNoise (2, 128, 11);
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
    EXPECT_EQ (block.getMagnitude (0, 128), 0.0f);
}

// Outside the rates the separation supports there are no stems: "Output" carries the input as in bypass
// and "InvOut" stays silent, whatever the host left in it; one sentence in the log says so per rate.
TEST_F (PreparedProcessor, AtAnUnsupportedRatePassesTheInputThroughAndSaysSoOnce)
{
    enableInvertedOutput();
    setFrame (processor.getValueTreeState(), 200.0f, 5000.0f, -0.5f, 0.5f);

    // 11024 and 192001 lie one hertz outside the supported 11025 to 192000; 8000 and 384000 lie
    // far outside.
    for (const auto sampleRate : { 8000.0, 11024.0, 192001.0, 384000.0 })
    {
        // A new logger for each rate starts the count at zero, so one message is expected per rate
        // and not one for the whole test.
        TestSupport::CapturingLogger logger;
        prepare (sampleRate, 512);
        processor.releaseResources();
        // The second preparation at the same rate must not log again, even though the resources
        // were released in between.
        prepare (sampleRate, 512);
        const auto latency = processor.getLatencySamples();
        ASSERT_GT (latency, 0) << sampleRate;

        // 5000 samples beyond the latency leave that much delayed input to compare, however long
        // the delay is at this rate.
        const auto input = makeNoise (2, latency + 5000, 10);
        const auto output = render (processor, input, { 512, 100, 333 }, 4);

        EXPECT_EQ (maxDelayedError (output, 0, input, 0, latency), 0.0f) << sampleRate;
        EXPECT_EQ (maxDelayedError (output, 1, input, 1, latency), 0.0f) << sampleRate;
        EXPECT_EQ (maxMagnitude (output, 2), 0.0f) << sampleRate;
        EXPECT_EQ (maxMagnitude (output, 3), 0.0f) << sampleRate;
        // One message in total and one with the exact text below: together they rule out both a
        // repeat and an extra message with other wording.
        EXPECT_EQ (logger.getMessages().size(), 1) << logger.getMessages().joinIntoString (" / ");
        EXPECT_EQ (logger.count ("TALVO SPLIT 2: " + juce::String (sampleRate) + " Hz is outside the supported sample rates of 11025 "
                                 "to 192000 Hz: \"Output\" passes the input through, delayed by the reported latency, and "
                                 "\"InvOut\" is silent."),
                   1)
            << logger.getMessages().joinIntoString (" / ");
        processor.releaseResources();
    }

    // Back at a supported rate the stems return, and the edges of the range are supported.
    for (const auto sampleRate : { 11025.0, 192000.0 })
    {
        TestSupport::CapturingLogger logger;
        prepare (sampleRate, 512);
        EXPECT_TRUE (logger.getMessages().isEmpty()) << sampleRate << ": " << logger.getMessages().joinIntoString (" / ");
        processor.releaseResources();
    }
}

TEST_F (ProcessorTest, RefusesANonsensicalPreparationAndStaysSilent)
{
    TalvoSplitProcessor processor;

    // One processor takes the bad values in turn, so none of them may leave it prepared. NaN needs
    // its own case because comparisons with it are false, and a test such as "rate <= 0" would let
    // it through.
    for (const auto& [sampleRate, blockSize] : std::vector<std::pair<double, int>> {
             { 0.0, 512 }, { -44100.0, 512 }, { std::numeric_limits<double>::quiet_NaN(), 512 }, { 44100.0, 0 }, { 44100.0, -1 } })
    {
        processor.prepareToPlay (sampleRate, blockSize);
        EXPECT_FALSE (processor.isPrepared()) << sampleRate << " " << blockSize;
    }
}

TEST_F (ProcessorTest, InstancesShareOneLookAndFeelUntilTheLastIsGone)
{
    // A weak pointer watches the object without keeping it alive; a shared one would hold it past
    // the scope and the expiry check could not pass.
    std::weak_ptr<TalvoSplitLookAndFeel> first;
    {
        TalvoSplitProcessor a;
        first = getSharedLookAndFeel();
        TalvoSplitProcessor b;
        EXPECT_EQ (getSharedLookAndFeel(), first.lock());
        // Creating a processor also installs the shared object as JUCE's global default, so both
        // routes lead to the same instance.
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), first.lock().get());
    }
    EXPECT_TRUE (first.expired());

    // After the last owner is gone, a later instance must be able to create the shared object
    // anew.
    TalvoSplitProcessor c;
    EXPECT_NE (getSharedLookAndFeel(), nullptr);
}
} // namespace
