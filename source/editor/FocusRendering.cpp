#include "FocusRendering.h"

#include "StemHelpers.h"

#include <cmath>

namespace FocusRendering
{
namespace
{
constexpr float lowestLevelDb = -70.0f;
constexpr float largestDotDiameter = 55.0f;
constexpr float topSaturationReduction = 0.4f;
constexpr float silentGainDb = -100.0f;
} // namespace

float frequencyToY (Frequency frequency, int height)
{
    const auto f = static_cast<float> (juce::jlimit (minFrequency.get(), maxFrequency.get(), frequency.get()));
    const auto low = std::log (static_cast<float> (minFrequency.get()));
    const auto high = std::log (static_cast<float> (maxFrequency.get()));
    const auto t = (std::log (f) - low) / (high - low);
    return std::round ((1.0f - t) * static_cast<float> (juce::jmax (0, height)));
}

float azimuthToX (float azimuth, int width) { return std::round (static_cast<float> (width) * (azimuth + 1.0f) * 0.5f); }

void drawPoints (juce::Graphics& g, const Measurements& measurements, const StemLevels& levels, int width, int height)
{
    const juce::NormalisableRange<float> levelRange { lowestLevelDb, 0.0f };
    const auto planeHeight = static_cast<float> (height);

    for (const auto stem : StemProperties::allInstruments)
    {
        const auto index = static_cast<size_t> (stem);
        const auto& level = levels[index];

        if (! level.enabled)
            continue;

        const auto base = getStemColour (stem);
        const auto gain = level.gainDb > silentGainDb ? std::pow (10.0f, level.gainDb * 0.05f) : 0.0f;

        for (const auto& point : measurements[index].points)
        {
            const auto frequency = point.frequency.get();

            if (! (frequency >= minFrequency.get() && frequency < maxFrequency.get()))
                continue;

            const auto x = azimuthToX (point.azimuth, width);
            const auto y = frequencyToY (point.frequency, height);

            const auto db = point.amplitude > 0.0f ? juce::jmax (20.0f * std::log10 (point.amplitude), lowestLevelDb - 1.0f) : lowestLevelDb - 1.0f;

            if (! (db > lowestLevelDb))
                continue;

            const auto k = levelRange.convertTo0to1 (juce::jmin (db, 0.0f));
            const auto m = std::pow (k, 1.5f);

            const auto colour = base.withMultipliedSaturation (1.0f - topSaturationReduction * (1.0f - y / planeHeight))
                                    .interpolatedWith (juce::Colour (0x00000000), (1.0f - std::sqrt (m)) / 2.0f)
                                    .withMultipliedAlpha (gain);

            const auto d = largestDotDiameter * m * m;
            g.setColour (colour);
            g.fillEllipse (x - d / 2.0f, y - d / 2.0f, d, d);
        }
    }
}

const std::array<float, 9>& getGlowKernel()
{
    // Made once, on first use from whichever thread.
    static const std::array<float, 9> weights = [] {
        juce::ImageConvolutionKernel kernel (3);
        kernel.createGaussianBlur (1.0f);

        std::array<float, 9> w {};
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                w[static_cast<size_t> (y * 3 + x)] = kernel.getKernelValue (x, y);
        return w;
    }();

    return weights;
}

void applyGlowDecay (const juce::Image& source, juce::Image& destination, float factor)
{
    if (! source.isValid() || ! destination.isValid() || source.getBounds() != destination.getBounds()
        || source.getFormat() != juce::Image::ARGB || destination.getFormat() != juce::Image::ARGB)
        return;

    std::array<float, 9> weights = getGlowKernel();
    for (auto& w : weights)
        w *= factor;

    const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (destination, juce::Image::BitmapData::writeOnly);

    // One run of 32-bit pixels in memory order: the rows must follow each other without padding.
    if (from.lineStride != from.width * from.pixelStride || to.lineStride != to.width * to.pixelStride)
        return;

    const auto* in = reinterpret_cast<const juce::uint32*> (from.data);
    auto* out = reinterpret_cast<juce::uint32*> (to.data);
    const auto stride = static_cast<std::ptrdiff_t> (to.lineStride / to.pixelStride);
    const auto n = static_cast<std::ptrdiff_t> (to.width) * to.height;

    // Adds the weighted components of one neighbour; all-zero pixels add nothing.
    const auto add = [] (juce::uint32 pixel, float weight, juce::uint32& a, juce::uint32& r, juce::uint32& gr, juce::uint32& b) {
        if (pixel == 0)
            return;

        a += static_cast<juce::uint32> (static_cast<float> ((pixel >> 24) & 0xff) * weight);
        r += static_cast<juce::uint32> (static_cast<float> ((pixel >> 16) & 0xff) * weight);
        gr += static_cast<juce::uint32> (static_cast<float> ((pixel >> 8) & 0xff) * weight);
        b += static_cast<juce::uint32> (static_cast<float> (pixel & 0xff) * weight);
    };

    const auto pack = [] (juce::uint32 a, juce::uint32 r, juce::uint32 gr, juce::uint32 b) {
        return (juce::jmin (a, 255u) << 24) | (juce::jmin (r, 255u) << 16) | (juce::jmin (gr, 255u) << 8) | juce::jmin (b, 255u);
    };

    // With bounds checks on every neighbour: the first and the last pixel, and images of one row.
    const auto checkedPixel = [&] (std::ptrdiff_t p) {
        juce::uint32 a = 0, r = 0, gr = 0, b = 0;

        for (int dy = -1; dy <= 1; ++dy)
        {
            if (dy == -1 && p < stride + 1)
                continue;
            if (dy == 1 && p + stride + 1 > n - 1)
                continue;

            for (int dx = -1; dx <= 1; ++dx)
            {
                const auto q = p + dy * stride + dx;

                if (q >= 0 && q < n)
                    add (in[q], weights[static_cast<size_t> ((dy + 1) * 3 + dx + 1)], a, r, gr, b);
            }
        }

        out[p] = pack (a, r, gr, b);
    };

    if (n <= 0)
        return;

    checkedPixel (0);

    for (std::ptrdiff_t p = 1; p < n - 1; ++p)
    {
        juce::uint32 a = 0, r = 0, gr = 0, b = 0;

        if (p >= stride + 1)
        {
            add (in[p - stride - 1], weights[0], a, r, gr, b);
            add (in[p - stride], weights[1], a, r, gr, b);
            add (in[p - stride + 1], weights[2], a, r, gr, b);
        }

        add (in[p - 1], weights[3], a, r, gr, b);
        add (in[p], weights[4], a, r, gr, b);
        add (in[p + 1], weights[5], a, r, gr, b);

        if (p + stride + 1 <= n - 1)
        {
            add (in[p + stride - 1], weights[6], a, r, gr, b);
            add (in[p + stride], weights[7], a, r, gr, b);
            add (in[p + stride + 1], weights[8], a, r, gr, b);
        }

        out[p] = pack (a, r, gr, b);
    }

    if (n > 1)
        checkedPixel (n - 1);
}
} // namespace FocusRendering
