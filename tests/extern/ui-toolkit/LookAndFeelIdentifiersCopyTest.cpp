// Copies taken during static initialisation of another translation unit, as the toolkit's painters do:
// they must see the constants already made, whatever order the linker gives the files.
#include "ui-toolkit/LookAndFeelIdentifiers.h"

#include <gtest/gtest.h>

namespace tavrin
{
namespace
{
    const juce::Identifier onTextCopy = tvr::OnTextId;
    const juce::Identifier offTextCopy = tvr::OffTextId;

    TEST (LookAndFeelIdentifiers, CopiesMadeAtStaticInitialisationOfAnotherFile)
    {
        ASSERT_TRUE (onTextCopy.isValid());
        ASSERT_TRUE (offTextCopy.isValid());
        EXPECT_EQ (onTextCopy, tvr::OnTextId);
        EXPECT_EQ (offTextCopy, tvr::OffTextId);
        EXPECT_EQ (onTextCopy.getCharPointer().getAddress(), tvr::OnTextId.getCharPointer().getAddress());
    }
} // namespace
} // namespace tavrin
