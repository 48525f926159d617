#include "ui-toolkit/layout/MarkupAttributes.h"
#include "ui-toolkit/layout/Section.h"

namespace tavrin::Layout
{
namespace
{
    // Kinds an attribute's value may be made of, and the angle brackets among them that are not kept.
    constexpr int valueKinds = Token::Word | Token::Assign | Token::OpenBracket | Token::CloseBracket | Token::OpenAngle
                               | Token::CloseAngle | Token::Expression;
    constexpr int droppedValueKinds = Token::OpenAngle | Token::CloseAngle;
} // namespace

void Section::applyMarkup (const juce::String& markup)
{
    applyMarkup (markup.toStdString(), Constants());
}

void Section::applyMarkup (const std::string& markup, const Constants& constants)
{
    const auto tokens = tokenizeMarkup (markup);
    if (tokens.empty())
        return;

    const auto checked = checkMarkupSyntax (tokens, false);
    auto& registry = getAttributeRegistry();

    // Unbalanced braces never leave this subtree: a "{" with no section to enter stays, and a surplus "}"
    // stops at this section.
    auto* current = this;
    Section* lastCreated = nullptr;

    for (size_t i = 0; i < checked.size(); ++i)
    {
        const auto& token = checked[i];
        switch (token.kind)
        {
            case Token::SectionName:
                lastCreated = current->addSection (juce::String::fromUTF8 (token.text.data(), (int) token.text.size()));
                break;
            case Token::OpenBrace:
                if (lastCreated != nullptr)
                    current = lastCreated;
                break;
            case Token::CloseBrace:
                if (current != this)
                    current = current->getParent();
                break;
            case Token::AttributeName:
            {
                const auto found = registry.find (token.text);
                if (found == registry.end() || found->second == nullptr)
                {
                    reportMarkupProblem ("unknown attribute '" + token.text + "'", token.line, false);
                    break;
                }

                std::vector<Token> values;
                if (i + 1 < checked.size() && checked[i + 1].kind == Token::Assign)
                {
                    auto next = i + 2;
                    for (; next < checked.size() && (checked[next].kind & valueKinds) != 0; ++next)
                        if ((checked[next].kind & droppedValueKinds) == 0)
                            values.push_back (checked[next]);
                    i = next - 1;
                }

                // Only markup the checker has reported can put an attribute before any section.
                if (lastCreated == nullptr)
                {
                    reportMarkupProblem ("attribute '" + token.text + "' has no section to apply to", token.line, true);
                    break;
                }

                found->second->apply (*lastCreated, token, expandConstants (values, constants));
                break;
            }
            default:
                break;
        }
    }

    // A section that already has an area is laid out in it again: sizing it to its content would measure
    // children that have not been laid out, or skip collapsed ones, and shrink what its parent or host
    // gave it. A section without one takes its content size at its position.
    const auto area = current->getBounds();
    if (area.getWidth() > 0 && area.getHeight() > 0)
        current->setBounds (area);
    else
        current->setBounds (current->getContentBounds().withPosition (area.getPosition()));
}
} // namespace tavrin::Layout
