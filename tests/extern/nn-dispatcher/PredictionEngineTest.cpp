/*
 * Runs tvrPredictionEngine on small ONNX models from the test data folder and checks shapes,
 * errors, session settings, binding, prediction and shape overrides. The usual path is to load the
 * model, build the engine, bind input and output tensors, write the inputs, call predict() and
 * read the outputs. Both binding calls have to come before predict(), and inputs are written after
 * binding because binding clears them. Tests index tensors with the channel last while the runtime
 * sees it second, so shapes appear in both orders. Runtime failures arrive as Ort::Exception,
 * unusable shapes and wrong override counts as std::invalid_argument.
 */
#include "nn-dispatcher/tvrPredictionEngine.h"

#include "tvrSessionSettings.h"

#include <onnxruntime_cxx_api.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <unistd.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using namespace tavrin;
using namespace tavrin::NNPredictionDispatcher::v2::_onnx;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using Shape = std::vector<std::uint64_t>;
using Tensors = NNVector<tvrTensorChannelsFirst>;

std::string fixturePath (const char* name)
{
    return std::string (TALVO_NN_TEST_DATA_DIR) + "/" + name;
}

// Throws on an absent or empty file, so that a missing model is not mistaken for an engine error
// about bad model data.
std::vector<char> readFixture (const char* name)
{
    std::ifstream in (fixturePath (name), std::ios::binary);
    std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        throw std::runtime_error (std::string ("missing test model ") + name);
    return bytes;
}

// Copies the view into a vector, which gtest can compare and print against a literal Shape.
Shape toShape (VectorView<const std::uint64_t> d)
{
    return { d.begin(), d.end() };
}

// A model held in memory for the lifetime of the test, as the engine requires.
struct Fixture
{
    explicit Fixture (const char* name) : bytes (readFixture (name)), model (bytes.data(), bytes.size()) {}
    // Must stay declared before model: members are built in declaration order, and model takes the
    // address of these bytes. Copying a Fixture would leave the copy's model pointing at the first
    // one's bytes.
    std::vector<char> bytes;
    tvrModel model;
};

// Builds the nested form the engine takes for overrides. Dimensions are given in the runtime's
// order, channels second, not in the order getDims() shows.
ShapeList shapes (std::initializer_list<std::vector<int64>> list)
{
    ShapeList result (list.size());
    size_t i = 0;
    for (const auto& s : list)
    {
        result[i].allocate (s.size());
        std::copy (s.begin(), s.end(), result[i].begin());
        ++i;
    }
    return result;
}

template <typename F>
Ort::Exception catchOrt (F&& f)
{
    try
    {
        f();
    }
    catch (const Ort::Exception& e)
    {
        return e;
    }
    ADD_FAILURE() << "no Ort::Exception";
    return Ort::Exception ("", ORT_OK);
}

// Same pattern for argument errors, returning only the text. The empty string after a missing
// exception makes the callers' substring checks fail as well.
template <typename F>
std::string catchInvalidArgument (F&& f)
{
    try
    {
        f();
    }
    catch (const std::invalid_argument& e)
    {
        return e.what();
    }
    ADD_FAILURE() << "no std::invalid_argument";
    return {};
}

// ---- model and construction --------------------------------------------------------------------

TEST (tvrModel, NamesTheCallersBytesWithoutCopying)
{
    const char bytes[] = "abc";
    // The size of 3 leaves out the terminating zero; the equal address below shows that no copy
    // was made.
    tvrModel model (bytes, 3);
    EXPECT_EQ (model.getData(), bytes);
    EXPECT_EQ (model.getSize(), 3u);
}

