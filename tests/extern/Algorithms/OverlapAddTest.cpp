/*
 * Checks the path from short input hops to overlapping frames and back to a continuous output.
 * Hopping gathers hops into frames, OverlapAddStep sums weighted frames and divides by the
 * accumulated window weights, and OverlapAddWrapper joins the two around a frame callback. Because
 * the test callbacks copy frames unchanged, a correct chain returns the input delayed by blockSize
 * - hopSize, which expectDelayedBy compares sample by sample. The remaining tests cover the window
 * functions, the order of the precondition checks, release followed by a new prepare, and a stage
 * that also sits behind a PushWrapper.
 */
#include "Algorithms/Hopping.h"
#include "Algorithms/OverlapAddStep.h"
#include "Algorithms/OverlapAddWrapper.h"
#include "Algorithms/PushWrapper.h"
#include "Algorithms/WindowFunction.h"

#include "BlockTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace tavrin;
using namespace tavrin::testing;
using tavrin::Algorithms::Hopping;
using tavrin::Algorithms::OverlapAddStep;
using tavrin::Algorithms::OverlapAddWrapper;
using tavrin::Algorithms::PushWrapper;

// Leaves each frame as it arrives, so whatever differs between output and delayed input comes from
// the windowing, summing and normalising around it. The class passes itself as the template
// argument, which lets the base call processFrame without a virtual function.
class IdentityFrames : public OverlapAddWrapper<IdentityFrames>
{
public:
    void processFrame (const AudioBlockView<const float>& analysisFrame, const AudioBlockView<float>& processedFrame)
    {
        processedFrame.copyFrom (analysisFrame);
    }
};

// Runs the input hop by hop through the wrapper.
template <typename Wrapper>
AudioBlock runHops (Wrapper& wrapper, const AudioBlock& input, size_t hopSize)
{
    // Same shape as the input, so sample i of both can be compared directly once the delay is
    // taken off.
    AudioBlock output (input.getNumChannels(), input.getNumSamples());
    // Hops must have exactly hopSize samples, so a remainder shorter than a hop is not processed.
    // The callers pass whole multiples, for example 400 samples in hops of 4.
    for (size_t start = 0; start + hopSize <= input.getNumSamples(); start += hopSize)
        wrapper.process (input.getSection (start, hopSize), output.getSection (start, hopSize));
    return output;
}

// Expects zeros for the first `delay` samples and the input after them: with delay 4, output[4] is
// compared with input[0]. The last `delay` input samples have not come out yet and stay unchecked.
// A failing ASSERT leaves this helper only, so the calling test carries on.
void expectDelayedBy (const AudioBlock& output, const AudioBlock& input, size_t delay, float tolerance)
{
    for (size_t c = 0; c < input.getNumChannels(); ++c)
        for (size_t i = 0; i < input.getNumSamples(); ++i)
        {
            // The comparison comes before the subtraction because size_t cannot go negative.
            const float expected = i >= delay ? input.getChannelPointer (c)[i - delay] : 0.0f;
            ASSERT_NEAR (output.getChannelPointer (c)[i], expected, tolerance) << "channel " << c << ", sample " << i;
        }
}

// A periodic Hann window: 0 at its first point, so the very first output sample meets a window sum of 0.
void periodicHann (VectorView<float> window)
{
    // Dividing by the size, not by size + 1 as the Hann reference below does, puts a zero at j =
    // 0. For 8 points the window starts 0, 0.146, 0.5, 0.854, 1.
    for (size_t j = 0; j < window.size(); ++j)
        window[j] = float (0.5 - 0.5 * std::cos (2.0 * M_PI * double (j) / double (window.size())));
}

// Falls from 1 to just above 0.2 and is deliberately not symmetric: a window applied backwards, or
// exchanged with a Hann window, changes the result. For 12 points the last value is 1 - 0.8 * 11 /
// 12 = 0.267.
void descendingWindow (VectorView<float> window)
{
    for (size_t j = 0; j < window.size(); ++j)
        window[j] = 1.0f - 0.8f * float (j) / float (window.size());
}

