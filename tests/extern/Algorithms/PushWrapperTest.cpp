/*
 * Checks that PushWrapper turns host blocks of fixed or varying length into wrapped blocks of one
 * size, and that the delay this costs equals the reported latency. The wrapped stage reverses its
 * blocks, and expectReversedAndDelayed works out the same result directly from the input.
 * runInBlocks feeds a stream through in chosen lengths, in place or between two blocks. Further
 * tests cover refused parameters and blocks, a failed prepare in mid-stream, the unprepared state,
 * reset, and the BlockSize rules that prepare and process depend on.
 */
#include "Algorithms/PushWrapper.h"

#include "BlockTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using namespace tavrin;
using namespace tavrin::testing;
using tavrin::Algorithms::PushWrapper;

// Reverses every wrapped block, so that any misalignment of the wrapped blocks shows in the output.
class ReversingStage : public PushWrapper<ReversingStage>
{
public:
    // Both sizes start equal, as prepare requires. Tests change outputSize afterwards to make the
    // two disagree.
    explicit ReversingStage (size_t blockSize) : inputSize (blockSize), outputSize (blockSize) {}

    // The wrapper reads these two sizes in prepare to learn how long the wrapped blocks must be.
    size_t getWrappedInputBlockSize() const { return inputSize; }
    size_t getWrappedOutputBlockSize() const { return outputSize; }

    void processWrapped (const AudioBlockView<const float>& input, const AudioBlockView<float>& output)
    {
        // One entry per call, so tests can see both how often the stage ran and with what length.
        seenLengths.push_back (input.getNumSamples());
        // std::reverse_copy needs separate source and destination, so input and output must not
        // share memory here.
        for (size_t c = 0; c < output.getNumChannels(); ++c)
            std::reverse_copy (input.getChannelPointer (c), input.getChannelPointer (c) + input.getNumSamples(),
                               output.getChannelPointer (c));
    }

    size_t inputSize;
    size_t outputSize;
    std::vector<size_t> seenLengths;
};

// A host that sends exactly n samples each time: minimum and maximum are equal.
BlockSize exactly (size_t n)
{
    return { n, n };
}

// A host that sends anything from 0 to n samples, empty blocks included.
BlockSize upTo (size_t n)
{
    return { 0, n };
}

// Feeds consecutive sections of the given lengths and collects the output at the same positions.
// The lengths must not add up to more than the input holds.
AudioBlock runInBlocks (ReversingStage& stage, const AudioBlock& input, const std::vector<size_t>& lengths, bool inPlace = false)
{
    AudioBlock output (input.getNumChannels(), input.getNumSamples());
    // In place, the output block starts with the input samples, and each section is then both read
    // and overwritten.
    if (inPlace)
        output = input;
    size_t start = 0;
    for (size_t n : lengths)
    {
        if (inPlace)
            stage.process (output.getSection (start, n), output.getSection (start, n));
        else
            stage.process (input.getSection (start, n), output.getSection (start, n));
        start += n;
    }
    return output;
}

// The wrapped stream delayed by the latency: zeros first, then each complete block of `wrapped` input
// samples reversed. Samples of an incomplete last block are NaN, so reading one fails the comparison.
void expectReversedAndDelayed (const AudioBlock& output, const AudioBlock& input, size_t wrapped, size_t latency)
{
    const size_t total = input.getNumSamples();
    // Integer division drops the unfinished block: 4800 samples with wrapped blocks of 1024 give
    // 4096.
    const size_t complete = total / wrapped * wrapped;
    for (size_t c = 0; c < input.getNumChannels(); ++c)
        for (size_t i = 0; i < total; ++i)
        {
            float expected = 0.0f;
            if (i >= latency)
            {
                // Position in the reversed stream before the delay. With 1024 and a latency of
                // 992, output sample 1000 gives j = 8 and must equal input[1023 - 8] =
                // input[1015].
                const size_t j = i - latency;
                const size_t blockStart = j / wrapped * wrapped;
                expected = j < complete ? input.getChannelPointer (c)[blockStart + wrapped - 1 - (j - blockStart)]
                                        : std::numeric_limits<float>::quiet_NaN();
            }
            ASSERT_EQ (output.getChannelPointer (c)[i], expected) << "channel " << c << ", sample " << i;
        }
}

