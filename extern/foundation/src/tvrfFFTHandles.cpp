/*
 * Gives each FFT class a create and a destroy function by stamping out the factory templates, and
 * adds an unsuffixed pair that forwards to whichever functions the table returned by tvrf() holds.
 */
#include "CtvrfFFTAVX.h"
#include "CtvrfFFTGen.h"
#include "CtvrfFFTSSE2.h"
#include "CtvrfFFTSSE3.h"
#include "CtvrfFFTSSE4.h"
#include "tvrfFFTFactory.h"

#include "foundation/tvrfDispatch.h"

// Each level's pair, installed in slots 36 and 37 by its table.
#define TVRF_FFT_HANDLES(suffix, Class)                                                                         \
    int tvrfFFTCreateInstance##suffix (CtvrfFFT_If** handle, int blockSize, int zeroPadFactor, int windowType) \
    {                                                                                                           \
        return tvrfFFTFactory::create<Class> (handle, blockSize, zeroPadFactor, windowType);                    \
    }                                                                                                           \
    int tvrfFFTDestroyInstance##suffix (CtvrfFFT_If** handle) { return tvrfFFTFactory::destroy<Class> (handle); }

// This line yields tvrfFFTCreateInstanceGen and tvrfFFTDestroyInstanceGen; the suffix becomes part
// of the function name, so it must stay unique.
TVRF_FFT_HANDLES (Gen, CtvrfFFTGen)
TVRF_FFT_HANDLES (AVX, CtvrfFFTAVX)
TVRF_FFT_HANDLES (SSE4, CtvrfFFTSSE4)
TVRF_FFT_HANDLES (SSE3, CtvrfFFTSSE3)
TVRF_FFT_HANDLES (SSE2, CtvrfFFTSSE2)

int tvrfFFTCreateInstance (CtvrfFFT_If** handle, int blockSize, int zeroPadFactor, int windowType)
{
    return tvrf().createFFT (handle, blockSize, zeroPadFactor, windowType);
}

// The table's destroy must match the create that made the handle: it casts to its own class and
// returns invalidArgument when the cast fails.
int tvrfFFTDestroyInstance (CtvrfFFT_If** handle) { return tvrf().destroyFFT (handle); }
