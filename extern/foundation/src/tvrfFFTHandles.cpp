// Placeholder handle functions until the real-FFT class family lands: every creation is refused.
class CtvrfFFT_If;

#define TVRF_REFUSE_FFT(suffix)                                                                                   \
    int tvrfFFTCreateInstance##suffix (CtvrfFFT_If** handle, int, int, int)                                     \
    {                                                                                                             \
        if (handle != nullptr)                                                                                    \
            *handle = nullptr;                                                                                    \
        return 5000003;                                                                                           \
    }                                                                                                             \
    int tvrfFFTDestroyInstance##suffix (CtvrfFFT_If**) { return 5000003; }

TVRF_REFUSE_FFT (Gen)
TVRF_REFUSE_FFT (AVX)
TVRF_REFUSE_FFT (SSE4)
TVRF_REFUSE_FFT (SSE3)
TVRF_REFUSE_FFT (SSE2)
