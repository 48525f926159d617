#pragma once

#include <list>
#include <string>

namespace tavrin
{
// Translates a value to another form and back; each direction answers false when it cannot.
template <typename From, typename To>
class ValueConverter
{
public:
    virtual ~ValueConverter() = default;
    virtual bool convert (const From& value, To& result) = 0;
    virtual bool convertBack (const To& value, From& result) = 0;
};

// An index into a fixed list of texts and the text at that index, for choice-like settings.
class StringListConverter : public ValueConverter<int, std::string>
{
public:
    StringListConverter() = default;
    explicit StringListConverter (std::list<std::string> choices);

    // False, leaving the text alone, for an index outside the list.
    bool convert (const int& index, std::string& text) override;
    // The first equal choice; false, leaving the index alone, when no choice equals the text.
    bool convertBack (const std::string& text, int& index) override;

    const std::list<std::string>& getChoices() const noexcept { return choices; }

private:
    std::list<std::string> choices;
};
} // namespace tavrin
