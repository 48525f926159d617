/*
 * Tests path queries over a component tree, the recolouring of drawable shapes and the shadows put
 * behind drawable paths. For queries, a tree with short unique keys turns a result into one
 * string, so a comparison checks both the hits and their order; a table of paths runs against a
 * fresh tree per row. For drawables, a small drawing mixes visible and invisible fills and strokes
 * at two levels of nesting. Shadows are checked first as components in the tree, then by rendering
 * them and reading alpha values.
 */
#include "UiTestHarness.h"

#include "ui-toolkit/BlurredPath.h"
#include "ui-toolkit/ComponentPathQueries.h"

#include <map>
#include <memory>
#include <vector>

namespace tavrin
{
namespace
{
    using ComponentPathQueriesTest = test::UiTest;

    // Adds nothing to juce::Component but a dynamic type of its own, which is what the type tokens
    // are matched against.
    struct Label : juce::Component
    {
    };

    // A tree built from lines "parent child kind name id": every node is a juce::Component or a Label.
    //   root
    //   ├── a      {panel}  id "a"
    //   │   ├── a1 {button} id "ok"   (Label)
    //   │   └── a2 {panel}  id ""
    //   │       └── a21 {button} id "deep" (Label)
    //   ├── b      {}       id "b"    (Label)
    //   │   └── b1 {button} id ""
    //   └── c      {button} id "button"
    //       └── c1 {button} id "" (Label)
    struct Tree
    {
        Tree()
        {
            // A parent has to be added before its children, since add() looks it up with at(),
            // which throws for an unknown key. The order of siblings here is the child order that
            // the expected strings rely on.
            add ("a", "root", false, "panel", "a");
            add ("a1", "a", true, "button", "ok");
            add ("a2", "a", false, "panel", "");
            add ("a21", "a2", true, "button", "deep");
            add ("b", "root", true, "", "b");
            add ("b1", "b", false, "button", "");
            add ("c", "root", false, "button", "button");
            add ("c1", "c", true, "button", "");
        }

        void add (const juce::String& key, const juce::String& parent, bool label, const juce::String& name,
                  const juce::String& id)
        {
            auto node = label ? std::unique_ptr<juce::Component> (new Label()) : std::make_unique<juce::Component>();
            node->setName (name);
            node->setComponentID (id);
            (parent == "root" ? root : *nodes.at (parent)).addAndMakeVisible (*node);
            // The raw pointer is recorded before the move below empties node. The map of nodes
            // keeps ownership, because a juce::Component does not delete its children.
            keys[node.get()] = key;
            nodes[key] = std::move (node);
        }

        // Keeps the order of the result, so a query that finds the right components in the wrong
        // order fails. Keys are used because IDs are not unique here: a2, b1 and c1 all have an
        // empty one.
        juce::String describe (const juce::Array<juce::Component*>& found) const
        {
            juce::StringArray names;
            for (auto* c : found)
                names.add (c == &root ? juce::String ("root") : keys.at (c));
            return names.joinIntoString (" ");
        }

        juce::Component root;
        std::map<juce::String, std::unique_ptr<juce::Component>> nodes;
        std::map<const juce::Component*, juce::String> keys;
    };

