#include "ui-toolkit/ScaleDescription.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tavrin
{
namespace
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();

    struct ScaleCase
    {
        const char* name;
        float start, end;
        std::vector<ScaleDescription::Point> extraPoints; // added in order after construction
        std::vector<bool> accepted;                      // addPoint results expected for extraPoints
        std::vector<std::pair<float, float>> valueToProportion;
        std::vector<std::pair<float, float>> proportionToValue;
    };

    // Expected numbers are worked out by hand from the points. The interpolation rounds a few times in
    // float (about 1e-7 relative each), so 1e-5 relative, at least 1e-5 absolute, is ample.
    const std::vector<ScaleCase> scaleCases {
        { "symmetricDecibels", -120.0f, 120.0f, {}, {},
          { { 0.0f, 0.5f }, { -120.0f, 0.0f }, { -500.0f, 0.0f }, { 120.0f, 1.0f }, { 1000.0f, 1.0f }, { 60.0f, 0.75f } },
          { { 0.5f, 0.0f }, { 0.0f, -120.0f }, { -0.3f, -120.0f }, { 1.0f, 120.0f }, { 1.7f, 120.0f }, { 0.25f, -60.0f } } },
        { "kneePointSortedByProportion", -120.0f, 6.0f, { { -12.0f, 0.5f } }, { true },
          { { -12.0f, 0.5f }, { -66.0f, 0.25f }, { -3.0f, 0.75f }, { 6.0f, 1.0f } },
          { { 0.5f, -12.0f }, { 0.25f, -66.0f }, { 0.75f, -3.0f } } },
        { "thirdPointOutsideTheEndsIsAcceptedWithTwoPoints", -120.0f, 6.0f,
          { { 10.0f, 0.5f }, { -130.0f, 0.2f }, { 7.0f, 0.9f }, { 0.0f, 0.8f } }, { true, false, false, true },
          // Points (-120, 0) (10, 0.5) (0, 0.8) (6, 1): the values do not ascend. 8 is past the last
          // value; 3 lies first in the rising segment to 10 (the first pair with lo <= v <= hi).
          { { 8.0f, 1.0f }, { 3.0f, 0.5f * 123.0f / 130.0f }, { 6.0f, 1.0f }, { -120.0f, 0.0f } },
          { { 0.5f, 10.0f }, { 0.65f, 5.0f }, { 0.9f, 3.0f } } },
        { "refusedProportions", 0.0f, 1.0f,
          { { 0.5f, 1.5f }, { 0.5f, -0.01f }, { 0.5f, nan }, { nan, 0.5f } }, { false, false, false, false },
          { { 0.5f, 0.5f } }, { { 0.5f, 0.5f } } },
        { "equalProportionsGiveTheLowerValue", 0.0f, 10.0f, { { 5.0f, 0.5f }, { 8.0f, 0.5f } }, { true, true },
          { { 2.5f, 0.25f } }, { { 0.25f, 2.5f }, { 0.75f, 9.0f } } },
        { "descendingScale", 10.0f, 0.0f, {}, {},
          // At or below the first value is 0 and at or above the last is 1, so a scale that descends
          // maps every value to an end.
          { { 5.0f, 0.0f }, { 10.0f, 0.0f }, { -1.0f, 0.0f }, { 11.0f, 1.0f } },
          { { 0.25f, 7.5f } } },
        { "notANumber", -120.0f, 6.0f, {}, {}, { { nan, 0.0f } }, { { nan, -120.0f } } },
    };

    void PrintTo (const ScaleCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    std::string caseName (const ::testing::TestParamInfo<ScaleCase>& testInfo)
    {
        return testInfo.param.name;
    }

    class ScaleDescriptionCases : public ::testing::TestWithParam<ScaleCase>
    {
    };

    TEST_P (ScaleDescriptionCases, MapsValuesAndProportions)
    {
        const auto& c = GetParam();
        ScaleDescription scale (c.start, c.end);

        for (size_t i = 0; i < c.extraPoints.size(); ++i)
            EXPECT_EQ (scale.addPoint (c.extraPoints[i]), (bool) c.accepted[i]) << "point " << i;

        for (int i = 1; i < scale.getNumPoints(); ++i)
            EXPECT_LE (scale.getPoint (i - 1).proportion, scale.getPoint (i).proportion);

        const auto tolerance = [] (float expected) { return 1.0e-5f * std::max (1.0f, std::abs (expected)); };

        for (const auto& [value, proportion] : c.valueToProportion)
        {
            const auto result = scale.valueToProportion (value);
            EXPECT_FALSE (std::isnan (result)) << value;
            EXPECT_NEAR (result, proportion, tolerance (proportion)) << "valueToProportion (" << value << ")";
        }

        for (const auto& [proportion, value] : c.proportionToValue)
            EXPECT_NEAR (scale.proportionToValue (proportion), value, tolerance (value)) << "proportionToValue (" << proportion << ")";
    }

    INSTANTIATE_TEST_SUITE_P (Table, ScaleDescriptionCases, ::testing::ValuesIn (scaleCases),
                              caseName);

    TEST (ScaleDescription, EndsAreExact)
    {
        const ScaleDescription scale (-120.0f, 6.0f);
        EXPECT_EQ (scale.valueToProportion (-120.0f), 0.0f);
        EXPECT_EQ (scale.valueToProportion (6.0f), 1.0f);
        EXPECT_EQ (scale.proportionToValue (0.0f), -120.0f);
        EXPECT_EQ (scale.proportionToValue (1.0f), 6.0f);
        EXPECT_EQ (scale.getStartValue(), -120.0f);
        EXPECT_EQ (scale.getEndValue(), 6.0f);
    }

    TEST (ScaleDescription, PointsAndCopies)
    {
        ScaleDescription scale (-120.0f, 6.0f);
        ASSERT_TRUE (scale.addPoint ({ 10.0f, 0.5f }));
        ASSERT_EQ (scale.getNumPoints(), 3);
        EXPECT_EQ (scale.getPoint (1).value, 10.0f);
        EXPECT_EQ (scale.getPoint (2).value, 6.0f);

        // Past the end, and before the start: the invalid default point.
        for (const auto index : { 3, 100, -1 })
        {
            EXPECT_EQ (scale.getPoint (index).value, 0.0f);
            EXPECT_EQ (scale.getPoint (index).proportion, -1.0f);
        }

        const ScaleDescription copy (scale);
        scale.addPoint ({ 0.0f, 0.75f });
        EXPECT_EQ (copy.getNumPoints(), 3);
        EXPECT_EQ (scale.getNumPoints(), 4);
    }
} // namespace
} // namespace tavrin
