#include "ui-toolkit/ValueConverter.h"

#include <iterator>

namespace tavrin
{
StringListConverter::StringListConverter (std::list<std::string> choicesToUse) : choices (std::move (choicesToUse))
{
}

bool StringListConverter::convert (const int& index, std::string& text)
{
    if (index < 0 || (size_t) index >= choices.size())
        return false;

    const auto& choice = *std::next (choices.begin(), index);

    if (&text != &choice)
        text = choice;

    return true;
}

bool StringListConverter::convertBack (const std::string& text, int& index)
{
    int position = 0;

    for (const auto& choice : choices)
    {
        if (choice == text)
        {
            index = position;
            return true;
        }

        ++position;
    }

    return false;
}
} // namespace tavrin