    // The default key prefers the ID, then the name, then the type. The same component gains a
    // name and then an ID, so each step shows the stronger key taking over, while an explicit kind
    // still yields the name.
    TEST_F (ComponentPathQueriesTest, KeysAndTokenKinds)
    {
        juce::Component c;
        EXPECT_EQ (getDefaultPathKeyKind (c), typeKey);
        EXPECT_EQ (getComponentPathKey (c, defaultKey), "[" + juce::String (typeid (juce::Component).name()) + "]");
        c.setName ("n");
        EXPECT_EQ (getDefaultPathKeyKind (c), nameKey);
        EXPECT_EQ (getComponentPathKey (c, defaultKey), "{n}");
        c.setComponentID ("i");
        EXPECT_EQ (getDefaultPathKeyKind (c), idKey);
        EXPECT_EQ (getComponentPathKey (c, defaultKey), "i");
        EXPECT_EQ (getComponentPathKey (c, nameKey), "{n}");

        Label label;
        EXPECT_EQ (getComponentPathKey (label, typeKey), getTypePathKey (typeid (Label))) << "the dynamic type";
        EXPECT_EQ (getTypePathKey (label), getTypePathKey (typeid (Label)));

        EXPECT_EQ (getPathTokenKind ("[x]"), typeKey);
        // Leading negations are skipped before the brackets are looked at. In the "!" case below
        // nothing is left after that, and a token without brackets counts as an ID.
        EXPECT_EQ (getPathTokenKind ("!!{x}"), nameKey);
        EXPECT_EQ (getPathTokenKind ("x"), idKey);
        EXPECT_EQ (getPathTokenKind ("!"), idKey);
        EXPECT_EQ (PathTokens::anyChild, "*");
        EXPECT_EQ (PathTokens::anyDepth, "**");
        EXPECT_EQ (PathTokens::negation, "!");
    }

    // One row of the query table: the path's tokens and the keys of the expected components,
    // separated by spaces in the order they must be found.
    struct QueryCase
    {
        std::vector<const char*> path;
        const char* expected;
    };

    class FindComponentsTest : public test::UiTest, public ::testing::WithParamInterface<QueryCase>
    {
    };

    TEST_P (FindComponentsTest, FindsTheComponentsOfThePathInChildOrder)
    {
        Tree tree;
        const auto label = getTypePathKey (typeid (Label));
        juce::StringArray path;

        // The text of a type key comes from typeid and differs between compilers, so the table
        // writes LABEL and !LABEL and the real key is put in here.
        for (const auto* token : GetParam().path)
            path.add (juce::String (token) == "LABEL" ? label : (juce::String (token) == "!LABEL" ? "!" + label : juce::String (token)));

        EXPECT_EQ (tree.describe (findComponents (path, tree.root)), GetParam().expected) << path.joinIntoString (" / ");
    }

    // An empty path yields the root itself. Negations do not cancel out: "!!{button}" finds a and
    // b just as "!{button}" does. An empty token matches nothing, even though a2, b1 and c1 have
    // empty IDs. After "**" the search does not enter a match, so "**", "{button}" stops at c and
    // misses c1; with "*" in front, the search starts afresh inside a, b and c, and c1 is found.
    INSTANTIATE_TEST_SUITE_P (
        Queries, FindComponentsTest,
        ::testing::Values (QueryCase { {}, "root" },
                           QueryCase { { "*" }, "a b c" },
                           QueryCase { { "*", "*" }, "a1 a2 b1 c1" },
                           QueryCase { { "*", "*", "*" }, "a21" },
                           QueryCase { { "" }, "" },
                           QueryCase { { "a" }, "a" },
                           QueryCase { { "ok" }, "" },                  // not a direct child
                           QueryCase { { "button" }, "c" },             // the ID, never the name
                           QueryCase { { "{button}" }, "c" },
                           QueryCase { { "!{button}" }, "a b" },        // b has no name
                           QueryCase { { "!!{button}" }, "a b" },
                           QueryCase { { "!b" }, "a c" },
                           QueryCase { { "LABEL" }, "b" },
                           QueryCase { { "!LABEL" }, "a c" },
                           QueryCase { { "**" }, "a b c a1 a2 a21 b1 c1" },
                           QueryCase { { "**", "{button}" }, "c a1 a21 b1" }, // a level's matches first; not c1 inside c
                           QueryCase { { "**", "LABEL" }, "b a1 a21 c1" },
                           QueryCase { { "**", "deep" }, "a21" },
                           QueryCase { { "**", "{panel}", "*" }, "a1 a2" },    // a2 is inside a match: not searched
                           QueryCase { { "**", "{panel}", "{button}" }, "a1" },
                           QueryCase { { "**", "LABEL", "*" }, "b1" },
                           QueryCase { { "*", "**", "{button}" }, "a1 a21 b1 c1" },
                           QueryCase { { "a", "**" }, "a1 a2 a21" },
                           QueryCase { { "**", "missing" }, "" },
                           QueryCase { { "**", "" }, "" }));

