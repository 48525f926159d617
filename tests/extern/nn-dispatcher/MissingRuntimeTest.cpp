#include "nn-dispatcher/tvrPredictionEngine.h"

#include <onnxruntime_cxx_api.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace tavrin::NNPredictionDispatcher::v2::_onnx;
using ::testing::HasSubstr;

// This program lies in a folder without onnxruntime.dll; the System32 copy must not stand in for it.
TEST (MissingRuntime, EveryEngineFailsWithThePathItLookedIn)
{
    const std::string model = std::string (TALVO_NN_TEST_DATA_DIR) + "/identity.onnx";

    for (int attempt = 0; attempt < 2; ++attempt)
    {
        try
        {
            tvrPredictionEngine engine (model.c_str(), 1, "Default", "");
            FAIL() << "an engine was made without ONNX Runtime";
        }
        catch (const Ort::Exception& e)
        {
            EXPECT_THAT (e.what(), HasSubstr ("ONNX Runtime could not be loaded from"));
            EXPECT_THAT (e.what(), HasSubstr ("without-runtime\\onnxruntime.dll"));
        }
    }
}
} // namespace
