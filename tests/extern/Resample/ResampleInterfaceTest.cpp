/*
 * Pins down the result codes of the C-style functions that create, tune, run and destroy a
 * CResampleBase, along with what a refused call leaves behind in the handle, the cutoff scale, the
 * output buffer and the stream. Most checks are tables: a struct holds one row, a parameterised
 * test runs it, and an instantiation lists the rows. Tests that need an instance create it through
 * the interface and destroy it through the same interface, so no resampler passes from one test to
 * another.
 */
#include "Algorithms/ResampleInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <limits>
#include <string>
#include <vector>

namespace
{
// A non-null address that is only compared, never dereferenced. Starting a handle from it lets a
// test tell "left alone" from "set to null", which a handle starting at null could not show.
CResampleBase* const sentinel = reinterpret_cast<CResampleBase*> (uintptr_t (0x1234));

struct CreateCase
{
    const char* name;
    int interpolatorLength;
    int maxInputFrames;
    int numChannels;
    int sampleType;
    int expectedCode;
    // Read only for refused rows, since a successful row checks the new instance instead.
    bool handleTouched; // the length check comes before the handle is emptied
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CreateCase. Failure messages then show the row's name rather than its raw bytes.
void PrintTo (const CreateCase& c, std::ostream* os) { *os << c.name; }

class ResampleCreateInstanceCodes : public testing::TestWithParam<CreateCase>
{
};

TEST_P (ResampleCreateInstanceCodes, ReturnsTheCodeAndSetsTheHandleOnlyOnSuccess)
{
    const auto& c = GetParam();
    CResampleBase* handle = sentinel;
    EXPECT_EQ (ResampleCreateInstance (&handle, c.interpolatorLength, c.maxInputFrames, c.numChannels, c.sampleType, 7),
               c.expectedCode);
    if (c.expectedCode == ResampleResultOk)
    {
        // These two are fatal assertions because the lines after them dereference the handle,
        // which must be neither null nor the made-up address.
        ASSERT_NE (handle, nullptr);
        ASSERT_NE (handle, sentinel);
        EXPECT_EQ (handle->isIntegerVariant(), c.sampleType == ResampleSampleInt16);
        EXPECT_EQ (handle->getInterpolatorLength(), c.interpolatorLength);
        EXPECT_EQ (ResampleDestroyInstance (&handle), ResampleResultOk);
        EXPECT_EQ (handle, nullptr);
    }
    else
    {
        // For example, Length121 must leave the sentinel in place, while SampleType2 passes the
        // length check and must end with null.
        EXPECT_EQ (handle, c.handleTouched ? nullptr : sentinel);
    }
}

// Lengths 1 and 120 are the accepted ends of the range, with 0 and 121 just outside. A largest
// block of 0 frames is accepted, but -1 is not. In SizesOverflow each number is valid alone, yet
// 2147483647 frames times 64 channels is far beyond an int. The closing lambda turns names into
// test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P (
    Table, ResampleCreateInstanceCodes,
    testing::Values (CreateCase { "Length16Float", 16, 1024, 1, ResampleSampleFloat, ResampleResultOk, true },
                     CreateCase { "Length1", 1, 1024, 2, ResampleSampleFloat, ResampleResultOk, true },
                     CreateCase { "Length120", 120, 1024, 1, ResampleSampleFloat, ResampleResultOk, true },
                     CreateCase { "Int16", 16, 1024, 2, ResampleSampleInt16, ResampleResultOk, true },
                     CreateCase { "NoLargestBlock", 16, 0, 1, ResampleSampleFloat, ResampleResultOk, true },
                     CreateCase { "Length0", 0, 1024, 1, ResampleSampleFloat, ResampleResultInvalidArgument, false },
                     CreateCase { "Length121", 121, 1024, 1, ResampleSampleFloat, ResampleResultInvalidArgument, false },
                     CreateCase { "NegativeLength", -4, 1024, 1, ResampleSampleFloat, ResampleResultInvalidArgument, false },
                     CreateCase { "SampleType2", 16, 1024, 1, 2, ResampleResultInvalidArgument, true },
                     CreateCase { "SampleTypeMinus1", 16, 1024, 1, -1, ResampleResultInvalidArgument, true },
                     CreateCase { "NoChannels", 16, 1024, 0, ResampleSampleFloat, ResampleResultInvalidArgument, true },
                     CreateCase { "NegativeBlock", 16, -1, 1, ResampleSampleFloat, ResampleResultInvalidArgument, true },
                     CreateCase { "SizesOverflow", 16, std::numeric_limits<int>::max(), 64, ResampleSampleFloat,
                                  ResampleResultInvalidArgument, true }),
    [] (const testing::TestParamInfo<CreateCase>& param) { return std::string (param.param.name); });

TEST (ResampleCreateInstanceOfType, RefusesANullHandlePointerAndBadTypes)
{
    EXPECT_EQ (ResampleCreateInstanceOfType (nullptr, ResampleSampleFloat, 16, 64, 1), ResampleResultInvalidArgument);
    EXPECT_EQ (ResampleCreateInstance (nullptr, 16, 64, 1, ResampleSampleFloat, 0), ResampleResultInvalidArgument);

    CResampleBase* handle = sentinel;
    // The sample type comes straight after the handle here, whereas ResampleCreateInstance takes
    // it after the channel count. Both are plain ints, so swapped arguments would still compile.
    EXPECT_EQ (ResampleCreateInstanceOfType (&handle, 3, 16, 64, 1), ResampleResultInvalidArgument);
    EXPECT_EQ (handle, nullptr);
    EXPECT_EQ (ResampleCreateInstanceOfType (&handle, ResampleSampleInt16, 8, 64, 1), ResampleResultOk);
    EXPECT_TRUE (handle->isIntegerVariant());
    ResampleDestroyInstance (&handle);
}

TEST (ResampleDestroyInstance, IsNullSafeAndEmptiesTheHandle)
{
    CResampleBase* handle = nullptr;
    // Destroying an empty handle counts as success; only a null pointer to the handle is refused.
    EXPECT_EQ (ResampleDestroyInstance (&handle), ResampleResultOk);
    EXPECT_EQ (handle, nullptr);
    EXPECT_EQ (ResampleDestroyInstance (nullptr), ResampleResultInvalidArgument);

    ASSERT_EQ (ResampleCreateInstance (&handle, 16, 64, 1, ResampleSampleFloat, 0), ResampleResultOk);
    EXPECT_EQ (ResampleDestroyInstance (&handle), ResampleResultOk);
    EXPECT_EQ (handle, nullptr);
}

struct ScaleCase
{
    float scale;
    int expectedCode;
};

void PrintTo (const ScaleCase& c, std::ostream* os) { *os << c.scale; }

class ResampleSetCutoffScaleCodes : public testing::TestWithParam<ScaleCase>
{
};

TEST_P (ResampleSetCutoffScaleCodes, StoresOnlyPositiveScales)
{
    CResampleBase* handle = nullptr;
    ASSERT_EQ (ResampleCreateInstance (&handle, 16, 64, 1, ResampleSampleFloat, 0), ResampleResultOk);
    // The default is checked first because the refused rows below rely on it as the value that
    // must survive.
    EXPECT_FLOAT_EQ (handle->getCutoffScale(), 0.99f);
    EXPECT_EQ (ResampleSetCutoffScale (handle, GetParam().scale), GetParam().expectedCode);
    EXPECT_FLOAT_EQ (handle->getCutoffScale(), GetParam().expectedCode == ResampleResultOk ? GetParam().scale : 0.99f);
    ResampleDestroyInstance (&handle);
}

// NaN compares false with everything, so a check written as "scale <= 0" would let it through, and
// infinity passes any test for being positive. No name generator is given, so these tests are
// numbered by position and a row inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P (Table, ResampleSetCutoffScaleCodes,
                          testing::Values (ScaleCase { 1.0f, ResampleResultOk }, ScaleCase { 0.5f, ResampleResultOk },
                                           ScaleCase { 1.0e-6f, ResampleResultOk },
                                           ScaleCase { 0.0f, ResampleResultInvalidArgument },
                                           ScaleCase { -1.0f, ResampleResultInvalidArgument },
                                           ScaleCase { std::nanf (""), ResampleResultInvalidArgument },
                                           ScaleCase { std::numeric_limits<float>::infinity(), ResampleResultInvalidArgument }));

