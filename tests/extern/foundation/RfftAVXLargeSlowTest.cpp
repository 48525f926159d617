#include "RfftLargeReference.h"

#include <gtest/gtest.h>

#include <cstring>

// Orders 23 and 24 of the AVX real FFT (8 and 16 million points, about half a gigabyte at the peak):
// the two plans with 256 blocks (radix-8 combining stages) and the out-of-place forward transform
// that copies before it permutes. ctest label "slow".
namespace
{
using namespace rfftlarge;

class RfftAVXLargestOrders : public testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        if (! avxUsable())
            GTEST_SKIP() << "the processor has no AVX";
    }
};

TEST_P (RfftAVXLargestOrders, MatchTheReferenceInAndOutOfPlace)
{
    const int order = GetParam();
    const int64_t n = int64_t (1) << order;
    Built built (order);
    ASSERT_EQ (built.result, status::ok);

    const auto x = randomSignal (n, unsigned (order));
    std::vector<float> source = x, spectrum (size_t (n), -7.0f);
    ASSERT_EQ (rfftForward_AVX (source.data(), spectrum.data(), built.spec, built.work()), status::ok);
    EXPECT_EQ (source, x);
    EXPECT_LT (relativeError (spectrum.data(), referenceForward (x), true), typical (n)) << "forward, N " << n;
    ASSERT_EQ (rfftForward_AVX (source.data(), source.data(), built.spec, built.work()), status::ok);
    EXPECT_EQ (std::memcmp (source.data(), spectrum.data(), size_t (n) * sizeof (float)), 0) << "in place";

    // The round trip, in place, gives N x.
    ASSERT_EQ (rfftInverse_AVX (source.data(), source.data(), built.spec, built.work()), status::ok);
    {
        std::vector<double> scaled (static_cast<size_t> (n));
        for (int64_t i = 0; i < n; ++i)
            scaled[size_t (i)] = double (n) * x[size_t (i)];
        EXPECT_LT (relativeError (source.data(), scaled, false), std::sqrt (2.0) * typical (n)) << "round trip, N " << n;
    }

    const auto packed = randomSignal (n, 1000u + unsigned (order));
    ASSERT_EQ (rfftInverse_AVX (packed.data(), spectrum.data(), built.spec, built.work()), status::ok);
    EXPECT_LT (relativeError (spectrum.data(), referenceInverse (packed), false), typical (n)) << "inverse, N " << n;
}

INSTANTIATE_TEST_SUITE_P (LargestOrders, RfftAVXLargestOrders, testing::Values (23, 24),
                          [] (const testing::TestParamInfo<int>& p) { return "Order" + std::to_string (p.param); });
} // namespace
