#include "ProcessorTestSupport.h"
#include "StateChunk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

using namespace ProcessorTestSupport;

namespace
{
juce::MemoryBlock save (TalvoSplitProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void load (TalvoSplitProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

std::vector<float> parameterValues (TalvoSplitProcessor& processor)
{
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());

    return values;
}

// Every parameter moved away from its default.
void setNonDefaults (TalvoSplitProcessor& processor)
{
    auto index = 0;

    for (auto* parameter : processor.getParameters())
    {
        const auto isSwitch = dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr;
        parameter->setValueNotifyingHost (isSwitch ? 1.0f - parameter->getDefaultValue() : 0.1f + 0.04f * (float) index);
        ++index;
    }
}

class StateChunkTest : public ::testing::Test
{
protected:
    // The tree a fresh instance saves, edited.
    juce::MemoryBlock makeChunk (const std::function<void (juce::ValueTree&)>& edit)
    {
        TalvoSplitProcessor source;
        auto tree = juce::ValueTree::readFromData (save (source).getData(), save (source).getSize());
        edit (tree);
        return TestSupport::toMemoryBlock (tree);
    }

    TemporaryAppData appData;
};

//==============================================================================
TEST_F (StateChunkTest, RestoresEveryParameterTheMuteAndTheEditorStateInAFreshInstance)
{
    TalvoSplitProcessor original;
    setNonDefaults (original);
    original.setInvertedOutputMuted (true);
    original.getUiState().setProperty ("uiStateLastEditorSpec", "600|1.15702", nullptr);
    const auto chunk = save (original);

    TalvoSplitProcessor restored;
    ASSERT_NE (parameterValues (restored), parameterValues (original));
    load (restored, chunk);

    const auto expected = parameterValues (original);
    const auto actual = parameterValues (restored);
    ASSERT_EQ (actual.size(), 18u);

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1.0e-6f) << original.getParameters()[(int) i]->getName (100);

    EXPECT_TRUE (restored.isInvertedOutputMuted());
    EXPECT_EQ (restored.getUiState().getProperty ("uiStateLastEditorSpec"), juce::var ("600|1.15702"));
}

TEST_F (StateChunkTest, ASaveRightAfterAChangeStoresTheNewValue)
{
    TalvoSplitProcessor processor;
    auto* gain = processor.getValueTreeState().getParameter ("StemsBassGain");
    gain->setValueNotifyingHost (gain->convertTo0to1 (-42.0f));

    // No message loop has run, so the parameter state's timer has not mirrored the change yet.
    const auto chunk = save (processor);
    const auto tree = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
    const auto stored = tree.getChildWithProperty ("id", "StemsBassGain");
    EXPECT_NEAR ((float) stored.getProperty ("value"), -42.0f, 1.0e-4f);
}

TEST_F (StateChunkTest, KeepsTheBuildsOwnVersionAfterLoadingAnOlderChunk)
{
    const auto chunk = makeChunk ([] (juce::ValueTree& tree) { tree.setProperty ("stateVersion", "1.9.0+0000000", nullptr); });
    TalvoSplitProcessor processor;
    load (processor, chunk);

    const auto saved = save (processor);
    const auto tree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
    EXPECT_EQ (tree.getProperty ("stateVersion"), juce::var ("2.0.0+e77397a"));
    EXPECT_EQ (tree.getProperty ("chunkVersion"), juce::var (1));
}

TEST_F (StateChunkTest, RefusesOtherChunkVersionsButStillAppliesTheMuteAndTheCallback)
{
    const std::vector<std::pair<const char*, juce::var>> versions {
        { "version 2", juce::var (2) },      { "missing", juce::var() },         { "as text", juce::var ("1") },
        { "as double", juce::var (1.0) },    { "as bool", juce::var (true) },    { "version 0", juce::var (0) },
    };

    for (const auto& [what, version] : versions)
    {
        const auto chunk = makeChunk ([&version = version] (juce::ValueTree& tree) {
            if (version.isVoid())
                tree.removeProperty ("chunkVersion", nullptr);
            else
                tree.setProperty ("chunkVersion", version, nullptr);

            tree.getChildWithProperty ("id", "StemsVocalGain").setProperty ("value", -60.0f, nullptr);
            tree.setProperty ("isInvertedOutputMuted", true, nullptr);
        });

        TalvoSplitProcessor processor;
        auto loads = 0;
        processor.afterSetStateCallback = [&] { ++loads; };
        const auto before = parameterValues (processor);

        load (processor, chunk);

        EXPECT_EQ (parameterValues (processor), before) << what;
        EXPECT_FALSE (processor.isInvertedOutputMuted()) << what;
        EXPECT_EQ (loads, 1) << what;
    }
}

TEST_F (StateChunkTest, ARefusedChunkStillReappliesTheMuteToTheFocusEqNodes)
{
    TalvoSplitProcessor processor;
    auto layout = processor.getBusesLayout();
    layout.outputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (processor.setBusesLayout (layout));
    setFrame (processor.getValueTreeState(), 200.0f, 5000.0f, -0.5f, 0.5f);
    processor.setNonRealtime (true);
    processor.prepareToPlay (44100.0, 512);

    // The property changes without reaching the nodes; the refused load hands it to them.
    processor.getValueTreeState().state.setProperty ("isInvertedOutputMuted", true, nullptr);
    const auto input = makeNoise (2, 20000, 1);
    EXPECT_GT (maxMagnitude (render (processor, input, { 512 }, 4), 2), 0.01f);

    load (processor, juce::MemoryBlock ("garbage", 7));
    EXPECT_EQ (maxMagnitude (render (processor, input, { 512 }, 4), 2), 0.0f);
}

TEST_F (StateChunkTest, KeepsTheLiveEditorStateObjectAndGivesItTheLoadedProperties)
{
    struct Listener : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
        {
            if (property == juce::Identifier ("uiStateLastEditorSpec"))
                ++changes;
        }
        int changes = 0;
    } listener;

