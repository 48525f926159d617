/*
 * Feeds markup texts to Section::applyMarkup and compares the resulting tree, written as text, and
 * the reported messages with what is expected. Two tables drive much of it: well-formed texts,
 * where names and bounds must match and nothing may be reported, and malformed ones, where the
 * exact messages, the salvaged tree and a clean second call are checked. Separate tests cover
 * surplus braces, random texts, number formats, the count of layout passes and sections that
 * already have an area or a component. Where messages matter, a CapturedMessages object is created
 * before the call and its scope decides what a check sees.
 */
#include "CapturedMessages.h"
#include "MarkupTestHelpers.h"
#include "UiTestHarness.h"

#include "ui-toolkit/layout/BasicArranger.h"
#include "ui-toolkit/layout/LayoutRoot.h"
#include "ui-toolkit/layout/Section.h"

#include <functional>
#include <optional>

namespace tavrin::Layout
{
namespace
{
    using test::CapturedMessages;
    using test::describeTree;
    using test::linesOf;

    // The collapsed DeleteButton ends up 0 by 0 in the expected trees in spite of its size of 16
    // by 16, and Label takes the whole row.
    const std::string toolkitText =
        "Main arrange=horizontal { Label, DeleteButton size=[16 16] justification=centred visibility=collapsed }";
    // The margin reads top, left, bottom, right: where only minimum sizes apply, 3 + 2 makes Items
    // 5 high and 1 + 1 makes it 2 wide. buttonHeight has no value of its own here, so a case using
    // this text has to pass it as a constant.
    const std::string toolkitTextWithConstant =
        "Items margin=[3 1 2 1], Actions height=buttonHeight arrange=horizontal { Add, Delete }";

    //==============================================================================
    struct TreeCase
    {
        const char* name;
        std::string markup;
        Constants constants;
        std::optional<juce::Rectangle<int>> area; // where the root was laid out before; none: a fresh root
        std::string expected;                       // describeTree with bounds
    };

    // GoogleTest prints a parameter through this operator, found by argument-dependent lookup, so
    // a failure shows the case's name and not just its index.
    std::ostream& operator<< (std::ostream& os, const TreeCase& c) { return os << c.name; }

    class MarkupTreeTest : public ::testing::TestWithParam<TreeCase>
    {
    };

    // The expected bounds can be traced by hand. In expressionsAndSpacer, A is 20 * 2 = 40 wide
    // and B is 20, with a spacer of 4 between them. Row is therefore 64 wide and centred in 200,
    // which puts it at (200 - 64) / 2 = 68, and B starts at 68 + 40 + 4 = 112. B is 10 high and
    // centred in 100, so its y is 45.
    TEST_P (MarkupTreeTest, BuildsTheTreeAndLaysItOut)
    {
        const auto& c = GetParam();
        Section root ("root");
        // Has to come before the markup: a root with an area keeps it, while one without is sized
        // by its content.
        if (c.area)
            root.setBounds (*c.area);

        CapturedMessages messages;
        root.applyMarkup (c.markup, c.constants);
        // Children without limits share the space equally. Three spacers of 2 around two children
        // leave (200 - 6) / 2 = 97 for each, at x = 2 and x = 101. An odd height of 45 is split
        // into 22 and 23, so no pixel is lost.
        EXPECT_EQ (describeTree (root, true), c.expected);
        EXPECT_TRUE (messages.lines.isEmpty()) << messages.lines.joinIntoString ("\n");
    }

