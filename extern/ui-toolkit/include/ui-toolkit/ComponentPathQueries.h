#pragma once

#include "JuceHeaders.h"

#include <typeinfo>

namespace tavrin
{
// Finding components in a tree by path queries, level by level from the root. A path is a list of
// tokens, one per level:
//   ""           matches nothing
//   "*"          any one child
//   "**"         any child; first in a path, any depth (see findComponents)
//   "[...]"      a child whose type key is the token
//   "{...}"      a child whose name key is the token
//   other        a child whose component ID is the token
//   "!" + form   a child whose key of that form differs from the token without its leading "!"s
// Keys: type "[" + std::type_info::name of the dynamic type + "]", name "{" + name + "}", ID as it is.
// Message thread only.
namespace PathTokens
{
    inline const juce::String anyChild { "*" };
    inline const juce::String anyDepth { "**" };
    inline const juce::String negation { "!" };
} // namespace PathTokens

enum PathKeyKind : int
{
    typeKey = 0,
    nameKey = 1,
    idKey = 2,
    defaultKey = 3 // asks getComponentPathKey for the component's default kind
};

int getPathTokenKind (const juce::String& token);
juce::String getComponentPathKey (const juce::Component& component, int kind);
// ID key if the ID is set, else name key if the name is set, else type key.
int getDefaultPathKeyKind (const juce::Component& component);

juce::String getTypePathKey (const std::type_info& typeInfo);

template <typename Object>
juce::String getTypePathKey (const Object& object)
{
    return getTypePathKey (typeid (object));
}

bool matchesPathToken (const juce::String& token, const juce::Component& child);
juce::Array<juce::Component*> findMatchingChildren (const juce::String& token, juce::Component& component);

// The components the path leads to, in child order. An empty path gives the root. A path starting with
// "**" alone lists every descendant once; "**" then X finds the topmost matches of X on every branch
// (a match is not searched for nested matches of X) and goes on from them with the rest of the path.
juce::Array<juce::Component*> findComponents (const juce::StringArray& path, juce::Component& root);

// Gives every visible fill and stroke of the drawable and of the shapes inside it the colour; invisible
// fills and strokes stay invisible.
void recolourDrawableShapes (juce::Drawable& drawable, juce::Colour colour);

// Puts a BlurredPath with the shadow behind every path drawable under the root (topmost matches only),
// as the root's backmost children, which the composite owns. Nothing for a transparent shadow.
void addShadowsBehindDrawablePaths (juce::DrawableComposite& root, const juce::DropShadow& shadow);
} // namespace tavrin