// One row of the table: the host block size given to prepare, the length of the wrapped blocks,
// and the latency that must result.
struct LatencyCase
{
    BlockSize host;
    size_t wrapped;
    size_t latency;
};

TEST (PushWrapper, LatencyAndOutputOverHostBlockSizes)
{
    // For exact host sizes the latency is the wrapped size minus its greatest common divisor with
    // the host size: 1024 and 480 share 32, giving 992, and 48 and 36 share 12, giving 36. It is 0
    // when the host block is a multiple of the wrapped one. For varying sizes it is the whole
    // wrapped size.
    const LatencyCase cases[] = {
        { exactly (512), 1024, 512 }, { exactly (480), 1024, 992 }, { exactly (1024), 1024, 0 },
        { exactly (2048), 1024, 0 },  { exactly (1), 1024, 1023 },  { exactly (37), 1024, 1023 },
        { exactly (4097), 1024, 1023 }, { exactly (96), 1024, 992 }, { exactly (36), 48, 36 },
        { exactly (1), 1, 0 },        { upTo (1), 1024, 1024 },     { upTo (37), 1024, 1024 },
        { upTo (480), 1024, 1024 },   { upTo (4097), 1024, 1024 },  { upTo (100), 48, 48 },
    };

    for (const auto& testCase : cases)
    {
        // The maximum is set in each row, since both exactly and upTo fill it, so it can be
        // dereferenced.
        const size_t hostMax = *testCase.host.max;
        SCOPED_TRACE (std::string (testCase.host.isExact() ? "exact " : "up to ") + std::to_string (hostMax) + ", W "
                      + std::to_string (testCase.wrapped));

        ReversingStage stage (testCase.wrapped);
        stage.prepare ({ 2, testCase.host });
        EXPECT_EQ (stage.getLatency(), testCase.latency);
        // Towards the host the wrapper reports the host's block size on both sides, not the
        // wrapped one.
        EXPECT_EQ (stage.getInputBlockSize().max, testCase.host.max);
        EXPECT_EQ (stage.getOutputBlockSize().min, testCase.host.min);

        // Long enough for several wrapped blocks after the latency, a whole number of exact host blocks.
        const size_t blocks = (4 * testCase.wrapped + 3 * hostMax) / hostMax + 1;
        // For host 480 and wrapped 1024 this is (4096 + 1440) / 480 + 1 = 12 blocks, or 5760
        // samples.
        const size_t total = blocks * hostMax;
        const AudioBlock input = randomBlock (2, total, unsigned (hostMax + testCase.wrapped));
        // An exact host may not send a shorter last block, which is why the total is a multiple of
        // hostMax.
        const auto lengths = testCase.host.isExact() ? splitInto (total, { hostMax }) : randomSplit (total, hostMax, 3);

        const AudioBlock output = runInBlocks (stage, input, lengths);
        expectReversedAndDelayed (output, input, testCase.wrapped, testCase.latency);
        // Whatever the host sends, the stage must see full wrapped blocks only.
        for (size_t n : stage.seenLengths)
            EXPECT_EQ (n, testCase.wrapped);
    }
}

TEST (PushWrapper, EveryBlockSplitGivesTheSameOutput)
{
    constexpr size_t total = 12000;
    const AudioBlock input = randomBlock (2, total, 21);
    // The last pattern mixes an empty block, which upTo accepts, with lengths at and just below
    // the maximum.
    const std::vector<std::vector<size_t>> splits = { splitInto (total, { 480 }), splitInto (total, { 1 }),
                                                      splitInto (total, { 160 }), randomSplit (total, 480, 5),
                                                      splitInto (total, { 479, 0, 2, 480, 13 }) };
    // The in-place runs check that each section is read before output is written over it.
    for (bool inPlace : { false, true })
        for (const auto& lengths : splits)
        {
            ReversingStage stage (1024);
            // The latency follows from the prepared range, not from the lengths sent: even a
            // steady 480 gives 1024 here, not the 992 of an exact host.
            stage.prepare ({ 2, upTo (480) });
            expectReversedAndDelayed (runInBlocks (stage, input, lengths, inPlace), input, 1024, 1024);
        }
}