    // A fresh root is sized by its content, measured from children that have not been laid out yet: it stays
    // empty and its children overflow it at their minimum sizes until its parent or host lays it out.
    INSTANTIATE_TEST_SUITE_P (
        Texts, MarkupTreeTest,
        ::testing::Values (
            TreeCase { "toolkitTextFresh", toolkitText, {}, std::nullopt,
                       "root(0,0,0,0){Main(0,0,0,0){Label(0,0,0,0),DeleteButton(0,0,0,0)}}" },
            TreeCase { "toolkitTextLaidOut", toolkitText, {}, juce::Rectangle<int> (0, 0, 200, 100),
                       "root(0,0,200,100){Main(0,0,200,100){Label(0,0,200,100),DeleteButton(200,50,0,0)}}" },
            TreeCase { "toolkitTextWithConstantFresh", toolkitTextWithConstant, { { "buttonHeight", "24" } }, std::nullopt,
                       "root(0,0,0,0){Items(-1,0,2,5),Actions(-1,5,2,24){Add(-1,5,1,24),Delete(0,5,1,24)}}" },
            TreeCase { "toolkitTextWithConstantLaidOut", toolkitTextWithConstant, { { "buttonHeight", "24" } },
                       juce::Rectangle<int> (0, 0, 200, 100),
                       "root(0,0,200,100){Items(0,0,200,76),Actions(0,76,200,24){Add(0,76,100,24),Delete(100,76,100,24)}}" },
            TreeCase { "expressionsAndSpacer", "Row arrange=horizontal childSpacerSize=4 { A width=<w * 2>, B size=[<w> 10] }",
                       { { "w", "20" } }, juce::Rectangle<int> (0, 0, 200, 100),
                       "root(0,0,200,100){Row(68,0,64,100){A(68,0,40,100),B(112,45,20,10)}}" },
            TreeCase { "paddingAndJustification", "Panel padding=10 { Title height=20 justification=centredTop, Body }", {},
                       juce::Rectangle<int> (0, 0, 200, 100),
                       "root(0,0,200,100){Panel(0,0,200,100){Title(10,10,180,20),Body(10,30,180,60)}}" },
            TreeCase { "relativeHeight", "A relativeHeight=0.25, B", {}, juce::Rectangle<int> (0, 0, 200, 100),
                       "root(0,0,200,100){A(0,0,200,25),B(0,25,200,75)}" },
            TreeCase { "spacersAllAroundAndAHiddenChild",
                       "Bar arrange=horizontal childSpacerSize=[2 2] childSpacerPlacement=all { X, Y visibility=hidden }", {},
                       juce::Rectangle<int> (0, 0, 200, 100), "root(0,0,200,100){Bar(0,0,200,100){X(2,0,97,100),Y(101,0,97,100)}}" },
            TreeCase { "sameNamesAndLineBreaks", "A {\n  A,\n  A { A }\n},\nA", {}, juce::Rectangle<int> (0, 0, 90, 90),
                       "root(0,0,90,90){A(0,0,90,45){A(0,0,90,22),A(0,22,90,23){A(0,22,90,23)}},A(0,45,90,45)}" },
            TreeCase { "emptyBracesAndTrailingComma", "A {}, B { C, }", {}, juce::Rectangle<int> (0, 0, 10, 10),
                       "root(0,0,10,10){A(0,0,10,5),B(0,5,10,5){C(0,5,10,5)}}" }));

    //==============================================================================
    struct MalformedCase
    {
        const char* name;
        std::string markup;
        Constants constants;
        std::vector<std::string> messages; // without the "Section markup " prefix
        std::string expectedTree;          // names only
        std::function<void (Section& root)> check = {};
    };

    std::ostream& operator<< (std::ostream& os, const MalformedCase& c) { return os << c.name; }

    class MalformedMarkupTest : public ::testing::TestWithParam<MalformedCase>
    {
    };

    // The case commaInsideList shows how reading goes on after a problem: in "a size=[1, 2]" the
    // comma is reported and ends section a, so 2 is read as the name of a second section and the
    // tree becomes root{a,2}.
    TEST_P (MalformedMarkupTest, ReportsEachProblemKeepsWhatItCouldReadAndCarriesOn)
    {
        const auto& c = GetParam();
        Section root ("root");
        {
            // The block ends this capture before the one further down begins, so the two lists of
            // messages cannot mix.
            CapturedMessages messages;
            root.applyMarkup (c.markup, c.constants);
            std::vector<std::string> expected;
            for (const auto& m : c.messages)
                expected.push_back ("Section markup " + m);
            EXPECT_EQ (messages.lines, linesOf (expected));
        }
        EXPECT_EQ (describeTree (root, false), c.expectedTree);
        if (c.check)
            c.check (root);

        // The same root now takes a correct text, and nothing may carry over from the first. After
        // "a { b" a brace was still open, yet next must become a child of root and not of a.
        CapturedMessages messages;
        root.applyMarkup ("next height=3", {});
        EXPECT_TRUE (messages.lines.isEmpty()) << messages.lines.joinIntoString ("\n");
        ASSERT_FALSE (root.getChildren().isEmpty());
        EXPECT_EQ (root.getChildren().getLast()->getName(), "next");
        EXPECT_EQ (root.getChildren().getLast()->getOwnSizeLimits().getRange (vertical), juce::Range<int> (3, 3));
    }

