#include "RfftSSELargeSupport.h"

#include <gtest/gtest.h>

#include <cstring>

// Orders 23 and 24 of the SSE builds (8 and 16 million points): the SSE4.2 build's direct tile path
// and its copy-then-tiles path, the SSE3 build's copy in 8 MiB pieces, and the radix-8 levels. ctest
// label "slow".
namespace
{
using namespace rfftsselarge;

class RfftSSELargestOrders : public testing::TestWithParam<BuildAndOrder>
{
};

TEST_P (RfftSSELargestOrders, MatchTheReferenceInAndOutOfPlace)
{
    const auto& b = *GetParam().build;
    if (! b.usable())
        GTEST_SKIP() << "the processor lacks " << b.name;
    const int order = GetParam().order;
    const int64_t n = int64_t (1) << order;
    Built built (order, FftScaling::NoDivision, b.getSize, b.init);
    ASSERT_EQ (built.result, status::ok);

    const auto x = randomSignal (n, unsigned (order));
    std::vector<float> source = x, spectrum (size_t (n), -7.0f);
    ASSERT_EQ (b.forward (source.data(), spectrum.data(), built.spec, built.work()), status::ok);
    EXPECT_EQ (source, x);
    EXPECT_LT (relativeError (spectrum.data(), referenceForward (x), true), typical (n)) << "forward, N " << n;
    ASSERT_EQ (b.forward (source.data(), source.data(), built.spec, built.work()), status::ok);
    EXPECT_EQ (std::memcmp (source.data(), spectrum.data(), size_t (n) * sizeof (float)), 0) << "in place";

    ASSERT_EQ (b.inverse (source.data(), source.data(), built.spec, built.work()), status::ok);
    EXPECT_LT (relativeError (source.data(), timesN (x), false), std::sqrt (2.0) * typical (n)) << "round trip, N " << n;

    const auto packed = randomSignal (n, 1000u + unsigned (order));
    ASSERT_EQ (b.inverse (packed.data(), spectrum.data(), built.spec, built.work()), status::ok);
    EXPECT_LT (relativeError (spectrum.data(), referenceInverse (packed), false), typical (n)) << "inverse, N " << n;
}

INSTANTIATE_TEST_SUITE_P (LargestOrders, RfftSSELargestOrders,
                          testing::Values (BuildAndOrder { &sse4, 23 }, BuildAndOrder { &sse4, 24 }, BuildAndOrder { &sse3, 23 },
                                           BuildAndOrder { &sse3, 24 }),
                          [] (const testing::TestParamInfo<BuildAndOrder>& p) { return nameOf (p.param); });

// The two-level plans (a level inside every row of the top level) of orders 26 and 27, and order 29,
// the largest: a round trip gives N x. Several gigabytes, so run by hand
// (--gtest_also_run_disabled_tests).
TEST (RfftSSELargestPlans, DISABLED_RoundTripsOfTheTwoLevelPlans)
{
    for (const auto c : { BuildAndOrder { &sse3, 26 }, BuildAndOrder { &sse4, 27 }, BuildAndOrder { &sse3, 29 }, BuildAndOrder { &sse4, 29 } })
    {
        const auto& b = *c.build;
        if (! b.usable())
            continue;
        SCOPED_TRACE (nameOf (c));
        const int64_t n = int64_t (1) << c.order;
        std::vector<float> data;
        {
            Built built (c.order, FftScaling::NoDivision, b.getSize, b.init);
            ASSERT_EQ (built.result, status::ok);
            data = randomSignal (n, unsigned (c.order));
            ASSERT_EQ (b.forward (data.data(), data.data(), built.spec, built.work()), status::ok);
            ASSERT_EQ (b.inverse (data.data(), data.data(), built.spec, built.work()), status::ok);
        }
        EXPECT_LT (relativeError (data.data(), timesN (randomSignal (n, unsigned (c.order))), false), std::sqrt (2.0) * typical (n));
    }
}
} // namespace