TEST (PushWrapper, RejectsBlocksOutsideTheHostSize)
{
    ReversingStage stage (1024);
    stage.prepare ({ 2, upTo (480) });
    // Each block breaks one rule when paired with stereo: 481 is one sample over the limit, mono
    // lacks a channel, and shorter fits the host range but not the input's length.
    AudioBlock in (2, 481), out (2, 481), mono (1, 480), stereo (2, 480), shorter (2, 200);
    expectPreconditionFailure ([&] { stage.process (in, out); }, "Cannot process",
                               "getInputBlockSize().matches (inputBlock.getNumSamples())", "PushWrapper.h");
    expectPreconditionFailure ([&] { stage.process (stereo, out); }, "Cannot process",
                               "getOutputBlockSize().matches (outputBlock.getNumSamples())", "PushWrapper.h");
    expectPreconditionFailure ([&] { stage.process (mono, stereo); }, "Cannot process",
                               "inputBlock.getNumChannels() == inputFifo.getNumChannels()", "PushWrapper.h");
    AudioBlock monoOut (1, 480);
    expectPreconditionFailure ([&] { stage.process (stereo, monoOut); }, "Cannot process",
                               "outputBlock.getNumChannels() == inputFifo.getNumChannels()", "PushWrapper.h");
    expectPreconditionFailure ([&] { stage.process (stereo, shorter); }, "Cannot process",
                               "inputBlock.getNumSamples() == outputBlock.getNumSamples()", "PushWrapper.h");

    stage.prepare ({ 2, exactly (512) });
    // 256 would fit a range up to 512, but an exact host size refuses shorter blocks as well.
    AudioBlock half (2, 256);
    expectPreconditionFailure ([&] { stage.process (half, half); }, "Cannot process",
                               "getInputBlockSize().matches (inputBlock.getNumSamples())", "PushWrapper.h");
}

TEST (PushWrapper, PrepareChecks)
{
    ReversingStage stage (1024);
    expectPreconditionFailure ([&] { stage.prepare ({ 0, upTo (480) }); }, "Cannot prepare", "params.numChannels > 0",
                               "PushWrapper.h");
    // A range must start at 0 or be a single value; 2 to 10 is neither, and the next case has no
    // upper bound.
    expectPreconditionFailure ([&] { stage.prepare ({ 2, BlockSize { 2, 10 } }); }, "Cannot prepare",
                               "params.blockSize.isMax() || params.blockSize.isExact()", "PushWrapper.h");
    expectPreconditionFailure ([&] { stage.prepare ({ 2, BlockSize { 0, std::nullopt } }); }, "Cannot prepare",
                               "params.blockSize.isMax() || params.blockSize.isExact()", "PushWrapper.h");
    // Input 1024 and output 512 have no common size, so the merge fails.
    stage.outputSize = 512;
    expectPreconditionFailure ([&] { stage.prepare ({ 2, upTo (480) }); }, "Cannot prepare",
                               "wrappedInputBlockSize.canBeMergedWith (wrappedOutputBlockSize)", "PushWrapper.h");
    // Two sizes of 0 do agree with each other, so this case reaches the separate check for an
    // empty wrapped block.
    ReversingStage empty (0);
    expectPreconditionFailure ([&] { empty.prepare ({ 2, upTo (480) }); }, "Cannot prepare",
                               "wrappedInputBlockSize.min > 0", "PushWrapper.h");
    // A refused prepare must not leave the wrapper marked as prepared.
    EXPECT_FALSE (stage.isPrepared());
    EXPECT_FALSE (empty.isPrepared());
}