    // Dereferences the result without a check, so the path must exist in the tree the case builds.
    Section& child (Section& root, const char* path) { return *root.findSection (path); }
    juce::Range<int> widthOf (Section& s) { return s.getOwnSizeLimits().getRange (horizontal); }
    juce::Range<int> heightOf (Section& s) { return s.getOwnSizeLimits().getRange (vertical); }

    const std::string missingClosers = "(1): error: one or more closing parentheses were missing";
    const std::string noValues = "(0): error: no value tokens for vector";

    // A value that cannot be read still sets the limit, to 0: selfReferringConstant ends with a
    // width of 0 to 0. Text cut off by the end is used as far as it goes, so "width=<3" gives 3.
    // In constantsReferringToEachOther, a becomes b, b becomes [1 a], and the inner a is dropped
    // as a loop. That leaves [1], which is a valid element count, so the width is 1 and no further
    // error follows.
    INSTANTIATE_TEST_SUITE_P (
        Texts, MalformedMarkupTest,
        ::testing::Values (
            MalformedCase { "bareAttributeEndingASection", "a size, c", {},
                            { "(1): error: unexpected ','", noValues, "(1): error: invalid element count for 'size'" }, "root{a,c}",
                            [] (Section& root) { EXPECT_EQ (widthOf (child (root, "a")), juce::Range<int> (0, 0)); } },
            MalformedCase { "commaInsideList", "a size=[1, 2]", {},
                            { "(1): error: unexpected ','", "(1): error: unexpected ']'", "(1): error: expected square brackets",
                              "(1): error: invalid element count for 'size'" },
                            "root{a,2}" },
            MalformedCase { "nestedBrackets", "a size=[[1] 2]", {},
                            { "(1): error: unexpected '['", "(1): error: unexpected ']'",
                              "(1): error: value '[' could not be parsed as int", "(1): warning: unknown attribute '2'" },
                            "root{a}",
                            [] (Section& root)
                            {
                                // The inner '[' is taken as the first element and reads as 0, and
                                // the 1 becomes the second, so the size is 0 by 1. The ']' after
                                // the 1 already ends the list, which is why the 2 is then reported
                                // as an unknown attribute.
                                EXPECT_EQ (widthOf (child (root, "a")), juce::Range<int> (0, 0));
                                EXPECT_EQ (heightOf (child (root, "a")), juce::Range<int> (1, 1));
                            } },
            MalformedCase { "unclosedList", "a width=[1 2", {},
                            { "(1): warning: missing closing ']'", missingClosers, "(1): error: expected square brackets",
                              "(1): error: invalid element count for 'width'" },
                            "root{a}", [] (Section& root) { EXPECT_EQ (widthOf (child (root, "a")), juce::Range<int> (0, 0)); } },
            MalformedCase { "missingBrace", "a { b", {}, { "(1): warning: missing closing '}'", missingClosers }, "root{a{b}}" },
            MalformedCase { "missingBraces", "a { b {\n c", {},
                            { "(2): warning: missing closing '}'", "(2): warning: missing closing '}'",
                              "(2): error: one or more closing parentheses were missing" },
                            "root{a{b{c}}}" },
            MalformedCase { "missingAngle", "a width=<3", {}, { "(1): warning: missing closing '>'", missingClosers }, "root{a}",
                            [] (Section& root) { EXPECT_EQ (widthOf (child (root, "a")), juce::Range<int> (3, 3)); } },
            MalformedCase { "strayAngle", "a < b, c", {},
                            { "(1): error: unexpected '<'", "(1): error: unexpected ','", "(1): warning: missing closing '>'",
                              missingClosers },
                            "root{a, c}" }, // without its ">" blanks stay in words to the end: the name is " c"
            MalformedCase { "unknownSymbol", "a width=<w + 1>", {},
                            { "(1): error: unknown symbol 'w' in expression <w + 1>!", noValues,
                              "(1): error: invalid element count for 'width'" },
                            "root{a}", [] (Section& root) { EXPECT_EQ (widthOf (child (root, "a")), juce::Range<int> (0, 0)); } },
            MalformedCase { "unparsableExpression", "a width=<2 +>", {},
                            { "(1): error: unknown symbol '2 +' in expression <2 +>!", noValues,
                              "(1): error: invalid element count for 'width'" },
                            "root{a}" },
            MalformedCase { "wordAfterBrace", "a { b } c", {}, { "(1): error: unexpected word 'c' after '}': expected ',' or '}'" },
                            "root{a{b}}" },
            MalformedCase { "attributeAfterBrace", "a { b } x=1", {},
                            { "(1): error: unexpected word 'x' after '}': expected ',' or '}'", "(1): error: unexpected '='" },
                            "root{a{b}}" },
            MalformedCase { "leadingComma", ", a", {}, { "(1): error: unexpected ','" }, "root{a}" },
            MalformedCase { "surplusBrace", "a }, b", {}, { "(1): error: no opening '{' for '}'" }, "root{a,b}" },
            MalformedCase { "braceBeforeAnySection", "{ a }", {}, { "(1): error: unexpected '{'" }, "root{a}" },
            MalformedCase { "strayBracket", "a ] b=1", {},
                            { "(1): error: unexpected ']'", "(1): error: no opening '[' for ']'", "(1): warning: unknown attribute 'b'" },
                            "root{a}" },
            MalformedCase { "attributeBeforeAnySection", "] width=5", {},
                            { "(1): error: unexpected ']'", "(1): error: no opening '[' for ']'",
                              "(1): error: attribute 'width' has no section to apply to" },
                            "root" },
            MalformedCase { "unknownAttribute", "a colour=red, b", {}, { "(1): warning: unknown attribute 'colour'" }, "root{a,b}" },
            MalformedCase { "problemsOnTheirLines", "a\n  width=abc\n  b=1", {},
                            { "(2): error: value 'abc' could not be parsed as int", "(3): warning: unknown attribute 'b'" }, "root{a}" },
            MalformedCase { "constantValueOnTheLineOfItsName", "a\n\n  height=h", { { "h", "x" } },
                            { "(3): error: value 'x' (constant 'h') could not be parsed as int" }, "root{a}" },
            MalformedCase { "selfReferringConstant", "a size=s", { { "s", "s" } },
                            { "(1): error: constant 's' refers to itself (s > s)", noValues,
                              "(1): error: invalid element count for 'size'" },
                            "root{a}", [] (Section& root) { EXPECT_EQ (widthOf (child (root, "a")), juce::Range<int> (0, 0)); } },
            MalformedCase { "constantsReferringToEachOther", "a size=a", { { "a", "b" }, { "b", "[1 a]" } },
                            { "(1): error: constant 'a' refers to itself (a > b > a)" }, "root{a}",
                            [] (Section& root) { EXPECT_EQ (widthOf (child (root, "a")), juce::Range<int> (1, 1)); } },
            MalformedCase { "symbolsReferringToEachOther", "a width=<x>", { { "x", "y + 1" }, { "y", "x * 2" } },
                            { "(1): error: constant 'x' refers to itself (x > y > x) in expression <x>!", noValues,
                              "(1): error: invalid element count for 'width'" },
                            "root{a}" }));

