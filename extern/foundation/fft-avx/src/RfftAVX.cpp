/*
 * Sizes, builds and runs single-precision real FFTs of 2^order points, orders 0 to 29. A caller
 * asks rfftGetSize_AVX for three byte counts, gives memory of those sizes to rfftInit_AVX, and
 * passes the record it returns to the forward or inverse transform. Orders up to 7 go to the small
 * kernels, 8 to 19 to a radix complex FFT of half the points, and 20 to 29 to the large-order
 * plan. The last two share the step that converts between the half-size complex transform and the
 * real spectrum.
 */
#include "SmallOrdersAVX.h"
#include "foundation/fft/RfftAVX.h"
#include "foundation/fft/FftLargeAVX.h"
#include "foundation/vector/VectorKernelsAVX.h"

#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace tavrin::kernels
{
namespace
{
    constexpr int minOrder = 0, maxOrder = 29;
    constexpr int minRadixOrder = 8, maxRadixOrder = 19; // the orders this build computes so far
    constexpr int maxLargeOrder = 29;                    // the large-order plan above maxRadixOrder

    // Multiples of 32 stay as they are, anything else goes up to the next one: 4104 becomes 4128.
    int64_t align32 (int64_t v) { return (v + 31) & ~int64_t (31); }

    // The pointer can move up by as much as 31 bytes, so memory that passes through here must be
    // larger than what is used of it.
    template <typename T>
    T* alignUp (T* p)
    {
        return reinterpret_cast<T*> ((reinterpret_cast<uintptr_t> (p) + 31) & ~uintptr_t (31));
    }

    // NoDivision is a flag of its own, so an unscaled transform has to be asked for explicitly.
    bool isScalingFlag (int flag)
    {
        return flag == FftScaling::DivForwardByN || flag == FftScaling::DivInverseByN || flag == FftScaling::DivBySqrtN
               || flag == FftScaling::NoDivision;
    }

    // Byte counts stay in 64 bits until rfftGetSize_AVX narrows them, so the shifts for the top
    // orders have room.
    struct Sizes
    {
        int64_t spec, init, work;
    };

    // The split schedule of the large-order plan: split exponent and tile exponent by complex order.
    int largeSplit (int k) { return k <= 18 ? 0 : k <= 22 ? 4 : 8; }
    int largeTile (int k) { return k <= 18 ? 0 : k <= 22 ? 10 : 14; }

    // These sums must cover what rfftInit_AVX lays out behind the header; a change to a table
    // there needs the same change here.
    Sizes sizesOf (int order)
    {
        if (order <= 4)
            return { 168, 0, 0 };
        const int64_t n = int64_t (1) << order, half = n / 2;
        // The split and merge tables: N/4 entries, or a two-level table from order 19.
        const int64_t c = order <= 18 ? align32 (8 * (n / 4)) : align32 (8 * (int64_t (1) << (order - 12)) + 8192);
        // Orders 5 to 7 keep these zeros: they need the split and merge tables but no complex-FFT
        // tables and no work buffer.
        Sizes complex { 0, 0, 0 };
        if (order >= 8 && order <= 19)
            complex = { align32 (8 * half + 8) + align32 (half + 4), 0, align32 (8 * half) };
        else if (order >= 20)
            rfftGetSizeLarge_AVX (order - 1, &complex.spec, &complex.init, &complex.work);
        // Order 10, for example: complex.spec is 4128 + 544 = 4672 and c is 2048, so spec is 4672
        // + 4096 + 192 = 8960 bytes and work is 4096 + 32 = 4128. The 32 extra work bytes pay for
        // rounding up the caller's pointer.
        return { complex.spec + 2 * c + 192,
                 order <= 10 ? 0 : complex.init + align32 (n + 4) + 32,
                 complex.work > 0 ? complex.work + 32 : 0 };
    }

    // The work buffer of one transform: the caller's, rounded up, or one of our own.
    struct Work
    {
        float* buffer = nullptr;
        // Set only for a buffer allocated here, so the destructor never releases the caller's
        // memory.
        void* owned = nullptr;

        ~Work() { rfftFreeWork_AVX (owned); }

        // False means only that the allocation failed. A record that needs no work space succeeds
        // with buffer left null.
        bool acquire (const RealFftSpec* spec, void* callers)
        {
            if (spec->workBytes <= 0)
                return true;
            if (callers != nullptr)
            {
                buffer = alignUp (static_cast<float*> (callers));
                return true;
            }
            owned = rfftAllocWork_AVX (spec->workBytes);
            buffer = static_cast<float*> (owned);
            return owned != nullptr;
        }
    };

    // The tag is tested before the order because the other fields mean something only in a record
    // that init completed.
    KernelStatus checkTransform (const float* src, float* dst, const RealFftSpec* spec)
    {
        if (spec == nullptr)
            return status::nullPointer;
        if (spec->tag != RealFftSpec::validTag)
            return status::wrongSpec;
        if (src == nullptr || dst == nullptr)
            return status::nullPointer;
        if (spec->order < minOrder || (spec->order > maxSmallFftOrder && spec->order < minRadixOrder)
            || spec->order > maxLargeOrder)
            return status::fftOrder;
        return status::ok;
    }
} // namespace

void rfftGetSizeLargeLevel_AVX (int k, int depth, int64_t* specBytes, int64_t* initBytes, int64_t* workBytes)
{
    // Up to k = 18 nothing is split off and the block is a leaf. k = 19 leaves rows of 2^15
    // points, also a leaf, while k = 27 leaves 2^19, which is split again down to 2^15.
    const int sub = k - largeSplit (k);
    if (sub <= 18)
    {
        *specBytes = 8 * (int64_t (1) << sub) + 32;
        *initBytes = 0;
        *workBytes = 8 * (int64_t (1) << sub);
    }
    else
        rfftGetSizeLargeLevel_AVX (sub, depth + 1, specBytes, initBytes, workBytes);
    *specBytes += 4 * (int64_t (1) << k);
    // The levels take the largest need instead of the sum, so one work buffer has to serve them
    // all in turn.
    const int64_t tile = 8 * (int64_t (1) << largeTile (k));
    *workBytes = *workBytes > tile ? *workBytes : tile;
}

// m is the complex order, one less than the real order. The level sizes come first because both
// lines below adjust what they wrote.
void rfftGetSizeLarge_AVX (int m, int64_t* specBytes, int64_t* initBytes, int64_t* workBytes)
{
    rfftGetSizeLargeLevel_AVX (m, 0, specBytes, initBytes, workBytes);
    *specBytes += (int64_t (1) << (m - 10)) + 4128; // tile partners and the 12-bit swap list
    *workBytes = *workBytes > 65536 ? *workBytes : 65536;
}

// On any error the three outputs stay unwritten.
KernelStatus rfftGetSize_AVX (int order, int flag, int, int* specBytes, int* initBytes, int* workBytes)
{
    if (order < minOrder || order > maxOrder + 1)
        return status::fftOrder;
    if (specBytes == nullptr || initBytes == nullptr || workBytes == nullptr)
        return status::nullPointer;
    if (! isScalingFlag (flag))
        return status::fftFlag;
    // Order 30 passes the first range test and is refused only here, so with a null pointer or a
    // bad flag it reports that error instead.
    if (order > maxOrder)
        return status::fftOrder;
    const Sizes sizes = sizesOf (order); // every one fits an int up to order 29
    *specBytes = int (sizes.spec);
    *initBytes = int (sizes.init);
    *workBytes = int (sizes.work);
    return status::ok;
}

// specOut receives the aligned address inside specMem, not specMem itself, and is written only on
// success. The memory must outlive the record, since the tables lie in it and the record points at
// them.
KernelStatus rfftInit_AVX (RealFftSpec** specOut, int order, int flag, int hint, void* specMem, void* initBuf)
{
    if (specOut == nullptr)
        return status::nullPointer;
    if (order < minOrder || order > maxOrder)
        return status::fftOrder;
    if (specMem == nullptr)
        return status::nullPointer;

    // The header is cleared first and the tag set last, so that every failure below leaves a record
    // the transforms refuse.
    auto* spec = alignUp (static_cast<RealFftSpec*> (specMem));
    rfftClearSpec_AVX (spec, realFftSpecHeaderBytes);
    if (! isScalingFlag (flag))
        return status::fftFlag;
    // Up to order 10 the built-in sine table is enough; above that the table is computed into
    // initBuf.
    if (order > 10 && initBuf == nullptr)
        return status::nullPointer;

    spec->order = order;
    spec->hint = hint;
    const float n = float (int64_t (1) << order);
    switch (flag)
    {
        case FftScaling::DivForwardByN: spec->scaleForward = 1, spec->scale = 1.0f / n; break;
        case FftScaling::DivInverseByN: spec->scaleInverse = 1, spec->scale = 1.0f / n; break;
        // Both directions get 1/sqrt(N), so a forward and inverse pair together divides by N.
        case FftScaling::DivBySqrtN:
        {
            // One Newton step on the processor's reciprocal square root estimate.
            const float r = _mm_cvtss_f32 (_mm_rsqrt_ss (_mm_set_ss (n)));
            spec->scaleForward = spec->scaleInverse = 1;
            // This is r (3 - n r^2) / 2 with both signs turned. For n = 256 an exact r = 1/16
            // gives (1 - 3) / 16 * -0.5 = 1/16, so a correct estimate is left unchanged.
            spec->scale = (n * r * r - 3.0f) * r * -0.5f;
            break;
        }
        default: break;
    }
    if (order <= maxSmallFftOrder)
    {
        rfftInitSmallOrder_AVX (spec);
        spec->tag = RealFftSpec::validTag;
        *specOut = spec;
        return status::ok;
    }
    if (order < minRadixOrder || order > maxLargeOrder)
        return status::fftOrder; // sized, but not computed by this build yet

    // The N real samples are transformed as N/2 complex values, hence one order less.
    const int m = order - 1;
    const int64_t half = int64_t (1) << m;
    const float* sine = fftSineTable;
    int sineOrder = 10;
    float* initFree = nullptr;
    if (order > 10)
    {
        sine = alignUp (static_cast<float*> (initBuf));
        initFree = fftComputeTwiddles_AVX (order, alignUp (static_cast<float*> (initBuf)));
        sineOrder = order;
    }

    // The tables follow the header back to back: bit reversal, twiddles, split, merge. Each
    // builder returns where the next table starts, so the calls cannot be reordered.
    auto* header = reinterpret_cast<uint8_t*> (spec) + realFftSpecHeaderBytes;
    auto* bitReverse = reinterpret_cast<int32_t*> (header);
    if (order > maxRadixOrder)
    {
        // The large-order plan sets twiddles, levelTwiddles and workBytes itself.
        spec->bitReverseTable = bitReverse;
        auto* split = static_cast<float*> (rfftInitLarge_AVX (spec, m, sine, sineOrder, header, initFree));
        auto* merge = rfftSplitTwiddles_AVX (order, sine, sineOrder, split);
        rfftMergeTwiddles_AVX (order, sine, sineOrder, merge);
        spec->splitTwiddles = split;
        spec->mergeTwiddles = merge;
        spec->tag = RealFftSpec::validTag;
        *specOut = spec;
        return status::ok;
    }
    auto* twiddles = reinterpret_cast<float*> (fftBuildBitReverseTable (m, bitReverse));
    float* split = cfftTwiddles_AVX (m, sine, m <= 9 ? 10 : m + 1, twiddles);
    float* merge = rfftSplitTwiddles_AVX (order, sine, sineOrder, split);
    rfftMergeTwiddles_AVX (order, sine, sineOrder, merge);

    spec->bitReverseTable = bitReverse;
    spec->twiddles = twiddles;
    spec->splitTwiddles = split;
    spec->mergeTwiddles = merge;
    // Eight bytes per complex point, without the 32 spare bytes that rfftGetSize_AVX reports: 4096
    // against 4128 at order 10.
    spec->workBytes = int32_t (align32 (8 * half));
    spec->tag = RealFftSpec::validTag;
    *specOut = spec;
    return status::ok;
}

// The spectrum is packed into N floats: dst[0] holds bin 0 and dst[1] bin N/2, both purely real,
// and the other bins follow as complex pairs.
KernelStatus rfftForward_AVX (const float* src, float* dst, const RealFftSpec* spec, void* work)
{
    if (const auto result = checkTransform (src, dst, spec); result != status::ok)
        return result;
    if (spec->order <= maxSmallFftOrder)
    {
        rfftForwardSmallOrder_AVX (src, dst, spec);
        return status::ok;
    }
    Work w;
    if (! w.acquire (spec, work))
        return status::outOfMemory;

    const int n = 1 << (spec->order - 1);
    if (spec->order > maxRadixOrder)
        rfftForwardLarge_AVX (spec, src, dst, spec->order - 1, w.buffer); // scales by itself
    else
    {
        // The transform is linear, so scaling the complex result before the split scales the whole
        // spectrum.
        cfftForwardRadix_AVX (src, dst, n, spec->twiddles, spec->bitReverseTable, w.buffer);
        if (spec->scaleForward != 0)
            vecMulConst_AVX (spec->scale, dst, 2 * n);
    }
    // Both parts are saved first because each output needs both. A complex bin 0 of (3, 1) becomes
    // 4 and 2.
    const float z0re = dst[0], z0im = dst[1];
    dst[0] = z0im + z0re;
    dst[1] = z0re - z0im;
    rfftSplitForward_AVX (dst, n, spec->splitTwiddles);
    return status::ok;
}

KernelStatus rfftInverse_AVX (const float* src, float* dst, const RealFftSpec* spec, void* work)
{
    if (const auto result = checkTransform (src, dst, spec); result != status::ok)
        return result;
    if (spec->order <= maxSmallFftOrder)
    {
        rfftInverseSmallOrder_AVX (src, dst, spec);
        return status::ok;
    }
    Work w;
    if (! w.acquire (spec, work))
        return status::outOfMemory;

    const int n = 1 << (spec->order - 1);
    // Read before dst is written, so the values survive when dst is src. The pair 4 and 2 gives
    // (6, 2), twice the (3, 1) of the forward example; that factor and the N/2 of the complex
    // inverse make up the N that DivInverseByN removes.
    const float x0 = src[0], xHalf = src[1];
    dst[0] = x0 + xHalf;
    dst[1] = x0 - xHalf;
    rfftMergeInverse_AVX (src, dst, n, spec->mergeTwiddles);
    if (spec->order > maxRadixOrder)
        rfftInverseLarge_AVX (spec, dst, dst, spec->order - 1, w.buffer);
    else
    {
        cfftInverseRadix_AVX (dst, dst, n, spec->twiddles, spec->bitReverseTable, w.buffer);
        if (spec->scaleInverse != 0)
            vecMulConst_AVX (spec->scale, dst, 2 * n);
    }
    return status::ok;
}

// A size of zero or less gives null without an allocation. Release the result with
// rfftFreeWork_AVX.
void* rfftAllocWork_AVX (int bytes) { return bytes > 0 ? kernelMalloc (bytes) : nullptr; }

void rfftFreeWork_AVX (void* work) { kernelFree (work); }

KernelStatus rfftClearSpec_AVX (void* p, int bytes)
{
    if (p == nullptr)
        return status::nullPointer;
    if (bytes <= 0)
        return status::badSize;
    // Above 2 MiB the vector kernels' streaming fill is the faster one; it comes with them.
    zeroBytes_AVX (p, bytes);
    return status::ok;
}
} // namespace tavrin::kernels
