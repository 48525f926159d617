#pragma once

// The foundation library's real FFT: one class per processor level behind CtvrfFFT_If. Objects are
// created and destroyed only through the handle functions of the selected level (operation table
// slots 36 and 37, `tvrf().createFFT` / `tvrf().destroyFFT`). An object transforms frames of blockSize
// samples, zero-padded to fftSize = blockSize x zeroPadFactor and optionally windowed, into a
// PackedSpectrum of fftSize floats ([0] X(0), [1] X(N/2), then re/im of X(1) .. X(N/2 - 1)) and back.
// One thread at a time; nothing is allocated while transforming.
class CtvrfFFT_If
{
public:
    // Frees the window; the classes free what they added.
    virtual ~CtvrfFFT_If();
    CtvrfFFT_If (const CtvrfFFT_If&) = delete;
    CtvrfFFT_If& operator= (const CtvrfFFT_If&) = delete;

    // Frame from `in` (blockSize samples) to a PackedSpectrum in `out` (fftSize floats).
    virtual void forward (float* out, const float* in) = 0;
    // PackedSpectrum in `in` to blockSize samples in `out`, unnormalised (N times the inverse DFT).
    virtual void inverse (float* out, const float* in) = 0;
    // Sets up the kernels; returns 0 or the failing kernel status (negative).
    virtual int initBackend() = 0;
    virtual void freeBackend() = 0;
    // Allocates the window and buffers, fills the window, sets up the back end (error bits non-zero
    // when that failed). Allocation failure throws std::bad_alloc.
    virtual void init() = 0;

    // Copies blockSize floats into the window; null zero-fills it.
    void setWindow (const float* values);
    // The base-2 logarithm of n, rounded up (0 for n below 2).
    static int getOrder (int n);

    int getFftSize() const { return fftSize; }
    int getBlockSize() const { return blockSize; }
    int getWindowType() const { return windowType; }
    int getErrorBits() const { return errorBits; }
    const float* getWindow() const { return window; }

protected:
    CtvrfFFT_If (int fftSizeToUse, int blockSizeToUse, int windowTypeToUse);
    // Fills the window for a type of TvrfWindowType; any other type zero-fills it, as type 7 does.
    void fillWindow (int type);

    int fftSize;
    int blockSize;
    float* window = nullptr;
    int errorBits = 0;
    int windowType;
};

// Window types of fillWindow.
enum TvrfWindowType : int
{
    tvrfWindowRectangular = 0,
    tvrfWindowSine = 1,
    tvrfWindowHann = 2,
    tvrfWindowHamming = 3,
    tvrfWindowBlackman = 4,
    tvrfWindowTriangular = 5,
    tvrfWindowSquaredTriangular = 6,
    tvrfWindowZeros = 7
};

// The selected level's handle functions (table slots 36 and 37).
// Creation: 0 with the object in *handle; otherwise *handle is null and the result is 5000003: for a
// null handle pointer (nothing written), for sizes that are not powers of two (blockSize a multiple of 4, zeroPadFactor >= 1), for
// an fftSize above 2^30, or when the level's kernels cannot set up that size. Allocation failure
// throws std::bad_alloc and leaves nothing allocated.
// Destruction: 0 and *handle null; 5000003 when the handle holds no object of the level's class
// (null included), nothing freed.
int tvrfFFTCreateInstance (CtvrfFFT_If** handle, int blockSize, int zeroPadFactor, int windowType);
int tvrfFFTDestroyInstance (CtvrfFFT_If** handle);