    //==============================================================================
    TEST (SectionMarkupTest, ASurplusBraceNeverLeavesTheSectionBeingRead)
    {
        Section top ("top");
        auto* target = top.addSection ("target");

        CapturedMessages messages;
        // The first '}' closes a. The next one is surplus and leaves the position at target, so c
        // joins a there, and the two after c are surplus as well. d follows a brace without a
        // comma and is dropped together with its value; the comma after it lets e start normally.
        target->applyMarkup ("a { b } }, c } } d=1, e", {});
        EXPECT_EQ (describeTree (top, false), "top{target{a{b},c,e}}");
        EXPECT_EQ (messages.lines, linesOf ({ "Section markup (1): error: no opening '{' for '}'",
                                              "Section markup (1): error: no opening '{' for '}'",
                                              "Section markup (1): error: no opening '{' for '}'",
                                              "Section markup (1): error: unexpected word 'd' after '}': expected ',' or '}'",
                                              "Section markup (1): error: unexpected '='" }));
    }

    // Texts of random tokens, with constants that refer to each other: whatever is reported, the walk ends,
    // stays below the section it was called on and leaves a tree that takes more markup.
    TEST (SectionMarkupTest, RandomTokenSoupStaysInsideTheSectionAndCarriesOn)
    {
        const char* pieces[] = { "a", "b", "=", "[", "]", "{", "}", "<", ">", ",", " ", "\n", "1", "-3", "w", "loop",
                                 "list", "size", "width", "margin", "justification", "visibility", "arrange",
                                 "childSpacerSize", "childSpacerPlacement", "relativeWidth", "collapsed", "all", "+", "/", "x", "y" };
        // Loops of different kinds: w and list refer to each other across an expression and a
        // list, loop and x name themselves, and y comes back to itself by way of z.
        const Constants constants { { "w", "<2 * list>" }, { "list", "[1 w 3]" }, { "loop", "[w loop]" },
                                    { "x", "x + 1" },     { "y", "z * 2" },       { "z", "3 + y" } };
        // The fixed seed gives the same build the same texts on each run, so a failure can be
        // repeated.
        juce::Random random (20261216);

        for (int round = 0; round < 2000; ++round)
        {
            std::string text;
            // nextInt (40) yields 0 to 39 and is called once per text for the count, which makes 1
            // to 40 pieces. The blank after a piece is left to chance, so neighbours can join into
            // one word, as a and 1 into a1.
            for (int i = random.nextInt (40); i >= 0; --i)
                text += std::string (pieces[random.nextInt ((int) std::size (pieces))]) + (random.nextBool() ? " " : "");

            Section top ("top");
            auto* target = top.addSection ("target");
            top.setBounds ({ 0, 0, 300, 200 });
            {
                CapturedMessages quiet;
                target->applyMarkup (text, constants);
            }
            // A walk that climbed out of target could have added a second section here. The text
            // is printed so that a failing round can be tried alone.
            ASSERT_EQ (top.getChildren().size(), 1) << text;

            CapturedMessages messages;
            target->applyMarkup ("next", {});
            EXPECT_TRUE (messages.lines.isEmpty()) << text;
            EXPECT_EQ (target->getChildren().getLast()->getName(), "next") << text;
        }
    }

