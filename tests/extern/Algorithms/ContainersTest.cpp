/*
 * Checks the containers that own samples and spectra, the shallow views over them, and the
 * exceptions thrown by the precondition macros. Addresses are compared as well as values, because
 * only they tell a deep copy from a shared section or a kept allocation from a new one. Values
 * that are stored, moved or computed from small whole numbers are mostly compared exactly, while
 * roots and angles get a tolerance. Writing through a view and reading the owner, or the reverse,
 * shows that both refer to the same memory.
 */
#include "Algorithms/AudioBlock.h"
#include "Algorithms/ComplexVector.h"
#include "Algorithms/Precondition.h"
#include "Algorithms/VectorView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace
{
using namespace tavrin;

TEST (Vector, ResizeToTheSameSizeKeepsTheContents)
{
    Vector<float> v (8);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = float (i);
    // Comparing the address catches a reallocation that copies the old contents, which the values
    // alone would not show.
    const float* before = v.data();
    v.resize (8);
    EXPECT_EQ (v.data(), before);
    EXPECT_EQ (v[7], 7.0f);
    EXPECT_TRUE (v.ownsStorage());

    // After a real change of size only the new size is checked; the contents are not relied on.
    v.resize (9);
    v.resize (8);
    EXPECT_EQ (v.size(), 8u);
    // Size zero gives the storage up altogether: the data pointer is null and nothing is owned.
    v.resize (0);
    EXPECT_EQ (v.data(), nullptr);
    EXPECT_FALSE (v.ownsStorage());
}

// The required alignment is asked of the processor level chosen at run time, so the test carries
// no fixed number of bytes.
TEST (Vector, FloatStorageIsAlignedForTheSelectedLevel)
{
    Vector<float> v (13);
    EXPECT_EQ (reinterpret_cast<uintptr_t> (v.data()) % uintptr_t (tvrfAlignmentForLevel (tvrfGetProcessorLevel())), 0u);
}

TEST (Vector, CopiesAreDeepAndMovesTakeTheStorage)
{
    Vector<float> a (4);
    a.fill (2.0f);
    Vector<float> b = a;
    b[0] = 5.0f;
    EXPECT_EQ (a[0], 2.0f);
    EXPECT_NE (a.data(), b.data());
    const float* storage = b.data();
    Vector<float> c = std::move (b);
    EXPECT_EQ (c.data(), storage);
    // The source of a move must end up empty, so that the storage has one owner and is freed once.
    EXPECT_EQ (b.data(), nullptr);
}

// Counts its living instances. Copy construction counts as well, while assignment creates no
// object and leaves the number alone. The counter is shared by the whole program, so a test that
// expects absolute numbers must start with no instance alive.
struct Counted
{
    static inline int alive = 0;
    Counted() { ++alive; }
    Counted (const Counted&) { ++alive; }
    Counted& operator= (const Counted&) = default;
    ~Counted() { --alive; }
};

TEST (Vector, ClassElementsAreConstructedAndDestroyed)
{
    {
        Vector<Counted> v (5);
        EXPECT_EQ (Counted::alive, 5);
        // Shrinking from 5 to 2 must leave exactly two live objects, whether elements are kept or
        // built anew; a higher count would mean that destructors were skipped.
        v.resize (2);
        EXPECT_EQ (Counted::alive, 2);
    }
    EXPECT_EQ (Counted::alive, 0);
}

TEST (VectorView, SectionsAndConstConversion)
{
    Vector<float> v (10);
    for (size_t i = 0; i < 10; ++i)
        v[i] = float (i);
    VectorView<const float> all = v;
    EXPECT_EQ (all.size(), 10u);
    // Covers elements 3 to 6. Start and Length are types of their own, so offset and count cannot
    // be swapped unnoticed.
    const auto section = v.getSection (Start { 3 }, Length { 4 });
    EXPECT_EQ (section.size(), 4u);
    EXPECT_EQ (section[0], 3.0f);
    // Without a Start the section begins at element 0, and a write through it reaches the vector
    // itself.
    auto head = v.getMutableSection (Length { 2 });
    head[1] = 42.0f;
    EXPECT_EQ (v[1], 42.0f);
}

// Every form of begin and end, of a named view or a temporary, const or not, shows the same memory;
// copies, assignments and the conversion to a view of const elements are shallow.
TEST (VectorView, EveryFormShowsTheSameElements)
{
    long storage[5] = { 1, 2, 3, 4, 5 };
    VectorView<long> view (storage, 5);
    const VectorView<long>& constView = view;
    const auto makeView = [&] { return VectorView<long> (storage, 5); };
    // Returning a const object makes the calls below pick the const overloads on a temporary, the
    // one form a named view cannot reach.
    const auto makeConstView = [&]() -> const VectorView<long> { return VectorView<long> (storage, 5); };

    EXPECT_EQ (view.begin(), storage);
    EXPECT_EQ (constView.begin(), storage);
    EXPECT_EQ (makeView().begin(), storage);
    EXPECT_EQ (makeConstView().begin(), storage);
    EXPECT_EQ (view.end(), storage + 5);
    EXPECT_EQ (constView.end(), storage + 5);
    EXPECT_EQ (makeView().end(), storage + 5);
    EXPECT_EQ (makeConstView().end(), storage + 5);
    EXPECT_EQ (view.data(), storage);
    EXPECT_EQ (constView.data(), storage);

    long sum = 0;
    // The loop keeps the temporary view alive until it ends, and the elements belong to the array
    // outside, so nothing dangles.
    for (const auto value : makeView())
        sum += value;
    EXPECT_EQ (sum, 15);

    VectorView<long> copy (view);
    VectorView<long> assigned;
    EXPECT_EQ (assigned.data(), nullptr);
    EXPECT_EQ (assigned.size(), 0u);
    // Assignment points the view at the array and copies no elements, which is why the 50 written
    // next appears in the array and in the first view.
    assigned = copy;
    assigned[4] = 50;
    EXPECT_EQ (storage[4], 50);
    EXPECT_EQ (constView[4], 50);

    // Calling the operator by name makes sure that this conversion is the one tested, not a
    // constructor that the compiler might choose instead.
    const VectorView<const long> readOnly = view.operator VectorView<const long>();
    EXPECT_EQ (readOnly.data(), storage);
    EXPECT_EQ (readOnly.size(), 5u);
    EXPECT_EQ (readOnly.getSection (Start { 2 }, Length { 3 })[0], 3);
}

TEST (VectorView, ArithmeticThroughTheTable)
{
    // Five elements leave a remainder after a step of four, so an operation that handles only full
    // SIMD steps would be caught. The values stay small whole numbers throughout, so the result
    // can be compared exactly.
    Vector<float> x (5), y (5);
    for (size_t i = 0; i < 5; ++i)
    {
        x[i] = float (i + 1);
        y[i] = 2.0f;
    }
    x.add (1.0f);      // 2 3 4 5 6
    x.multiply (y);    // 4 6 8 10 12
    x.subtract (2.0f); // 2 4 6 8 10
    x.divide (y);      // 1 2 3 4 5
    x.subtract (y);    // -1 0 1 2 3
    x.add (y);         // 1 2 3 4 5
    x.square();        // 1 4 9 16 25
    x.sqrt();          // 1 2 3 4 5
    x.multiply (2.0f); // 2 4 6 8 10
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (x[i], float (2 * (i + 1)));
    // The squares of 2 4 6 8 10 add up to 220, and the root of 220 / 5 = 44 is about 6.63.
    EXPECT_FLOAT_EQ (x.rms(), std::sqrt ((4.0f + 16 + 36 + 64 + 100) / 5));

    // Minus zero equals plus zero in a comparison, so the sign bit is the only way to see that the
    // fill did not replace it by cleared memory.
    x.fill (-0.0f); // not all bits zero: written as a value
    EXPECT_TRUE (std::signbit (x[2]));
    x.fill (3.0f);
    EXPECT_EQ (x[4], 3.0f);
    x.clear();
    EXPECT_EQ (x[4], 0.0f);
}

TEST (AudioBlock, ResizeLaysOutChannelsContiguously)
{
    AudioBlock block (3, 16);
    EXPECT_TRUE (block.hasDimensions (ChannelCount { 3 }, SampleCount { 16 }));
    EXPECT_EQ (block.getChannelPointer (1), block.getChannelPointer (0) + 16);
    EXPECT_EQ (block.getChannelPointer (2), block.getChannelPointer (0) + 32);

    block.getChannelPointer (2)[5] = 7.0f;
    // The total stays 48 samples and only the channel borders move. The 7 sits at flat index 2 x
    // 16 + 5 = 37, which is now channel 1, sample 37 - 24 = 13.
    block.resize (2, 24); // same total size: contents kept
    EXPECT_EQ (block.getChannelPointer (1)[5 + 32 - 24], 7.0f);

    // The channel count survives a length of zero, but each channel pointer must be null because
    // there is no sample to point at.
    block.resize (2, 0);
    EXPECT_EQ (block.getNumChannels(), 2u);
    EXPECT_EQ (block.getChannelPointers()[0], nullptr);
    EXPECT_EQ (block.getChannelPointers()[1], nullptr);
    block.clear(); // writes nothing
}

TEST (AudioBlock, SectionsCopiesAndClear)
{
    AudioBlock source (2, 8);
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < 8; ++i)
            source.getChannelPointer (c)[i] = float (10 * c + i);

    // Samples 2 to 4 of both channels; channel 1 therefore starts with 10 + 2 = 12.
    const auto section = source.getSection (2, 3);
    EXPECT_TRUE (section.hasDimensions (ChannelCount { 2 }, SampleCount { 3 }));
    EXPECT_EQ (section.getChannelPointer (1)[0], 12.0f);
    // An empty section reports no channels at all, unlike a block resized to zero samples, which
    // keeps its count.
    EXPECT_EQ (source.getSection (2, 0).getNumChannels(), 0u);

    AudioBlock target (2, 3);
    target.copyFrom (AudioBlockView<const float> (section));
    EXPECT_EQ (target.getChannelPointer (0)[2], 4.0f);
    EXPECT_TRUE (target.hasSameDimensionsAs (section));

    // The section is const, yet clearing it writes zeros to samples 2 to 4 of the source: const
    // protects the view, not the samples. Sample 5 of channel 1 lies just past the end and keeps
    // its 15.
    section.clear();
    EXPECT_EQ (source.getChannelPointer (1)[2], 0.0f);
    EXPECT_EQ (source.getChannelPointer (1)[5], 15.0f);

    AudioBlock copy = source;
    EXPECT_NE (copy.getChannelPointer (0), source.getChannelPointer (0));
    EXPECT_EQ (copy.getChannelPointer (1)[7], 17.0f);
}