TEST (PredictionEngine, ReportsModelShapesChannelsLast)
{
    Fixture identity ("identity.onnx");
    tvrPredictionEngine engine (identity.model, 1, "Default", "");
    // The channel axis moves from second to last place: the runtime's [1, 3, 1, 4] reads as { 1,
    // 1, 4, 3 }.
    EXPECT_EQ (toShape (engine.getModelInputShapeAtIndex (0)), (Shape { 1, 1, 4, 3 }));
    EXPECT_EQ (toShape (engine.getModelOutputShapeAtIndex (0)), (Shape { 1, 1, 4, 3 }));
    EXPECT_THROW (engine.getModelInputShapeAtIndex (1), std::out_of_range);
    EXPECT_THROW (engine.getModelOutputShapeAtIndex (1), std::out_of_range);

    Fixture state ("state.onnx");
    tvrPredictionEngine stateEngine (state.model, 1, "Default", "");
    // Rank 3 follows the same rule: [1, 3, 2] reads as { 1, 2, 3 }.
    EXPECT_EQ (toShape (stateEngine.getModelInputShapeAtIndex (1)), (Shape { 1, 2, 3 }));
    EXPECT_EQ (toShape (stateEngine.getModelOutputShapeAtIndex (1)), (Shape { 1, 2, 3 }));

    // Rank 2 stays as it is; a free dimension reads as the largest unsigned value.
    Fixture dynamic ("dynamic.onnx");
    tvrPredictionEngine dynamicEngine (dynamic.model, 1, "Default", "");
    EXPECT_EQ (toShape (dynamicEngine.getModelInputShapeAtIndex (0)), (Shape { std::numeric_limits<std::uint64_t>::max(), 5 }));
}

TEST (PredictionEngine, BrokenModelsGiveTheRuntimesError)
{
    const std::string corrupt = "this is not an ONNX model \x01\x02\x03\xff";
    const char none = 0;
    struct Case
    {
        const char* data;
        size_t size;
    };
    // The empty case passes a valid address with size zero, so its error comes from the length and
    // not from a null pointer.
    for (const auto& c : { Case { corrupt.data(), corrupt.size() }, Case { &none, 0 } })
    {
        tvrModel model (c.data, c.size);
        const auto e = catchOrt ([&] { tvrPredictionEngine engine (model, 1, "Default", ""); });
        EXPECT_NE (e.GetOrtErrorCode(), ORT_OK);
        EXPECT_STRNE (e.what(), "");
    }

    // The path overload must name the file it could not open in its message.
    const auto e = catchOrt ([] { tvrPredictionEngine engine ("/nonexistent/model.onnx", 1, "Default", ""); });
    EXPECT_NE (e.GetOrtErrorCode(), ORT_OK);
    EXPECT_THAT (e.what(), HasSubstr ("/nonexistent/model.onnx"));
}

TEST (PredictionEngine, OnlyTheExactProviderNameAsksForXnnpack)
{
    Fixture identity ("identity.onnx");
    // The shipped runtime has no XNNPACK: asking for it fails like any missing provider.
    const auto e = catchOrt ([&] { tvrPredictionEngine engine (identity.model, 1, "XNNPACK", ""); });
    EXPECT_NE (e.GetOrtErrorCode(), ORT_OK);
    EXPECT_THAT (e.what(), HasSubstr ("XNNPACK"));

    // Wrong case, a trailing space, a shortened name and an empty one must all build an engine. If
    // one were taken for XNNPACK, the constructor would throw as it does above.
    for (const char* other : { "Default", "xnnpack", "XNNPACK ", "XNNPAC", "" })
    {
        SCOPED_TRACE (other);
        EXPECT_NO_THROW (tvrPredictionEngine (identity.model, 1, other, ""));
    }
}

TEST (PredictionEngine, SessionSettingsFollowTheOptions)
{
    struct Case
    {
        int threads, intra, inter;
    };
    // The expected inter-op count is half the thread count, rounded down, but at least 1: 5 gives
    // 2, 3 gives 1, and both 1 and 0 give 1. The intra-op count passes through unchanged, even 0.
    for (const auto& c : { Case { 4, 4, 2 }, Case { 1, 1, 1 }, Case { 5, 5, 2 }, Case { 3, 3, 1 }, Case { 0, 0, 1 } })
    {
        tvrPredictionEngine::Options options;
        options.numThreads = c.threads;
        options.executionProvider = "Default";
        const auto settings = makeSessionSettings (options);
        EXPECT_EQ (settings.intraOpThreads, c.intra) << c.threads;
        EXPECT_EQ (settings.interOpThreads, c.inter) << c.threads;
        EXPECT_EQ (settings.logSeverity, ORT_LOGGING_LEVEL_FATAL);
        EXPECT_FALSE (settings.appendXnnpack);
        EXPECT_FALSE (settings.allowSpinning);
    }
    // Only the settings are made here, because a session with this provider cannot be built on
    // this runtime.
    tvrPredictionEngine::Options xnnpack;
    xnnpack.executionProvider = "XNNPACK";
    EXPECT_TRUE (makeSessionSettings (xnnpack).appendXnnpack);

    // The product's own configuration runs.
    Fixture state ("state.onnx");
    tvrPredictionEngine engine (state.model, 4, "Default", "");
    Tensors in, out;
    engine.initModelInputTensors (in);
    engine.initModelOutputTensors (out);
    EXPECT_NO_THROW (engine.predict());
}