// Small cases of (1 - cos (2 pi (j + 1) / (N + 1))) / 2. N = 1 gives cos (pi) = -1 and so 1; N = 3
// gives the angles pi/2, pi and 3 pi/2 and so 0.5, 1, 0.5.
TEST (WindowFunctions, HannOfLengthOneAndThree)
{
    Vector<float> one (1);
    hannWindow (one);
    EXPECT_FLOAT_EQ (one[0], 1.0f);

    Vector<float> three (3);
    hannWindow (three);
    EXPECT_FLOAT_EQ (three[0], 0.5f);
    EXPECT_FLOAT_EQ (three[1], 1.0f);
    EXPECT_FLOAT_EQ (three[2], 0.5f);
}

TEST (WindowFunctions, HannIsSymmetricAndNeverZero)
{
    Vector<float> window (4096);
    hannWindow (window);
    for (size_t j = 0; j < window.size(); ++j)
    {
        // Single-precision evaluation of the double formula: a few ulps of the cosine near 1.
        const double expected = (1.0 - std::cos (double (j + 1) * 2.0 * M_PI / 4097.0)) / 2.0;
        ASSERT_NEAR (window[j], expected, 2e-6) << j;
        // Needs its own check: the end points are about 5.9e-7, less than the tolerance above, so
        // a window ending in exact zeros would pass the comparison with the formula.
        ASSERT_GT (window[j], 0.0f);
        ASSERT_NEAR (window[j], window[window.size() - 1 - j], 2e-6) << j;
    }

    Vector<float> flat (5);
    rectangularWindow (flat);
    for (float w : flat)
        EXPECT_EQ (w, 1.0f);
}

TEST (Hopping, FramesAreTheLatestSamplesOldestFirst)
{
    Hopping hopping;
    // The values are block size, hop size and channel count. A hop of 3 does not divide the block
    // of 8, so frame boundaries fall at changing places relative to the hops.
    hopping.prepare ({ 8, 3, 2 });
    const AudioBlock input = randomBlock (2, 30, 1);
    AudioBlock frame (2, 8);
    for (size_t hop = 0; hop < 10; ++hop)
    {
        hopping.process (input.getSection (3 * hop, 3), frame);
        // Number of input samples delivered so far, and so the index just past the newest sample
        // in the frame.
        const size_t end = 3 * hop + 3;
        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < 8; ++i)
            {
                // After the first hop end is 3, so positions 0 to 4 must be zero and position 5
                // holds input[0]. Writing the test as end < 8 - i keeps both sides non-negative.
                const bool before = end < 8 - i; // sample index end - 8 + i lies before the input began
                const float expected = before ? 0.0f : input.getChannelPointer (c)[end - 8 + i];
                ASSERT_EQ (frame.getChannelPointer (c)[i], expected) << "hop " << hop << ", sample " << i;
            }
    }
}

// With block and hop equal there is no overlap and no history: each frame is just the hop that
// came in, so Hopping alone must be bit-exact with delay 0.
TEST (Hopping, BlockEqualToHopPassesHopsThrough)
{
    Hopping hopping;
    hopping.prepare ({ 16, 16, 1 });
    const AudioBlock input = randomBlock (1, 64, 2);
    AudioBlock output (1, 64);
    for (size_t start = 0; start < 64; start += 16)
        hopping.process (input.getSection (start, 16), output.getSection (start, 16));
    expectDelayedBy (output, input, 0, 0.0f);

    IdentityFrames wrapper;
    wrapper.prepare ({ 16, 16, 1, hannWindow, hannWindow });
    // blockSize - hopSize = 16 - 16 = 0.
    EXPECT_EQ (wrapper.getLatency(), 0u);
    // One frame per sample: x w^2 / w^2, three roundings.
    expectDelayedBy (runHops (wrapper, input, 16), input, 0, 1e-6f);
}