    TEST_F (ComponentPathQueriesTest, MatchingChildrenAreDirectChildrenInOrder)
    {
        Tree tree;
        EXPECT_EQ (tree.describe (findMatchingChildren ("*", *tree.nodes.at ("a"))), "a1 a2");
        EXPECT_EQ (tree.describe (findMatchingChildren ("{button}", *tree.nodes.at ("a"))), "a1");
        // Taken as a single token, "**" matches a component just as a wildcard would; the depth
        // only has a meaning within a path.
        EXPECT_TRUE (matchesPathToken ("**", *tree.nodes.at ("b")));
        EXPECT_FALSE (matchesPathToken ("", *tree.nodes.at ("b")));
    }

    // A drawing: a composite holding a path, a rectangle and a group with a path of transparent gradient.
    struct Drawing
    {
        // The composites delete their children when they are destroyed, so the raw pointers kept
        // here are only for looking at the shapes and stay valid as long as the drawing does.
        Drawing()
        {
            auto* p = new juce::DrawablePath();
            juce::Path shape;
            // The fractional corner matters to the shadow test, which compares the position of a
            // path with that of its copy in local coordinates.
            shape.addRectangle (10.4f, 20.6f, 10.0f, 10.0f);
            p->setPath (shape);
            p->setFill (juce::Colours::red);
            p->setStrokeFill (juce::Colours::transparentBlack);
            root.addAndMakeVisible (p);
            path = p;

            auto* r = new juce::DrawableRectangle();
            r->setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 5.0f, 5.0f)));
            r->setFill (juce::Colours::green);
            root.addAndMakeVisible (r);
            rectangle = r;