// ---- binding and prediction --------------------------------------------------------------------

TEST (PredictionEngine, BindsByNameInModelOrderAndFeedsStatesBack)
{
    Fixture state ("state.onnx");
    tvrPredictionEngine engine (state.model, 1, "Default", "");
    Tensors in, out;
    engine.initModelInputTensors (in);
    engine.initModelOutputTensors (out);
    ASSERT_EQ (in.size(), 2u);
    ASSERT_EQ (out.size(), 2u);
    EXPECT_EQ (toShape (in[0].getDims()), (Shape { 1, 1, 4, 2 }));
    EXPECT_EQ (toShape (in[0].getInternalDims()), (Shape { 1, 2, 1, 4 }));
    EXPECT_EQ (toShape (in[1].getDims()), (Shape { 1, 2, 3 }));
    EXPECT_EQ (toShape (out[1].getDims()), (Shape { 1, 2, 3 }));

    // Every position gets its own value, so swapped axes would show: k = 3, c = 1 holds 31 and
    // must come out as 62.
    for (std::uint64_t k = 0; k < 4; ++k)
        for (std::uint64_t c = 0; c < 2; ++c)
            in[0][{ 0, 0, k, c }] = float (10 * k + c);
    in[1].setDataToConstantVal (0.5f);

    // "output" = 2 x "input", "497" = "hidden.1" + 1; the state goes back by position.
    for (int run = 1; run <= 3; ++run)
    {
        engine.predict();
        for (std::uint64_t k = 0; k < 4; ++k)
            for (std::uint64_t c = 0; c < 2; ++c)
                ASSERT_EQ ((out[0][{ 0, 0, k, c }]), 2.0f * float (10 * k + c));
        // The state starts at 0.5 and reads 1.5, 2.5 and 3.5 after the three runs. These values
        // are exact in binary, so plain equality is enough.
        for (float v : out[1].getRawData())
            ASSERT_EQ (v, 0.5f + float (run));
        // Writes into the tensor already bound, so the next predict() reads the new state without
        // another binding call. Without this copy, the second run would give 1.5 again.
        in[1].copyRawData (out[1].getRawData());
    }
}

TEST (PredictionEngine, RuntimeReadsTheTensorsChannelsFirst)
{
    // sum = a + b with b a per-channel bias [1, 3, 1, 1]: any other memory order mixes the channels.
    Fixture add ("add.onnx");
    tvrPredictionEngine engine (add.model, 1, "Default", "");
    Tensors in, out;
    engine.initModelInputTensors (in);
    engine.initModelOutputTensors (out);
    ASSERT_EQ (toShape (in[1].getDims()), (Shape { 1, 1, 1, 3 }));
    for (std::uint64_t k = 0; k < 4; ++k)
        for (std::uint64_t c = 0; c < 3; ++c)
            in[0][{ 0, 0, k, c }] = float (10 * k + c);
    for (std::uint64_t c = 0; c < 3; ++c)
        in[1][{ 0, 0, 0, c }] = float (100 * (c + 1));

    engine.predict();
    // The biases are 100, 200 and 300 for the three channels: k = 2, c = 1 must give 21 + 200 =
    // 221.
    for (std::uint64_t k = 0; k < 4; ++k)
        for (std::uint64_t c = 0; c < 3; ++c)
            EXPECT_EQ ((out[0][{ 0, 0, k, c }]), float (10 * k + c) + float (100 * (c + 1)));
}

