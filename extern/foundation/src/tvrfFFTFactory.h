#pragma once

#include "foundation/CtvrfFFT.h"

#include <cstdint>
#include <memory>

// The handle functions of one FFT class; each level instantiates them with its own class.
namespace tvrfFFTFactory
{
constexpr int ok = 0;
constexpr int invalidArgument = 5000003;
constexpr int64_t maxFftSize = int64_t (1) << 30;

inline bool isPowerOfTwo (int value) { return value > 0 && (value & (value - 1)) == 0; }

template <class Fft>
int create (CtvrfFFT_If** handle, int blockSize, int zeroPadFactor, int windowType)
{
    if (handle == nullptr)
        return invalidArgument;
    *handle = nullptr;

    if (zeroPadFactor < 1 || blockSize < 1 || blockSize % 4 != 0 || ! isPowerOfTwo (blockSize) || ! isPowerOfTwo (zeroPadFactor))
        return invalidArgument;
    const int64_t fftSize = int64_t (blockSize) * zeroPadFactor;
    if (fftSize > maxFftSize)
        return invalidArgument;

    // A throw from the set-up (std::bad_alloc) deletes the partly built object on its way out.
    std::unique_ptr<Fft> fft (new Fft (int (fftSize), blockSize, windowType));
    fft->init();
    if (fft->getErrorBits() != 0)
        return invalidArgument; // the kernels cannot do this size

    *handle = fft.release();
    return ok;
}

template <class Fft>
int destroy (CtvrfFFT_If** handle)
{
    if (handle == nullptr)
        return invalidArgument;
    auto* fft = dynamic_cast<Fft*> (*handle);
    if (fft == nullptr)
        return invalidArgument;
    delete fft;
    *handle = nullptr;
    return ok;
}
} // namespace tvrfFFTFactory
