/*
 * Checks the path from a markup value to a Section property: text is cut into tokens, the tokens
 * are read as numbers, lists, pairs or borders, and an attribute handler stores the result. The
 * checks mostly pair the resulting value with the exact problem lines written meanwhile, so a
 * changed wording or line number fails just like a changed value. Tables of cases drive the reader
 * tests, and a parameterised suite sends attributes through applyMarkup. The last tests work on
 * the shared attribute registry; one of them empties it and must leave the built-in handlers in
 * place for whatever runs next.
 */
#include "CapturedMessages.h"
#include "MarkupTestHelpers.h"

#include "ui-toolkit/layout/BasicArranger.h"
#include "ui-toolkit/layout/MarkupAttributes.h"
#include "ui-toolkit/layout/Section.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include <typeinfo>

namespace tavrin::Layout
{
namespace
{
    using test::CapturedMessages;
    using test::linesOf;

    // Numbers beyond the int range are expected to end at the nearer limit and to be reported as
    // an error, so "99999999999" and "1e+10" both read as intMax.
    constexpr int intMax = std::numeric_limits<int>::max();
    constexpr int intMin = std::numeric_limits<int>::min();

    // Passing true selects value mode, in which the first word stays a plain word instead of
    // becoming a section name. Brackets remain tokens of their own, so "[1 2 3]" gives five
    // tokens, which the list readers and the token count in the registry test depend on.
    std::vector<Token> valueTokens (const std::string& value)
    {
        return checkMarkupSyntax (tokenizeMarkup (value), true);
    }

    //==============================================================================
    struct IntCase
    {
        std::string text;
        int expected;
        std::string message; // empty: none
    };

    // A value passes silently when it is the plain form of the number read. "007" and "+5" give
    // the right number but would be written back as 7 and 5, so they earn a warning, as do cut-off
    // values such as "3.5", read as 3. Text with no leading number, or one out of range, is an
    // error. "1e5px" reads as 1 and not 100000: the exponent form counts only when the whole text
    // is a number.
    TEST (NumberReaderTest, ReadsIntsAndSaysWhenTheTextIsNotExactlyTheNumber)
    {
        const std::vector<IntCase> cases {
            { "12", 12, "" },
            { "-7", -7, "" },
            { "12px", 12, "Section markup (4): warning: value '12px' may be parsed incorrectly to (int)12" },
            { "3.5", 3, "Section markup (4): warning: value '3.5' may be parsed incorrectly to (int)3" },
            { "007", 7, "Section markup (4): warning: value '007' may be parsed incorrectly to (int)7" },
            { "+5", 5, "Section markup (4): warning: value '+5' may be parsed incorrectly to (int)5" },
            { "abc", 0, "Section markup (4): error: value 'abc' could not be parsed as int" },
            { "99999999999", intMax, "Section markup (4): error: value '99999999999' could not be parsed as int" },
            { "-99999999999", intMin, "Section markup (4): error: value '-99999999999' could not be parsed as int" },
            // Expressions write large results in exponent form; those read as their value.
            { "1e+06", 1000000, "" },
            { "1.5e+06", 1500000, "" },
            { "-2e+06", -2000000, "" },
            { "2.5e-05", 0, "Section markup (4): warning: value '2.5e-05' may be parsed incorrectly to (int)0" },
            { "1e+10", intMax, "Section markup (4): error: value '1e+10' could not be parsed as int" },
            { "1e5px", 1, "Section markup (4): warning: value '1e5px' may be parsed incorrectly to (int)1" },
        };

        for (const auto& c : cases)
        {
            // Made anew for each case, so lines from an earlier case can't satisfy or spoil the
            // comparison below.
            CapturedMessages messages;
            EXPECT_EQ (Token::toInt ({ Token::Word, c.text, 4, {} }), c.expected) << c.text;
            // An empty message stands for no lines at all, not for one empty line. Both branches
            // need the same type, hence the spelled-out empty vector.
            EXPECT_EQ (messages.lines, linesOf (c.message.empty() ? std::vector<std::string>() : std::vector { c.message })) << c.text;
        }
    }