    const auto withSize = makeChunk ([] (juce::ValueTree& tree) {
        tree.getOrCreateChildWithName ("uiState", nullptr).setProperty ("uiStateLastEditorSpec", "700|1.2", nullptr);
    });
    const auto withoutUi = makeChunk ([] (juce::ValueTree& tree) { tree.removeChild (tree.getChildWithName ("uiState"), nullptr); });

    TalvoSplitProcessor processor;
    auto ui = processor.getUiState();
    ui.setProperty ("uiStateLastEditorSpec", "518|1", nullptr);
    ui.addListener (&listener);

    load (processor, withSize);
    EXPECT_EQ (processor.getUiState(), ui);
    EXPECT_EQ (ui.getProperty ("uiStateLastEditorSpec"), juce::var ("700|1.2"));
    EXPECT_EQ (listener.changes, 1);

    load (processor, withoutUi);
    EXPECT_EQ (processor.getUiState(), ui);
    EXPECT_EQ (ui.getNumProperties(), 0);
    EXPECT_EQ (listener.changes, 2);
    ui.removeListener (&listener);
}

TEST_F (StateChunkTest, TheWrittenBlockKeepsNothingOfItsPreviousContent)
{
    TalvoSplitProcessor processor;
    const auto fresh = save (processor);

    juce::MemoryBlock reused (100000, true);
    reused.fillWith (0xAA);
    processor.getStateInformation (reused);
    EXPECT_EQ (reused, fresh);
}