TEST (Hopping, PrepareAndProcessChecks)
{
    Hopping hopping;
    // Zeros in the later fields break further conditions too, so the expected text also pins the
    // order of the checks: block size, hop size, hop against block, then channels.
    expectPreconditionFailure ([&] { hopping.prepare ({ 0, 0, 0 }); }, "Cannot prepare", "prepareParameters.blockSize > 0",
                               "Hopping.h");
    expectPreconditionFailure ([&] { hopping.prepare ({ 8, 0, 0 }); }, "Cannot prepare", "prepareParameters.hopSize > 0",
                               "Hopping.h");
    expectPreconditionFailure ([&] { hopping.prepare ({ 8, 9, 1 }); }, "Cannot prepare",
                               "prepareParameters.hopSize <= prepareParameters.blockSize", "Hopping.h");
    expectPreconditionFailure ([&] { hopping.prepare ({ 8, 4, 0 }); }, "Cannot prepare",
                               "prepareParameters.numChannels > 0", "Hopping.h");

    hopping.prepare ({ 8, 4, 2 });
    // longHop has one sample too many and monoFrame one channel too few; hop and frame fit the
    // prepared sizes.
    AudioBlock hop (2, 4), longHop (2, 5), frame (2, 8), monoFrame (1, 8);
    expectPreconditionFailure ([&] { hopping.process (longHop, frame); }, "Cannot process",
                               "inputHop.hasDimensions (numChannels, hopSize)", "Hopping.h");
    expectPreconditionFailure ([&] { hopping.process (hop, monoFrame); }, "Cannot process",
                               "outputBlock.hasDimensions (numChannels, blockSize)", "Hopping.h");

    hopping.release();
    // The same blocks fitted before release, so the refusal shows that release drops the prepared
    // dimensions.
    expectPreconditionFailure ([&] { hopping.process (hop, frame); }, "Cannot process",
                               "inputHop.hasDimensions (numChannels, hopSize)", "Hopping.h");
}

TEST (OverlapAddStep, PrepareAndProcessChecks)
{
    OverlapAddStep step;
    expectPreconditionFailure ([&] { step.prepare ({ 0, 0, 0, nullptr, nullptr }); }, "Cannot prepare",
                               "prepareParameters.blockSize > 0", "OverlapAddStep.h");
    expectPreconditionFailure ([&] { step.prepare ({ 8, 0, 0, nullptr, nullptr }); }, "Cannot prepare",
                               "prepareParameters.hopSize > 0", "OverlapAddStep.h");
    expectPreconditionFailure ([&] { step.prepare ({ 8, 16, 0, nullptr, nullptr }); }, "Cannot prepare",
                               "prepareParameters.hopSize <= prepareParameters.blockSize", "OverlapAddStep.h");
    expectPreconditionFailure ([&] { step.prepare ({ 8, 4, 0, nullptr, nullptr }); }, "Cannot prepare",
                               "prepareParameters.numChannels > 0", "OverlapAddStep.h");
    // A null analysis window is refused even when a synthesis window is given. The reverse is
    // allowed, as the next prepare shows.
    expectPreconditionFailure ([&] { step.prepare ({ 8, 4, 2, nullptr, hannWindow }); }, "Cannot prepare",
                               "prepareParameters.analysisWindow != nullptr", "OverlapAddStep.h");

    step.prepare ({ 8, 4, 2, hannWindow, nullptr });
    AudioBlock frame (2, 8), hop (2, 4), shortFrame (2, 7), monoHop (1, 4);
    frame.clear();
    expectPreconditionFailure ([&] { step.process (shortFrame, hop); }, "Cannot process",
                               "inputBlock.hasDimensions (numChannels, blockSize)", "OverlapAddStep.h");
    expectPreconditionFailure ([&] { step.process (frame, monoHop); }, "Cannot process",
                               "outputHop.hasDimensions (numChannels, hopSize)", "OverlapAddStep.h");

    IdentityFrames wrapper;
    // The wrapper checks the parameters itself: the expected file is its own header, not that of
    // Hopping or OverlapAddStep.
    expectPreconditionFailure ([&] { wrapper.prepare ({ 8, 0, 2, hannWindow, nullptr }); }, "Cannot prepare",
                               "prepareParameters.hopSize > 0", "OverlapAddWrapper.h");
    expectPreconditionFailure ([&] { wrapper.prepare ({ 8, 4, 2, nullptr, nullptr }); }, "Cannot prepare",
                               "prepareParameters.analysisWindow != nullptr", "OverlapAddWrapper.h");
    wrapper.prepare ({ 8, 4, 2, hannWindow, nullptr });
    AudioBlock wrongHop (2, 5);
    // A hop of the wrong length is reported from Hopping.h, because the wrapper leaves this check
    // to its input side.
    expectPreconditionFailure ([&] { wrapper.process (wrongHop, wrongHop); }, "Cannot process",
                               "inputHop.hasDimensions (numChannels, hopSize)", "Hopping.h");
}