// A failed re-preparation must not touch a running wrapper: same host size, same latency, and the
// stream goes on as if the call had not happened.
TEST (PushWrapper, AFailedMergeLeavesTheWholeStateUnchanged)
{
    constexpr size_t total = 480 * 20;
    const AudioBlock input = randomBlock (2, total, 8);
    ReversingStage stage (1024);
    stage.prepare ({ 2, exactly (480) });

    AudioBlock output (2, total);
    for (size_t start = 0; start < total; start += 480)
    {
        // By now 3360 samples have gone in, three wrapped blocks and 288 samples of a fourth, so
        // lost or cleared buffers would show in the output.
        if (start == 480 * 7)
        {
            stage.outputSize = 512;
            // Channel count and host size both differ from the running setup, so a value stored
            // before the failing check would be noticed below.
            EXPECT_THROW (stage.prepare ({ 1, upTo (4096) }), std::runtime_error);
            // Restored before streaming goes on, so the stage again reports the size the wrapper
            // was prepared with.
            stage.outputSize = 1024;
            EXPECT_TRUE (stage.getInputBlockSize().isExact());
            EXPECT_EQ (stage.getInputBlockSize().min, 480u);
            EXPECT_EQ (stage.getLatency(), 992u);
        }
        stage.process (input.getSection (start, 480), output.getSection (start, 480));
    }
    expectReversedAndDelayed (output, input, 1024, 992);
}

// Without prepare there is no buffering: the stage gets the host block as it is, 300 samples in
// one call, and the latency is 0.
TEST (PushWrapper, UnpreparedHandsHostBlocksToTheStage)
{
    ReversingStage stage (1024);
    EXPECT_EQ (stage.getLatency(), 0u);
    const AudioBlock input = randomBlock (2, 300, 2);
    AudioBlock output (2, 300);
    stage.process (input, output);
    ASSERT_EQ (stage.seenLengths, std::vector<size_t> { 300 });
    EXPECT_EQ (output.getChannelPointer (1)[0], input.getChannelPointer (1)[299]);
}

TEST (PushWrapper, ResetSilencesUntilPreparedAgain)
{
    const AudioBlock input = randomBlock (2, 4800, 4);
    ReversingStage stage (1024);
    stage.prepare ({ 2, upTo (480) });
    // 4800 samples leave 704 in an unfinished wrapped block, so there is old data that reset must
    // keep from coming out.
    runInBlocks (stage, input, splitInto (4800, { 480 }));

    // After reset the wrapper still counts as prepared, but it gives silence and does not call the
    // stage until the next prepare.
    stage.reset();
    EXPECT_TRUE (stage.isPrepared());
    stage.seenLengths.clear();
    // The run is much longer than the latency of 1024, so the silence cannot be mistaken for the
    // normal start-up zeros.
    const AudioBlock afterReset = runInBlocks (stage, input, splitInto (4800, { 480 }));
    EXPECT_TRUE (stage.seenLengths.empty());
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < 4800; ++i)
            ASSERT_EQ (afterReset.getChannelPointer (c)[i], 0.0f);

    stage.prepare ({ 2, upTo (480) });
    // The zeros expected in the first 1024 samples also show that nothing from the earlier runs is
    // left.
    expectReversedAndDelayed (runInBlocks (stage, input, splitInto (4800, { 100, 380 })), input, 1024, 1024);
}

TEST (BlockSize, MatchesAndMerges)
{
    EXPECT_TRUE (upTo (480).isMax());
    EXPECT_FALSE (upTo (480).isExact());
    EXPECT_TRUE (exactly (480).isExact());
    EXPECT_FALSE (exactly (480).isMax());
    // Without an upper bound the range is not a maximum size, which is why prepare refuses it.
    EXPECT_FALSE ((BlockSize { 0, std::nullopt }).isMax());
    EXPECT_TRUE (upTo (480).matches (0));
    EXPECT_TRUE (upTo (480).matches (480));
    EXPECT_FALSE (upTo (480).matches (481));
    EXPECT_FALSE (exactly (480).matches (479));
    // With no maximum, only the lower bound of 3 limits what matches.
    EXPECT_TRUE ((BlockSize { 3, std::nullopt }).matches (1000000));
    // Two sizes can be merged when their ranges share a value: 0 to 1024 contains 512, while 0 to
    // 256 does not.
    EXPECT_TRUE (exactly (1024).canBeMergedWith (exactly (1024)));
    EXPECT_FALSE (exactly (1024).canBeMergedWith (exactly (512)));
    EXPECT_TRUE (upTo (1024).canBeMergedWith (exactly (512)));
    EXPECT_FALSE (upTo (256).canBeMergedWith (exactly (512)));
}
} // namespace