    // Floats follow the same rule as ints: "1.0" and ".5" are read correctly but warned about,
    // because 1 and 0.5 are their plain forms. "0.333333" passes, which matters because
    // expressions write their results with six significant digits.
    TEST (NumberReaderTest, ReadsFloatsAndNamesTheConstantATokenCameFrom)
    {
        struct FloatCase
        {
            // Goes into the token as its constant name. When it isn't empty the message adds it
            // after the value, as in 'x7' (constant 'w'), so that a bad number can be traced to
            // the constant that supplied it.
            std::string text, constantName;
            float expected;
            std::string message;
        };
        const std::vector<FloatCase> cases {
            { "0.5", "", 0.5f, "" },
            { "0.333333", "", 0.333333f, "" },
            { "1e+06", "", 1.0e6f, "" },
            { "1.0", "", 1.0f, "Section markup (2): warning: value '1.0' may be parsed incorrectly to (float)1" },
            { ".5", "", 0.5f, "Section markup (2): warning: value '.5' may be parsed incorrectly to (float)0.5" },
            { "half", "", 0.0f, "Section markup (2): error: value 'half' could not be parsed as float" },
            { "x7", "w", 0.0f, "Section markup (2): error: value 'x7' (constant 'w') could not be parsed as float" },
            { "1.50", "a > b", 1.5f, "Section markup (2): warning: value '1.50' (constant 'a > b') may be parsed incorrectly to (float)1.5" },
        };

        for (const auto& c : cases)
        {
            CapturedMessages messages;
            // Exact comparison is fine here, since each expected literal rounds to the same float
            // as the decimal text it stands for.
            EXPECT_EQ (Token::toFloat ({ Token::Word, c.text, 2, c.constantName }), c.expected) << c.text;
            EXPECT_EQ (messages.lines, linesOf (c.message.empty() ? std::vector<std::string>() : std::vector { c.message })) << c.text;
        }
    }

    //==============================================================================
    struct ListCase
    {
        // Used only to label a failure, as the token vectors have no short text of their own.
        const char* name;
        std::vector<Token> values;
        std::vector<int> expected;
        std::vector<std::string> messages;
    };

    TEST (ListReaderTest, ReadsAScalarOrABracketedList)
    {
        // Tokens made by hand can form lists that are unclosed or wrongly nested and reach the
        // reader without passing the syntax checker, which would add reports of its own.
        const Token open { Token::OpenBracket, "[", 3, {} }, close { Token::CloseBracket, "]", 3, {} };
        const auto word = [] (const char* text) { return Token { Token::Word, text, 3, {} }; };

        const std::vector<ListCase> cases {
            { "scalar", { word ("7") }, { 7 }, {} },
            { "list", valueTokens ("[1 2 3]"), { 1, 2, 3 }, {} },
            { "emptyBrackets", valueTokens ("[ ]"), {}, {} },
            { "none", {}, {}, { "Section markup (0): error: no value tokens for vector" } },
            { "lonePunctuation", { open }, { 0 },
              { "Section markup (9): error: expected scalar", "Section markup (3): error: value '[' could not be parsed as int" } },
            { "unbracketed", { word ("1"), word ("2") }, {}, { "Section markup (9): error: expected square brackets" } },
            { "unclosed", { open, word ("1"), word ("2") }, {}, { "Section markup (9): error: expected square brackets" } },
            { "nestedBracketReadAsNumber", { open, word ("1"), open, word ("2"), close, close }, { 1, 0, 2, 0 },
              { "Section markup (3): error: value '[' could not be parsed as int",
                "Section markup (3): error: value ']' could not be parsed as int" } },
        };

        for (const auto& c : cases)
        {
            CapturedMessages messages;
            EXPECT_EQ (parseIntList (c.values, 9), c.expected) << c.name;
            EXPECT_EQ (messages.lines, linesOf (c.messages)) << c.name;
        }

        // The float reader shares the bracket rules, so one list is enough here. 0.25 and 2 have
        // exact binary forms and compare without rounding.
        CapturedMessages messages;
        EXPECT_EQ (parseFloatList (valueTokens ("[0.25 2]"), 9), (std::vector<float> { 0.25f, 2.0f }));
        EXPECT_TRUE (messages.lines.isEmpty());
    }