TEST_F (StateChunkTest, RunsTheCallbacksWithProcessingSuspendedAndContainsTheirFailures)
{
    TalvoSplitProcessor processor;
    std::vector<bool> suspendedInCallback;
    processor.beforeGetStateCallback = [&] {
        suspendedInCallback.push_back (processor.isSuspended());
        processor.getUiState().setProperty ("uiStateLastEditorSpec", "650|1.25", nullptr);
    };
    processor.afterSetStateCallback = [&] {
        suspendedInCallback.push_back (processor.isSuspended());
        throw std::runtime_error ("the editor failed");
    };

    const auto chunk = save (processor);
    const auto tree = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
    EXPECT_EQ (tree.getChildWithName ("uiState").getProperty ("uiStateLastEditorSpec"), juce::var ("650|1.25"));

    EXPECT_NO_THROW (load (processor, chunk));
    EXPECT_EQ (suspendedInCallback, (std::vector<bool> { true, true }));
    EXPECT_FALSE (processor.isSuspended());

    // A processor that was suspended stays so.
    processor.suspendProcessing (true);
    save (processor);
    EXPECT_TRUE (processor.isSuspended());
}

//==============================================================================
TEST_F (StateChunkTest, CleansValuesOfTheWrongTypeOrOutOfRange)
{
    const auto chunk = makeChunk ([] (juce::ValueTree& tree) {
        tree.getChildWithProperty ("id", "StemsVocalGain").setProperty ("value", "loud", nullptr);
        tree.getChildWithProperty ("id", "StemsBassGain").setProperty ("value", std::numeric_limits<double>::quiet_NaN(), nullptr);
        tree.getChildWithProperty ("id", "StemsDrumsGain").setProperty ("value", std::numeric_limits<double>::infinity(), nullptr);
        tree.getChildWithProperty ("id", "StemsOtherGain").setProperty ("value", 1.0e30, nullptr);
        tree.getChildWithProperty ("id", "FreqLow").setProperty ("value", juce::Array<juce::var> { 1, 2 }, nullptr);
        tree.getChildWithProperty ("id", "AzimuthLeft").setProperty ("value", -7, nullptr);
        tree.getChildWithProperty ("id", "StemsBassOnOff").setProperty ("value", false, nullptr);

        // A second entry for a parameter, entries for unknown ones, foreign children and properties.
        juce::ValueTree duplicate ("PARAM");
        duplicate.setProperty ("id", "StemsBassOnOff", nullptr);
        duplicate.setProperty ("value", 1.0f, nullptr);
        tree.appendChild (duplicate, nullptr);
        juce::ValueTree unknown ("PARAM");
        unknown.setProperty ("id", "SomethingElse", nullptr);
        unknown.setProperty ("value", 1.0f, nullptr);
        tree.appendChild (unknown, nullptr);
        tree.appendChild (juce::ValueTree ("Intruder"), nullptr);
        tree.setProperty ("foreign", 42, nullptr);
        tree.setProperty ("isInvertedOutputMuted", 1, nullptr);
        tree.getOrCreateChildWithName ("uiState", nullptr).setProperty ("uiStateLastEditorSpec", "100000|50", nullptr);
    });

    TalvoSplitProcessor processor;
    processor.getValueTreeState().getParameter ("StemsVocalGain")->setValueNotifyingHost (0.5f);
    load (processor, chunk);

    auto& state = processor.getValueTreeState();
    const auto value = [&] (const char* id) { return state.getParameter (id)->convertFrom0to1 (state.getParameter (id)->getValue()); };

    EXPECT_NEAR (state.getParameter ("StemsVocalGain")->getValue(), 0.5f, 1.0e-6f); // unchanged
    EXPECT_EQ (value ("StemsBassGain"), 0.0f);  // the default it had
    EXPECT_EQ (value ("StemsDrumsGain"), 0.0f);
    EXPECT_EQ (value ("StemsOtherGain"), 6.0f); // clamped
    EXPECT_EQ (value ("FreqLow"), 20000.0f);
    EXPECT_EQ (value ("AzimuthLeft"), -1.0f);
    EXPECT_EQ (value ("StemsBassOnOff"), 0.0f); // the first entry counts

    for (auto* parameter : processor.getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue()));

    EXPECT_TRUE (processor.isInvertedOutputMuted());
    const auto tree = state.copyState();
    EXPECT_FALSE (tree.hasProperty ("foreign"));
    EXPECT_FALSE (tree.getChildWithName ("Intruder").isValid());
    EXPECT_FALSE (tree.getChildWithProperty ("id", "SomethingElse").isValid());
    EXPECT_EQ (tree.getNumChildren(), 19); // 18 parameters and "uiState"
    EXPECT_EQ (processor.getUiState().getProperty ("uiStateLastEditorSpec"), juce::var ("8192|1"));
}

