/*
 * Turns markup value tokens into ints, floats, pairs, ranges and borders. The list parsers unwrap
 * a scalar or a bracketed list and convert each token through Token::toInt or Token::toFloat; the
 * other parsers then check the element count. Every failure goes to reportMarkupProblem, and a
 * usable value still comes back afterwards. Numbers are read and written in the classic locale, so
 * the decimal point does not depend on the user's settings.
 */
#include "ui-toolkit/layout/MarkupAttributes.h"

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace tavrin::Layout
{
namespace
{
    // Gives the text that the parsers compare with the source text. The stream's default precision
    // of six digits applies: 0.1234567f is written as 0.123457.
    template <typename T>
    std::string write (T value)
    {
        std::ostringstream stream;
        stream.imbue (std::locale::classic());
        stream << value;
        return stream.str();
    }

    std::string originOf (const Token& token)
    {
        return token.constantName.empty() ? std::string() : " (constant '" + token.constantName + "')";
    }

    void reportUnparsable (const Token& token, const char* typeName)
    {
        reportMarkupProblem ("value '" + token.text + "'" + originOf (token) + " could not be parsed as " + typeName,
                             token.line, true);
    }

    // Detects partly read or rounded numbers by writing the value back. "12px" reads as 12 and is
    // reported, but so is "0.50", since it is written back as 0.5. The comparison uses written,
    // while the message shows asRead.
    void warnIfWrittenDifferently (const Token& token, const char* typeName, const std::string& written,
                                   const std::string& asRead)
    {
        if (written != token.text)
            reportMarkupProblem ("value '" + token.text + "'" + originOf (token) + " may be parsed incorrectly to (" + typeName
                                     + ")" + asRead,
                                 token.line, false);
    }

    // A whole text in exponent form ("1e+06", as expressions write large results) as a double.
    bool readWholeDouble (const std::string& text, double& value)
    {
        std::istringstream stream (text);
        stream.imbue (std::locale::classic());
        stream >> value;
        return ! stream.fail() && stream.peek() == std::char_traits<char>::eof();
    }

    // Accepts one bare token or a list in square brackets. Without brackets around several tokens
    // the result is empty, which the callers' count checks then report as well.
    template <typename T>
    std::vector<T> parseList (const std::vector<Token>& values, int line, T (*read) (const Token&))
    {
        if (values.empty())
        {
            reportMarkupProblem ("no value tokens for vector", 0, true);
            return {};
        }

        if (values.size() == 1)
        {
            // A lone bracket is reported here and still passed to read, which reports it as
            // unparsable too.
            if (values.front().kind != Token::Word)
                reportMarkupProblem ("expected scalar", line, true);
            return { read (values.front()) };
        }

        if (values.front().kind != Token::OpenBracket || values.back().kind != Token::CloseBracket)
        {
            reportMarkupProblem ("expected square brackets", line, true);
            return {};
        }

        std::vector<T> list;
        // Skips the first and last token, the brackets. "[]" therefore gives an empty list with no
        // report at this point.
        for (size_t i = 1; i + 1 < values.size(); ++i)
            list.push_back (read (values[i]));
        return list;
    }

    void reportElementCount (int line, const std::string& name)
    {
        reportMarkupProblem ("invalid element count for '" + name + "'", line, true);
    }

    template <typename T>
    T scalarOf (const std::vector<T>& list, int line, const std::string& name)
    {
        if (list.size() != 1)
            reportElementCount (line, name);
        // Too many elements still yield the first one; an empty list yields zero.
        return list.empty() ? T {} : list.front();
    }

    template <typename T>
    std::pair<T, T> pairOf (const std::vector<T>& list, int line, const std::string& name)
    {
        // A single element stands for both halves of the pair.
        if (list.size() == 1)
            return { list[0], list[0] };
        if (list.size() == 2)
            return { list[0], list[1] };
        reportElementCount (line, name);
        return { T {}, T {} };
    }
} // namespace

//==============================================================================
int Token::toInt (const Token& token)
{
    std::istringstream stream (token.text);
    stream.imbue (std::locale::classic());
    int value = 0;
    stream >> value;
    // Text without a leading number leaves 0. Digits beyond the int range also fail, and the
    // stream then stores the nearest int limit, which is returned.
    if (stream.fail())
    {
        reportUnparsable (token, "int");
        return value;
    }

    // An int read stops before the exponent: a text in exponent form is read whole, as its value.
    double exact = 0.0;
    // For "1e+06" the read above stops at 1; the second read gives 1000000.
    if (token.text.find_first_of ("eE") != std::string::npos && readWholeDouble (token.text, exact))
    {
        // Casting a double outside the int range is undefined, so such values are reported and
        // clamped: "3e9" returns the largest int.
        if (! (std::abs (exact) < (double) std::numeric_limits<int>::max()))
        {
            reportUnparsable (token, "int");
            return exact < 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
        }
        value = (int) exact;
        // Compared as a double, because 1000000.0 is written as "1e+06" and matches the source;
        // the int form "1000000" would cause a needless warning.
        warnIfWrittenDifferently (token, "int", write ((double) value), write (value));
        return value;
    }

    warnIfWrittenDifferently (token, "int", write (value), write (value));
    return value;
}

float Token::toFloat (const Token& token)
{
    std::istringstream stream (token.text);
    stream.imbue (std::locale::classic());
    float value = 0.0f;
    stream >> value;
    if (stream.fail())
    {
        reportUnparsable (token, "float");
        return value;
    }

    warnIfWrittenDifferently (token, "float", write (value), write (value));
    return value;
}

//==============================================================================
std::vector<int> parseIntList (const std::vector<Token>& values, int line)
{
    return parseList<int> (values, line, &Token::toInt);
}

std::vector<float> parseFloatList (const std::vector<Token>& values, int line)
{
    return parseList<float> (values, line, &Token::toFloat);
}

int parseInt (const std::vector<Token>& values, int line, const std::string& name)
{
    return scalarOf (parseIntList (values, line), line, name);
}

float parseFloat (const std::vector<Token>& values, int line, const std::string& name)
{
    return scalarOf (parseFloatList (values, line), line, name);
}

std::pair<int, int> parseIntPair (const std::vector<Token>& values, int line, const std::string& name)
{
    return pairOf (parseIntList (values, line), line, name);
}

std::pair<float, float> parseFloatPair (const std::vector<Token>& values, int line, const std::string& name)
{
    return pairOf (parseFloatList (values, line), line, name);
}

// Guarantees that second is not below first: [10 4] becomes 10 and 10.
std::pair<int, int> parseIntRange (const std::vector<Token>& values, int line, const std::string& name)
{
    const auto pair = pairOf (parseIntList (values, line), line, name);
    return { pair.first, std::max (pair.first, pair.second) };
}

juce::BorderSize<int> parseBorder (const std::vector<Token>& values, int line, const std::string& name)
{
    const auto list = parseIntList (values, line);
    switch (list.size())
    {
        case 1: return juce::BorderSize<int> (list[0]);
        // The constructor takes top, left, bottom, right, so [10 4] gives 4 at top and bottom and
        // 10 at left and right.
        case 2: return { list[1], list[0], list[1], list[0] }; // [horizontal vertical]
        case 4: return { list[0], list[1], list[2], list[3] }; // top, left, bottom, right
        default:
            // Also reached for three numbers and for a list that failed to parse.
            reportElementCount (line, name);
            return juce::BorderSize<int> (0);
    }
}
} // namespace tavrin::Layout