    // The fallback for a wrong element count depends on the shape. A scalar keeps the first
    // element, so "[4 5]" gives 4, and falls back to 0 only when the list is empty. Pairs, ranges
    // and borders give up all their elements and become zeros, so "[1 2 3]" as a pair is 0 0 and
    // not 1 2.
    TEST (ShapeReaderTest, GivesTheFallbackOfEachShapeForAWrongCount)
    {
        // The 5 and 'v' are the line and name handed to each reader below. All shapes must report
        // a wrong count with this same text.
        const auto count = std::string ("Section markup (5): error: invalid element count for 'v'");
        struct ShapeCase
        {
            std::string value;
            // The readers return different types, so each is wrapped to give text. That lets a
            // single table and a single loop cover them all.
            std::function<std::string (const std::vector<Token>&)> read;
            std::string expected;
            bool countError;
        };
        // std::to_string writes floats with six decimals, which is why the table expects
        // "0.500000" for 0.5.
        const auto str = [] (auto a, auto b) { return std::to_string (a) + " " + std::to_string (b); };
        const auto scalar = [] (const std::vector<Token>& v) { return std::to_string (parseInt (v, 5, "v")); };
        const auto fscalar = [] (const std::vector<Token>& v) { return std::to_string (parseFloat (v, 5, "v")); };
        const auto pair = [str] (const std::vector<Token>& v) { auto p = parseIntPair (v, 5, "v"); return str (p.first, p.second); };
        const auto fpair = [str] (const std::vector<Token>& v) { auto p = parseFloatPair (v, 5, "v"); return str (p.first, p.second); };
        // A range may not run backwards: for "[10 5]" the end is raised to the start, giving 10 10
        // without any message. A single number is used for both ends.
        const auto range = [str] (const std::vector<Token>& v) { auto p = parseIntRange (v, 5, "v"); return str (p.first, p.second); };
        // Written in the order top, left, bottom, right, the same order as a four-element value.
        // Two elements mean horizontal then vertical, so "[20 30]" puts 30 at top and bottom and
        // 20 at left and right, and comes out as 30 20 30 20.
        const auto border = [] (const std::vector<Token>& v)
        {
            const auto b = parseBorder (v, 5, "v");
            return std::to_string (b.getTop()) + " " + std::to_string (b.getLeft()) + " " + std::to_string (b.getBottom()) + " "
                   + std::to_string (b.getRight());
        };

        const std::vector<ShapeCase> cases {
            { "4", scalar, "4", false },
            { "[4]", scalar, "4", false },
            { "[4 5]", scalar, "4", true },
            { "[ ]", scalar, "0", true },
            { "0.5", fscalar, "0.500000", false },
            { "[0.5 2]", fscalar, "0.500000", true },
            { "16", pair, "16 16", false },
            { "[16 9]", pair, "16 9", false },
            { "[1 2 3]", pair, "0 0", true },
            { "[ ]", pair, "0 0", true },
            { "[0.5 0.25]", fpair, "0.500000 0.250000", false },
            { "[0.5 0.25 1]", fpair, "0.000000 0.000000", true },
            { "3", range, "3 3", false },
            { "[5 10]", range, "5 10", false },
            { "[10 5]", range, "10 10", false },
            { "[1 2 3]", range, "0 0", true },
            { "5", border, "5 5 5 5", false },
            { "[20 30]", border, "30 20 30 20", false }, // [horizontal vertical]
            { "[3 1 2 1]", border, "3 1 2 1", false },   // top left bottom right
            { "[1 2 3]", border, "0 0 0 0", true },
            { "[1 2 3 4 5]", border, "0 0 0 0", true },
            { "[ ]", border, "0 0 0 0", true },
        };

        for (const auto& c : cases)
        {
            // Capturing starts before valueTokens runs, so a complaint from the syntax checker
            // about the value would fail the case too.
            CapturedMessages messages;
            EXPECT_EQ (c.read (valueTokens (c.value)), c.expected) << c.value;
            EXPECT_EQ (messages.lines, linesOf (c.countError ? std::vector { count } : std::vector<std::string>())) << c.value;
        }
    }