// A loaded editor size is kept in bounds; one without a usable scale keeps scale 0, which the editor
// opens at its minimum size.
TEST_F (StateChunkTest, LoadedEditorSizesAreBoundedAndAMissingScaleStaysZero)
{
    const std::pair<const char*, const char*> cases[] = {
        { "700|1.25", "700|1.25" }, { "100000|50", "8192|1" }, { "518|", "518|0" },
        { "518|nan", "518|0" },     { "600|-3", "600|0" },     { "abc", "0|1" },
    };

    for (const auto& [stored, loaded] : cases)
    {
        const auto chunk = makeChunk ([stored = stored] (juce::ValueTree& tree) {
            tree.getOrCreateChildWithName ("uiState", nullptr).setProperty ("uiStateLastEditorSpec", stored, nullptr);
        });
        TalvoSplitProcessor processor;
        load (processor, chunk);
        EXPECT_EQ (processor.getUiState().getProperty ("uiStateLastEditorSpec"), juce::var (loaded)) << stored;
    }
}

//==============================================================================
class CorruptChunks : public StateChunkTest
{
protected:
    void expectUnchanged (const void* data, size_t size, const juce::String& what)
    {
        const auto before = parameterValues (processor);
        processor.setStateInformation (data, static_cast<int> (size));
        EXPECT_EQ (parameterValues (processor), before) << what;
        EXPECT_EQ (processor.getValueTreeState().state.getProperty ("chunkVersion"), juce::var (1)) << what;
    }

    void SetUp() override { setNonDefaults (processor); }

    TalvoSplitProcessor processor;
};

TEST_F (CorruptChunks, EmptyDataChangesNothing)
{
    expectUnchanged (nullptr, 0, "null");
    expectUnchanged ("", 0, "size 0");
    processor.setStateInformation ("x", -5);
    expectUnchanged ("\0", 1, "one null byte");
}

TEST_F (CorruptChunks, EveryTruncationOfAValidChunkChangesNothing)
{
    const auto chunk = makeChunk ([] (juce::ValueTree& tree) {
        tree.getChildWithProperty ("id", "StemsVocalGain").setProperty ("value", -33.0f, nullptr);
    });

    for (size_t size = 0; size < chunk.getSize(); ++size)
    {
        // Only the complete tree parses; a cut that ends right after the last child is complete too.
        if (StateChunk::isWellFormed (chunk.getData(), size))
            continue;

        expectUnchanged (chunk.getData(), size, "truncated to " + juce::String ((int) size));
    }
}

