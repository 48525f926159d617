/*
 * Turns section markup into a flat token list in three stages. The text is split into words and
 * special characters, a state machine then gives each word its role and checks the nesting, and
 * finally words that name constants are replaced and angle-bracket expressions computed. A
 * constant's value goes through the same stages, starting where a value is expected. Problems are
 * reported with a line number, and work carries on once the handler returns.
 */
#include "ui-toolkit/layout/Markup.h"

#include "ui-toolkit/layout/LayoutMessages.h"

#include <algorithm>
#include <locale>
#include <set>
#include <sstream>
#include <stdexcept>

namespace tavrin::Layout
{
namespace
{
    bool isBlank (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // Returns 0 for an ordinary character, which the tokenizer takes as part of a word.
    int specialKind (char c) noexcept
    {
        switch (c)
        {
            case ',': return Token::Comma;
            case '=': return Token::Assign;
            case '[': return Token::OpenBracket;
            case ']': return Token::CloseBracket;
            case '{': return Token::OpenBrace;
            case '}': return Token::CloseBrace;
            case '<': return Token::OpenAngle;
            case '>': return Token::CloseAngle;
            default: return 0;
        }
    }

    juce::String toJuceString (const std::string& s) { return juce::String::fromUTF8 (s.data(), (int) s.size()); }

    // Shows a reference chain for messages: {a, b} and a give "a > b > a".
    std::string joinChain (const std::vector<std::string>& chain, const std::string& last)
    {
        std::string text;
        for (const auto& name : chain)
            text += name + " > ";
        return text + last;
    }

    // Constants used as symbols may refer to each other in a loop, which the expression would only give up
    // on, silently, at its own recursion limit. Fills the cycle (outermost first) and returns true if the
    // expression reaches one; constants that are missing or no expression are left to the evaluation.
    bool findSymbolCycle (const juce::Expression& e, const Constants& constants, std::vector<std::string>& path,
                          std::set<std::string>& explored, std::string& cycle)
    {
        if (e.getType() == juce::Expression::symbolType)
        {
            const auto name = e.getSymbolOrFunction().toStdString();
            if (std::find (path.begin(), path.end(), name) != path.end())
            {
                // Starts at the first occurrence of the name, so constants that merely lead into
                // the loop are left out.
                cycle = joinChain (std::vector<std::string> (std::find (path.begin(), path.end(), name), path.end()), name);
                return true;
            }
            if (explored.count (name) != 0)
                return false;

            const auto found = constants.find (name);
            if (found != constants.end())
            {
                juce::String error;
                const juce::Expression value (toJuceString (found->second), error);
                if (error.isEmpty())
                {
                    path.push_back (name);
                    const auto looped = findSymbolCycle (value, constants, path, explored, cycle);
                    path.pop_back();
                    if (looped)
                        return true;
                }
            }
            explored.insert (name);
            return false;
        }

        for (int i = 0; i < e.getNumInputs(); ++i)
            if (findSymbolCycle (e.getInput (i), constants, path, explored, cycle))
                return true;
        return false;
    }

    // As a double goes into a stream by default: six significant digits, exponent form for large and
    // small magnitudes.
    std::string formatNumber (double value)
    {
        std::ostringstream stream;
        // The classic locale keeps the decimal sign a point whatever the global locale is;
        // 33.333333 gives "33.3333" and 1234567 gives "1.23457e+06".
        stream.imbue (std::locale::classic());
        stream << value;
        return stream.str();
    }

    // Declared ahead because expandConstant and expandInto call each other.
    void expandInto (std::vector<Token>& out, const std::vector<Token>& tokens, const Constants& constants,
                     std::vector<std::string>& expanding);

    // Appends one word holding the result, or nothing after a reported problem.
    void evaluateExpression (std::vector<Token>& out, const Token& token, const Constants& constants)
    {
        const auto unknownSymbol = [&token] (const std::string& symbol)
        {
            reportMarkupProblem ("unknown symbol '" + symbol + "' in expression <" + token.text + ">!", token.line, true);
        };

        juce::String parseError;
        const juce::Expression expression (toJuceString (token.text), parseError);
        if (parseError.isNotEmpty())
        {
            unknownSymbol (token.text);
            return;
        }

        std::vector<std::string> path;
        std::set<std::string> explored;
        std::string cycle;
        // Has to run before the evaluation, which looks symbols up without any loop check of its
        // own here.
        if (findSymbolCycle (expression, constants, path, explored, cycle))
        {
            // Names the constant the loop starts with, the part before the first " > ".
            reportMarkupProblem ("constant '" + cycle.substr (0, cycle.find (" > ")) + "' refers to itself (" + cycle
                                     + ") in expression <" + token.text + ">!",
                                 token.line, true);
            return;
        }

        double value = 0.0;
        try
        {
            value = expression.evaluate (ConstantsScope (constants));
        }
        catch (const std::invalid_argument& e)
        {
            unknownSymbol (e.what());
            return;
        }

        out.push_back ({ Token::Word, formatNumber (value), token.line, {} });
    }

    void expandConstant (std::vector<Token>& out, const Token& word, const std::string& value, const Constants& constants,
                         std::vector<std::string>& expanding)
    {
        // The list holds the constants being expanded right now, so the same constant may be used
        // again later but not inside itself. The word is dropped after the report.
        if (std::find (expanding.begin(), expanding.end(), word.text) != expanding.end())
        {
            reportMarkupProblem ("constant '" + word.text + "' refers to itself (" + joinChain (expanding, word.text) + ")",
                                 word.line, true);
            return;
        }

        std::vector<Token> inner;
        expanding.push_back (word.text);
        // Value mode, because the text stands in for a word that was itself a value.
        expandInto (inner, checkMarkupSyntax (tokenizeMarkup (value), true), constants, expanding);
        expanding.pop_back();

        for (auto& token : inner)
        {
            // Messages should point to the place of use, not to a line within the constant's text.
            // The name chain grows from the inside out: a token from b, reached through a, is
            // first "b" and then "a > b".
            token.line = word.line;
            token.constantName = token.constantName.empty() ? word.text : word.text + " > " + token.constantName;
            out.push_back (std::move (token));
        }
    }

    void expandInto (std::vector<Token>& out, const std::vector<Token>& tokens, const Constants& constants,
                     std::vector<std::string>& expanding)
    {
        for (const auto& token : tokens)
        {
            if (token.kind == Token::Expression)
            {
                evaluateExpression (out, token, constants);
                continue;
            }

            // Section and attribute names have other kinds after the syntax check, so one that
            // equals a constant's name is left as it is.
            if (token.kind == Token::Word)
            {
                if (const auto found = constants.find (token.text); found != constants.end())
                {
                    expandConstant (out, token, found->second, constants, expanding);
                    continue;
                }
            }

            out.push_back (token);
        }
    }

    char closerOf (char opener) noexcept { return opener == '{' ? '}' : opener == '[' ? ']' : '>'; }
} // namespace

//==============================================================================
std::vector<Token> tokenizeMarkup (const std::string& text)
{
    std::vector<Token> tokens;
    std::string buffer;
    auto line = 1;
    auto wordLine = 0; // line of the buffer's first ordinary character, 0 before it
    auto blankOnly = true;
    auto angleMode = false;

    const auto holdsWord = [&] { return ! buffer.empty() && ! blankOnly; };
    const auto clearBuffer = [&]
    {
        buffer.clear();
        wordLine = 0;
    };
    const auto emitWord = [&]
    {
        // The current line may already be past the word: for "foo" ended by the first newline it
        // is 2, while the word's own line is 1.
        tokens.push_back ({ Token::Word, buffer, wordLine != 0 ? wordLine : line, {} });
        clearBuffer();
    };

    for (const auto c : text)
    {
        if (c == '\n')
            ++line;

        if (isBlank (c))
        {
            if (! angleMode)
            {
                if (holdsWord())
                    emitWord();
                blankOnly = true;
            }
            buffer += c;
        }
        else if (const auto kind = specialKind (c); kind != 0)
        {
            if (holdsWord())
                emitWord();
            clearBuffer();
            tokens.push_back ({ kind, std::string (1, c), line, {} });
            if (c == '<')
                angleMode = true;
            else if (c == '>')
                angleMode = false;
        }
        else
        {
            // Drops the blanks collected in front of the word.
            if (blankOnly && ! buffer.empty())
                clearBuffer();
            if (wordLine == 0)
                wordLine = line;
            buffer += c;
            blankOnly = false;
        }
    }

    // The text may end without a blank or special character after the last word.
    if (holdsWord())
        emitWord();
    return tokens;
}

//==============================================================================
std::vector<Token> checkMarkupSyntax (const std::vector<Token>& tokens, bool valueMode)
{
    enum State
    {
        sectionExpected = 0,
        afterSectionOrValue = 1,
        afterAttributeName = 2,
        valueExpected = 3,
        inAngles = 4,
        inBrackets = 5,
        inAnglesInBrackets = 6,
        afterCloseBrace = 7
    };

    std::vector<Token> out;
    std::vector<char> open;
    // Value mode starts as if an equals sign had just been read.
    int state = valueMode ? valueExpected : sectionExpected;

    for (const auto& token : tokens)
    {
        // Only reports; the caller still changes the state and carries on. It reads the current
        // state, so it must be called before that is changed.
        const auto expect = [&] (std::initializer_list<int> accepted, const char* what)
        {
            if (std::find (accepted.begin(), accepted.end(), state) == accepted.end())
                reportMarkupProblem (std::string ("unexpected '") + what + "'", token.line, true);
        };
        const auto closeWith = [&] (char opener, const char* message)
        {
            if (open.empty() || open.back() != opener)
                reportMarkupProblem (message, token.line, true);
            // Pops even when the opener doesn't match, so each closer uses up one open bracket.
            if (! open.empty())
                open.pop_back();
        };

        switch (token.kind)
        {
            case Token::Word:
            {
                auto word = token;
                switch (state)
                {
                    case sectionExpected: word.kind = Token::SectionName; state = afterSectionOrValue; break;
                    // A second name directly after an attribute name starts another attribute, so
                    // an attribute may go without a value.
                    case afterSectionOrValue:
                    case afterAttributeName: word.kind = Token::AttributeName; state = afterAttributeName; break;
                    // Stays a plain word, like the words in square brackets, so that constants can
                    // be put in later.
                    case valueExpected: state = afterSectionOrValue; break;
                    case inAngles:
                    case inAnglesInBrackets: word.kind = Token::Expression; break;
                    case afterCloseBrace:
                        reportMarkupProblem ("unexpected word '" + token.text + "' after '}': expected ',' or '}'", token.line, true);
                        break;
                    default: break;
                }
                out.push_back (std::move (word));
                break;
            }
            case Token::Comma:
                expect ({ afterSectionOrValue, afterCloseBrace }, ",");
                state = sectionExpected;
                out.push_back (token);
                break;
            case Token::Assign:
                expect ({ afterAttributeName }, "=");
                state = valueExpected;
                out.push_back (token);
                break;
            case Token::OpenBracket:
                expect ({ valueExpected }, "[");
                open.push_back ('[');
                state = inBrackets;
                out.push_back (token);
                break;
            case Token::CloseBracket:
                expect ({ inBrackets }, "]");
                closeWith ('[', "no opening '[' for ']'");
                state = afterSectionOrValue;
                out.push_back (token);
                break;
            case Token::OpenBrace:
                expect ({ afterSectionOrValue }, "{");
                open.push_back ('{');
                state = sectionExpected;
                out.push_back (token);
                break;
            case Token::CloseBrace:
                // Also accepted where a section is expected, which permits empty braces and a
                // comma before the closing one.
                expect ({ sectionExpected, afterSectionOrValue, afterCloseBrace }, "}");
                closeWith ('{', "no opening '{' for '}'");
                state = afterCloseBrace;
                out.push_back (token);
                break;
            case Token::OpenAngle:
                expect ({ valueExpected, inBrackets }, "<");
                open.push_back ('<');
                // Remembers whether the expression stands alone or in a list, so the closing
                // bracket can return to the right state. The angle brackets are not passed on, as
                // the Expression kind already marks the word.
                state = state == valueExpected ? inAngles : inAnglesInBrackets;
                break;
            case Token::CloseAngle:
                expect ({ inAngles, inAnglesInBrackets }, ">");
                if (! open.empty())
                    open.pop_back();
                state = state == inAngles ? afterSectionOrValue : inBrackets;
                break;
            default:
                break;
        }
    }

    if (! open.empty())
    {
        // An open bracket implies at least one token, so back() is valid. Innermost brackets are
        // reported first: "a { b w=[1" warns about ']' and then '}', followed by a single error.
        const auto line = tokens.back().line;
        for (auto it = open.rbegin(); it != open.rend(); ++it)
            reportMarkupProblem (std::string ("missing closing '") + closerOf (*it) + "'", line, false);
        reportMarkupProblem ("one or more closing parentheses were missing", line, true);
    }
    return out;
}

//==============================================================================
std::vector<Token> expandConstants (const std::vector<Token>& tokens, const Constants& constants)
{
    std::vector<Token> out;
    std::vector<std::string> expanding;
    expandInto (out, tokens, constants, expanding);
    return out;
}

// Returns the constant's parsed expression rather than a number, so symbols in it are looked up
// here in turn. Missing constants and unparsable values throw their name, which evaluateExpression
// turns into a report.
juce::Expression ConstantsScope::getSymbolValue (const juce::String& symbol) const
{
    const auto name = symbol.toStdString();
    const auto found = constants.find (name);
    if (found == constants.end())
        throw std::invalid_argument (name);

    juce::String error;
    juce::Expression value (toJuceString (found->second), error);
    if (error.isNotEmpty())
        throw std::invalid_argument (name);
    return value;
}

// The flag only chooses the word in the message; it doesn't stop the caller.
void reportMarkupProblem (std::string message, int line, bool isError)
{
    reportProblem ("Section markup (" + juce::String (line) + "): " + (isError ? "error" : "warning") + ": "
                   + toJuceString (message));
}
} // namespace tavrin::Layout