    //==============================================================================
    // One attribute applied through markup to a fresh section "a": its messages and what it set.
    struct AttributeCase
    {
        std::string attribute;
        // Receives the child section after the whole markup has been applied, so with several
        // attributes in one case it sees only their combined result.
        std::function<void (Section&)> check;
        std::vector<std::string> messages;
        // Defaults to empty, which lets cases without constants leave it out. The 'w' case sets it
        // to "x7" to show that the constant's name reaches the error message.
        Constants constants {};
    };

    // GoogleTest looks this up next to the type and uses it to print the parameter of a failing
    // case; otherwise it would fall back to dumping raw bytes.
    std::ostream& operator<< (std::ostream& os, const AttributeCase& c) { return os << c.attribute; }

    class AttributeHandlerTest : public ::testing::TestWithParam<AttributeCase>
    {
    };

    // The attribute is written after the name "a", so the root creates a child of that name and
    // the handlers act on the child, never on the root itself. Going through applyMarkup also
    // covers constant expansion and the lookup of the handler by name.
    TEST_P (AttributeHandlerTest, SetsTheSectionAndReportsItsProblems)
    {
        const auto& c = GetParam();
        Section root ("root");
        CapturedMessages messages;
        root.applyMarkup ("a " + c.attribute, c.constants);
        // Has to stop the test on failure, because the next line takes the first child without
        // looking.
        ASSERT_EQ (root.getChildren().size(), 1);
        c.check (*root.getChildren()[0]);
        EXPECT_EQ (messages.lines, linesOf (c.messages));
    }

    std::string err (const std::string& m) { return "Section markup (1): error: " + m; }
    std::string warn (const std::string& m) { return "Section markup (1): warning: " + m; }

    // These are the limits after clamping. A width of -5 is expected as a minimum of 0, a maximum
    // of 2000000 as unbounded, and minWidth=300 followed by maxWidth=100 as 100 to 100, since the
    // later maximum pulls the minimum down with it.
    void expectWidth (const Section& s, int min, int max)
    {
        EXPECT_EQ (s.getOwnSizeLimits().getRange (horizontal), juce::Range<int> (min, max));
    }
    void expectHeight (const Section& s, int min, int max)
    {
        EXPECT_EQ (s.getOwnSizeLimits().getRange (vertical), juce::Range<int> (min, max));
    }
    void expectRelative (const Section& s, Orientation o, float min, float max)
    {
        const auto r = s.getOwnSizeLimits().getRelativeRange (o);
        EXPECT_EQ (r.min, min);
        EXPECT_EQ (r.max, max);
    }
    // Only for sections whose arranger is a BasicArranger, as the result of the cast is
    // dereferenced at once. The childSpacerSize cases use it without setting arrange first, so
    // they also rely on a new child having such an arranger.
    BasicArranger& arrangerOf (Section& s) { return *dynamic_cast<BasicArranger*> (s.getArranger()); }

    const juce::BorderSize<int> noBorder (0);