    TEST (SectionMarkupTest, ExpressionResultsInExponentFormAreReadAsTheirValue)
    {
        Section root ("root");
        CapturedMessages messages;
        // In exponent form 1000000 is 1e+06, and an integer reader that stops at the e would take
        // it for 1.
        root.applyMarkup ("a width=<1000000>, b maxHeight=<1500000> minHeight=<1000000 / 4>, c relativeWidth=<1/3>", {});
        EXPECT_TRUE (messages.lines.isEmpty()) << messages.lines.joinIntoString ("\n");
        // 1000000 and 1500000 both come out as unbounded, while 1000000 / 4 = 250000 stays a real
        // limit.
        EXPECT_EQ (widthOf (*root.findSection ("a")), juce::Range<int> (unbounded, unbounded));
        EXPECT_EQ (heightOf (*root.findSection ("b")), juce::Range<int> (250000, unbounded));
        // Six digits, as in a number that has been through text. EXPECT_FLOAT_EQ allows 4 units in
        // the last place and an exact third is about 11 away from 0.333333, so the rounded value
        // is really what is expected.
        EXPECT_FLOAT_EQ (root.findSection ("c")->getOwnSizeLimits().minRelativeWidth, 0.333333f);
    }

    TEST (SectionMarkupTest, AnEmptyOrBlankTextAddsNothingAndRunsNoLayoutPass)
    {
        Section root ("root");
        int passes = 0;
        root.addLayoutCallback ([&passes] (Section&) { ++passes; });

        CapturedMessages messages;
        root.applyMarkup ("", {});
        root.applyMarkup (juce::String (" \n\t\r\n "));
        EXPECT_EQ (passes, 0);
        EXPECT_TRUE (root.getChildren().isEmpty());

        root.applyMarkup ("a", {});
        EXPECT_EQ (passes, 1);
        EXPECT_TRUE (messages.lines.isEmpty());
    }

