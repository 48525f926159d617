#include "tvrOrtApi.h"

#include <string>

#if defined(_WIN32)
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#endif

namespace tavrin::NNPredictionDispatcher::v2::_onnx
{
namespace
{
struct Runtime
{
    const OrtApiBase* base = nullptr;
    std::string loadError;
};

#if defined(_WIN32)
std::string toUtf8 (const std::wstring& text)
{
    const auto size = WideCharToMultiByte (CP_UTF8, 0, text.c_str(), static_cast<int> (text.size()), nullptr, 0, nullptr, nullptr);
    std::string result (static_cast<size_t> (size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte (CP_UTF8, 0, text.c_str(), static_cast<int> (text.size()), result.data(), size, nullptr, nullptr);
    return result;
}

// The folder of the module this code is linked into (the plug-in or a test program), with a trailing
// backslash; empty when the system cannot tell.
std::wstring ownModuleFolder()
{
    HMODULE module = nullptr;
    if (! GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR> (&ownModuleFolder), &module))
        return {};

    std::wstring path (MAX_PATH, L'\0');
    for (;;)
    {
        const auto length = GetModuleFileNameW (module, path.data(), static_cast<DWORD> (path.size()));
        if (length == 0)
            return {};
        if (length < path.size())
        {
            path.resize (length);
            break;
        }
        path.resize (path.size() * 2);
    }

    const auto separator = path.find_last_of (L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr (0, separator + 1);
}

// ONNX Runtime by full path from our own folder: Windows keeps an unrelated onnxruntime.dll in
// System32 that the ordinary search would find first. The altered search path makes the runtime's own
// dependencies resolve from its folder too.
Runtime loadRuntime() noexcept
{
    Runtime runtime;
    const auto folder = ownModuleFolder();
    if (folder.empty())
    {
        runtime.loadError = "ONNX Runtime was not loaded: the folder of this module is unknown";
        return runtime;
    }

    const auto path = folder + L"onnxruntime.dll";
    HMODULE library = LoadLibraryExW (path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr)
    {
        runtime.loadError = "ONNX Runtime could not be loaded from " + toUtf8 (path) + " (error "
                          + std::to_string (GetLastError()) + ")";
        return runtime;
    }

    using GetApiBase = const OrtApiBase* (ORT_API_CALL*) ();
    const auto getApiBase = reinterpret_cast<GetApiBase> (reinterpret_cast<void*> (GetProcAddress (library, "OrtGetApiBase")));
    if (getApiBase == nullptr)
    {
        runtime.loadError = toUtf8 (path) + " is not ONNX Runtime: it has no OrtGetApiBase";
        FreeLibrary (library);
        return runtime;
    }

    // Kept loaded for the life of the process, as a linked library would be.
    runtime.base = getApiBase();
    return runtime;
}
#else
Runtime loadRuntime() noexcept
{
    return { OrtGetApiBase(), {} };
}
#endif

const Runtime& runtime() noexcept
{
    static const Runtime loaded = loadRuntime();
    return loaded;
}

const OrtApi* fetchApi() noexcept
{
    const OrtApiBase* base = runtime().base;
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

    const Runtime& loaded = runtime();
    if (loaded.base == nullptr)
        throw Ort::Exception (std::string (loaded.loadError), ORT_FAIL);

    const std::string version = loaded.base->GetVersionString != nullptr ? loaded.base->GetVersionString() : "unknown";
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