    // Cases that set an attribute twice show what a bad second value does. margin falls back to no
    // border and visibility to visible, while arrange is still horizontal after 'diagonal' or no
    // value. childSpacerPlacement without a value goes back to 0. Its words combine: before and
    // after make 6, the same as beforeAndAfter, and all makes 7. Its brackets are read as if they
    // were words, so "[before after]" still gives 6 but with one error per bracket.
    INSTANTIATE_TEST_SUITE_P (
        Attributes, AttributeHandlerTest,
        ::testing::Values (
            AttributeCase { "margin=[3 1 2 1]", [] (Section& s) { EXPECT_EQ (s.getMargin(), juce::BorderSize<int> (3, 1, 2, 1)); }, {} },
            AttributeCase { "padding=[20 30]", [] (Section& s) { EXPECT_EQ (s.getPadding(), juce::BorderSize<int> (30, 20, 30, 20)); }, {} },
            AttributeCase { "padding=5", [] (Section& s) { EXPECT_EQ (s.getPadding(), juce::BorderSize<int> (5)); }, {} },
            AttributeCase { "margin=[9 9 9 9] margin=[1 2 3]", [] (Section& s) { EXPECT_EQ (s.getMargin(), noBorder); },
                            { err ("invalid element count for 'margin'") } },
            AttributeCase { "size=[16 16]",
                            [] (Section& s)
                            {
                                expectWidth (s, 16, 16);
                                expectHeight (s, 16, 16);
                                // size turns off fitting to the content, whereas the width=12px
                                // case further down expects it to be on still.
                                EXPECT_FALSE (s.isFittingToContent (horizontal));
                            },
                            {} },
            AttributeCase { "size=16",
                            [] (Section& s)
                            {
                                // One number serves both directions.
                                expectWidth (s, 16, 16);
                                expectHeight (s, 16, 16);
                            },
                            {} },
            AttributeCase { "maxSize=[200 100]",
                            [] (Section& s)
                            {
                                // Only the upper ends move; the minimum stays 0.
                                expectWidth (s, 0, 200);
                                expectHeight (s, 0, 100);
                            },
                            {} },
            AttributeCase { "minSize=[30 40]",
                            [] (Section& s)
                            {
                                // Only the lower ends move, and the upper ends stay unbounded.
                                expectWidth (s, 30, unbounded);
                                expectHeight (s, 40, unbounded);
                            },
                            {} },
            AttributeCase { "size",
                            [] (Section& s)
                            {
                                expectWidth (s, 0, 0);
                                expectHeight (s, 0, 0);
                            },
                            { "Section markup (0): error: no value tokens for vector", err ("invalid element count for 'size'") } },
            AttributeCase { "size=[ ]",
                            [] (Section& s)
                            {
                                // The brackets are tokens, so the list reader accepts an empty
                                // list and only the count is reported.
                                expectWidth (s, 0, 0);
                                expectHeight (s, 0, 0);
                            },
                            { err ("invalid element count for 'size'") } },
            AttributeCase { "relativeSize=[0.5 0.25]",
                            [] (Section& s)
                            {
                                expectRelative (s, horizontal, 0.5f, 0.5f);
                                expectRelative (s, vertical, 0.25f, 0.25f);
                            },
                            {} },
            AttributeCase { "minRelativeSize=0.5 maxRelativeSize=[2 0.75]",
                            [] (Section& s)
                            {
                                expectRelative (s, horizontal, 0.5f, 1.0f); // capped at 1
                                expectRelative (s, vertical, 0.5f, 0.75f);
                            },
                            {} },
            AttributeCase { "width=12px",
                            [] (Section& s)
                            {
                                expectWidth (s, 12, 12);
                                EXPECT_TRUE (s.isFittingToContent (horizontal));
                            },
                            { warn ("value '12px' may be parsed incorrectly to (int)12") } },
            AttributeCase { "width=abc", [] (Section& s) { expectWidth (s, 0, 0); }, { err ("value 'abc' could not be parsed as int") } },
            AttributeCase { "width=[1 2]", [] (Section& s) { expectWidth (s, 1, 1); }, { err ("invalid element count for 'width'") } },
            AttributeCase { "width=[ ]", [] (Section& s) { expectWidth (s, 0, 0); }, { err ("invalid element count for 'width'") } },
            AttributeCase { "width=w", [] (Section& s) { expectWidth (s, 0, 0); },
                            { err ("value 'x7' (constant 'w') could not be parsed as int") }, { { "w", "x7" } } },
            AttributeCase { "width=-5 maxWidth=2000000", [] (Section& s) { expectWidth (s, 0, unbounded); }, {} },
            AttributeCase { "minWidth=300 maxWidth=100", [] (Section& s) { expectWidth (s, 100, 100); }, {} },
            AttributeCase { "height=20 minHeight=10 maxHeight=15",
                            [] (Section& s)
                            {
                                // Attributes apply from left to right: height=20 sets 20 to 20,
                                // minHeight=10 lowers the start to give 10 to 20, and maxHeight=15
                                // lowers the end to give 10 to 15.
                                expectHeight (s, 10, 15);
                                EXPECT_FALSE (s.isFittingToContent (vertical));
                            },
                            {} },
            AttributeCase { "relativeWidth=0.5", [] (Section& s) { expectRelative (s, horizontal, 0.5f, 0.5f); }, {} },
            AttributeCase { "relativeWidth=1.0", [] (Section& s) { expectRelative (s, horizontal, 1.0f, 1.0f); },
                            { warn ("value '1.0' may be parsed incorrectly to (float)1") } },
            AttributeCase { "minRelativeWidth=0.1 maxRelativeWidth=0.9",
                            [] (Section& s) { expectRelative (s, horizontal, 0.1f, 0.9f); }, {} },
            AttributeCase { "relativeHeight=0.3 minRelativeHeight=0.2 maxRelativeHeight=0.6",
                            [] (Section& s) { expectRelative (s, vertical, 0.2f, 0.6f); }, {} },
            AttributeCase { "justification=centred", [] (Section& s) { EXPECT_EQ (s.getJustification(), 36); }, {} },
            AttributeCase { "justification=bottomRight", [] (Section& s) { EXPECT_EQ (s.getJustification(), 18); }, {} },
            AttributeCase { "justification=middle", [] (Section& s) { EXPECT_EQ (s.getJustification(), 0); },
                            { err ("invalid value 'middle' for juce::Justification") } },
            AttributeCase { "justification=[centred]", [] (Section& s) { EXPECT_EQ (s.getJustification(), 0); },
                            { err ("invalid element count for juce::Justification"), err ("invalid value '[' for juce::Justification") } },
            AttributeCase { "justification", [] (Section& s) { EXPECT_EQ (s.getJustification(), 0); },
                            { err ("invalid element count for juce::Justification") } },
            AttributeCase { "visibility=hidden", [] (Section& s) { EXPECT_EQ (s.getVisibility(), hidden); }, {} },
            AttributeCase { "visibility=collapsed visibility=gone", [] (Section& s) { EXPECT_EQ (s.getVisibility(), visible); },
                            { err ("invalid value 'gone' for tavrin::Layout::Visibility") } },
            AttributeCase { "visibility=collapsed visibility", [] (Section& s) { EXPECT_EQ (s.getVisibility(), visible); },
                            { err ("invalid element count for tavrin::Layout::Visibility") } },
            AttributeCase { "arrange=horizontal", [] (Section& s) { EXPECT_EQ (arrangerOf (s).getOrientation(), horizontal); }, {} },
            AttributeCase { "arrange=horizontal arrange=diagonal",
                            [] (Section& s) { EXPECT_EQ (arrangerOf (s).getOrientation(), horizontal); },
                            { err ("invalid value 'diagonal' for 'arrange'") } },
            AttributeCase { "arrange=horizontal arrange", [] (Section& s) { EXPECT_EQ (arrangerOf (s).getOrientation(), horizontal); },
                            { err ("invalid element count for 'arrange'") } },
            AttributeCase { "childSpacerSize=[10 5]",
                            [] (Section& s)
                            {
                                // The reversed range is evened out as in the shape test: the end 5
                                // becomes 10.
                                EXPECT_EQ (arrangerOf (s).getChildSpacerSize(), juce::Range<int> (10, 10));
                                // A spacer size needs a place to go, so inBetween is filled in
                                // when no placement was given. The case with placement 'after'
                                // ahead of the size shows that an existing choice is kept.
                                EXPECT_EQ (arrangerOf (s).getChildSpacerPlacement(), inBetween);
                            },
                            {} },
            AttributeCase { "childSpacerSize=0",
                            [] (Section& s)
                            {
                                EXPECT_EQ (arrangerOf (s).getChildSpacerSize(), juce::Range<int> (0, 0));
                                // A size of 0 needs no spacers, so no placement is filled in.
                                EXPECT_EQ (arrangerOf (s).getChildSpacerPlacement(), 0);
                            },
                            {} },
            AttributeCase { "childSpacerPlacement=after childSpacerSize=4",
                            [] (Section& s) { EXPECT_EQ (arrangerOf (s).getChildSpacerPlacement(), after); }, {} },
            AttributeCase { "childSpacerPlacement=all", [] (Section& s) { EXPECT_EQ (arrangerOf (s).getChildSpacerPlacement(), 7); }, {} },
            AttributeCase { "childSpacerPlacement=[before after]",
                            [] (Section& s) { EXPECT_EQ (arrangerOf (s).getChildSpacerPlacement(), 6); },
                            { err ("invalid value '[' for 'childSpacerPlacement'"), err ("invalid value ']' for 'childSpacerPlacement'") } },
            AttributeCase { "childSpacerPlacement=beforeAndAfter",
                            [] (Section& s) { EXPECT_EQ (arrangerOf (s).getChildSpacerPlacement(), 6); }, {} },
            AttributeCase { "childSpacerPlacement=all childSpacerPlacement",
                            [] (Section& s) { EXPECT_EQ (arrangerOf (s).getChildSpacerPlacement(), 0); },
                            { err ("invalid element count for 'childSpacerPlacement'") } },
            AttributeCase { "colour=red width=3", [] (Section& s) { expectWidth (s, 3, 3); }, { warn ("unknown attribute 'colour'") } }));

