#pragma once

#include "ui-toolkit/layout/Markup.h"
#include "ui-toolkit/layout/Section.h"

#include <string>
#include <vector>

namespace tavrin::test
{
// Tokens as "S:name", "A:name", "E:expression" or plain text, with "@line" when asked and "(constant)"
// when the token came from one, joined by "|".
inline std::string describeTokens (const std::vector<Layout::Token>& tokens, bool withLines)
{
    std::string text;
    for (const auto& token : tokens)
    {
        if (! text.empty())
            text += "|";
        switch (token.kind)
        {
            case Layout::Token::SectionName: text += "S:"; break;
            case Layout::Token::AttributeName: text += "A:"; break;
            case Layout::Token::Expression: text += "E:"; break;
            default: break;
        }
        text += token.text;
        if (withLines)
            text += "@" + std::to_string (token.line);
        if (! token.constantName.empty())
            text += "(" + token.constantName + ")";
    }
    return text;
}

inline juce::StringArray linesOf (const std::vector<std::string>& lines)
{
    juce::StringArray array;
    for (const auto& line : lines)
        array.add (juce::String::fromUTF8 (line.c_str()));
    return array;
}

// A section and its subtree as "name(x,y,w,h){child,child}"; without bounds only the names.
inline std::string describeTree (const Layout::Section& section, bool withBounds)
{
    auto text = section.getName().toStdString();
    if (withBounds)
    {
        const auto b = section.getBounds();
        text += "(" + std::to_string (b.getX()) + "," + std::to_string (b.getY()) + "," + std::to_string (b.getWidth())
                + "," + std::to_string (b.getHeight()) + ")";
    }

    const auto children = section.getChildren();
    if (children.isEmpty())
        return text;

    text += "{";
    for (int i = 0; i < children.size(); ++i)
        text += (i > 0 ? "," : "") + describeTree (*children[i], withBounds);
    return text + "}";
}
} // namespace tavrin::test
