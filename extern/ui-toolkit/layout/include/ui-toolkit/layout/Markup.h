#pragma once

#include "ui-toolkit/JuceHeaders.h"

#include <map>
#include <string>
#include <vector>

namespace tavrin::Layout
{
// One token of a layout markup text. Kinds are single bits so that sets of kinds test with one mask.
struct Token
{
    enum Kind : int
    {
        Word = 1,
        SectionName = 2,
        Comma = 4,
        AttributeName = 8,
        Assign = 16,
        OpenBracket = 32,
        CloseBracket = 64,
        OpenBrace = 128,
        CloseBrace = 256,
        OpenAngle = 512,
        CloseAngle = 1024,
        Expression = 2048
    };

    int kind = Word;
    std::string text;
    int line = 1; // counted from 1 in the text the token came from
    // Empty, or the constant whose value produced the token; nested constants joined by " > ", outermost first.
    std::string constantName;

    // Numbers of attribute values; problems are reported at the token's line and the reader goes on with
    // the number the stream stored (0 when the text starts with none).
    static int toInt (const Token& token);
    static float toFloat (const Token& token);
};

// Named constants of a markup text: name -> value text (one value in markup: a word, a bracketed list or
// an expression in angle brackets). The caller owns the table.
using Constants = std::map<std::string, std::string>;

// Cuts a text into words and one-character punctuation tokens. Blanks separate words only outside "<" ... ">".
std::vector<Token> tokenizeMarkup (const std::string& text);

// Reports syntax problems and classifies each word as a section name, an attribute name, a value word or an
// expression; angle brackets are dropped. valueMode: the text is one value (a constant's value text).
std::vector<Token> checkMarkupSyntax (const std::vector<Token>& tokens, bool valueMode);

// Replaces words naming a constant by the constant's tokens and expressions by their number. A constant
// that refers to itself, directly or through others, is reported and dropped.
std::vector<Token> expandConstants (const std::vector<Token>& tokens, const Constants& constants);

// Resolves the symbols of a markup expression from the constants. An unknown symbol, or a constant whose
// text is no expression, throws std::invalid_argument with the symbol as its message.
class ConstantsScope : public juce::Expression::Scope
{
public:
    explicit ConstantsScope (const Constants& constantsToUse) : constants (constantsToUse) {}

    juce::Expression getSymbolValue (const juce::String& symbol) const override;

private:
    const Constants& constants;
};

// Writes "Section markup (<line>): error: <message>" (or "warning") as one debug line.
void reportMarkupProblem (std::string message, int line, bool isError);
} // namespace tavrin::Layout
