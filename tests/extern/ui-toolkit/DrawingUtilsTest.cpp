#include "UiTestHarness.h"

#include "ui-toolkit/DrawingUtils.h"

#include <cmath>
#include <limits>

namespace tavrin
{
namespace
{
    struct PathElement
    {
        juce::Path::Iterator::PathElementType type;
        juce::Point<double> point;
    };

    std::vector<PathElement> elementsOf (const juce::Path& path)
    {
        std::vector<PathElement> elements;
        juce::Path::Iterator it (path);

        while (it.next())
            elements.push_back ({ it.elementType, { (double) it.x1, (double) it.y1 } });

        return elements;
    }

    // One corner of the expected outline, worked out in double precision: a quarter circle about the
    // centre from angle `from` to `from` + pi/2 (angles clockwise from twelve o'clock, y downwards), or
    // the single point `centre` for a radius of 0 or less.
    struct ExpectedCorner
    {
        juce::Point<double> centre;
        double radius;
        double from;

        juce::Point<double> at (double angle) const
        {
            return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
        }
        juce::Point<double> first() const { return radius > 0 ? at (from) : centre; }
        juce::Point<double> last() const { return radius > 0 ? at (from + juce::MathConstants<double>::halfPi) : centre; }
    };

    struct RoundedCase
    {
        const char* name;
        juce::Rectangle<float> area;
        DrawingUtils::CornerSizes corners;
    };

    const RoundedCase roundedCases[] {
        { "squareCorners", { 10.0f, 20.0f, 100.0f, 50.0f }, { 0, 0, 0, 0 } },
        { "equalRadii", { 0.0f, 0.0f, 100.0f, 50.0f }, { 8, 8, 8, 8 } },
        { "mixedRadii", { 0.0f, 0.0f, 60.0f, 40.0f }, { 8, 0, 8, 0 } },
        { "eachItsOwn", { 5.5f, 7.0f, 80.0f, 30.0f }, { 1, 2, 3, 4 } },
        { "radiiBeyondHalfOverlap", { 0.0f, 0.0f, 100.0f, 40.0f }, { 30, 30, 30, 30 } },
        { "negativeRadiusMovesTheJoinOutwards", { 0.0f, 0.0f, 50.0f, 50.0f }, { -5, 0, 0, 0 } },
    };