    //==============================================================================
    struct PlainArranger : ArrangerBase
    {
        // A minimal arranger that is not a BasicArranger. The empty results do no harm because the
        // test only applies attributes and never lays anything out.
        SizeLimits computeSizeLimits (juce::Array<Section*>) override { return {}; }
        void arrange (juce::Array<Section*>, juce::Rectangle<int>) override {}
        juce::Rectangle<int> getContentBounds (juce::Array<Section*>) override { return {}; }
    };

    TEST (AttributeHandlerTest, ArrangerAttributesOnlyWarnWithoutABasicArranger)
    {
        Section section ("a");
        auto& registry = getAttributeRegistry();
        // The casts give both elements one type, which the braced list needs. The null entry
        // covers a section with no arranger at all.
        for (auto* arranger : { (ArrangerBase*) new PlainArranger(), (ArrangerBase*) nullptr })
        {
            section.setArranger (arranger);
            for (const std::string name : { "arrange", "childSpacerSize", "childSpacerPlacement" })
            {
                CapturedMessages messages;
                // "[what ever]" is no valid value for any of the three names. That a single
                // warning appears, and no error about the value, shows that the arranger is
                // checked before the value is read.
                registry.at (name)->apply (section, { Token::AttributeName, name, 6, {} }, valueTokens ("[what ever]"));
                EXPECT_EQ (messages.lines, linesOf ({ "Section markup (6): warning: setting '" + name
                                                      + "' is only supported if the Section has an arranger of type BasicArranger" }));
            }
        }
    }

