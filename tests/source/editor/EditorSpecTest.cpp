#include "EditorSpec.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <limits>
#include <locale>
#include <ostream>
#include <string>

namespace
{
struct ReadCase
{
    juce::var stored;
    EditorSpec expected;
};

void PrintTo (const ReadCase& c, std::ostream* stream)
{
    *stream << '"' << c.stored.toString() << '"';
}

class EditorSpecReading : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P (EditorSpecReading, GivesTheStoredSizeOrTheFallback)
{
    const auto& [stored, expected] = GetParam();
    const auto spec = EditorSpec::fromVar (stored);
    EXPECT_EQ (spec.width, expected.width) << stored.toString();
    EXPECT_EQ (spec.scale, expected.scale) << stored.toString();
}

INSTANTIATE_TEST_SUITE_P (
    Texts,
    EditorSpecReading,
    ::testing::Values (
        ReadCase { "518|1", { 518, 1.0f } },
        ReadCase { "700|1.25", { 700, 1.25f } },
        // Any number of fields other than two gives the fallback {0, 1}.
        ReadCase { "518", { 0, 1.0f } },
        ReadCase { "", { 0, 1.0f } },
        ReadCase { juce::var(), { 0, 1.0f } },
        ReadCase { "1|2|3", { 0, 1.0f } },
        ReadCase { juce::var (518), { 0, 1.0f } },
        ReadCase { juce::var (1.5), { 0, 1.0f } },
        // An empty field reads as 0.
        ReadCase { "518|", { 518, 0.0f } },
        ReadCase { "|1.5", { 0, 1.5f } },
        ReadCase { "|", { 0, 0.0f } },
        ReadCase { " 600 | 1.2 ", { 600, 1.2f } },
        ReadCase { "abc|def", { 0, 0.0f } },
        ReadCase { "12px|1.5x", { 12, 1.5f } },
        ReadCase { "-5|-0.5", { -5, -0.5f } },
        ReadCase { "600|2e-1", { 600, 0.2f } },
        // Not a size: a scale that is not a finite float reads as 0, like letters.
        ReadCase { "600|nan", { 600, 0.0f } },
        ReadCase { "600|-inf", { 600, 0.0f } },
        ReadCase { "600|1e300", { 600, 0.0f } },
        // A width beyond 32 bits is clamped rather than wrapped.
        ReadCase { "99999999999|1", { INT_MAX, 1.0f } },
        ReadCase { "-99999999999|1", { INT_MIN, 1.0f } }),
    [] (const ::testing::TestParamInfo<ReadCase>& testInfo) { return "Case" + std::to_string (testInfo.index); });

TEST (EditorSpecWriting, WritesTheWidthABarAndTheScaleWithSixSignificantDigits)
{
    EXPECT_EQ (EditorSpec::toVar ({ 518, 1.0f }).toString(), "518|1");
    EXPECT_EQ (EditorSpec::toVar ({ 600, 1.1570248f }).toString(), "600|1.15702");
    EXPECT_EQ (EditorSpec::toVar ({ 700, 1.25f }).toString(), "700|1.25");
    EXPECT_TRUE (EditorSpec::toVar ({ 518, 1.0f }).isString());
}

// A host may install a global locale with a decimal comma; the stored text must not follow it.
struct DecimalComma : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
};

TEST (EditorSpecWriting, MatchesPrintfGeneralFormatWhateverTheGlobalLocale)
{
    // %g at its default precision is the same rule (six significant digits, the shorter of fixed and
    // exponent form, no trailing zeros), written independently by the C library in the "C" locale.
    const float scales[] = { 1.0f, 0.8f, 1.1570248f, 2.5f, 0.83471074f, 1.0e-7f, 123456.78f, 1234567.0f, 3.0f };

    const auto previous = std::locale::global (std::locale (std::locale::classic(), new DecimalComma));

    for (const auto scale : scales)
    {
        char expected[64];
        std::snprintf (expected, sizeof (expected), "%d|%g", 414, double (scale));
        EXPECT_EQ (EditorSpec::toVar ({ 414, scale }).toString(), juce::String (expected));
    }

    std::locale::global (previous);
}

TEST (EditorSpecWriting, RoundTripKeepsSixSignificantDigits)
{
    const auto spec = EditorSpec::fromVar (EditorSpec::toVar ({ 600, 1.1570248f }));
    EXPECT_EQ (spec.width, 600);
    EXPECT_EQ (spec.scale, 1.15702f);

    for (const EditorSpec exact : { EditorSpec { 518, 1.0f }, EditorSpec { 700, 1.25f }, EditorSpec { 414, 0.8f } })
        EXPECT_EQ (EditorSpec::fromVar (EditorSpec::toVar (exact)), exact);
}

TEST (EditorSpec, DefaultIsTheDesignSize)
{
    EXPECT_EQ (EditorSpec(), (EditorSpec { 518, 1.0f }));
}

TEST (EditorSpec, LimitingKeepsWidthAndScaleInBounds)
{
    const struct
    {
        EditorSpec stored, limited;
    } cases[] = {
        { { 518, 1.0f }, { 518, 1.0f } },         { { 600, 1.5f }, { 600, 1.5f } },
        { { 0, 1.0f }, { 0, 1.0f } },             { { -5, 1.0f }, { 0, 1.0f } },
        { { 100000, 1.0f }, { 8192, 1.0f } },     { { 518, 100.0f }, { 518, 8.0f } },
        { { 518, 0.001f }, { 518, 0.1f } },       { { 518, -2.0f }, { 518, 0.0f } },
        { { 518, 0.0f }, { 518, 0.0f } },         { { 100000, 0.0f }, { 8192, 0.0f } },
        { { 518, std::numeric_limits<float>::quiet_NaN() }, { 518, 0.0f } },
        { { 518, std::numeric_limits<float>::infinity() }, { 518, 0.0f } },
        { { 518, -std::numeric_limits<float>::infinity() }, { 518, 0.0f } },
        { { 4096, 4.0f }, { 4096, 2.0f } },
    };

    for (const auto& c : cases)
    {
        const auto limited = limitEditorSpec (c.stored);
        EXPECT_EQ (limited.width, c.limited.width) << c.stored.width << "|" << c.stored.scale;
        EXPECT_FLOAT_EQ (limited.scale, c.limited.scale) << c.stored.width << "|" << c.stored.scale;
    }
}
} // namespace