TEST (ComplexVector, MagnitudesPhasesAndParts)
{
    // The bins are 3 + 4i with magnitude 5, -2i with phase -pi / 2, and -1 + 0i with phase pi. The
    // last needs a positive zero as its imaginary part, since a negative zero would turn the phase
    // into -pi.
    ComplexVector v (3);
    v.re (0) = 3;
    v.im (0) = 4;
    v.re (1) = 0;
    v.im (1) = -2;
    v.re (2) = -1;
    v.im (2) = 0;
    Vector<float> out (3);
    EXPECT_EQ (v.getMagnitudes (out), 0);
    EXPECT_FLOAT_EQ (out[0], 5.0f);
    EXPECT_FLOAT_EQ (out[1], 2.0f);
    EXPECT_EQ (v.getPhases (out), 0);
    EXPECT_FLOAT_EQ (out[1], -float (M_PI) / 2);
    EXPECT_FLOAT_EQ (out[2], float (M_PI));
    v.getReal (out);
    EXPECT_EQ (out[0], 3.0f);
    v.getImag (out);
    EXPECT_EQ (out[0], 4.0f);

    Vector<float> parts (3);
    parts.fill (9.0f);
    // Setting one part must leave the other as it was, although both share the same storage.
    v.setImag (parts);
    EXPECT_EQ (v.im (2), 9.0f);
    EXPECT_EQ (v.re (2), -1.0f);
    v.setReal (parts);
    EXPECT_EQ (v.re (1), 9.0f);
    v.clear();
    EXPECT_EQ (v.re (1), 0.0f);
}