// What the host hands back may be nothing like a state of ours; refused as a whole, it leaves every
// parameter as the host and the user had set it, and the log says why.
TEST_F (CorruptChunks, ARefusedChunkKeepsTheCurrentStateAndSaysSo)
{
    const auto valid = makeChunk ([] (juce::ValueTree& tree) {
        tree.getChildWithProperty ("id", "StemsVocalGain").setProperty ("value", -33.0f, nullptr);
    });

    // The root's child count is the byte before the first child's type.
    auto noChildren = valid;
    const auto firstChild = (int) std::string (static_cast<const char*> (valid.getData()), valid.getSize()).find (std::string ("PARAM\0", 6));
    ASSERT_GT (firstChild, 2);
    ASSERT_EQ (static_cast<const char*> (valid.getData())[firstChild - 2], 1); // one byte follows: the count
    static_cast<char*> (noChildren.getData())[firstChild - 1] = 0;

    juce::ValueTree foreign ("PARAMETERS");
    foreign.setProperty ("chunkVersion", 1, nullptr);
    juce::ValueTree foreignParameter ("PARAM");
    foreignParameter.setProperty ("id", "cutoff", nullptr);
    foreignParameter.setProperty ("value", 0.5f, nullptr);
    foreign.appendChild (foreignParameter, nullptr);

    const struct
    {
        const char* what;
        juce::MemoryBlock chunk;
        const char* reason;
    } refused[] = {
        { "empty", {}, "it is empty" },
        { "garbage", juce::MemoryBlock ("garbage", 7), "it is not a readable state" },
        { "truncated", juce::MemoryBlock (valid.getData(), valid.getSize() / 2), "it is not a readable state" },
        { "not ours", TestSupport::toMemoryBlock (juce::ValueTree ("SomeOtherPlugin")), "it is not a state of this plug-in" },
        { "another version", makeChunk ([] (juce::ValueTree& tree) { tree.setProperty ("chunkVersion", 2, nullptr); }),
          "its chunk version is \"2\", not 1" },
        { "child count corrupted to 0", noChildren, "it holds no parameter of this plug-in" },
        { "another plug-in's parameters", TestSupport::toMemoryBlock (foreign), "it holds no parameter of this plug-in" },
    };

    for (const auto& c : refused)
    {
        TestSupport::CapturingLogger logger;
        expectUnchanged (c.chunk.getData(), c.chunk.getSize(), c.what);
        EXPECT_EQ (logger.count ("TALVO SPLIT 2: a state of " + juce::String ((int) c.chunk.getSize()) + " bytes was refused (" + c.reason
                                 + "); the current state is kept."),
                   1)
            << c.what << ": " << logger.getMessages().joinIntoString (" / ");
    }

    // The valid chunk itself is applied.
    load (processor, valid);
    EXPECT_NEAR (processor.getValueTreeState().getParameter ("StemsVocalGain")->convertFrom0to1 (
                     processor.getValueTreeState().getParameter ("StemsVocalGain")->getValue()),
                 -33.0f, 1.0e-3f);
}

TEST_F (CorruptChunks, HostileCountsAndNestingAreRefusedQuickly)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();

    // "PARAMETERS", no properties, then 2^31 - 1 children announced.
    const char hugeChildren[] = "PARAMETERS\0\0\x04\xff\xff\xff\x7f";
    expectUnchanged (hugeChildren, sizeof (hugeChildren) - 1, "huge child count");

    // 2^31 - 1 properties announced.
    const char hugeProperties[] = "PARAMETERS\0\x04\xff\xff\xff\x7f";
    expectUnchanged (hugeProperties, sizeof (hugeProperties) - 1, "huge property count");

    // A binary value announcing 2 GB.
    const char hugeBinary[] = "PARAMETERS\0\x01" "a\0\x04\xff\xff\xff\x7f\x08";
    expectUnchanged (hugeBinary, sizeof (hugeBinary) - 1, "huge binary");

    // An array announcing 2^31 - 1 elements.
    const char hugeArray[] = "PARAMETERS\0\x01" "a\0\x01\x06\x07\x04\xff\xff\xff\x7f";
    expectUnchanged (hugeArray, sizeof (hugeArray) - 1, "huge array");

    // Children nested 100000 deep, each "x", no properties, one child: recursion would overflow the stack.
    juce::MemoryOutputStream deep;
    deep.write ("PARAMETERS\0\0\x01\x01", 14);

    for (int i = 0; i < 100000; ++i)
        deep.write ("x\0\0\x01\x01", 5);

    expectUnchanged (deep.getData(), deep.getDataSize(), "deep nesting");

    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 5000.0);
}

TEST_F (CorruptChunks, RandomAndMutatedDataNeverCrashesOrLeavesABrokenValue)
{
    const auto valid = makeChunk ([] (juce::ValueTree&) {});
    juce::Random random (1234);

    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock data;

        if (round % 2 == 0)
        {
            data.setSize ((size_t) random.nextInt (400));
            random.fillBitsRandomly (data.getData(), data.getSize());
        }
        else
        {
            data = valid;

            for (int flips = 1 + random.nextInt (4); --flips >= 0;)
                static_cast<juce::uint8*> (data.getData())[random.nextInt ((int) data.getSize())] = (juce::uint8) random.nextInt (256);
        }

        processor.setStateInformation (data.getData(), (int) data.getSize());

        for (auto* parameter : processor.getParameters())
        {
            const auto value = parameter->getValue();
            ASSERT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f) << round;
        }
    }
}

