#include "tvrOrtApi.h"

#include <string>

namespace tavrin::NNPredictionDispatcher::v2::_onnx
{
namespace
{
const OrtApi* fetchApi() noexcept
{
    const OrtApiBase* base = OrtGetApiBase();
    const OrtApi* api = base != nullptr ? base->GetApi (ortApiVersion) : nullptr;
    if (api != nullptr)
        Ort::InitApi (api);
    return api;
}

const OrtApi* cachedApi() noexcept
{
    static const OrtApi* const api = fetchApi();
    return api;
}

// Fetch while the library loads, so that the first engine does not pay for it on its thread.
[[maybe_unused]] const bool fetchedAtLoad = (cachedApi(), true);
} // namespace

const OrtApi& ortApi()
{
    if (const OrtApi* api = cachedApi())
        return *api;

    const OrtApiBase* base = OrtGetApiBase();
    const std::string version = base != nullptr && base->GetVersionString != nullptr ? base->GetVersionString() : "unknown";
    throw Ort::Exception ("ONNX Runtime " + version + " does not provide API version " + std::to_string (ortApiVersion)
                              + "; version 1.22 or later is needed",
                          ORT_FAIL);
}

void throwOnError (OrtStatus* status)
{
    if (status == nullptr)
        return;
    const OrtApi& api = ortApi();
    std::string message = api.GetErrorMessage (status);
    const OrtErrorCode code = api.GetErrorCode (status);
    api.ReleaseStatus (status);
    throw Ort::Exception (std::move (message), code);
}
} // namespace tavrin::NNPredictionDispatcher::v2::_onnx