TEST (ComplexVector, SetMagnitudesKeepsThePhaseAndLeavesZeroBinsAlone)
{
    ComplexVector v (2);
    v.clear();
    // Bin 1 starts with magnitude 2 and phase 1 radian; bin 0 stays 0 + 0i.
    v.re (1) = 2 * std::cos (1.0f);
    v.im (1) = 2 * std::sin (1.0f);
    Vector<float> wanted (2);
    wanted[0] = 5.0f;
    wanted[1] = 1.0f;
    // Bin 1 is scaled from magnitude 2 to 1 and keeps its angle. Bin 0 has no phase to keep, and a
    // gain of 5 / 0 would not be finite, so the wanted 5 is ignored there.
    v.setMagnitudes (wanted);
    EXPECT_EQ (v.re (0), 0.0f);
    EXPECT_EQ (v.im (0), 0.0f);
    EXPECT_NEAR (std::atan2 (v.im (1), v.re (1)), 1.0f, 1e-6);
    EXPECT_NEAR (std::hypot (v.re (1), v.im (1)), 1.0f, 1e-6);

    Vector<float> phases (2);
    phases[0] = 0.5f;
    phases[1] = -2.0f;
    // Here the phase is given, so even the zero bin takes its magnitude of 5.
    v.setPolar (wanted, phases);
    EXPECT_FLOAT_EQ (v.re (0), 5 * std::cos (0.5f));
    EXPECT_FLOAT_EQ (v.im (1), std::sin (-2.0f));
}