//==============================================================================
TEST (StateChunkFormat, AcceptsWhatTheFrameworkWritesAndRefusesWhatItDoesNot)
{
    juce::ValueTree tree ("Root");
    tree.setProperty ("int", 7, nullptr);
    tree.setProperty ("int64", (juce::int64) 1 << 40, nullptr);
    tree.setProperty ("double", 0.25, nullptr);
    tree.setProperty ("bool", true, nullptr);
    tree.setProperty ("text", juce::String (juce::CharPointer_UTF8 ("gr\xc3\xbc\xc3\x9f")), nullptr);
    tree.setProperty ("empty", "", nullptr);
    tree.setProperty ("array", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { 3.0 } }, nullptr);
    tree.setProperty ("binary", juce::MemoryBlock ("\0\1\2", 3), nullptr);
    tree.appendChild (juce::ValueTree ("Child"), nullptr);
    const auto chunk = TestSupport::toMemoryBlock (tree);

    ASSERT_TRUE (StateChunk::isWellFormed (chunk.getData(), chunk.getSize()));
    EXPECT_TRUE (StateChunk::read (chunk.getData(), chunk.getSize()).isEquivalentTo (tree));

    auto withTrailer = chunk;
    withTrailer.append ("trailing", 8);
    EXPECT_TRUE (StateChunk::isWellFormed (withTrailer.getData(), withTrailer.getSize()));

    const struct
    {
        const char* what;
        std::string bytes;
    } refused[] = {
        { "empty type", std::string ("\0\0\0", 3) },
        { "no terminator", std::string ("Root") },
        { "five-byte count", std::string ("Root\0\x05\1\0\0\0\0", 11) },
        { "negative property count", std::string ("Root\0\x81\x01", 7) },
        { "empty property name", std::string ("Root\0\x01\0\x01\x02\0", 10) },
        { "unknown marker", std::string ("Root\0\x01" "a\0\x01\x0a\0", 10) },
        { "int of wrong length", std::string ("Root\0\x01" "a\0\x01\x03\x01\1\2\0", 13) },
        { "text without terminator", std::string ("Root\0\x01" "a\0\x01\x03\x05" "ab\0", 12) },
        { "invalid UTF-8 name", std::string ("Root\0\x01\xff\0\x01\x01\x02\0", 11) },
        { "invalid UTF-8 text", std::string ("Root\0\x01" "a\0\x01\x03\x05\xc3\0\0", 12) },
    };

    for (const auto& c : refused)
    {
        EXPECT_FALSE (StateChunk::isWellFormed (c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_FALSE (StateChunk::read (c.bytes.data(), c.bytes.size()).isValid()) << c.what;
    }

    EXPECT_FALSE (StateChunk::isWellFormed (nullptr, 10));
}

TEST (StateChunkFormat, ReplacesTheDestinationsPropertiesOnly)
{
    juce::ValueTree source ("A"), destination ("B");
    source.setProperty ("kept", 1, nullptr);
    destination.setProperty ("dropped", 2, nullptr);
    destination.appendChild (juce::ValueTree ("Child"), nullptr);

    replaceTreeContents (source, destination);
    EXPECT_EQ (destination.getType(), juce::Identifier ("B"));
    EXPECT_EQ (destination.getNumProperties(), 1);
    EXPECT_EQ (destination.getProperty ("kept"), juce::var (1));
    EXPECT_EQ (destination.getNumChildren(), 1);

    replaceTreeContents (juce::ValueTree(), destination);
    EXPECT_EQ (destination.getNumProperties(), 0);

    juce::ValueTree invalid;
    replaceTreeContents (source, invalid);
    EXPECT_FALSE (invalid.isValid());
}
} // namespace
