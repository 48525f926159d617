#pragma once

#include "ui-toolkit/layout/Markup.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tavrin::Layout
{
class Section;

// Handles the markup attributes of one or more names: reads the expanded value tokens and changes the
// section. Problems are reported and a defined fallback is applied; no handler starts a layout pass.
// Handlers hold no data. Message thread only.
class Attribute
{
public:
    virtual ~Attribute() = default;
    virtual void apply (Section& section, const Token& name, const std::vector<Token>& values) = 0;
};

// The names of the markup attributes.
namespace AttributeNames
{
    extern const std::string margin, padding;
    extern const std::string size, minSize, maxSize;
    extern const std::string relativeSize, minRelativeSize, maxRelativeSize;
    extern const std::string height, minHeight, maxHeight, width, minWidth, maxWidth;
    extern const std::string relativeHeight, minRelativeHeight, maxRelativeHeight;
    extern const std::string relativeWidth, minRelativeWidth, maxRelativeWidth;
    extern const std::string justification, arrange, childSpacerSize, childSpacerPlacement, visibility;
} // namespace AttributeNames

using AttributeRegistry = std::map<std::string, std::unique_ptr<Attribute>>;

// The process-wide map from attribute name to handler, holding every built-in attribute. Filled on first use
// without a lock: message thread only.
AttributeRegistry& getAttributeRegistry();

// Stores the handler (taking ownership) under the name, deleting one already stored there; returns it.
Attribute* registerLayoutAttribute (const std::string& name, Attribute* handler);

// Value readers. line is the attribute name's line, for the messages about the shape of the value; name is
// the attribute's name where a message names it.
std::vector<int> parseIntList (const std::vector<Token>& values, int line);
std::vector<float> parseFloatList (const std::vector<Token>& values, int line);
int parseInt (const std::vector<Token>& values, int line, const std::string& name);
float parseFloat (const std::vector<Token>& values, int line, const std::string& name);
std::pair<int, int> parseIntPair (const std::vector<Token>& values, int line, const std::string& name);
std::pair<float, float> parseFloatPair (const std::vector<Token>& values, int line, const std::string& name);
std::pair<int, int> parseIntRange (const std::vector<Token>& values, int line, const std::string& name);
juce::BorderSize<int> parseBorder (const std::vector<Token>& values, int line, const std::string& name);

// The handlers; each serves the names listed beside it and picks its operation by the name token's text.
struct MarginAttribute : Attribute // margin
{
    void apply (Section&, const Token&, const std::vector<Token>&) override;
};

struct PaddingAttribute : Attribute // padding
{
    void apply (Section&, const Token&, const std::vector<Token>&) override;
};

struct SizeAttribute : Attribute // size, minSize, maxSize
{
    void apply (Section&, const Token&, const std::vector<Token>&) override;
};

struct RelativeSizeAttribute : Attribute // relativeSize, minRelativeSize, maxRelativeSize
{
    void apply (Section&, const Token&, const std::vector<Token>&) override;
};

struct DimensionAttribute : Attribute // width, minWidth, maxWidth, height, minHeight, maxHeight
{
    void apply (Section&, const Token&, const std::vector<Token>&) override;
};

struct RelativeDimensionAttribute : Attribute // (min/max)RelativeWidth, (min/max)RelativeHeight
{
    void apply (Section&, const Token&, const std::vector<Token>&) override;
};

struct JustificationAttribute : Attribute // justification
{
    void apply (Section&, const Token&, const std::vector<Token>&) override;
};

struct VisibilityAttribute : Attribute // visibility
{
    void apply (Section&, const Token&, const std::vector<Token>&) override;
};

struct ArrangeAttribute : Attribute // arrange
{
    void apply (Section&, const Token&, const std::vector<Token>&) override;
};

struct ChildSpacerSizeAttribute : Attribute // childSpacerSize
{
    void apply (Section&, const Token&, const std::vector<Token>&) override;
};

struct ChildSpacerPlacementAttribute : Attribute // childSpacerPlacement
{
    void apply (Section&, const Token&, const std::vector<Token>&) override;
};
} // namespace tavrin::Layout