TEST (PredictionEngine, BindingZeroFillsTensorsAndKeepsTheirStorage)
{
    Fixture state ("state.onnx");
    tvrPredictionEngine engine (state.model, 1, "Default", "");

    // Tensors of the model's sizes holding garbage: binding keeps their buffers but must clear them,
    // or the warm-up inference would run on whatever the memory held.
    Tensors in (2), out (2);
    in[0].allocate (engine.getModelInputShapeAtIndex (0), false);
    in[1].allocate (engine.getModelInputShapeAtIndex (1), false);
    // NaN differs from every number, so a value that binding failed to clear cannot pass the zero
    // check below.
    in[0].setDataToConstantVal (std::nanf (""));
    in[1].setDataToConstantVal (std::nanf (""));
    const float* storage0 = in[0].getData().data();
    const auto* elements = in.data();

    engine.initModelInputTensors (in);
    engine.initModelOutputTensors (out);
    EXPECT_EQ (in.data(), elements);
    EXPECT_EQ (in[0].getData().data(), storage0);
    for (const auto& t : in)
        for (float v : t.getData())
            ASSERT_EQ (v, 0.0f);

    // With cleared inputs the model's two formulas give 2 x 0 = 0 and 0 + 1 = 1.
    engine.predict();
    for (float v : out[0].getData())
        ASSERT_EQ (v, 0.0f);
    for (float v : out[1].getData())
        ASSERT_EQ (v, 1.0f);

    // Binding again keeps the storage and the engine runs on the same tensors.
    engine.initModelInputTensors (in);
    EXPECT_EQ (in[0].getData().data(), storage0);
    // Written after binding, which would have reset it to zero. The outputs keep their earlier
    // binding, and 3 doubled gives 6.
    in[0].setDataToConstantVal (3.0f);
    engine.predict();
    for (float v : out[0].getData())
        ASSERT_EQ (v, 6.0f);
}

TEST (PredictionEngine, PredictWithoutBindingFailsWithTheRuntimesError)
{
    Fixture identity ("identity.onnx");
    tvrPredictionEngine engine (identity.model, 1, "Default", "");
    EXPECT_THROW (engine.predict(), Ort::Exception);

    Tensors in, out;
    engine.initModelInputTensors (in);
    // Bound inputs alone are not enough; the outputs must be bound too.
    EXPECT_THROW (engine.predict(), Ort::Exception);
    // The two failed predictions leave the engine usable: adding the missing binding is all it
    // needs.
    engine.initModelOutputTensors (out);
    in[0].setDataToConstantVal (1.25f);
    engine.predict();
    for (float v : out[0].getData())
        ASSERT_EQ (v, 1.25f);
}

// ---- shape overrides and free dimensions -------------------------------------------------------

TEST (PredictionEngine, OverridesReplaceTheModelsShapes)
{
    Fixture dynamic ("dynamic.onnx");
    const auto inShapes = shapes ({ { 3, 5 } });
    const auto outShapes = shapes ({ { 3, 5 } });
    tvrPredictionEngine engine (dynamic.model, 1, "Default", inShapes, outShapes, "");
    EXPECT_EQ (toShape (engine.getModelInputShapeAtIndex (0)), (Shape { 3, 5 }));

    Tensors in, out;
    engine.initModelInputTensors (in);
    engine.initModelOutputTensors (out);
    // The override fixes the free first dimension at 3, so the tensor holds 3 x 5 = 15 values.
    ASSERT_EQ (in[0].getData().size(), 15u);
    for (size_t i = 0; i < 15; ++i)
        in[0].setRawValByIndex (i, float (i));
    engine.predict();
    for (size_t i = 0; i < 15; ++i)
        ASSERT_EQ (out[0].getData()[i], float (i));
}

TEST (PredictionEngine, OverridesMustHoldOneShapePerModelInputAndOutput)
{
    Fixture dynamic ("dynamic.onnx");
    const auto one = shapes ({ { 3, 5 } });
    const auto two = shapes ({ { 3, 5 }, { 3, 5 } });
    const ShapeList none;

    // Only one of the two lists has a wrong count in each call, so the message must blame the
    // right side.
    EXPECT_THAT (catchInvalidArgument ([&] { tvrPredictionEngine (dynamic.model, 1, "Default", two, one, ""); }),
                 HasSubstr ("input shape overrides hold 2 shapes, but the model has 1 input"));
    EXPECT_THAT (catchInvalidArgument ([&] { tvrPredictionEngine (dynamic.model, 1, "Default", one, none, ""); }),
                 HasSubstr ("output shape overrides hold 0 shapes, but the model has 1 output"));

    tvrPredictionEngine::Options options;
    options.inputShapes = &one; // outputs from the model
    EXPECT_NO_THROW (tvrPredictionEngine (dynamic.model, options));
}