TEST (ComplexVector, ViewsAtAnOffset)
{
    ComplexVector storage (6);
    for (size_t k = 0; k < 6; ++k)
    {
        storage.re (k) = float (k);
        storage.im (k) = -float (k);
    }
    // The storage holds 6 bins, and the view shows 3 of them from bin 2 on. Its bin 0 is 2 - 2i,
    // hence the magnitude sqrt (4 + 4) below, and its bin 2 is storage bin 4.
    ComplexVectorView<const float> view (storage.getData(), 6, 2, 3);
    EXPECT_EQ (view.re (0), 2.0f);
    EXPECT_EQ (view.im (2), -4.0f);
    Vector<float> m (3);
    EXPECT_EQ (view.getMagnitudes (m), 0);
    EXPECT_FLOAT_EQ (m[0], std::sqrt (8.0f));
}

// A destination shorter than the view is an error and is left untouched, never overrun.
TEST (ComplexVector, AShortDestinationIsAnErrorNotAnOverflow)
{
    ComplexVector v (5);
    // A new vector's storage is not cleared: the imaginary parts are set too.
    for (size_t k = 0; k < 5; ++k)
    {
        v.re (k) = 1.0f + float (k);
        v.im (k) = 0.0f;
    }
    // One float more than the five bins need: the -1 at index 5 shows whether a call writes past
    // its destination.
    std::vector<float> storage (6, -1.0f);
    const VectorView<float> shortOut (storage.data(), 4);
    EXPECT_EQ (v.getMagnitudes (shortOut), -6);
    EXPECT_EQ (v.getPhases (shortOut), -6);
    for (const float x : storage)
        EXPECT_EQ (x, -1.0f);
    const VectorView<float> exact (storage.data(), 5);
    EXPECT_EQ (v.getMagnitudes (exact), 0);
    EXPECT_FLOAT_EQ (storage[4], 5.0f);
    EXPECT_EQ (storage[5], -1.0f);
}