    TEST (SectionMarkupTest, TheFinalPassRunsOnTheSectionTheBracesEndIn)
    {
        // The braces decide where reading ends. With "a { b }" it is back at root, which gets the
        // final pass; with "a { b" it is still in a, whose pass the root's counter does not see.
        for (const auto& [markup, rootPasses] : { std::pair<std::string, int> { "a { b }", 2 }, { "a { b", 1 } })
        {
            Section root ("root");
            root.setBounds ({ 0, 0, 200, 100 });
            int passes = 0;
            // Registered after setBounds, so a pass for the initial size is not counted.
            root.addLayoutCallback ([&passes] (Section&) { ++passes; });

            CapturedMessages messages;
            root.applyMarkup (markup, {});
            EXPECT_EQ (passes, rootPasses) << markup << ": one pass as a is added, one at the end only when balanced";
            EXPECT_EQ (root.findSection ("a/b")->getBounds(), juce::Rectangle<int> (0, 0, 200, 100)) << markup;
        }
    }

    TEST (SectionMarkupTest, TheStringFormReadsUtf8Names)
    {
        Section root ("root");
        CapturedMessages messages;
        // A hex escape takes in all hex digits that follow it. Here n and h end it, but a letter
        // from a to f would need the literal to be split. The text is wrapped in CharPointer_UTF8
        // because juce::String expects ASCII from a plain char pointer.
        root.applyMarkup (juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbcn { \xc3\x84hre size=3 }")));
        EXPECT_TRUE (messages.lines.isEmpty());
        auto* found = root.findSection (juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbcn/\xc3\x84hre")));
        ASSERT_NE (found, nullptr);
        EXPECT_EQ (widthOf (*found), juce::Range<int> (3, 3));
    }

    TEST (SectionMarkupTest, MarkupAddsToTheChildrenAlreadyThere)
    {
        Section root ("root");
        root.addSection ("old");
        root.applyMarkup ("new", {});
        // An existing name is not looked up: this adds a second old after new and puts inner into
        // that one, while the first stays without children.
        root.applyMarkup ("old { inner }", {});
        EXPECT_EQ (describeTree (root, false), "root{old,new,old{inner}}");
    }

    //==============================================================================
    using SectionMarkupComponentTest = test::UiTest;

    // Sizing a section to its content would shrink it here: the collapsed child is not measured, and the other
    // one was measured at half the height before the last child was added.
    TEST_F (SectionMarkupComponentTest, ALaidOutSectionKeepsItsAreaAndItsComponent)
    {
        juce::Component box;
        Section root ("root");
        root.setComponent (&box);
        box.setSize (200, 100);
        ASSERT_EQ (root.getBounds(), juce::Rectangle<int> (0, 0, 200, 100));

        root.applyMarkup ("A, B visibility=collapsed", {});
        // The collapsed B leaves A the full height. B itself sits below A at y = 100 without a
        // size, centred at x = 200 / 2 = 100.
        EXPECT_EQ (describeTree (root, true), "root(0,0,200,100){A(0,0,200,100),B(100,100,0,0)}");
        EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (0, 0, 200, 100));
    }

    TEST_F (SectionMarkupComponentTest, MarkupOnTheContentOfALayoutRootFillsTheHost)
    {
        juce::Component host ("Host");
        LayoutRoot layoutRoot (&host, true);
        host.setSize (400, 300);
        auto* content = layoutRoot.getContentRoot()->findSection ("Content");
        ASSERT_NE (content, nullptr);

        CapturedMessages messages;
        content->applyMarkup (toolkitText, {});
        EXPECT_TRUE (messages.lines.isEmpty());
        EXPECT_EQ (describeTree (*content, true),
                   "Content(0,0,400,300){Main(0,0,400,300){Label(0,0,400,300),DeleteButton(400,150,0,0)}}");

        juce::Component label;
        // Nothing asks for a layout between this call and the check, so setComponent alone has to
        // place label.
        content->findSection ("Main/Label")->setComponent (&label);
        EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (0, 0, 400, 300)) << "a component given afterwards is in place at once";
        EXPECT_EQ (label.getParentComponent(), &layoutRoot.getLayoutComponent());
        // label is a local destroyed before layoutRoot, so it is taken back first; the returned
        // pointer must not be deleted.
        content->findSection ("Main/Label")->releaseComponent();
    }
} // namespace
} // namespace tavrin::Layout