    void PrintTo (const RoundedCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    std::string caseName (const ::testing::TestParamInfo<RoundedCase>& testInfo)
    {
        return testInfo.param.name;
    }

    class RoundedRectanglePath : public ::testing::TestWithParam<RoundedCase>
    {
    };

    // A point of the path is compared with its expected position to 1e-3 pixels: the path stores floats
    // (about 1e-5 relative at these sizes) and JUCE's arc points come from float sine and cosine.
    constexpr double pointTolerance = 1.0e-3;

    TEST_P (RoundedRectanglePath, RunsClockwiseFromTheTopLeftWithOneArcPerRoundedCorner)
    {
        const auto& c = GetParam();
        const auto path = DrawingUtils::createRoundedRectanglePath (c.area, c.corners);
        const auto elements = elementsOf (path);
        const double x = c.area.getX(), y = c.area.getY(), w = c.area.getWidth(), h = c.area.getHeight();
        const double r[] { c.corners.topLeft, c.corners.topRight, c.corners.bottomRight, c.corners.bottomLeft };
        constexpr auto pi = juce::MathConstants<double>::pi;

        const ExpectedCorner expected[] {
            { { x + r[0], y + r[0] }, r[0], 1.5 * pi },
            { { x + w - r[1], y + r[1] }, r[1], 2.0 * pi },
            { { x + w - r[2], y + h - r[2] }, r[2], 2.5 * pi },
            { { x + r[3], y + h - r[3] }, r[3], 3.0 * pi },
        };

        EXPECT_TRUE (path.isUsingNonZeroWinding());
        ASSERT_GE (elements.size(), 5u);
        EXPECT_EQ (elements.front().type, juce::Path::Iterator::startNewSubPath);
        EXPECT_EQ (elements.back().type, juce::Path::Iterator::closePath);

        size_t index = 0;
        double left = x, top = y, right = x, bottom = y; // the box of all key points, grown below
        const auto include = [&] (juce::Point<double> p) {
            left = std::min (left, p.x), top = std::min (top, p.y);
            right = std::max (right, p.x), bottom = std::max (bottom, p.y);
        };
        left = top = std::numeric_limits<double>::max();
        right = bottom = std::numeric_limits<double>::lowest();

        for (int corner = 0; corner < 4; ++corner)
        {
            const auto& e = expected[corner];
            SCOPED_TRACE ("corner " + std::to_string (corner));
            ASSERT_LT (index, elements.size() - 1);
            EXPECT_EQ (elements[index].type, corner == 0 ? juce::Path::Iterator::startNewSubPath : juce::Path::Iterator::lineTo);
            EXPECT_LT (elements[index].point.getDistanceFrom (e.first()), pointTolerance);

            // A quarter arc lies within the box of its two ends.
            include (e.first());
            include (e.last());

            if (e.radius <= 0)
            {
                ++index;
                continue;
            }

            // The arc: points on the circle at rising angles, up to its end at twelve o'clock (rotated).
            double previousAngle = -1.0;

            for (;; ++index)
            {
                ASSERT_LT (index, elements.size() - 1);
                const auto& p = elements[index];
                EXPECT_EQ (p.type, index == 0 ? juce::Path::Iterator::startNewSubPath : juce::Path::Iterator::lineTo);
                EXPECT_NEAR (p.point.getDistanceFrom (e.centre), e.radius, pointTolerance);

                // The angle past the arc's start, in [-pi/4, 7pi/4) so that the start itself is near 0.
                const auto absolute = std::atan2 (p.point.x - e.centre.x, -(p.point.y - e.centre.y));
                const auto angle = std::fmod (absolute - e.from + 4.25 * pi, 2.0 * pi) - 0.25 * pi;
                EXPECT_LT (angle, 0.5 * pi + 1.0e-3);
                EXPECT_GT (angle, previousAngle - 1.0e-6);
                previousAngle = angle;

                if (p.point.getDistanceFrom (e.last()) < pointTolerance)
                    break;
            }

            ++index;
        }

        EXPECT_EQ (index, elements.size() - 1) << "nothing may follow the bottom-left corner but the close";

        const auto bounds = path.getBounds().toDouble();
        EXPECT_NEAR (bounds.getX(), left, pointTolerance);
        EXPECT_NEAR (bounds.getY(), top, pointTolerance);
        EXPECT_NEAR (bounds.getRight(), right, pointTolerance);
        EXPECT_NEAR (bounds.getBottom(), bottom, pointTolerance);
    }

    INSTANTIATE_TEST_SUITE_P (Table, RoundedRectanglePath, ::testing::ValuesIn (roundedCases),
                              caseName);

    TEST (RoundedRectanglePath, SquareCornersAreThePlainRectangle)
    {
        const auto path = DrawingUtils::createRoundedRectanglePath ({ 10.0f, 20.0f, 100.0f, 50.0f }, {});
        const auto elements = elementsOf (path);
        const juce::Point<double> corners[] { { 10, 20 }, { 110, 20 }, { 110, 70 }, { 10, 70 } };

        ASSERT_EQ (elements.size(), 5u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (elements[(size_t) i].point, corners[i]);
        EXPECT_EQ (elements[4].type, juce::Path::Iterator::closePath);
    }

    // Radial glow ----------------------------------------------------------------------------------------

    // The glow written out again in double precision. The image stores bytes rounded from floats, so a
    // channel may differ from the oracle's rounding by one step.
    juce::Colour expectedGlow (juce::Colour base, double intensity, double exponent, int x, int y)
    {
        const auto d = std::hypot (x - 259.0, y - 302.5);
        const auto amount = std::pow (1.0 - std::min (d, 259.0) / 259.0, exponent) * intensity;
        const auto channel = [amount] (juce::uint8 c) {
            const auto v = c / 255.0;
            return (juce::uint8) juce::jlimit (0, 255, (int) std::lround ((v + (1.0 - v) * amount) * 255.0));
        };
        return juce::Colour (channel (base.getRed()), channel (base.getGreen()), channel (base.getBlue()));
    }

    using RadialGlow = test::UiTest;

    TEST_F (RadialGlow, WithoutNoiseMatchesTheFormulaAtExactPixels)
    {
        const auto base = juce::Colour (0xFF1D2023);
        const auto image = createRadialGlowImage ({ base, 0.2f, 1.5f, 0.0f });

        ASSERT_EQ (image.getWidth(), 518);
        ASSERT_EQ (image.getHeight(), 605);
        EXPECT_EQ (image.getFormat(), juce::Image::RGB);

        const std::pair<int, int> pixels[] {
            { 259, 302 }, { 259, 303 }, { 258, 302 }, // half a pixel from the centre: the brightest
            { 159, 302 }, { 259, 402 }, { 359, 203 }, { 300, 500 }, { 30, 310 },
            { 0, 302 },                               // 259 from the centre: the base colour
            { 0, 0 }, { 517, 604 }, { 259, 0 }, { 259, 604 },
        };

        for (const auto& [x, y] : pixels)
            EXPECT_TRUE (test::coloursNear (image.getPixelAt (x, y), expectedGlow (base, 0.2, 1.5, x, y), 1))
                << "pixel " << x << ", " << y;

        EXPECT_EQ (image.getPixelAt (0, 0), base);
        EXPECT_EQ (image.getPixelAt (517, 0), base);

        // Deterministic without noise, and the base colour's alpha is ignored.
        const auto again = createRadialGlowImage ({ base.withAlpha ((juce::uint8) 0), 0.2f, 1.5f, 0.0f });
        EXPECT_EQ (test::countPixels (again, [] (juce::Colour c) { return c.getAlpha() != 255; }), 0);

        for (int y = 0; y < 605; y += 7)
            for (int x = 0; x < 518; x += 3)
                ASSERT_EQ (image.getPixelAt (x, y), again.getPixelAt (x, y)) << x << ", " << y;
    }

    TEST_F (RadialGlow, NoiseAtOrAboveIntensityLeavesOnlyTheGrain)
    {
        const auto base = juce::Colour (0xFF202020);
        const auto noise = 0.1f;
        const auto image = createRadialGlowImage ({ base, 0.05f, 1.5f, noise });

        // Each channel lies in [c, c + (1 - c) * noise) in [0, 1], everywhere, centre included.
        const auto limit = base.getRed() + (int) std::ceil ((255 - base.getRed()) * noise);
        int brighter = 0;

        for (int y = 0; y < 605; ++y)
            for (int x = 0; x < 518; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                ASSERT_GE (c.getRed(), base.getRed());
                ASSERT_LE (c.getRed(), limit) << x << ", " << y;
                brighter += c.getRed() > base.getRed() ? 1 : 0;
            }

        // The grain is there: about 9 in 10 pixels are at least one step brighter than the base.
        EXPECT_GT (brighter, 518 * 605 / 2);
    }
} // namespace
} // namespace tavrin