    //==============================================================================
    TEST (AttributeRegistryTest, HoldsOneHandlerOfTheRightClassPerName)
    {
        const std::vector<std::pair<std::string, const std::type_info*>> expected {
            { "margin", &typeid (MarginAttribute) },
            { "padding", &typeid (PaddingAttribute) },
            { "size", &typeid (SizeAttribute) },
            { "minSize", &typeid (SizeAttribute) },
            { "maxSize", &typeid (SizeAttribute) },
            { "relativeSize", &typeid (RelativeSizeAttribute) },
            { "minRelativeSize", &typeid (RelativeSizeAttribute) },
            { "maxRelativeSize", &typeid (RelativeSizeAttribute) },
            { "height", &typeid (DimensionAttribute) },
            { "minHeight", &typeid (DimensionAttribute) },
            { "maxHeight", &typeid (DimensionAttribute) },
            { "width", &typeid (DimensionAttribute) },
            { "minWidth", &typeid (DimensionAttribute) },
            { "maxWidth", &typeid (DimensionAttribute) },
            { "relativeHeight", &typeid (RelativeDimensionAttribute) },
            { "minRelativeHeight", &typeid (RelativeDimensionAttribute) },
            { "maxRelativeHeight", &typeid (RelativeDimensionAttribute) },
            { "relativeWidth", &typeid (RelativeDimensionAttribute) },
            { "minRelativeWidth", &typeid (RelativeDimensionAttribute) },
            { "maxRelativeWidth", &typeid (RelativeDimensionAttribute) },
            { "justification", &typeid (JustificationAttribute) },
            { "arrange", &typeid (ArrangeAttribute) },
            { "childSpacerSize", &typeid (ChildSpacerSizeAttribute) },
            { "childSpacerPlacement", &typeid (ChildSpacerPlacementAttribute) },
            { "visibility", &typeid (VisibilityAttribute) },
        };

        const auto& registry = getAttributeRegistry();
        // Together with the lookups below, equal sizes also rule out extra names: 25 entries, each
        // of them found.
        ASSERT_EQ (registry.size(), expected.size());
        // Collects handler addresses, so two names sharing one handler would make the set smaller
        // than the table.
        std::set<const Attribute*> handlers;
        for (const auto& [name, type] : expected)
        {
            const auto found = registry.find (name);
            ASSERT_NE (found, registry.end()) << name;
            // Must come before typeid, which throws std::bad_typeid when given a dereferenced null
            // pointer.
            ASSERT_NE (found->second, nullptr) << name;
            // Compares the dynamic type, so the handler has to be of exactly this class; a derived
            // one would fail.
            EXPECT_EQ (typeid (*found->second), *type) << name;
            handlers.insert (found->second.get());
        }
        EXPECT_EQ (handlers.size(), expected.size()) << "every name has its own handler";
    }