TEST (ResampleSetCutoffScale, RefusesANullInstance)
{
    EXPECT_EQ (ResampleSetCutoffScale (nullptr, 1.0f), ResampleResultInvalidArgument);
}

struct ProcessCase
{
    const char* name;
    bool nullInput;
    bool nullOutput;
    float inputRate;
    float outputRate;
    int numChannels;
    int numFrames;
};

void PrintTo (const ProcessCase& c, std::ostream* os) { *os << c.name; }

class ResampleProcessErrors : public testing::TestWithParam<ProcessCase>
{
};

// Every refused call returns a negative code (never mistakable for a frame count), writes nothing and
// leaves the stream as it was.
TEST_P (ResampleProcessErrors, RefuseAndLeaveTheStreamUntouched)
{
    const auto& c = GetParam();
    CResampleBase* handle = nullptr;
    ASSERT_EQ (ResampleCreateInstance (&handle, 16, 256, 2, ResampleSampleFloat, 0), ResampleResultOk);

    // Sized for the largest row, 100000 frames of 2 channels, although the instance is built for
    // 256. The 7.0 fill is a marker that exposes any write by a refused call.
    std::vector<float> input (size_t (2 * 100000), 0.25f);
    std::vector<float> output (size_t (2 * 300000), 7.0f);
    // The code is negated because this function returns a frame count on success.
    EXPECT_EQ (ResampleProcess (handle, c.nullInput ? nullptr : input.data(), c.nullOutput ? nullptr : output.data(),
                                c.inputRate, c.outputRate, c.numChannels, c.numFrames),
               -ResampleResultInvalidArgument);
    for (float v : output)
        ASSERT_EQ (v, 7.0f);
    EXPECT_TRUE (handle->isFirstCallPending());
    // Asked for before the call it predicts, because processing moves the stream on. A matching
    // count shows that the instance still works after the refusal.
    const int predicted = handle->getNumOutputFrames (256, 48000.0f, 44100.0f);
    EXPECT_EQ (ResampleProcess (handle, input.data(), output.data(), 48000.0f, 44100.0f, 2, 256), predicted);
    ResampleDestroyInstance (&handle);
}

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// Each row departs in one respect from the call the test later expects to succeed: 48000 to 44100
// with 2 channels of 256 frames. The refusal can therefore be put down to that one change. In the
// last row both rates are finite and positive, so only their ratio, 48000000 input frames per
// output frame, is left to refuse.
INSTANTIATE_TEST_SUITE_P (
    Table, ResampleProcessErrors,
    testing::Values (ProcessCase { "NullInput", true, false, 48000.0f, 44100.0f, 2, 256 },
                     ProcessCase { "NullOutput", false, true, 48000.0f, 44100.0f, 2, 256 },
                     ProcessCase { "MoreChannelsThanBuilt", false, false, 48000.0f, 44100.0f, 3, 256 },
                     ProcessCase { "NoChannels", false, false, 48000.0f, 44100.0f, 0, 256 },
                     ProcessCase { "NegativeFrames", false, false, 48000.0f, 44100.0f, 2, -1 },
                     ProcessCase { "MoreFramesThanTheBufferHolds", false, false, 48000.0f, 44100.0f, 2, 100000 },
                     ProcessCase { "ZeroRate", false, false, 0.0f, 44100.0f, 2, 256 },
                     ProcessCase { "NegativeRate", false, false, 48000.0f, -44100.0f, 2, 256 },
                     ProcessCase { "NaNRate", false, false, nan, 44100.0f, 2, 256 },
                     ProcessCase { "InfiniteRate", false, false, 48000.0f, inf, 2, 256 },
                     ProcessCase { "RatioBeyondTheHistoryReserve", false, false, 48000000.0f, 1.0f, 2, 256 }),
    [] (const testing::TestParamInfo<ProcessCase>& param) { return std::string (param.param.name); });

TEST (ResampleProcess, RefusesANullInstance)
{
    float x = 0.0f;
    // The other arguments are plausible, with equal rates and one frame of one channel, which
    // leaves the null instance as the reason for the refusal.
    EXPECT_EQ (ResampleProcess (nullptr, &x, &x, 1.0f, 1.0f, 1, 1), -ResampleResultInvalidArgument);
}
} // namespace