TEST (PredictionEngine, FreeOrZeroDimensionsCannotBeBound)
{
    Fixture dynamic ("dynamic.onnx");
    // Construction accepts the free dimension; only binding needs a size for it.
    tvrPredictionEngine engine (dynamic.model, 1, "Default", "");
    Tensors in (1);
    // Gives the tensor a buffer of its own first, so that the test can see whether a refused
    // binding touches it.
    in[0].allocate ({ 2, 2 }, true);
    const float* before = in[0].getData().data();

    const auto message = catchInvalidArgument ([&] { engine.initModelInputTensors (in); });
    // The message names the input and prints the shape in signed form, where the free dimension is
    // -1 and not the huge unsigned value getModelInputShapeAtIndex gives.
    EXPECT_THAT (message, HasSubstr ("'x'"));
    EXPECT_THAT (message, HasSubstr ("[-1, 5]"));
    EXPECT_EQ (in[0].getData().data(), before); // nothing changed
    EXPECT_THROW (engine.initModelOutputTensors (in), std::invalid_argument);

    // A zero override also gets past the constructor and is refused at binding.
    const auto zero = shapes ({ { 0, 5 } });
    tvrPredictionEngine zeroEngine (dynamic.model, 1, "Default", zero, zero, "");
    EXPECT_THAT (catchInvalidArgument ([&] { zeroEngine.initModelInputTensors (in); }), HasSubstr ("[0, 5]"));
}

TEST (PredictionEngine, AShapeTheModelRejectsFailsEveryPredictionCleanly)
{
    // The same element count in another rank: the runtime refuses it at each run.
    Fixture identity ("identity.onnx");
    // 1 x 3 x 1 x 4 is also 12 elements, so binding succeeds and the mismatch appears only in
    // predict().
    const auto flat = shapes ({ { 12 } });
    tvrPredictionEngine engine (identity.model, 1, "Default", flat, flat, "");
    Tensors in, out;
    engine.initModelInputTensors (in);
    engine.initModelOutputTensors (out);
    // The second run shows that a failed prediction does not make the next one pass or fail in
    // another way.
    for (int run = 0; run < 2; ++run)
    {
        const auto e = catchOrt ([&] { engine.predict(); });
        EXPECT_NE (e.GetOrtErrorCode(), ORT_OK);
    }
}

// ---- models from files -------------------------------------------------------------------------

TEST (PredictionEngine, OpensModelFiles)
{
    const auto path = fixturePath ("state.onnx");
    tvrPredictionEngine engine (path.c_str(), 2, "Default", "");
    EXPECT_EQ (toShape (engine.getModelInputShapeAtIndex (0)), (Shape { 1, 1, 4, 2 }));

    // The same shapes the model has, in the runtime's order: [1, 2, 1, 4] is what reads as { 1, 1,
    // 4, 2 } above.
    const auto inShapes = shapes ({ { 1, 2, 1, 4 }, { 1, 3, 2 } });
    const auto outShapes = shapes ({ { 1, 2, 1, 4 }, { 1, 3, 2 } });
    tvrPredictionEngine withOverrides (path.c_str(), 1, "Default", inShapes, outShapes, "");
    Tensors in, out;
    withOverrides.initModelInputTensors (in);
    withOverrides.initModelOutputTensors (out);
    withOverrides.predict();
    // Binding cleared the state to zero, and the model adds 1.
    EXPECT_EQ (out[1].getData()[0], 1.0f);

#if ! defined(_WIN32)
    // Path bytes reach the file system unchanged here, so UTF-8 names open. (On Windows each byte
    // becomes one wide character: only ASCII paths open there.)
    const auto dir = std::filesystem::temp_directory_path() / ("nn-dispatcher-" + std::to_string (::getpid()));
    // The process id in the folder name keeps test programs running at the same time apart.
    std::filesystem::create_directories (dir);
    // The second escape ends before the l, which is not a hexadecimal digit, so the literal needs
    // no split.
    const auto copy = dir / "mod\xc3\xa8le.onnx";
    std::filesystem::copy_file (path, copy, std::filesystem::copy_options::overwrite_existing);
    tvrPredictionEngine::Options options;
    options.executionProvider = "Default";
    EXPECT_NO_THROW (tvrPredictionEngine (copy.c_str(), options));
    // The engine above was a temporary and is already destroyed when its model file is removed.
    std::filesystem::remove_all (dir);
#endif
}
} // namespace
