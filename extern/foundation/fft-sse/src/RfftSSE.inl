// The entry points of the SSE builds of the real FFT: sizes, the set-up record, forward and inverse.
// Needs: FftSseBuild.h included, <xmmintrin.h>.

namespace tavrin::kernels
{
namespace
{
    constexpr int maxOrder = 29;
    constexpr int firstLargeOrder = lastRadixSizedOrder + 1;

    bool isScalingFlag (int flag)
    {
        return flag == FftScaling::DivForwardByN || flag == FftScaling::DivInverseByN || flag == FftScaling::DivBySqrtN
               || flag == FftScaling::NoDivision;
    }

    struct Sizes
    {
        int64_t spec, init, work;
    };

    Sizes sizesOf (int order)
    {
        if (order <= 4)
            return { 168, 0, 0 };
        const int64_t n = int64_t (1) << order, half = n / 2;
        // The split and merge tables: N/4 entries, or 1024 fine and N/4096 coarse ones.
        const int64_t c = order < twoLevelOrder ? align32 (8 * (n / 4)) : align32 (8 * (int64_t (1) << (order - 12)) + 8192);
        Sizes complex { 0, 0, 0 };
        if (order >= minRadixOrder && order <= lastRadixSizedOrder)
            complex = { ((8 * half + 39) & ~int64_t (31)) + ((half + 35) & ~int64_t (31)), 0, align32 (8 * half) };
        else if (order > lastRadixSizedOrder)
            SSE_NAME (rfftGetSizeLarge) (order - 1, &complex.spec, &complex.init, &complex.work);
        return { complex.spec + 2 * c + 192,
                 order <= 10 ? 0 : complex.init + ((n + 35) & ~int64_t (31)) + 32,
                 complex.work > 0 ? complex.work + 32 : 0 };
    }

    // The work buffer of one transform: the caller's, rounded up, or one of our own that release
    // frees. (No destructor: these files keep free of exception tables.)
    struct Work
    {
        float* buffer = nullptr;
        void* owned = nullptr;

        bool acquire (const RealFftSpec* spec, void* callers)
        {
            if (spec->workBytes <= 0)
                return true;
            if (callers != nullptr)
            {
                buffer = alignUp32 (static_cast<float*> (callers));
                return true;
            }
            owned = SSE_NAME (rfftAllocWork) (spec->workBytes);
            buffer = static_cast<float*> (owned);
            return owned != nullptr;
        }

        void release() { SSE_NAME (rfftFreeWork) (owned); }
    };

    KernelStatus checkTransform (const float* src, float* dst, const RealFftSpec* spec)
    {
        if (spec == nullptr)
            return status::nullPointer;
        if (spec->tag != RealFftSpec::validTag)
            return status::wrongSpec;
        if (src == nullptr || dst == nullptr)
            return status::nullPointer;
        if (spec->order < 0 || spec->order > maxOrder)
            return status::fftOrder;
        return status::ok;
    }

