/*
 * Finds components below a root by a path of tokens, each matched against a child's ID, its name
 * in braces or its type in square brackets, with negation and wildcards. findComponents walks down
 * recursively, using matchesPathToken on the children at each step. The last two functions build
 * on it to recolour the shapes in a drawable and to put shadows behind its paths.
 */
#include "ui-toolkit/ComponentPathQueries.h"

#include "ui-toolkit/BlurredPath.h"

namespace tavrin
{
namespace
{
    // Strips the whole run of marks, so "!!a" gives "a" just as "!a" does.
    juce::String withoutLeadingNegations (const juce::String& token)
    {
        auto start = 0;

        while (start < token.length() && token[start] == '!')
            ++start;

        return token.substring (start);
    }

    void appendAll (juce::Array<juce::Component*>& to, const juce::Array<juce::Component*>& from)
    {
        to.addArray (from);
    }
} // namespace

int getPathTokenKind (const juce::String& token)
{
    const auto stripped = withoutLeadingNegations (token);

    if (stripped.startsWithChar ('['))
        return typeKey;

    if (stripped.startsWithChar ('{'))
        return nameKey;

    return idKey;
}

// Falls back from ID to name to type, which a component cannot lack, so the default key is never
// empty.
int getDefaultPathKeyKind (const juce::Component& component)
{
    if (component.getComponentID().isNotEmpty())
        return idKey;

    if (component.getName().isNotEmpty())
        return nameKey;

    return typeKey;
}

// The text of a type name depends on the compiler, so tokens for types are best built here, not
// written by hand.
juce::String getTypePathKey (const std::type_info& typeInfo)
{
    return "[" + juce::String (typeInfo.name()) + "]";
}

juce::String getComponentPathKey (const juce::Component& component, int kind)
{
    if (kind == defaultKey)
        kind = getDefaultPathKeyKind (component);

    switch (kind)
    {
        case typeKey: return getTypePathKey (component);
        case nameKey: return "{" + component.getName() + "}";
        default: return component.getComponentID();
    }
}

bool matchesPathToken (const juce::String& token, const juce::Component& child)
{
    // An empty token would otherwise count as an ID and match children that have none.
    if (token.isEmpty())
        return false;

    if (token == PathTokens::anyChild || token == PathTokens::anyDepth)
        return true;

    const auto kind = getPathTokenKind (token);

    // A negated ID or name also matches children whose ID or name is empty.
    if (token.startsWith (PathTokens::negation))
        return getComponentPathKey (child, kind) != withoutLeadingNegations (token);

    return getComponentPathKey (child, kind) == token;
}

juce::Array<juce::Component*> findMatchingChildren (const juce::String& token, juce::Component& component)
{
    juce::Array<juce::Component*> matches;

    for (auto* child : component.getChildren())
        if (matchesPathToken (token, *child))
            matches.add (child);

    return matches;
}

juce::Array<juce::Component*> findComponents (const juce::StringArray& path, juce::Component& root)
{
    juce::Array<juce::Component*> result;

    // A used-up path yields the component reached, which ends the recursion.
    if (path.isEmpty())
    {
        result.add (&root);
        return result;
    }

    auto candidates = findMatchingChildren (path[0], root);
    juce::StringArray rest (path);
    rest.remove (0);

    if (path[0] != PathTokens::anyDepth)
    {
        for (auto* c : candidates)
            appendAll (result, findComponents (rest, *c));

        return result;
    }

    // A final "**" collects all descendants: the children first, then what lies below each of
    // them.
    if (path.size() == 1)
    {
        result.addArray (candidates);

        for (auto* c : candidates)
            appendAll (result, findComponents (path, *c));

        return result;
    }

    // "**" then X: the children that match X end the descent on their branch.
    const auto matches = findMatchingChildren (path[1], root);
    rest.remove (0);

    // A matching child is not searched again with the full path. For "**" then "b", a "b" inside
    // another "b" is not found, while one below an "a" is, since "a" stays a candidate.
    for (auto* m : matches)
        candidates.removeAllInstancesOf (m);

    if (path.size() == 2)
        result.addArray (matches);
    else
        for (auto* m : matches)
            appendAll (result, findComponents (rest, *m));

    for (auto* c : candidates)
        appendAll (result, findComponents (path, *c));

    return result;
}

void recolourDrawableShapes (juce::Drawable& drawable, juce::Colour colour)
{
    juce::Array<juce::Component*> shapes;

    // The search starts at the children, so a drawable that is itself a shape has to be added
    // here.
    if (dynamic_cast<juce::DrawableShape*> (&drawable) != nullptr)
        shapes.add (&drawable);

    // The abstract shape type is no component's dynamic type, so the concrete shape types are asked for
    // too; a rectangle is recoloured like a path.
    for (const auto* type : { &typeid (juce::DrawableShape), &typeid (juce::DrawablePath), &typeid (juce::DrawableRectangle) })
        shapes.addArray (findComponents ({ PathTokens::anyDepth, getTypePathKey (*type) }, drawable));

    for (auto* component : shapes)
    {
        if (auto* shape = dynamic_cast<juce::DrawableShape*> (component))
        {
            // Invisible fills and strokes stay untouched; otherwise a shape drawn as an outline
            // only would become filled.
            if (! shape->getFill().isInvisible())
                shape->setFill (colour);

            if (! shape->getStrokeFill().isInvisible())
                shape->setStrokeFill (colour);
        }
    }
}

void addShadowsBehindDrawablePaths (juce::DrawableComposite& root, const juce::DropShadow& shadow)
{
    if (shadow.colour.isTransparent())
        return;

    const auto paths = findComponents ({ PathTokens::anyDepth, getTypePathKey (typeid (juce::DrawablePath)) }, root);

    for (auto* component : paths)
    {
        if (auto* drawablePath = dynamic_cast<juce::DrawablePath*> (component))
        {
            const auto& path = drawablePath->getPath();
            auto* blurred = new BlurredPath (path, BlurredPath::makeLocalPath (path), shadow);
            // addChildComponent, unlike addAndMakeVisible, does not show the child.
            blurred->setVisible (true);
            // Index 0 is the back of the drawing order, so the shadow lies behind the shapes
            // already there.
            root.addChildComponent (blurred, 0); // deleted by the composite with its other children
        }
    }
}
} // namespace tavrin