    // Makes two things visible from outside: each destruction raises the caller's counter, and
    // apply stores the number of value tokens as the minimum height, which proves that this
    // handler ran and what it was given.
    struct CountingAttribute : Attribute
    {
        explicit CountingAttribute (int& deletionsToCount) : deletions (deletionsToCount) {}
        ~CountingAttribute() override { ++deletions; }
        void apply (Section& section, const Token&, const std::vector<Token>& values) override
        {
            section.setMinHeight ((int) values.size());
        }

        // Refers to a local variable of the test, so each handler must be gone from the registry
        // before that test ends.
        int& deletions;
    };

    // The order of steps matters, as the registry outlives the test. It starts empty, gains the
    // test handler twice, loses it while the counter still exists, and is finally emptied and
    // filled again.
    TEST (AttributeRegistryTest, RegisteringReplacesAndDeletesTheFormerHandlerAndKeepsTheBuiltInOnes)
    {
        auto& registry = getAttributeRegistry();
        registry.clear(); // as before the first use

        int deletions = 0;
        auto* first = new CountingAttribute (deletions);
        EXPECT_EQ (registerLayoutAttribute ("tally", first), first);
        // Registering into an empty registry must bring in the 25 built-in handlers as well;
        // otherwise the single new entry would make it look filled already and the others would
        // stay away.
        EXPECT_EQ (registry.size(), 26u) << "the built-in attributes are there too";

        registerLayoutAttribute ("tally", new CountingAttribute (deletions));
        // Exactly one deletion: the replaced handler is gone and its successor is alive.
        EXPECT_EQ (deletions, 1);

        Section root ("root");
        CapturedMessages messages;
        root.applyMarkup ("a tally=[1 2 3]", {});
        EXPECT_TRUE (messages.lines.isEmpty());
        // The brackets count as tokens, so "[1 2 3]" gives 5 and not 3.
        EXPECT_EQ (root.getChildren()[0]->getOwnSizeLimits().minHeight, 5) << "the new handler got the five value tokens";

        // Removes the second handler while deletions is still in scope, since its destructor
        // writes to that variable.
        registry.erase ("tally");
        EXPECT_EQ (deletions, 2);
        registry.clear();
        EXPECT_EQ (getAttributeRegistry().size(), 25u) << "an empty registry is filled again";
    }
} // namespace
} // namespace tavrin::Layout
