/*
 * Follows markup text through its three stages: cutting it into tokens, checking and classifying
 * them, and replacing constants and expressions by their values. Each stage has a parameterised
 * suite that feeds it the output of the stages before and compares a compact text form of the
 * tokens, along with the problem lines written by that stage. Separate tests cover the symbol
 * lookup used by expressions and the format of a problem line. A faulty text still yields tokens,
 * so expected output and expected messages have to be read together.
 */
#include "CapturedMessages.h"
#include "MarkupTestHelpers.h"

#include "ui-toolkit/layout/Markup.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tavrin::Layout
{
namespace
{
    using test::CapturedMessages;
    using test::describeTokens;
    using test::linesOf;

    struct TokenizeCase
    {
        // Shown by the stream operator when a case fails, in place of markup that may hold line
        // breaks or blanks.
        const char* name;
        std::string text;
        std::string expected; // text@line, joined by "|"
    };

    std::ostream& operator<< (std::ostream& os, const TokenizeCase& c) { return os << c.name; }

    class TokenizeMarkupTest : public ::testing::TestWithParam<TokenizeCase>
    {
    };

    // Tokenizing is silent even for odd input; complaints are left to the syntax check.
    TEST_P (TokenizeMarkupTest, CutsTheTextIntoWordsAndPunctuationWithTheirLines)
    {
        const auto& c = GetParam();
        CapturedMessages messages;
        // The true adds "@" and the line to each token. The syntax tests pass false and compare
        // kinds and text only.
        EXPECT_EQ (describeTokens (tokenizeMarkup (c.text), true), c.expected);
        EXPECT_TRUE (messages.lines.isEmpty()) << "the tokenizer reports nothing";
    }

    INSTANTIATE_TEST_SUITE_P (
        Texts, TokenizeMarkupTest,
        ::testing::Values (
            TokenizeCase { "toolkitText", "Main arrange=horizontal { Label, DeleteButton size=[16 16] }",
                           "Main@1|arrange@1|=@1|horizontal@1|{@1|Label@1|,@1|DeleteButton@1|size@1|=@1|[@1|16@1|16@1|]@1|}@1" },
            TokenizeCase { "secondLine", "a\nb x=1", "a@1|b@2|x@2|=@2|1@2" },
            TokenizeCase { "wordEndedByLineFeed", "a x=1\n", "a@1|x@1|=@1|1@1" },
            TokenizeCase { "blanksOfEveryKind", "\t a \r\n  b\r\n", "a@1|b@2" },
            TokenizeCase { "empty", "", "" },
            TokenizeCase { "blanksOnly", " \n\t\r\n ", "" },
            // Blanks stay inside angle brackets; special characters still end words there.
            TokenizeCase { "expressionKeepsBlanks", "a width=< 2 + 4 >", "a@1|width@1|=@1|<@1| 2 + 4 @1|>@1" },
            TokenizeCase { "expressionOverTwoLines", "w=<1 +\n  2>z", "w@1|=@1|<@1|1 +\n  2@1|>@2|z@2" },
            TokenizeCase { "specialEndsWordInAngles", "x=<a,b>", "x@1|=@1|<@1|a@1|,@1|b@1|>@1" },
            TokenizeCase { "noBlanksNeeded", "a{b,c}", "a@1|{@1|b@1|,@1|c@1|}@1" },
            TokenizeCase { "bytesAbove127AreOrdinary", "Gr\xc3\xbcn=\xc3\xa4", "Gr\xc3\xbcn@1|=@1|\xc3\xa4@1" }));

    //==============================================================================
    struct CheckCase
    {
        const char* name;
        std::string text;
        // True when the text is a lone value, as with constants. "24" then stays a plain word,
        // where markup mode would take it for a section name.
        bool valueMode;
        std::string expected; // kind-prefixed tokens (S: section, A: attribute, E: expression)
        std::vector<std::string> messages;
    };

    std::ostream& operator<< (std::ostream& os, const CheckCase& c) { return os << c.name; }

    class CheckMarkupSyntaxTest : public ::testing::TestWithParam<CheckCase>
    {
    };

    TEST_P (CheckMarkupSyntaxTest, ClassifiesTheTokensAndReportsEachProblem)
    {
        const auto& c = GetParam();
        // Done before capturing begins, so the messages below come from the checker alone.
        const auto tokens = tokenizeMarkup (c.text);
        CapturedMessages messages;
        EXPECT_EQ (describeTokens (checkMarkupSyntax (tokens, c.valueMode), false), c.expected);
        EXPECT_EQ (messages.lines, linesOf (c.messages));
    }

    const std::string missingClosers = "Section markup (1): error: one or more closing parentheses were missing";

    // Reporting a problem doesn't remove the token: ", a" keeps its comma. Angle brackets do
    // disappear, as "<2 * 3>" becomes one expression token. In "a { b [ c" the missing closers are
    // reported from the innermost outwards, first ']' and then '}'. In "[1, 2]" the comma ends the
    // attribute, so 2 is taken for a section name and ']' is unexpected, though it still matches
    // its opening bracket.
    INSTANTIATE_TEST_SUITE_P (
        Texts, CheckMarkupSyntaxTest,
        ::testing::Values (
            CheckCase { "toolkitText",
                        "Main arrange=horizontal { Label, DeleteButton size=[16 16] justification=centred visibility=collapsed }",
                        false,
                        "S:Main|A:arrange|=|horizontal|{|S:Label|,|S:DeleteButton|A:size|=|[|16|16|]|A:justification|=|centred|"
                        "A:visibility|=|collapsed|}",
                        {} },
            CheckCase { "toolkitTextWithConstant", "Items margin=[3 1 2 1], Actions height=buttonHeight arrange=horizontal { Add, Delete }",
                        false, "S:Items|A:margin|=|[|3|1|2|1|]|,|S:Actions|A:height|=|buttonHeight|A:arrange|=|horizontal|{|S:Add|,|S:Delete|}",
                        {} },
            CheckCase { "bareAttributeAtTheEnd", "a b", false, "S:a|A:b", {} },
            CheckCase { "bareAttributeBeforeAnother", "a b c=1", false, "S:a|A:b|A:c|=|1", {} },
            CheckCase { "emptyBracesAndCommaBeforeBrace", "a {}, b { c, }", false, "S:a|{|}|,|S:b|{|S:c|,|}", {} },
            CheckCase { "expressionInsideList", "a x=[1 <2 * 3> 4]", false, "S:a|A:x|=|[|1|E:2 * 3|4|]", {} },
            CheckCase { "bareAttributeEndingASection", "a b, c", false, "S:a|A:b|,|S:c",
                        { "Section markup (1): error: unexpected ','" } },
            CheckCase { "commaInsideList", "a size=[1, 2]", false, "S:a|A:size|=|[|1|,|S:2|]",
                        { "Section markup (1): error: unexpected ','", "Section markup (1): error: unexpected ']'" } },
            CheckCase { "missingBrace", "a { b", false, "S:a|{|S:b",
                        { "Section markup (1): warning: missing closing '}'", missingClosers } },
            CheckCase { "missingAngle", "a width=<3", false, "S:a|A:width|=|E:3",
                        { "Section markup (1): warning: missing closing '>'", missingClosers } },
            CheckCase { "missingClosersFromTheTopDown", "a { b [ c", false, "S:a|{|S:b|[|c",
                        { "Section markup (1): error: unexpected '['", "Section markup (1): warning: missing closing ']'",
                          "Section markup (1): warning: missing closing '}'", missingClosers } },
            CheckCase { "missingCloserOnTheLastTokensLine", "a {\n b\n\n", false, "S:a|{|S:b",
                        { "Section markup (2): warning: missing closing '}'",
                          "Section markup (2): error: one or more closing parentheses were missing" } },
            CheckCase { "wordAfterBrace", "a { b } c", false, "S:a|{|S:b|}|c",
                        { "Section markup (1): error: unexpected word 'c' after '}': expected ',' or '}'" } },
            CheckCase { "attributeAfterBrace", "a { b } x=1", false, "S:a|{|S:b|}|x|=|1",
                        { "Section markup (1): error: unexpected word 'x' after '}': expected ',' or '}'",
                          "Section markup (1): error: unexpected '='" } },
            CheckCase { "leadingComma", ", a", false, ",|S:a", { "Section markup (1): error: unexpected ','" } },
            CheckCase { "strayBracket", "a ]", false, "S:a|]",
                        { "Section markup (1): error: unexpected ']'", "Section markup (1): error: no opening '[' for ']'" } },
            CheckCase { "surplusBrace", "a }", false, "S:a|}", { "Section markup (1): error: no opening '{' for '}'" } },
            CheckCase { "braceClosingABracket", "a x=[1 }", false, "S:a|A:x|=|[|1|}",
                        { "Section markup (1): error: unexpected '}'", "Section markup (1): error: no opening '{' for '}'" } },
            CheckCase { "strayAngle", "a < b", false, "S:a|E:b",
                        { "Section markup (1): error: unexpected '<'", "Section markup (1): warning: missing closing '>'",
                          missingClosers } },
            CheckCase { "valueWord", "24", true, "24", {} },
            CheckCase { "valueList", "[1 2]", true, "[|1|2|]", {} },
            CheckCase { "valueExpression", "<2 + 4>", true, "E:2 + 4", {} }));

    //==============================================================================
    struct ExpandCase
    {
        const char* name;
        std::string value; // one value in markup, checked in value mode
        // Values are markup text and may name other constants. For "<x + x>" with x as "y * 2" and
        // y as 3, each x becomes 6 and the result is 12. A constant used inside an expression must
        // itself be an expression, so "[1 2]" or "<20>" makes the symbol unknown.
        Constants constants;
        std::string expected; // text@line(constantName)
        // A failed expression or circular constant leaves no token, but its surroundings stay:
        // with b as "[1 a]", expanding a gives "[1]" and one error. The chain in the message
        // begins at the repeated name, so a cycle between b and c reached through a reads b > c >
        // b.
        std::vector<std::string> messages;
    };

    std::ostream& operator<< (std::ostream& os, const ExpandCase& c) { return os << c.name; }

    class ExpandConstantsTest : public ::testing::TestWithParam<ExpandCase>
    {
    };

    TEST_P (ExpandConstantsTest, ReplacesConstantsAndExpressions)
    {
        const auto& c = GetParam();
        // Checking happens before capturing, which keeps its messages out of the comparison.
        const auto checked = checkMarkupSyntax (tokenizeMarkup (c.value), true);
        CapturedMessages messages;
        EXPECT_EQ (describeTokens (expandConstants (checked, c.constants), true), c.expected);
        EXPECT_EQ (messages.lines, linesOf (c.messages));
    }

    INSTANTIATE_TEST_SUITE_P (
        Values, ExpandConstantsTest,
        ::testing::Values (
            ExpandCase { "constantTakesTheLineOfItsName", "\n\nbuttonHeight", { { "buttonHeight", "24" } }, "24@3(buttonHeight)", {} },
            ExpandCase { "nestedConstantsNameTheirChain", "outer", { { "outer", "inner" }, { "inner", "[1 2]" } },
                         "[@1(outer > inner)|1@1(outer > inner)|2@1(outer > inner)|]@1(outer > inner)", {} },
            ExpandCase { "plainWord", "16", { { "w", "3" } }, "16@1", {} },
            ExpandCase { "sum", "< 2 + 4 >", {}, "6@1", {} },
            ExpandCase { "sixSignificantDigits", "<1/3>", {}, "0.333333@1", {} },
            ExpandCase { "exponentForm", "<1000000>", {}, "1e+06@1", {} },
            ExpandCase { "symbolFromConstant", "<w * 2>", { { "w", "20" } }, "40@1", {} },
            ExpandCase { "symbolsThroughConstants", "<x + x>", { { "x", "y * 2" }, { "y", "3" } }, "12@1", {} },
            ExpandCase { "expressionInList", "[<w> 3]", { { "w", "5" } }, "[@1|5@1|3@1|]@1", {} },
            ExpandCase { "constantHoldingExpression", "h", { { "h", "<2 * 8>" } }, "16@1(h)", {} },
            // juce::Expression handles an unknown function itself: 0, not reported.
            ExpandCase { "unknownFunction", "<nope(2)>", {}, "0@1", {} },
            ExpandCase { "unknownSymbol", "<w + 1>", {}, "",
                         { "Section markup (1): error: unknown symbol 'w' in expression <w + 1>!" } },
            ExpandCase { "unparsable", "<2 +>", {}, "", { "Section markup (1): error: unknown symbol '2 +' in expression <2 +>!" } },
            ExpandCase { "listInExpression", "<outer>", { { "outer", "[1 2]" } }, "",
                         { "Section markup (1): error: unknown symbol 'outer' in expression <outer>!" } },
            ExpandCase { "angleTextInExpression", "<w>", { { "w", "<20>" } }, "",
                         { "Section markup (1): error: unknown symbol 'w' in expression <w>!" } },
            ExpandCase { "problemsInsideAValueCountItsOwnLines", "c", { { "c", "\n<w>" } }, "",
                         { "Section markup (2): error: unknown symbol 'w' in expression <w>!" } },
            // Cycles are reported and dropped, never expanded without end.
            ExpandCase { "selfReference", "a", { { "a", "a" } }, "", { "Section markup (1): error: constant 'a' refers to itself (a > a)" } },
            ExpandCase { "referenceThroughAnother", "a", { { "a", "b" }, { "b", "[1 a]" } }, "[@1(a > b)|1@1(a > b)|]@1(a > b)",
                         { "Section markup (1): error: constant 'a' refers to itself (a > b > a)" } },
            ExpandCase { "symbolCycle", "<x>", { { "x", "y + 1" }, { "y", "x * 2" } }, "",
                         { "Section markup (1): error: constant 'x' refers to itself (x > y > x) in expression <x>!" } },
            ExpandCase { "symbolSelfReference", "<2 * x>", { { "x", "x" } }, "",
                         { "Section markup (1): error: constant 'x' refers to itself (x > x) in expression <2 * x>!" } },
            ExpandCase { "cycleBelowTheFirstSymbol", "<a>", { { "a", "b" }, { "b", "c + 1" }, { "c", "b" } }, "",
                         { "Section markup (1): error: constant 'b' refers to itself (b > c > b) in expression <a>!" } }));

    // Only plain words are replaced. A section or attribute that happens to be called like a
    // constant must keep its name, or the markup would change its structure.
    TEST (ExpandConstantsTest, LeavesTokensOfOtherKindsNamedLikeAConstant)
    {
        const std::vector<Token> tokens { { Token::SectionName, "w", 1, {} }, { Token::AttributeName, "w", 2, {} } };
        const auto expanded = expandConstants (tokens, { { "w", "5" } });
        EXPECT_EQ (describeTokens (expanded, false), "S:w|A:w");
    }

    // Both a constant that doesn't exist and one whose text is no expression end in the same
    // exception, which carries the bare symbol as its text.
    TEST (ConstantsScopeTest, ThrowsTheSymbolForAMissingOrUnparsableConstant)
    {
        const Constants constants { { "list", "[1 2]" }, { "twice", "2 * n" }, { "n", "7" } };
        const ConstantsScope scope (constants);

        for (const char* symbol : { "missing", "list" })
        {
            try
            {
                (void) scope.getSymbolValue (symbol);
                // Reached only if nothing was thrown; without it a lookup that wrongly succeeds
                // would pass unnoticed.
                ADD_FAILURE() << symbol << " did not throw";
            }
            catch (const std::invalid_argument& e)
            {
                EXPECT_STREQ (e.what(), symbol);
            }
        }

        juce::String error;
        // juce::Expression reports a parse error through the string and doesn't throw, so it is
        // checked before evaluating.
        const juce::Expression expression ("twice + 1", error);
        ASSERT_TRUE (error.isEmpty());
        // The symbol twice is "2 * n" with n as 7, which makes 14, and adding 1 gives 15. This
        // also shows that symbols within a constant are resolved through the same scope.
        EXPECT_EQ (expression.evaluate (scope), 15.0);
    }

    TEST (ReportMarkupProblemTest, WritesOneLineWithTheLineNumberAndKind)
    {
        CapturedMessages messages;
        reportMarkupProblem ("bad thing", 7, true);
        reportMarkupProblem ("odd thing", 0, false);
        EXPECT_EQ (messages.lines, linesOf ({ "Section markup (7): error: bad thing", "Section markup (0): warning: odd thing" }));
    }
} // namespace
} // namespace tavrin::Layout
