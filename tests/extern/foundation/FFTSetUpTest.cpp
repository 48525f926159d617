#include "CtvrfFFTSimd.h"
#include "tvrfFFTFactory.h"

#include "foundation/fft/RfftAVX.h"
#include "foundation/fft/RfftSSE3.h"
#include "foundation/fft/RfftSSE4.h"

#include <gtest/gtest.h>

#include <new>

// A failed kernel set-up must fail the creation: no object, null handle, non-zero code. The SIMD class
// runs here over a kernel set that fails on request, through the same factory as every level.
namespace
{
struct FakeSpec;

enum class Failure
{
    none,
    sizeQuery,
    init,
    allocation
};

struct FakeKernels
{
    static inline Failure failure = Failure::none;
    static inline int seenOrder = -1, seenFlag = -1, seenHint = -1;

    using Spec = FakeSpec;
    static constexpr int alignment = 16;

    static int getSize (int order, int flag, int hint, int* spec, int* init, int* work)
    {
        seenOrder = order, seenFlag = flag, seenHint = hint;
        if (failure == Failure::sizeQuery)
            return tavrin::kernels::status::fftOrder;
        *spec = 64, *init = 32, *work = 16;
        return 0;
    }
    static int init (FakeSpec** spec, int, int, int, uint8_t* specMemory, uint8_t*)
    {
        if (failure == Failure::allocation)
            throw std::bad_alloc();
        if (failure == Failure::init)
            return tavrin::kernels::status::fftFlag;
        *spec = reinterpret_cast<FakeSpec*> (specMemory);
        return 0;
    }
    static int forward (const float*, float*, const FakeSpec*, uint8_t*) { return 0; }
    static int inverse (const float*, float*, const FakeSpec*, uint8_t*) { return 0; }
};

class CountedFft final : public CtvrfFFTSimd<FakeKernels>
{
public:
    CountedFft (int fftSizeToUse, int blockSizeToUse, int windowTypeToUse)
        : CtvrfFFTSimd (fftSizeToUse, blockSizeToUse, windowTypeToUse)
    {
        ++alive;
    }
    ~CountedFft() override { --alive; }

    static inline int alive = 0;
};

class FftSetUp : public testing::Test
{
protected:
    void SetUp() override
    {
        FakeKernels::failure = Failure::none;
        CountedFft::alive = 0;
    }
    void TearDown() override { FakeKernels::failure = Failure::none; }

    CtvrfFFT_If* handle = reinterpret_cast<CtvrfFFT_If*> (uintptr_t (0x10));
};

TEST_F (FftSetUp, KernelsAreAskedForTheOrderWithoutScalingAndTheFastHint)
{
    ASSERT_EQ (tvrfFFTFactory::create<CountedFft> (&handle, 512, 2, 0), 0);
    EXPECT_EQ (FakeKernels::seenOrder, 10);
    EXPECT_EQ (FakeKernels::seenFlag, 8);
    EXPECT_EQ (FakeKernels::seenHint, 1);
    EXPECT_EQ (handle->getErrorBits(), 0);
    EXPECT_EQ (CountedFft::alive, 1);
    EXPECT_EQ (tvrfFFTFactory::destroy<CountedFft> (&handle), 0);
    EXPECT_EQ (CountedFft::alive, 0);
}

TEST_F (FftSetUp, AFailingKernelFailsTheCreation)
{
    for (auto failure : { Failure::sizeQuery, Failure::init })
    {
        FakeKernels::failure = failure;
        EXPECT_EQ (tvrfFFTFactory::create<CountedFft> (&handle, 1024, 1, 2), 5000003);
        EXPECT_EQ (handle, nullptr);
        EXPECT_EQ (CountedFft::alive, 0) << "the half-built object is deleted";
    }
}

TEST_F (FftSetUp, AnAllocationFailureLeavesNothingBehind)
{
    FakeKernels::failure = Failure::allocation;
    EXPECT_THROW (tvrfFFTFactory::create<CountedFft> (&handle, 1024, 1, 2), std::bad_alloc);
    EXPECT_EQ (handle, nullptr);
    EXPECT_EQ (CountedFft::alive, 0);
}

// The real kernel builds report what they cannot do instead of building a broken set-up record. (Every build
// sizes every order and flag; the full checks are in RfftAVXTest.cpp and RfftSSETest.cpp.)
TEST (RfftKernels, RefuseUnsupportedOrdersAndFlags)
{
    using namespace tavrin::kernels;
    using GetSize = KernelStatus (*) (int, int, int, int*, int*, int*);
    for (GetSize getSize : { GetSize (rfftGetSize_SSE4), GetSize (rfftGetSize_SSE3) })
    {
        int spec = -1, init = -1, work = -1;
        EXPECT_EQ (getSize (11, 8, 1, &spec, &init, &work), status::ok);
        EXPECT_GT (spec, 0);
        EXPECT_GE (init, 0);
        EXPECT_GE (work, 0);
        EXPECT_EQ (getSize (-1, 8, 1, &spec, &init, &work), status::fftOrder);
        EXPECT_EQ (getSize (31, 8, 1, &spec, &init, &work), status::fftOrder); // its sizes overflow an int
        EXPECT_EQ (getSize (11, 3, 1, &spec, &init, &work), status::fftFlag);
        EXPECT_EQ (getSize (11, 8, 1, nullptr, &init, &work), status::nullPointer);
    }
    RealFftSpec* spec = nullptr;
    alignas (32) uint8_t memory[256] = {};
    EXPECT_EQ (rfftInit_AVX (&spec, 40, 8, 1, memory, nullptr), status::fftOrder);
    EXPECT_EQ (spec, nullptr);
}
} // namespace
