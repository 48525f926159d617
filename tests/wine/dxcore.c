/* Wine 8 has no dxcore.dll, which ONNX Runtime asks for when it creates a session: this one reports that
   no adapter factory exists, as a system without such adapters does. Test prefix only. */
#include <windows.h>

__declspec(dllexport) HRESULT WINAPI DXCoreCreateAdapterFactory(REFIID riid, void** factory)
{
    (void)riid;
    if (factory != NULL)
        *factory = NULL;
    return E_NOINTERFACE;
}