// Independent frames through the step, against the normalised overlap-add sum in double precision:
// out (p) = sum over the frames m reaching p of F_m (p - m hop) s (p - m hop), divided by the sum of
// a (p - m hop) s (p - m hop).
TEST (OverlapAddStep, MatchesANormalisedOverlapAddReference)
{
    // A hop of 5 does not divide 12, so the number of overlapping frames changes inside one hop:
    // three for its first two samples, two for the other three.
    constexpr size_t blockSize = 12, hopSize = 5, numFrames = 40;
    OverlapAddStep step;
    // Two different windows, so the reference can tell them apart: the synthesis window weights
    // the frames, while the analysis window enters only through the divisor.
    step.prepare ({ blockSize, hopSize, 2, hannWindow, descendingWindow });

    Vector<float> analysis (blockSize), synthesis (blockSize);
    hannWindow (analysis);
    descendingWindow (synthesis);

    // The frames are unrelated noise rather than sections of one stream, so overlapping frames
    // disagree and a wrong frame, offset or weight shows in the sum.
    std::vector<AudioBlock> frames;
    for (size_t m = 0; m < numFrames; ++m)
        frames.push_back (randomBlock (2, blockSize, unsigned (100 + m)));

    AudioBlock hop (2, hopSize);
    for (size_t k = 0; k < numFrames; ++k)
    {
        // Frame k completes the positions from 5k to 5k + 4, since frame k + 1 starts at 5k + 5.
        // The step can therefore hand out this hop at once.
        step.process (frames[k], hop);
        for (size_t c = 0; c < 2; ++c)
            for (size_t j = 0; j < hopSize; ++j)
            {
                const size_t p = k * hopSize + j;
                double sum = 0.0, weights = 0.0;
                for (size_t m = 0; m <= k; ++m)
                    if (p >= m * hopSize && p < m * hopSize + blockSize)
                    {
                        // Position of p inside frame m. For k = 2 and j = 1, p is 11 and the terms
                        // are frame 0 at 11, frame 1 at 6 and frame 2 at 1.
                        const size_t n = p - m * hopSize;
                        sum += double (frames[m].getChannelPointer (c)[n]) * synthesis[n];
                        weights += double (analysis[n]) * synthesis[n];
                    }
                // At most 3 overlapping terms with about 4 float roundings each, over weights that stay
                // above 0.01: well under 1e-4 for inputs within [-1, 1].
                ASSERT_NEAR (hop.getChannelPointer (c)[j], sum / weights, 1e-4) << "hop " << k << ", sample " << j;
            }
    }
}

// A null synthesis window must behave as if the analysis window had been passed again. The
// comparison is exact, so both forms must do the same arithmetic.
TEST (OverlapAddStep, NoSynthesisWindowMeansTheAnalysisWindowTwice)
{
    OverlapAddStep once, twice;
    once.prepare ({ 16, 4, 2, descendingWindow, nullptr });
    twice.prepare ({ 16, 4, 2, descendingWindow, descendingWindow });
    AudioBlock a (2, 4), b (2, 4);
    // Four frames overlap here (16 / 4), so twelve frames cover both the start, with fewer terms,
    // and the steady state.
    for (unsigned k = 0; k < 12; ++k)
    {
        const AudioBlock frame = randomBlock (2, 16, k);
        once.process (frame, a);
        twice.process (frame, b);
        for (size_t c = 0; c < 2; ++c)
            for (size_t j = 0; j < 4; ++j)
                ASSERT_EQ (a.getChannelPointer (c)[j], b.getChannelPointer (c)[j]);
    }
}

// Each output sample is sum (x a s) / sum (a s) over at most blockSize / hopSize frames; every term
// and sum costs a few float roundings of values within [-1, 1], so 1e-5 (about 80 ulps of 1) is ample.
TEST (OverlapAddWrapper, HannIdentityDelaysByBlockMinusHop)
{
    {
        IdentityFrames wrapper;
        wrapper.prepare ({ 8, 4, 2, hannWindow, hannWindow });
        // The first hop lands at the end of its frame, at positions 4 to 7, while the step hands
        // out positions 0 to 3. Input sample 0 therefore comes out one hop later, 8 - 4 = 4
        // samples late.
        EXPECT_EQ (wrapper.getLatency(), 4u);
        // To an outer wrapper the block size is the hop, not the frame; BehindAPushWrapper relies
        // on this.
        EXPECT_EQ (wrapper.getWrappedInputBlockSize(), 4u);
        EXPECT_EQ (wrapper.getWrappedOutputBlockSize(), 4u);
        const AudioBlock input = randomBlock (2, 400, 31);
        expectDelayedBy (runHops (wrapper, input, 4), input, 4, 1e-5f);
    }
    {
        IdentityFrames wrapper;
        wrapper.prepare ({ 4096, 1024, 2, hannWindow, hannWindow });
        // 4096 - 1024, that is three hops of delay with four frames overlapping.
        EXPECT_EQ (wrapper.getLatency(), 3072u);
        const AudioBlock input = randomBlock (2, 1024 * 48, 32);
        expectDelayedBy (runHops (wrapper, input, 1024), input, 3072, 1e-5f);
    }
}

