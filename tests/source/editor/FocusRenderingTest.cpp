/*
 * Checks the drawing of measured points as coloured dots on a frequency and azimuth plane, and the
 * glow pass that blurs and dims an image. The two axis mappings are tested first because the dot
 * tests rely on them to know which row and column to look at. The glow pass is compared pixel by
 * pixel with a slow reference written here, then with one result worked out by hand. Dots are
 * drawn into cleared images and judged by their alpha, width and colour, so the tests need no
 * window.
 */
#include "FocusRendering.h"
#include "StemHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using Instrument = StemProperties::Instrument;

// The axis is logarithmic over three decades, with 20 kHz at row 0 and 20 Hz at the full height.
// For 1 kHz the position is log10 (50) / 3 = 0.566 from the bottom, so row 300 x 0.434 = 130.1,
// rounded to 130. Frequencies outside the range are held at the ends, and a height of zero or less
// gives 0.
TEST (FocusRendering, FrequencyRowsOfThePlane)
{
    struct Case
    {
        double hertz;
        int height;
        float row;
    };

    const Case cases[] = {
        { 20.0, 300, 300.0f },     { 20000.0, 300, 0.0f },  { 10.0, 300, 300.0f }, { 30000.0, 300, 0.0f },
        { 50.0, 300, 260.0f },     { 100.0, 300, 230.0f },  { 200.0, 300, 200.0f }, { 500.0, 300, 160.0f },
        { 1000.0, 300, 130.0f },   { 2000.0, 300, 100.0f }, { 5000.0, 300, 60.0f }, { 10000.0, 300, 30.0f },
        { 1000.0, 262, 114.0f },   { 1000.0, 0, 0.0f },     { 1000.0, -5, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (FocusRendering::frequencyToY (Frequency { c.hertz }, c.height), c.row) << c.hertz << " Hz, height " << c.height;

    // Against the formula in double precision, over every row of a tall plane.
    for (int row = 0; row <= 605; ++row)
    {
        // The inverse of the mapping: row 0 gives 20 kHz and row 605 gives 20 Hz. Each row is
        // turned into its frequency and has to come back to the same row.
        const auto hertz = 20.0 * std::pow (1000.0, 1.0 - row / 605.0);
        // Half a pixel allows for the rounding to whole rows, and the small extra for single
        // precision.
        EXPECT_NEAR (FocusRendering::frequencyToY (Frequency { hertz }, 605), row, 0.5f + 1.0e-3f) << row;
    }
}

// Azimuth -1 to 1 is spread over 0 to the width, so the right end is the width itself, one past
// the last pixel column. Results are whole pixels: -0.5 on 100 columns is a quarter of the way,
// 25.
TEST (FocusRendering, AzimuthColumnsOfThePlane)
{
    EXPECT_EQ (FocusRendering::azimuthToX (-1.0f, 454), 0.0f);
    EXPECT_EQ (FocusRendering::azimuthToX (1.0f, 454), 454.0f);
    EXPECT_EQ (FocusRendering::azimuthToX (0.0f, 454), 227.0f);
    EXPECT_EQ (FocusRendering::azimuthToX (0.0f, 455), 228.0f); // 227.5 rounds away from zero
    EXPECT_EQ (FocusRendering::azimuthToX (-0.5f, 100), 25.0f);
}

//==============================================================================
// The glow pass against a naive reading of its rule: each pixel's 3 x 3 neighbourhood taken in one run
// of pixels in memory order, weights exp (-(dx^2 + dy^2) / 2) normalised in double precision.
juce::uint32 rawPixel (const juce::Image::BitmapData& data, std::ptrdiff_t index)
{
    // The index counts pixels row by row without any padding, so it has to be split into x and y:
    // getPixelPointer then takes care of the real line stride. The read takes four bytes, so the
    // image has to be ARGB.
    const auto x = static_cast<int> (index % data.width);
    const auto y = static_cast<int> (index / data.width);
    return *reinterpret_cast<const juce::uint32*> (data.getPixelPointer (x, y));
}

juce::Image naiveGlow (const juce::Image& source, double factor)
{
    // Dividing by the total below makes the nine weights add up to 1. The total is 1 + 4 x 0.6065
    // + 4 x 0.3679 = 4.898, so the centre weighs 0.204.
    double weights[3][3];
    double total = 0.0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            total += weights[dy + 1][dx + 1] = std::exp (-(dx * dx + dy * dy) / 2.0);

    juce::Image result (juce::Image::ARGB, source.getWidth(), source.getHeight(), true, juce::SoftwareImageType());
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    const std::ptrdiff_t n = source.getWidth() * source.getHeight();
    const std::ptrdiff_t stride = source.getWidth();

    for (std::ptrdiff_t p = 0; p < n; ++p)
    {
        // One sum for each byte of the pixel, alpha included. Each product is cut to an integer
        // before it is added, so the result depends on nine separate truncations and not on one at
        // the end.
        int sums[4] = {};

        for (int dy = -1; dy <= 1; ++dy)
        {
            // A neighbouring row is left out whole when any of its three pixels would fall outside
            // the image. With width 9, pixel 9 starts the second row: its upper left neighbour
            // would be index -1, so pixels 0 and 1 do not count either.
            if ((dy == -1 && p < stride + 1) || (dy == 1 && p + stride + 1 > n - 1))
                continue;

            for (int dx = -1; dx <= 1; ++dx)
            {
                // Neighbours are taken by index, so they wrap at the sides: with width 9, the left
                // neighbour of pixel 18 is pixel 17, the end of the row above. The pass under test
                // has to do the same.
                const auto q = p + dy * stride + dx;
                // Matters only for the pixel's own row, at the first and the last pixel of the
                // image. The other two rows have been checked above.
                if (q < 0 || q >= n)
                    continue;

                const auto pixel = rawPixel (in, q);
                for (int c = 0; c < 4; ++c)
                    sums[c] += static_cast<int> (((pixel >> (8 * c)) & 0xff) * weights[dy + 1][dx + 1] / total * factor);
            }
        }

        auto* target = reinterpret_cast<juce::uint32*> (out.getPixelPointer (static_cast<int> (p % stride), static_cast<int> (p / stride)));
        *target = 0;
        // The bytes can be joined with | because no sum exceeds 255: the weights add up to at most
        // the factor, which is below 1 in these tests.
        for (int c = 0; c < 4; ++c)
            *target |= static_cast<juce::uint32> (sums[c]) << (8 * c);
    }

    return result;
}

TEST (FocusRendering, GlowKernelIsTheGaussianOfRadiusOne)
{
    const auto& k = FocusRendering::getGlowKernel();
    EXPECT_NEAR (k[0] * 0.95f, 0.0714f, 1.0e-4f);
    EXPECT_NEAR (k[1] * 0.95f, 0.1176f, 1.0e-4f);
    EXPECT_NEAR (k[4] * 0.95f, 0.1940f, 1.0e-4f);
    EXPECT_EQ (k[0], k[8]);
    EXPECT_EQ (k[3], k[5]);
}

TEST (FocusRendering, GlowPassMatchesTheNaiveOracle)
{
    // A fixed seed makes a failure repeatable. Plain % is used because the standard fixes the
    // generator's output but not that of the distribution classes.
    std::mt19937 random (42);

    // Odd sizes, one row, one column, a single pixel.
    const std::pair<int, int> sizes[] = { { 17, 11 }, { 64, 3 }, { 1, 9 }, { 9, 1 }, { 1, 1 }, { 2, 2 } };

    // Narrow images stress the wrapping: with one column, the upper right neighbour of a pixel is
    // the pixel itself, so it is counted more than once.
    for (const auto& [w, h] : sizes)
    {
        juce::Image source (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        {
            // The inner block ends this write access before the image is handed to the glow pass.
            juce::Image::BitmapData data (source, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    // Premultiplied: colour components never above alpha; some pixels all zero.
                    const auto alpha = random() % 3 == 0 ? 0u : static_cast<juce::uint32> (random() % 256);
                    juce::uint32 pixel = alpha << 24;
                    // Taking the remainder by alpha + 1 gives 0 to alpha, which keeps the pixel a
                    // valid premultiplied one.
                    for (int c = 0; c < 3; ++c)
                        pixel |= (alpha == 0 ? 0u : static_cast<juce::uint32> (random() % (alpha + 1))) << (8 * c);
                    *reinterpret_cast<juce::uint32*> (data.getPixelPointer (x, y)) = pixel;
                }
        }

        // Garbage in the destination: every pixel must be written.
        juce::Image destination (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
        destination.clear (destination.getBounds(), juce::Colour (0xDEADBEEF));

        FocusRendering::applyGlowDecay (source, destination, 0.95f);
        const auto expected = naiveGlow (source, 0.95);

        const juce::Image::BitmapData actualData (destination, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData expectedData (expected, juce::Image::BitmapData::readOnly);

        for (std::ptrdiff_t p = 0; p < w * h; ++p)
        {
            const auto a = rawPixel (actualData, p);
            const auto e = rawPixel (expectedData, p);

            // Products in single against double precision: a truncation may land one off for a product
            // within a float epsilon of an integer, which random 8-bit values hardly ever meet.
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR ((int) ((a >> (8 * c)) & 0xff), (int) ((e >> (8 * c)) & 0xff), 1) << w << "x" << h << " pixel " << p;
        }
    }
}

TEST (FocusRendering, AUniformAreaLosesFivePercentAndTheTruncatedFractions)
{
    // 242 (an opaque pixel after one 50 ms fade) becomes 4 x 17 + 4 x 28 + 46 = 226 inside the area.
    juce::Image source (juce::Image::ARGB, 9, 9, true, juce::SoftwareImageType());
    source.clear (source.getBounds(), juce::Colour::fromRGBA (255, 255, 255, 242)); // premultiplied: 242 in every component
    juce::Image destination (juce::Image::ARGB, 9, 9, true, juce::SoftwareImageType());

    FocusRendering::applyGlowDecay (source, destination, 0.95f);

    const juce::Image::BitmapData data (destination, juce::Image::BitmapData::readOnly);
    // Index 4 x 9 + 4 is the centre of the 9 x 9 image, far enough from the border for all nine
    // neighbours to count. Without truncation it would be 242 x 0.95 = 229.9.
    EXPECT_EQ (rawPixel (data, 4 * 9 + 4) >> 24, 226u);
    EXPECT_EQ ((rawPixel (data, 4 * 9 + 4) >> 16) & 0xff, 226u);
    // Here only two rows contribute: 17 + 28 + 17 from below and 28 + 46 + 28 from its own, 164 in
    // total.
    EXPECT_LT (rawPixel (data, 4) >> 24, 226u); // the top row has no row above it
}

//==============================================================================
juce::Image drawn (const FocusRendering::Measurements& measurements, const FocusRendering::StemLevels& levels, int w = 200, int h = 300)
{
    // The image starts fully transparent, so any alpha found later comes from a dot. The default
    // size puts azimuth 0 at column 100 and 1 kHz at row 130.
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    FocusRendering::drawPoints (g, measurements, levels, w, h);
    return image;
}

FocusRendering::Measurements onePoint (Instrument stem, double hertz, float azimuth, float amplitude)
{
    // The other stems keep empty point lists, so whatever appears in the image belongs to this one
    // point.
    FocusRendering::Measurements m;
    m[static_cast<size_t> (stem)].points.push_back ({ Frequency { hertz }, azimuth, amplitude });
    return m;
}

int opaqueWidthOfRow (const juce::Image& image, int y)
{
    // Counts every pixel with some alpha, faint anti-aliased edges included, so the result can
    // exceed the nominal diameter slightly. It equals the dot's width only because a single dot is
    // on the row.
    int n = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        n += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    return n;
}

TEST (FocusRendering, ALoudPointIsALargeOpaqueDotInItsStemColour)
{
    // 1 kHz on a 300-pixel plane: row 130; the middle of the width: column 100.
    const auto image = drawn (onePoint (Instrument::Drums, 1000.0, 0.0f, 1.0f), {});

    const auto centre = image.getPixelAt (100, 130);
    // Saturation falls with height on the plane, from the full value at the bottom to 0.6 at the
    // top. Row 130 of 300 gives 1 - 0.4 x 0.567 = 0.773.
    const auto saturationFactor = 1.0f - 0.4f * (1.0f - 130.0f / 300.0f);
    const auto expected = getStemColour (Instrument::Drums).withMultipliedSaturation (saturationFactor);
    EXPECT_EQ (centre.getAlpha(), 255);
    EXPECT_NEAR (centre.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (centre.getGreen(), expected.getGreen(), 2);
    EXPECT_NEAR (centre.getBlue(), expected.getBlue(), 2);

    // Diameter 55 (anti-aliased edges add at most a pixel each side).
    EXPECT_NEAR (opaqueWidthOfRow (image, 130), 55, 2);
}

TEST (FocusRendering, DotsShrinkAndFadeWithTheLevel)
{
    // -20 dB: k = 50 / 70, diameter 55 k^3 = 20.04; colour half-way interpolated by (1 - k^0.75) / 2.
    const auto image = drawn (onePoint (Instrument::Vocal, 1000.0, 0.0f, 0.1f), {});
    EXPECT_NEAR (opaqueWidthOfRow (image, 130), 20, 2);

    // k is the level's place between -70 dB (0) and 0 dB (1): (70 - 20) / 70 = 0.714.
    const auto k = 50.0f / 70.0f;
    // k^0.75 is 0.777, so the dot loses 0.111 of its opacity and ends near alpha 227. The size
    // falls with the cube of k and so shrinks much faster than the dot fades.
    const auto expectedAlpha = 255.0f * (1.0f - (1.0f - std::pow (k, 0.75f)) / 2.0f);
    EXPECT_NEAR (image.getPixelAt (100, 130).getAlpha(), expectedAlpha, 2.0f);
}

TEST (FocusRendering, PointsThatAreNotDrawn)
{
    struct Case
    {
        const char* what;
        double hertz;
        float amplitude;
        // The first value switches the stem on or off and the second is its gain in dB. An empty
        // {} takes the defaults, which draw the dot.
        FocusRendering::StemLevel level;
        bool expectDot;
    };

    // About 0.000316. The case below multiplies it by 0.9999 so that rounding in the conversion
    // back to dB cannot lift it over the limit.
    const auto minus70 = std::pow (10.0f, -70.0f / 20.0f);

    const Case cases[] = {
        { "at 1 kHz", 1000.0, 1.0f, {}, true },
        { "stem switched off", 1000.0, 1.0f, { false, 0.0f }, false },
        { "stem gain -100 dB: transparent", 1000.0, 1.0f, { true, -100.0f }, false },
        { "stem gain -40 dB: faint, still there", 1000.0, 1.0f, { true, -40.0f }, true },
        { "below 20 Hz", 19.99, 1.0f, {}, false },
        { "at 20 kHz", 20000.0, 1.0f, {}, false },
        { "at -70 dB", 1000.0, minus70 * 0.9999f, {}, false },
        { "silent", 1000.0, 0.0f, {}, false },
        { "NaN amplitude", 1000.0, std::numeric_limits<float>::quiet_NaN(), {}, false },
    };

    for (const auto& c : cases)
    {
        FocusRendering::StemLevels levels;
        levels[static_cast<size_t> (Instrument::Bass)] = c.level;
        const auto image = drawn (onePoint (Instrument::Bass, c.hertz, 0.0f, c.amplitude), levels);
        // Looks at the row where the dot's centre would be, so the same mapping serves for drawing
        // and for checking.
        const auto dots = opaqueWidthOfRow (image, juce::roundToInt (FocusRendering::frequencyToY (Frequency { c.hertz }, 300)));
        EXPECT_EQ (dots > 0, c.expectDot) << c.what;
    }

    // 20 Hz lands on the bottom row: the lower half of its dot falls outside the image.
    const auto bottom = drawn (onePoint (Instrument::Other, 20.0, 0.0f, 1.0f), {});
    // 20 Hz maps to row 300, one below the last row. With a radius of 27.5 the dot reaches up to
    // about row 272, so row 299 is covered and row 260 stays clear.
    EXPECT_GT (bottom.getPixelAt (100, 299).getAlpha(), 0);
    EXPECT_EQ (bottom.getPixelAt (100, 260).getAlpha(), 0);
}

TEST (FocusRendering, LaterStemsDrawOverEarlierOnes)
{
    FocusRendering::Measurements m;
    // Both points have the same place and full level, so the dots are opaque and cover each other
    // exactly. The visible colour then tells which stem was drawn last.
    m[0].points.push_back ({ Frequency { 1000.0 }, 0.0f, 1.0f });
    m[3].points.push_back ({ Frequency { 1000.0 }, 0.0f, 1.0f });
    const auto image = drawn (m, {});
    const auto other = getStemColour (Instrument::Other).withMultipliedSaturation (1.0f - 0.4f * (1.0f - 130.0f / 300.0f));
    EXPECT_NEAR (image.getPixelAt (100, 130).getBlue(), other.getBlue(), 2);
}
} // namespace
