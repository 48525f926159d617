/*
 * Runs preparation and instance creation against a model whose shapes do not match and checks how
 * each reports it: the C++ call throws a runtime_error that quotes the violated condition, while
 * the create function returns a status code and leaves the handle null.
 */
#include "StemsInterface.h"
#include "StemsLowLatencyAlgorithm.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

// Built once per stand-in model of another interface: TALVO_WRONG_MODEL_OUTPUT is 0 for a model with
// another input shape, 1 for one with another output shape.
namespace
{
// Compared character for character with the condition quoted in the exception, so renaming a
// variable or changing the spacing there breaks this test.
const char* const expectedCondition = TALVO_WRONG_MODEL_OUTPUT
                                          ? "std::vector<std::size_t>(outputShape.begin(), outputShape.end()) == expectedOutputShape"
                                          : "std::vector<std::size_t>(inputShape.begin(), inputShape.end()) == expectedInputShape";

TEST (StemsWrongModel, PreparationFailsWithTheShapeCheck)
{
    tavrin::StemsLowLatencyAlgorithm algorithm;

    try
    {
        algorithm.prepare ({ 44100.0f, 2, 4, false });
        FAIL() << "a model of another interface was accepted";
    }
    catch (const std::runtime_error& error)
    {
        const std::string text = error.what();
        EXPECT_THAT (text, ::testing::StartsWith ("Cannot prepare, condition violated: \""));
        // The quotes on both sides make the whole condition match, not just a part of it.
        EXPECT_THAT (text, ::testing::HasSubstr (std::string ("\"") + expectedCondition + "\" (in file "));
        EXPECT_THAT (text, ::testing::HasSubstr ("extern/stems/src/StemsLowLatencyAlgorithm"));
    }
}

TEST (StemsWrongModel, CreationReportsTheFailureAndLeavesTheHandleEmpty)
{
    tavrin::StemsInstance* handle = nullptr;
    EXPECT_EQ (stemsCreateInstance (&handle, 2, 44100.0f, 1024, 4, false), 6);
    EXPECT_EQ (handle, nullptr);
}
} // namespace