TEST (OverlapAddWrapper, AWindowSumOfZeroGivesZeroNotNaN)
{
    IdentityFrames wrapper;
    // Only output sample 0 has a window sum of zero: frame 0 adds w[0] * w[0] = 0 and no earlier
    // frame reaches it. At sample 4 the zero of frame 1 meets w[4] = 1 of frame 0.
    wrapper.prepare ({ 8, 4, 1, periodicHann, periodicHann });
    const AudioBlock input = randomBlock (1, 64, 9);
    const AudioBlock output = runHops (wrapper, input, 4);
    for (size_t i = 0; i < 64; ++i)
        ASSERT_TRUE (std::isfinite (output.getChannelPointer (0)[i])) << i;
    expectDelayedBy (output, input, 4, 1e-5f);
}

TEST (OverlapAddWrapper, ReleaseAndPrepareAgain)
{
    IdentityFrames wrapper;
    wrapper.prepare ({ 8, 4, 2, hannWindow, hannWindow });
    const AudioBlock input = randomBlock (2, 80, 12);
    runHops (wrapper, input, 4);
    // The run before leaves samples in the history and the overlap sum. If they survived release
    // and prepare, the first four samples of the second run would not be zero.
    wrapper.release();
    EXPECT_EQ (wrapper.getLatency(), 0u);
    AudioBlock hop (2, 4);
    expectPreconditionFailure ([&] { wrapper.process (hop, hop); }, "Cannot process",
                               "inputHop.hasDimensions (numChannels, hopSize)", "Hopping.h");
    wrapper.prepare ({ 8, 4, 2, hannWindow, hannWindow });
    expectDelayedBy (runHops (wrapper, input, 4), input, 4, 1e-5f);
}

// The Focus EQ's composition: a push wrapper around an overlap-add wrapper in one class. The total delay
// is the overlap-add latency plus the push wrapper's.
class SpectralStage : public OverlapAddWrapper<SpectralStage>, public PushWrapper<SpectralStage>
{
public:
    // Called by the overlap-add base with complete frames, whereas processWrapped receives hops
    // from the push base.
    void processFrame (const AudioBlockView<const float>& analysisFrame, const AudioBlockView<float>& processedFrame)
    {
        processedFrame.copyFrom (analysisFrame);
    }

    void processWrapped (const AudioBlockView<const float>& input, const AudioBlockView<float>& output)
    {
        // Both bases have a process method, so the call must name the one it means.
        OverlapAddWrapper<SpectralStage>::process (input, output);
    }
};

TEST (OverlapAddWrapper, BehindAPushWrapper)
{
    SpectralStage stage;
    // Has to come first: the push wrapper's prepare reads the wrapped block size, which here is
    // the overlap-add hop of 512.
    stage.OverlapAddWrapper<SpectralStage>::prepare ({ 1024, 512, 2, hannWindow, hannWindow });
    stage.PushWrapper<SpectralStage>::prepare ({ 2, BlockSize { 0, 300 } });
    // 1024 - 512 = 512 from the overlap-add, plus one full wrapped block of 512 because the host
    // block size may vary.
    const size_t latency = stage.OverlapAddWrapper<SpectralStage>::getLatency() + stage.PushWrapper<SpectralStage>::getLatency();
    EXPECT_EQ (latency, 1024u);

    const AudioBlock input = randomBlock (2, 20000, 77);
    AudioBlock output (2, 20000);
    size_t start = 0;
    // Host blocks of changing length, up to 300, so hops of 512 are filled across block borders.
    for (size_t n : randomSplit (20000, 300, 6))
    {
        stage.PushWrapper<SpectralStage>::process (input.getSection (start, n), output.getSection (start, n));
        start += n;
    }
    expectDelayedBy (output, input, latency, 1e-5f);
}
} // namespace
