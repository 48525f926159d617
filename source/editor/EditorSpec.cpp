#include "EditorSpec.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>

namespace
{
// Reads the width as atol does (white space, sign, digits up to the first non-digit) and clamps it to
// 32 bits, so an overlong number gives the same result where long is 64 bits wide as where it is 32.
int readWidth (const juce::String& text)
{
    const auto value = std::strtoll (text.toRawUTF8(), nullptr, 10);
    return static_cast<int> (juce::jlimit<long long> (INT_MIN, INT_MAX, value));
}

// The framework's number reading also accepts "nan" and "inf", and a double beyond the float range
// narrows to infinity; neither is a size, so both read as 0 like any other non-number.
float readScale (const juce::String& text)
{
    const auto value = static_cast<float> (text.getDoubleValue());
    return std::isfinite (value) ? value : 0.0f;
}
} // namespace

EditorSpec EditorSpec::fromVar (const juce::var& value)
{
    const auto tokens = juce::StringArray::fromTokens (value.toString(), "|", "");

    if (tokens.size() != 2)
        return { 0, 1.0f };

    return { readWidth (tokens[0]), readScale (tokens[1]) };
}

juce::var EditorSpec::toVar (const EditorSpec& spec)
{
    // A classic-locale stream at its default precision: independent of the host's locale and of how a
    // given framework version prints floats.
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream << spec.width << '|' << spec.scale;
    return juce::String (stream.str());
}

EditorSpec limitEditorSpec (EditorSpec spec)
{
    constexpr int maximumWidth = 8192;
    constexpr float minimumScale = 0.1f;
    constexpr float maximumScale = 8.0f;
    constexpr float maximumPixelWidth = 8192.0f;

    spec.width = juce::jlimit (0, maximumWidth, spec.width);

    // No usable scale is no size: 0, which the editor's bounds constrainer raises to its minimum.
    if (! std::isfinite (spec.scale) || spec.scale <= 0.0f)
    {
        spec.scale = 0.0f;
        return spec;
    }

    spec.scale = juce::jlimit (minimumScale, maximumScale, spec.scale);

    if (spec.width > 0 && (float) spec.width * spec.scale > maximumPixelWidth)
        spec.scale = juce::jmax (minimumScale, maximumPixelWidth / (float) spec.width);

    return spec;
}
