/*
 * Pins down the text of the toolkit's property identifiers and how they behave as keys of a
 * property set. Values are read back through the same conversions to float and string, for missing
 * entries, for text holding a number, and for identifiers built at run time from the same text.
 */
#include "ui-toolkit/LookAndFeelIdentifiers.h"

#include <gtest/gtest.h>

namespace tavrin
{
namespace
{
    // Taken before any test runs, in this file's static initialisation.
    const juce::Identifier shadowWidthCopy = tvr::ShadowWidthInPxId;

    TEST (LookAndFeelIdentifiers, TextsAreTheQualifiedNames)
    {
        EXPECT_EQ (tvr::FontNameId.toString(), "tvr::FontNameId");
        EXPECT_EQ (tvr::FontTypefaceNameId.toString(), "tvr::FontTypefaceNameId");
        EXPECT_EQ (tvr::roundedOutlineCornerRadiusInPx.toString(), "tvr::roundedOutlineCornerRadiusInPx");
        EXPECT_EQ (tvr::ShadowWidthInPxId.toString(), "tvr::ShadowWidthInPxId");
        EXPECT_EQ (tvr::OnTextId.toString(), "tvr::OnTextId");
        EXPECT_EQ (tvr::OffTextId.toString(), "tvr::OffTextId");
        EXPECT_EQ (shadowWidthCopy, tvr::ShadowWidthInPxId);
    }

    TEST (LookAndFeelIdentifiers, MissingPropertiesReadAsDefaults)
    {
        // Looking up a missing name in a const set returns a void value, which converts to 0 and
        // to an empty string, so readers need no check first.
        const juce::NamedValueSet properties;
        EXPECT_EQ ((float) (double) properties[tvr::roundedOutlineCornerRadiusInPx], 0.0f);
        EXPECT_EQ ((float) (double) properties[tvr::ShadowWidthInPxId], 0.0f);
        EXPECT_TRUE (properties[tvr::FontNameId].toString().isEmpty());
        EXPECT_TRUE (properties[tvr::FontTypefaceNameId].toString().isEmpty());
        EXPECT_TRUE (properties[tvr::OnTextId].toString().isEmpty());
        EXPECT_TRUE (properties[tvr::OffTextId].toString().isEmpty());
    }

    TEST (LookAndFeelIdentifiers, IdentifierMadeAtRunTimeFindsTheSameProperty)
    {
        juce::NamedValueSet properties;
        properties.set (tvr::OnTextId, "ON");
        // The key is built from text and read below through the constant: identifiers with equal
        // text are equal. The string "2.5" is parsed on conversion to double.
        properties.set (juce::Identifier ("tvr::roundedOutlineCornerRadiusInPx"), "2.5"); // a number as text

        EXPECT_EQ (properties[juce::Identifier ("tvr::OnTextId")].toString(), "ON");
        EXPECT_EQ ((float) (double) properties[tvr::roundedOutlineCornerRadiusInPx], 2.5f);
    }
} // namespace
} // namespace tavrin