TEST (ComplexVector, PackedRoundTripClearsTheRealBinsImaginaryParts)
{
    // The packed form holds 8 floats for 5 bins. X(0) and X(N/2) give up their imaginary parts,
    // which are zero in the spectrum of a real signal, and share the first two places; bins 1 to 3
    // follow as pairs of real and imaginary part.
    const size_t numBins = 5; // N = 8
    ComplexVector bins (numBins);
    for (size_t k = 0; k < numBins; ++k)
    {
        bins.re (k) = float (k + 1);
        bins.im (k) = float (10 + k);
    }
    float packed[8];
    interleavedToPacked (bins.getData(), packed, numBins);
    EXPECT_EQ (packed[0], 1.0f); // X(0)
    EXPECT_EQ (packed[1], 5.0f); // X(N/2)
    EXPECT_EQ (packed[2], 2.0f);
    EXPECT_EQ (packed[3], 11.0f);

    ComplexVector back (numBins);
    packedToInterleaved (packed, back.getData(), numBins);
    for (size_t k = 0; k < numBins; ++k)
    {
        EXPECT_EQ (back.re (k), bins.re (k));
        // The 10 and 14 set on the first and last bin had no place in the packed form, so they
        // must come back as zero and not as leftover memory.
        EXPECT_EQ (back.im (k), (k == 0 || k == numBins - 1) ? 0.0f : bins.im (k));
    }
}

TEST (ComplexAudioBlock, ResizeKeepsVectorsAndZeroChannelsOnlySetCounts)
{
    ComplexAudioBlock block (2, 5);
    EXPECT_TRUE (block.hasDimensions (ChannelCount { 2 }, BinCount { 5 }));
    block.getChannel (1).re (4) = 3.0f;
    const float* before = block.getChannelPointers()[1];
    block.resize (2, 5);
    EXPECT_EQ (block.getChannelPointers()[1], before);
    EXPECT_EQ (block.getChannel (1).re (4), 3.0f);
    EXPECT_EQ (block.getChannel (1).getExtent(), 5u);

    block.resize (3, 7);
    EXPECT_EQ (block.getNumChannels(), 3u);
    EXPECT_EQ (block.getChannel (2).getNumBins(), 7u);

    // Without channels there is no vector to ask for its length, so the block has to remember the
    // bin count itself.
    ComplexAudioBlock empty;
    empty.resize (0, 9);
    EXPECT_EQ (empty.getNumChannels(), 0u);
    EXPECT_EQ (empty.getNumBins(), 9u);

    ComplexAudioBlock copy = block;
    EXPECT_NE (copy.getChannelPointers()[0], block.getChannelPointers()[0]);
    EXPECT_EQ (copy.getChannel (1).getNumBins(), 7u);
}

// The parameter names are part of the expected message, because the macro puts the text of its
// condition into the exception. Renaming them means changing the test below too.
void failingPrepareCheck (AudioBlockView<const float> inputBlock, AudioBlockView<float> outputBlock)
{
    TAVRIN_CHECK_PROCESS (inputBlock.hasSameDimensionsAs (outputBlock));
}

TEST (Precondition, TheMessageNamesOperationConditionAndFile)
{
    AudioBlock in (2, 4), out (1, 4);
    try
    {
        failingPrepareCheck (in, out);
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        const std::string text = e.what();
        const std::string prefix = "Cannot process, condition violated: \"inputBlock.hasSameDimensionsAs (outputBlock)\" (in file ";
        // A search with rfind limited to position 0 asks whether the text starts with the prefix.
        // The line number is not compared, so edits above the macro do not break the test.
        EXPECT_EQ (text.rfind (prefix, 0), 0u) << text;
        EXPECT_NE (text.find ("ContainersTest.cpp, line "), std::string::npos) << text;
        EXPECT_EQ (text.back(), ')');
    }
    EXPECT_NO_THROW (failingPrepareCheck (in, in));

    try
    {
        TAVRIN_CHECK_PREPARE (in.getNumChannels() == 3);
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ (std::string (e.what()).rfind ("Cannot prepare, condition violated: \"in.getNumChannels() == 3\"", 0), 0u);
    }
}
} // namespace