    // Entry 24 direction + 6 group + k of the kernel table, called with its group's signature.
    void runTableKernel (int entry, bool scaled, const float* src, float* dst, float scale)
    {
        const FftCode code = SSE_NAME (fftKernelTable)[entry];
        if (scaled)
            reinterpret_cast<FftScaledKernel> (code) (src, dst, scale);
        else
            reinterpret_cast<FftKernel> (code) (src, dst);
    }
} // namespace

void SSE_NAME (rfftSizeLevel) (int n, int depth, int64_t* specBytes, int64_t* initBytes, int64_t* workBytes)
{
    const int leaf = n - splitExponent (n);
    if (leaf < leafLimit)
    {
        *specBytes = (8 * (int64_t (1) << leaf) + 39) & ~int64_t (31);
        *initBytes = 0;
        *workBytes = align32 (8 * (int64_t (1) << leaf));
    }
    else
        SSE_NAME (rfftSizeLevel) (leaf, depth + 1, specBytes, initBytes, workBytes);
    *specBytes += 8 * (int64_t (1) << (n - 1));
    const int64_t batch = 8 * (int64_t (1) << blockExponent (n));
    *workBytes = *workBytes > batch ? *workBytes : batch;
}

void SSE_NAME (rfftGetSizeLarge) (int m, int64_t* specBytes, int64_t* initBytes, int64_t* workBytes)
{
    SSE_NAME (rfftSizeLevel) (m, 0, specBytes, initBytes, workBytes);
    if (m < tileBitsFrom)
        *specBytes += ((int64_t (1) << m) + 35) & ~int64_t (31); // the bit-reverse table
    else
    {
        *specBytes += 4 * (int64_t (1) << (m - 12)) + 4128; // tile partners and the 12-bit swap list
        *workBytes = *workBytes > 65536 ? *workBytes : 65536;
    }
}

KernelStatus SSE_NAME (rfftGetSize) (int order, int flag, int, int* specBytes, int* initBytes, int* workBytes)
{
    if (order < 0 || order > maxOrder + 1)
        return status::fftOrder;
    if (specBytes == nullptr || initBytes == nullptr || workBytes == nullptr)
        return status::nullPointer;
    if (! isScalingFlag (flag))
        return status::fftFlag;
    if (order > maxOrder)
        return status::fftOrder;
    const Sizes sizes = sizesOf (order); // every one fits an int up to order 29
    *specBytes = int (sizes.spec);
    *initBytes = int (sizes.init);
    *workBytes = int (sizes.work);
    return status::ok;
}

KernelStatus SSE_NAME (rfftInit) (RealFftSpec** specOut, int order, int flag, int hint, void* specMem, void* initBuf)
{
    if (specOut == nullptr)
        return status::nullPointer;
    if (order < 0 || order > maxOrder)
        return status::fftOrder;
    if (specMem == nullptr)
        return status::nullPointer;

    // The header is cleared first and the tag set last, once the tables exist, so that every failure
    // below leaves a record the transforms refuse.
    auto* spec = alignUp32 (static_cast<RealFftSpec*> (specMem));
    SSE_NAME (rfftClearSpec) (spec, realFftSpecHeaderBytes);
    if (! isScalingFlag (flag))
        return status::fftFlag;
    if (order > 10 && initBuf == nullptr)
        return status::nullPointer;

    spec->order = order;
    spec->hint = hint;
    const float n = float (int64_t (1) << order);
    switch (flag)
    {
        case FftScaling::DivForwardByN: spec->scaleForward = 1, spec->scale = 1.0f / n; break;
        case FftScaling::DivInverseByN: spec->scaleInverse = 1, spec->scale = 1.0f / n; break;
        case FftScaling::DivBySqrtN:
        {
            // One Newton step on the processor's reciprocal square root estimate.
            const float r = _mm_cvtss_f32 (_mm_rsqrt_ss (_mm_set_ss (n)));
            spec->scaleForward = spec->scaleInverse = 1;
            spec->scale = (n * r * r - 3.0f) * r * -0.5f;
            break;
        }
        default: break;
    }
    if (order <= lastTableOrder)
    {
        // No work buffer; from order 5 the split and merge tables behind the header.
        if (order > lastWholeTableOrder)
        {
            auto* split = alignUp32 (reinterpret_cast<float*> (reinterpret_cast<uint8_t*> (spec) + realFftSpecHeaderBytes));
            float* merge = SSE_NAME (rfftSplitTwiddles) (order, fftSineTable, 10, split);
            SSE_NAME (rfftMergeTwiddles) (order, fftSineTable, 10, merge);
            spec->splitTwiddles = split;
            spec->mergeTwiddles = merge;
        }
        spec->tag = RealFftSpec::validTag;
        *specOut = spec;
        return status::ok;
    }

    const int m = order - 1;
    const float* sine = fftSineTable;
    int sineOrder = 10;
    float* initFree = nullptr;
    if (order > 10)
    {
        sine = alignUp32 (static_cast<float*> (initBuf));
        initFree = SSE_NAME (fftComputeTwiddles) (order, alignUp32 (static_cast<float*> (initBuf)));
        sineOrder = order;
    }

    auto* bitReverse = reinterpret_cast<int32_t*> (reinterpret_cast<uint8_t*> (spec) + realFftSpecHeaderBytes);
    spec->bitReverseTable = bitReverse;
    float* split = nullptr;
    if (order >= firstLargeOrder)
        split = static_cast<float*> (SSE_NAME (rfftInitLarge) (spec, m, sine, sineOrder, bitReverse, initFree));
    else
    {
        auto* twiddles = reinterpret_cast<float*> (fftBuildBitReverseTable (m, bitReverse));
        split = SSE_NAME (cfftTwiddles) (m, sine, sineOrder, twiddles);
        spec->twiddles = twiddles;
        spec->workBytes = int32_t (align32 (8 * (int64_t (1) << m)));
    }
    float* merge = SSE_NAME (rfftSplitTwiddles) (order, sine, sineOrder, split);
    SSE_NAME (rfftMergeTwiddles) (order, sine, sineOrder, merge);

    spec->splitTwiddles = split;
    spec->mergeTwiddles = merge;
    spec->tag = RealFftSpec::validTag;
    *specOut = spec;
    return status::ok;
}

KernelStatus SSE_NAME (rfftForward) (const float* src, float* dst, const RealFftSpec* spec, void* work)
{
    if (const auto result = checkTransform (src, dst, spec); result != status::ok)
        return result;
    const int order = spec->order;
    const bool scaled = spec->scaleForward != 0;
    if (order <= lastWholeTableOrder)
    {
        runTableKernel (order + (scaled ? 6 : 0), scaled, src, dst, spec->scale);
        return status::ok;
    }
    Work w;
    if (! w.acquire (spec, work))
        return status::outOfMemory;

    const int m = order - 1, n = 1 << m;
    if (order <= lastTableOrder)
        runTableKernel ((scaled ? 18 : 12) + m, scaled, src, dst, spec->scale); // scales inside
    else if (order >= firstLargeOrder)
        SSE_NAME (rfftForwardLarge) (spec, src, dst, m, w.buffer); // scales its leaves itself
    else
    {
        if (order > maxRadixOrder)
        {
            // The SSE3 build's order 17: the permutation first, then the block kernel in place.
            if (src == dst)
                SSE_NAME (fftBitReverseInPlace) (dst, n, spec->bitReverseTable);
            else
                SSE_NAME (fftBitReverseCopy) (src, dst, n, spec->bitReverseTable);
            SSE_NAME (cfftForwardBlock) (dst, n, spec->twiddles, w.buffer, 1);
        }
        else
            SSE_NAME (cfftForwardRadix) (src, dst, uint64_t (n), spec->twiddles, spec->bitReverseTable, w.buffer);
        if (scaled)
            SSE_NAME (vecMulConst) (spec->scale, dst, 2 * n);
    }
    const float z0re = dst[0], z0im = dst[1];
    dst[0] = z0re + z0im;
    dst[1] = z0re - z0im;
    SSE_NAME (rfftSplitForward) (dst, n, spec->splitTwiddles);
    w.release();
    return status::ok;
}

KernelStatus SSE_NAME (rfftInverse) (const float* src, float* dst, const RealFftSpec* spec, void* work)
{
    if (const auto result = checkTransform (src, dst, spec); result != status::ok)
        return result;
    const int order = spec->order;
    const bool scaled = spec->scaleInverse != 0;
    if (order <= lastWholeTableOrder)
    {
        runTableKernel (24 + order + (scaled ? 6 : 0), scaled, src, dst, spec->scale);
        return status::ok;
    }
    Work w;
    if (! w.acquire (spec, work))
        return status::outOfMemory;

    const int m = order - 1, n = 1 << m;
    const float x0 = src[0], xHalf = src[1];
    dst[0] = x0 + xHalf;
    dst[1] = x0 - xHalf;
    SSE_NAME (rfftMergeInverse) (src, dst, n, spec->mergeTwiddles);
    if (order <= lastTableOrder)
        runTableKernel ((scaled ? 42 : 36) + m, scaled, dst, dst, spec->scale);
    else if (order >= firstLargeOrder)
        SSE_NAME (rfftInverseLarge) (spec, dst, dst, m, w.buffer); // scales its leaves itself
    else
    {
        if (order > maxRadixOrder)
        {
            SSE_NAME (fftBitReverseInPlace) (dst, n, spec->bitReverseTable);
            SSE_NAME (cfftInverseBlock) (dst, n, spec->twiddles, w.buffer, 1);
        }
        else
            SSE_NAME (cfftInverseRadix) (dst, dst, uint64_t (n), spec->twiddles, spec->bitReverseTable, w.buffer);
        if (scaled)
            SSE_NAME (vecMulConst) (spec->scale, dst, 2 * n);
    }
    w.release();
    return status::ok;
}

void* SSE_NAME (rfftAllocWork) (int bytes) { return bytes > 0 ? kernelMalloc (bytes) : nullptr; }

void SSE_NAME (rfftFreeWork) (void* work) { kernelFree (work); }

KernelStatus SSE_NAME (rfftClearSpec) (void* p, int bytes)
{
    if (p == nullptr)
        return status::nullPointer;
    if (bytes <= 0)
        return status::badSize;
    SSE_NAME (zeroBytes) (p, bytes);
    return status::ok;
}
} // namespace tavrin::kernels
