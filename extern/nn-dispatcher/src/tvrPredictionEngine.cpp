/*
 * Runs an ONNX model through the runtime's C API, with Impl owning every runtime handle. Each
 * public constructor ends in Impl::create, which builds memory info, environment, session and
 * binding in that order and then reads the shapes. Each shape is held twice: in model order for
 * the runtime, and channels-last for callers and for sizing tensors. The two init methods share
 * bind(), which allocates the caller's tensors and hands their storage to the binding. They must
 * run before predict(), which passes only the session and that binding.
 */
#include "nn-dispatcher/tvrPredictionEngine.h"

#include "tvrOrtApi.h"
#include "tvrSessionSettings.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tavrin::NNPredictionDispatcher::v2::_onnx
{
// Maps the engine's options to runtime settings. Inter-op threads are half the requested count but
// at least one: 4 gives 2, while 1 gives 1 / 2 = 0, raised to 1.
tvrSessionSettings makeSessionSettings (const tvrPredictionEngine::Options& options)
{
    tvrSessionSettings settings {};
    settings.logSeverity = ORT_LOGGING_LEVEL_FATAL; // the environment itself stays at warning
    settings.appendXnnpack = options.executionProvider == "XNNPACK";
    settings.intraOpThreads = options.numThreads;
    settings.interOpThreads = std::max (1, options.numThreads / 2);
    settings.allowSpinning = false;
    return settings;
}

namespace
{
// Frees the session options on every way out of the scope, including a throw from a setting the
// runtime refuses.
struct SessionOptionsOwner
{
    OrtSessionOptions* options = nullptr;

    ~SessionOptionsOwner() { reset(); }

    void reset()
    {
        if (options != nullptr)
            ortApi().ReleaseSessionOptions (options);
        options = nullptr;
    }
};

// The handle goes straight into the owner, so when a later call fails and throwOnError throws, the
// half-configured options are still released.
void buildSessionOptions (const tvrPredictionEngine::Options& options, SessionOptionsOwner& owner)
{
    const OrtApi& api = ortApi();
    const auto settings = makeSessionSettings (options);
    throwOnError (api.CreateSessionOptions (&owner.options));
    throwOnError (api.SetSessionLogSeverityLevel (owner.options, settings.logSeverity));
    // A runtime built without the provider refuses it with its own error.
    if (settings.appendXnnpack)
        throwOnError (api.SessionOptionsAppendExecutionProvider (owner.options, "XNNPACK", nullptr, nullptr, 0));
    throwOnError (api.SetIntraOpNumThreads (owner.options, settings.intraOpThreads));
    throwOnError (api.SetInterOpNumThreads (owner.options, settings.interOpThreads));
    // Session config entries are passed as strings, hence "1" and "0" in place of a bool. With
    // "0", idle pool threads block instead of spinning.
    const char* spinning = settings.allowSpinning ? "1" : "0";
    throwOnError (api.AddSessionConfigEntry (owner.options, "session.intra_op.allow_spinning", spinning));
    throwOnError (api.AddSessionConfigEntry (owner.options, "session.inter_op.allow_spinning", spinning));
}

// Formats a shape for error messages; a free dimension shows as -1, for example "[1, -1, 2048]".
std::string shapeText (const std::vector<int64>& shape)
{
    std::string text = "[";
    for (size_t i = 0; i < shape.size(); ++i)
        text += (i > 0 ? ", " : "") + std::to_string (shape[i]);
    return text + "]";
}

// For calls whose failure changes nothing for the caller.
void releaseStatus (OrtStatus* status)
{
    if (status != nullptr)
        ortApi().ReleaseStatus (status);
}

// Tensors need fixed positive sizes whose product the float allocator can hold.
bool isBindable (const std::vector<int64>& shape)
{
    // A scalar has an empty shape and is refused as well.
    if (shape.empty())
        return false;
    int64 count = 1;
    for (auto d : shape)
    {
        // Dividing the limit, not multiplying first, keeps the test itself from overflowing, and d
        // < 1 keeps count positive for the next division. For [65536, 32768] the second step
        // compares 32768 with INT_MAX / 65536 = 32767 and refuses; [1, 4, 1, 2048] passes with a
        // count of 8192.
        if (d < 1 || d > INT_MAX / count)
            return false;
        count *= d;
    }
    return true;
}
} // namespace

// Owns the runtime handles and the shapes. The handles start as null because create() fills them
// one by one and may throw between any two, after which the destructor has to clean up a partly
// built object.
class TVR_NN_INTERNAL tvrPredictionEngine::Impl
{
public:
    OrtMemoryInfo* memoryInfo = nullptr;
    OrtEnv* environment = nullptr;
    OrtSession* session = nullptr;
    OrtIoBinding* binding = nullptr;
    // Owned tensor handles in model order. They wrap the storage of the caller's tensors and do
    // not own the floats.
    std::vector<OrtValue*> inputValues;
    std::vector<OrtValue*> outputValues;
    // Shapes in the model's own order, with -1 for a free dimension; these are what the runtime is
    // given when tensors are created.
    std::vector<std::vector<int64>> inputShapes;
    std::vector<std::vector<int64>> outputShapes;
    // The same shapes channels-last, at the same indices. The shape getters return views into
    // these vectors.
    Vector<Vector<std::uint64_t>> inputShapesChannelsLast;
    Vector<Vector<std::uint64_t>> outputShapesChannelsLast;

    Impl() = default;
    Impl (const Impl&) = delete;
    Impl& operator= (const Impl&) = delete;

    ~Impl()
    {
        outputShapesChannelsLast.release();
        inputShapesChannelsLast.release();
        outputShapes.clear();
        inputShapes.clear();
        // This cannot throw here: create() has already obtained the API before any Impl exists.
        const OrtApi& api = ortApi();
        // Handles go in reverse order of creation: tensors, binding, session, environment, memory
        // info. The session depends on the environment and the binding on the session, so neither
        // may outlive what it was made from.
        for (auto* value : outputValues)
            api.ReleaseValue (value);
        for (auto* value : inputValues)
            api.ReleaseValue (value);
        if (binding != nullptr)
            api.ReleaseIoBinding (binding);
        if (session != nullptr)
            api.ReleaseSession (session);
        if (environment != nullptr)
            api.ReleaseEnv (environment);
        if (memoryInfo != nullptr)
            api.ReleaseMemoryInfo (memoryInfo);
    }

    // Builds a complete Impl; createSession is the only step that differs between a model in
    // memory and one on disk. Until the final release() the unique_ptr owns the object, so a
    // failure at any step destroys what was made so far.
    template <typename CreateSession>
    static Impl* create (const Options& options, CreateSession&& createSession)
    {
        // Fetched first, so that a missing runtime throws while there is nothing to destroy.
        const OrtApi& api = ortApi();
        auto impl = std::make_unique<Impl>();
        throwOnError (api.CreateCpuMemoryInfo (OrtArenaAllocator, OrtMemTypeDefault, &impl->memoryInfo));
        throwOnError (api.CreateEnv (ORT_LOGGING_LEVEL_WARNING, "", &impl->environment));
        throwOnError (api.SetLanguageProjection (impl->environment, ORT_PROJECTION_CPLUSPLUS));
        {
            // The options are needed only while the session is created; the scope frees them right
            // after.
            SessionOptionsOwner sessionOptions;
            buildSessionOptions (options, sessionOptions);
            throwOnError (createSession (impl->environment, sessionOptions.options, &impl->session));
        }
        throwOnError (api.CreateIoBinding (impl->session, &impl->binding));
        impl->readShapes (options);
        return impl.release();
    }

    // Reads every input and output shape once the session exists. The override counts are checked
    // first because readShape() indexes the override list without a check of its own.
    void readShapes (const Options& options)
    {
        const OrtApi& api = ortApi();
        size_t inputCount = 0;
        size_t outputCount = 0;
        throwOnError (api.SessionGetInputCount (session, &inputCount));
        throwOnError (api.SessionGetOutputCount (session, &outputCount));
        checkOverrideCount (options.inputShapes, inputCount, "input");
        checkOverrideCount (options.outputShapes, outputCount, "output");
        // Sized up front because readShape() stores the channels-last shapes by index, whereas it
        // appends the model-order ones. The ascending loops below keep both lists in step.
        inputShapesChannelsLast.resize (inputCount);
        outputShapesChannelsLast.resize (outputCount);

        for (size_t i = 0; i < inputCount; ++i)
            readShape (true, i, options.inputShapes);
        for (size_t i = 0; i < outputCount; ++i)
            readShape (false, i, options.outputShapes);
    }

    // Null means no overrides and passes. A list must cover the whole side: one shape for a model
    // with two inputs throws.
    static void checkOverrideCount (const ShapeList* overrides, size_t count, const char* kind)
    {
        if (overrides != nullptr && overrides->size() != count)
            throw std::invalid_argument (std::string ("The ") + kind + " shape overrides hold " + std::to_string (overrides->size())
                                         + " shapes, but the model has " + std::to_string (count) + " " + kind + "s");
    }

    // Stores one shape in both orders. Up to the release of typeInfo, errors are carried in status
    // and not thrown, so that typeInfo is freed on failure too.
    void readShape (bool input, size_t index, const ShapeList* overrides)
    {
        const OrtApi& api = ortApi();
        OrtTypeInfo* typeInfo = nullptr;
        throwOnError (input ? api.SessionGetInputTypeInfo (session, index, &typeInfo)
                            : api.SessionGetOutputTypeInfo (session, index, &typeInfo));
        std::vector<int64> shape;
        const OrtTensorTypeAndShapeInfo* tensorInfo = nullptr;
        OrtStatus* status = api.CastTypeInfoToTensorInfo (typeInfo, &tensorInfo);
        // For a sequence, map or other non-tensor type the cast reports success but yields a null
        // pointer, so this case needs its own test.
        if (status == nullptr && tensorInfo == nullptr)
        {
            // Released before the message is built, since nameOf() can throw as well.
            api.ReleaseTypeInfo (typeInfo);
            throw Ort::Exception ("Model " + std::string (input ? "input " : "output ") + nameOf (input, index) + " is not a tensor",
                                  ORT_INVALID_ARGUMENT);
        }
        size_t rank = 0;
        if (status == nullptr)
            status = api.GetDimensionsCount (tensorInfo, &rank);
        if (status == nullptr)
        {
            shape.assign (rank, -1);
            status = api.GetDimensions (tensorInfo, shape.data(), rank);
        }
        // tensorInfo points into typeInfo, so the release has to wait until the dimensions have
        // been copied into shape.
        api.ReleaseTypeInfo (typeInfo);
        throwOnError (status);

        if (overrides != nullptr)
        {
            // An override replaces the whole shape, rank included, and is given in model order,
            // because the conversion below treats it just like the model's own shape.
            const auto& entry = (*overrides)[index];
            shape.assign (entry.begin(), entry.end());
        }

        // A free dimension (-1) reads as the largest unsigned value.
        Vector<std::uint64_t> model (shape.size());
        std::transform (shape.begin(), shape.end(), model.begin(), [] (int64 d) { return static_cast<std::uint64_t> (d); });
        auto& channelsLast = (input ? inputShapesChannelsLast : outputShapesChannelsLast)[index];
        channelsLast.release();
        // The conversion writes into a view and cannot grow it, so the destination gets its full
        // rank first. A model shape [-1, 4, 128] is stored as [18446744073709551615, 128, 4].
        channelsLast.resize (shape.size());
        channelsFirstToLastDims (model, channelsLast);

        (input ? inputShapes : outputShapes).push_back (std::move (shape));
    }

    // Returns the quoted name for error messages. The runtime allocates the name, so it is copied
    // into the string before the same allocator takes it back.
    std::string nameOf (bool input, size_t index) const
    {
        const OrtApi& api = ortApi();
        OrtAllocator* allocator = nullptr;
        char* name = nullptr;
        throwOnError (api.GetAllocatorWithDefaultOptions (&allocator));
        throwOnError (input ? api.SessionGetInputName (session, index, allocator, &name)
                            : api.SessionGetOutputName (session, index, allocator, &name));
        std::string result = "'" + std::string (name) + "'";
        releaseStatus (api.AllocatorFree (allocator, name));
        return result;
    }

    // Replaces all bindings of one side and leaves the other side alone. The runtime borrows the
    // tensors' storage without copying it, so the tensors must stay alive and keep their buffers
    // for as long as predict() is called; after a reallocation they have to be bound again.
    void bind (bool input, NNVector<tvrTensorChannelsFirst>& tensors)
    {
        const OrtApi& api = ortApi();
        auto& values = input ? inputValues : outputValues;
        const auto& shapes = input ? inputShapes : outputShapes;
        const auto& channelsLastShapes = input ? inputShapesChannelsLast : outputShapesChannelsLast;
        const size_t count = shapes.size();

        // Refuse before anything is released: a free dimension would make the tensor's size undefined.
        for (size_t i = 0; i < count; ++i)
            if (! isBindable (shapes[i]))
                throw std::invalid_argument ("Cannot bind model " + std::string (input ? "input " : "output ") + nameOf (input, i)
                                             + " of shape " + shapeText (shapes[i])
                                             + ": every dimension must be fixed and at least 1 (free dimensions need shape overrides)");

        // The handles of an earlier call still refer to the old storage, so they and their
        // bindings are dropped before the tensors may be reallocated.
        for (auto* value : values)
            api.ReleaseValue (value);
        values.clear();
        if (input)
            api.ClearBoundInputs (binding);
        else
            api.ClearBoundOutputs (binding);

        OrtAllocator* allocator = nullptr;
        throwOnError (api.GetAllocatorWithDefaultOptions (&allocator));
        tensors.allocate (count);
        // With the space reserved, the push_back below cannot fail and leave a newly created value
        // without an owner.
        values.reserve (count);

        for (size_t i = 0; i < count; ++i)
        {
            auto& tensor = tensors[i];
            // Zero-filled, so that nothing (a warm-up run included) ever reads uninitialised memory.
            tensor.allocate (channelsLastShapes[i], true);
            // The raw data is in memory order, which matches the model-order shape passed below,
            // although allocate() took the channels-last one. For a model shape [1, 4, 1, 2048],
            // allocate() gets [1, 1, 2048, 4], and the runtime gets 8192 floats, or 32768 bytes.
            const auto data = tensor.getRawData();

            OrtValue* value = nullptr;
            throwOnError (api.CreateTensorWithDataAsOrtValue (memoryInfo,
                                                              data.data(),
                                                              data.size() * sizeof (float),
                                                              shapes[i].data(),
                                                              shapes[i].size(),
                                                              ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT,
                                                              &value));
            // Recorded before the name lookup and binding, which can fail; the destructor or the
            // next bind() then releases it.
            values.push_back (value);

            char* name = nullptr;
            throwOnError (input ? api.SessionGetInputName (session, i, allocator, &name)
                                : api.SessionGetOutputName (session, i, allocator, &name));
            // The status is checked only after the name has been freed, so a refused binding does
            // not leak it.
            OrtStatus* status = input ? api.BindInput (binding, name, value) : api.BindOutput (binding, name, value);
            releaseStatus (api.AllocatorFree (allocator, name));
            throwOnError (status);
        }
    }

    // Returns a view into the engine's own storage, valid only while the engine lives. With two
    // inputs, index 2 already throws.
    static VectorView<const std::uint64_t> shapeAt (const Vector<Vector<std::uint64_t>>& shapes, size_t index, const char* kind)
    {
        if (index >= shapes.size())
            throw std::out_of_range (std::string ("Model ") + kind + " index " + std::to_string (index) + " is out of range (the model has "
                                     + std::to_string (shapes.size()) + " " + kind + "s)");
        return shapes[index];
    }
};

namespace
{
// Packs the arguments of the longer constructors. The shape lists are kept as plain pointers,
// which is enough because the delegated constructor reads them before it returns.
tvrPredictionEngine::Options makeOptions (int numThreads,
                                          std::string executionProvider,
                                          std::string userText,
                                          const ShapeList* inputShapes,
                                          const ShapeList* outputShapes)
{
    tvrPredictionEngine::Options options;
    options.numThreads = numThreads;
    options.executionProvider = std::move (executionProvider);
    options.userText = std::move (userText);
    options.inputShapes = inputShapes;
    options.outputShapes = outputShapes;
    return options;
}
} // namespace

tvrPredictionEngine::tvrPredictionEngine (const tvrModel& model, const Options& options)
    : impl (Impl::create (options,
                          [&model] (OrtEnv* environment, OrtSessionOptions* sessionOptions, OrtSession** session)
                          {
                              // Capturing the model by reference is sufficient, as create() calls
                              // this before the constructor ends.
                              return ortApi().CreateSessionFromArray (environment, model.getData(), model.getSize(), sessionOptions, session);
                          }))
{
}

tvrPredictionEngine::tvrPredictionEngine (const tvrModel& model, int numThreads, std::string executionProvider, std::string userText)
    : tvrPredictionEngine (model, makeOptions (numThreads, std::move (executionProvider), std::move (userText), nullptr, nullptr))
{
}

tvrPredictionEngine::tvrPredictionEngine (const tvrModel& model,
                                          int numThreads,
                                          std::string executionProvider,
                                          const ShapeList& inputShapes,
                                          const ShapeList& outputShapes,
                                          std::string userText)
    : tvrPredictionEngine (model, makeOptions (numThreads, std::move (executionProvider), std::move (userText), &inputShapes, &outputShapes))
{
}

// A null path becomes an empty one, because building a std::string from a null pointer is
// undefined behaviour.
tvrPredictionEngine::tvrPredictionEngine (const char* modelPath, const Options& options)
    : impl (Impl::create (options,
                          [path = std::string (modelPath != nullptr ? modelPath : "")] (OrtEnv* environment,
                                                                                        OrtSessionOptions* sessionOptions,
                                                                                        OrtSession** session)
                          {
#if defined(_WIN32)
                              // Each byte becomes one wide character: only ASCII paths survive intact.
                              std::wstring widePath (path.begin(), path.end());
                              // Going through unsigned char prevents sign extension where char is
                              // signed: byte 0xE9 becomes 0x00E9, not 0xFFE9.
                              for (size_t i = 0; i < path.size(); ++i)
                                  widePath[i] = static_cast<wchar_t> (static_cast<unsigned char> (path[i]));
                              return ortApi().CreateSession (environment, widePath.c_str(), sessionOptions, session);
#else
                              return ortApi().CreateSession (environment, path.c_str(), sessionOptions, session);
#endif
                          }))
{
}

tvrPredictionEngine::tvrPredictionEngine (const char* modelPath, int numThreads, std::string executionProvider, std::string userText)
    : tvrPredictionEngine (modelPath, makeOptions (numThreads, std::move (executionProvider), std::move (userText), nullptr, nullptr))
{
}

tvrPredictionEngine::tvrPredictionEngine (const char* modelPath,
                                          int numThreads,
                                          std::string executionProvider,
                                          const ShapeList& inputShapes,
                                          const ShapeList& outputShapes,
                                          std::string userText)
    : tvrPredictionEngine (modelPath, makeOptions (numThreads, std::move (executionProvider), std::move (userText), &inputShapes, &outputShapes))
{
}

tvrPredictionEngine::~tvrPredictionEngine()
{
    // Frees the runtime handles only; the bound tensors remain the caller's.
    delete impl;
}

VectorView<const std::uint64_t> tvrPredictionEngine::getModelInputShapeAtIndex (size_t index) const
{
    return Impl::shapeAt (impl->inputShapesChannelsLast, index, "input");
}

VectorView<const std::uint64_t> tvrPredictionEngine::getModelOutputShapeAtIndex (size_t index) const
{
    return Impl::shapeAt (impl->outputShapesChannelsLast, index, "output");
}

void tvrPredictionEngine::initModelInputTensors (NNVector<tvrTensorChannelsFirst>& tensors)
{
    impl->bind (true, tensors);
}

void tvrPredictionEngine::initModelOutputTensors (NNVector<tvrTensorChannelsFirst>& tensors)
{
    impl->bind (false, tensors);
}

void tvrPredictionEngine::predict()
{
    // The null argument selects default run options. Names and buffers come from the binding
    // alone, so both init methods must have been called.
    throwOnError (ortApi().RunWithBinding (impl->session, nullptr, impl->binding));
}
} // namespace tavrin::NNPredictionDispatcher::v2::_onnx