            auto* group = new juce::DrawableComposite();
            auto* g = new juce::DrawablePath();
            g->setPath (shape);
            // Both ends are fully transparent, so the fill counts as invisible although it is a
            // gradient, while the stroke of the same path is visible. Fill and stroke must
            // therefore be judged separately.
            g->setFill (juce::ColourGradient (juce::Colours::transparentBlack, 0, 0, juce::Colours::transparentWhite, 10, 0, false));
            g->setStrokeFill (juce::Colours::blue);
            group->addAndMakeVisible (g);
            root.addAndMakeVisible (group);
            gradientPath = g;
        }

        juce::DrawableComposite root;
        juce::DrawablePath* path;
        juce::DrawableRectangle* rectangle;
        juce::DrawablePath* gradientPath;
    };

    // An invisible fill or stroke must stay invisible, or recolouring would reveal outlines and
    // areas that the drawing hides. The nested path shows both sides: its gradient is kept and its
    // blue stroke turns white, which also proves that the group is entered.
    TEST_F (ComponentPathQueriesTest, RecolouringChangesOnlyVisibleFillsAndStrokes)
    {
        Drawing drawing;
        recolourDrawableShapes (drawing.root, juce::Colours::white);

        EXPECT_EQ (drawing.path->getFill().colour, juce::Colours::white);
        EXPECT_TRUE (drawing.path->getStrokeFill().isInvisible());
        EXPECT_EQ (drawing.rectangle->getFill().colour, juce::Colours::white);
        ASSERT_TRUE (drawing.gradientPath->getFill().isGradient()) << "a transparent gradient stays";
        EXPECT_TRUE (drawing.gradientPath->getFill().isInvisible());
        EXPECT_EQ (drawing.gradientPath->getStrokeFill().colour, juce::Colours::white);

        // This path has no composite around it, so the function has to treat the drawable it is
        // given as a shape too, not only its children.
        juce::DrawablePath alone;
        alone.setFill (juce::Colours::red);
        recolourDrawableShapes (alone, juce::Colours::blue);
        EXPECT_EQ (alone.getFill().colour, juce::Colours::blue) << "the drawable itself";
    }

    // The transparent shadow comes first, while the child count is still the original one. The
    // black one must then add a child to the root for each of the two paths, including the one
    // that lies inside the group.
    TEST_F (ComponentPathQueriesTest, ShadowsGoBehindTopmostPathsAndATransparentShadowAddsNone)
    {
        Drawing drawing;
        const auto childrenBefore = drawing.root.getNumChildComponents();
        addShadowsBehindDrawablePaths (drawing.root, juce::DropShadow (juce::Colours::transparentBlack, 3, {}));
        EXPECT_EQ (drawing.root.getNumChildComponents(), childrenBefore);

        addShadowsBehindDrawablePaths (drawing.root, juce::DropShadow (juce::Colours::black, 3, { 1, 2 }));
        // The top-level path and the one in the group; the rectangle's dynamic type is not the path type.
        ASSERT_EQ (drawing.root.getNumChildComponents(), childrenBefore + 2);

        // Child 0 is the backmost, so finding the two shadows at indices 0 and 1 means that they
        // paint before the shapes.
        for (int i = 0; i < 2; ++i)
        {
            auto* blurred = dynamic_cast<BlurredPath*> (drawing.root.getChildComponent (i));
            ASSERT_NE (blurred, nullptr) << "shadows are the backmost children";
            EXPECT_TRUE (blurred->isVisible());
            EXPECT_EQ (blurred->getShadow().offset, juce::Point<int> (1, 2));
            // The local path is the original moved by its local origin, so that it can be drawn in
            // the coordinates of the shadow component.
            EXPECT_EQ (blurred->getLocalPath().getBounds().getPosition(),
                       blurred->getPath().getBounds().getPosition() - BlurredPath::getLocalOrigin (blurred->getPath()));
        }

        // Looks through both shadows, so the test does not depend on which was added first. The
        // static_cast holds because the loop above has asserted the type of these two children.
        const auto shadowed = [&] (const juce::DrawablePath* d) {
            for (int i = 0; i < 2; ++i)
                if (static_cast<BlurredPath*> (drawing.root.getChildComponent (i))->getPath() == d->getPath())
                    return true;
            return false;
        };
        EXPECT_TRUE (shadowed (drawing.path));
        EXPECT_TRUE (shadowed (drawing.gradientPath));
    }

    TEST_F (ComponentPathQueriesTest, ShadowsPaintBehindThePathWhereItLies)
    {
        juce::DrawableComposite root;
        auto* p = new juce::DrawablePath();
        juce::Path square;
        square.addRectangle (20.0f, 20.0f, 20.0f, 20.0f);
        p->setPath (square);
        // With an invisible fill, and an image that starts out cleared, any alpha read below comes
        // from the shadow alone.
        p->setFill (juce::Colours::transparentBlack);
        root.addAndMakeVisible (p);
        addShadowsBehindDrawablePaths (root, juce::DropShadow (juce::Colours::black, 4, { 5, 0 }));

        juce::Image image (juce::Image::ARGB, 60, 60, true);
        {
            juce::Graphics g (image);
            root.draw (g, 1.0f);
        }

        // Black shadow of the square moved right by 5: full inside, none outside radius + 1.
        // The blur (8 passes of a 3-pixel box for radius 4) reaches 8 pixels either side of an edge.
        EXPECT_EQ (image.getPixelAt (35, 30).getAlpha(), 255);
        // The moved square covers x 25 to 45 and y 20 to 40. Its centre is 10 pixels from each
        // edge, beyond the blur's reach of 8, hence the full alpha above. 47 and 22 lie outside
        // the square but within reach; 55 is past 45 + 8 = 53, 15 is short of 25 - 8 = 17, and y
        // 10 is above 20 - 8 = 12.
        EXPECT_GT (image.getPixelAt (47, 30).getAlpha(), 0) << "the blur spills past the path's bounds";
        EXPECT_GT (image.getPixelAt (22, 30).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (55, 30).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (15, 30).getAlpha(), 0);
        EXPECT_LT (image.getPixelAt (25, 30).getAlpha(), 255) << "the left edge is blurred";
        EXPECT_EQ (image.getPixelAt (35, 10).getAlpha(), 0);
    }
} // namespace
} // namespace tavrin
