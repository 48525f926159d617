/*
 * Applies markup attributes to a Section: a shared registry maps every attribute name to a
 * handler, whose apply() parses the value tokens and calls a setter on the Section or on its
 * BasicArranger. A handler registered under several names finds the right setter by looking up the
 * name token's text in a small table. The registry fills itself with the built-in handlers when
 * first asked for, and custom handlers join the same map. After reporting a bad value, handlers go
 * on with a fallback or leave the setting alone, so they also work when the report returns.
 */
#include "ui-toolkit/layout/MarkupAttributes.h"

#include "ui-toolkit/layout/BasicArranger.h"
#include "ui-toolkit/layout/Section.h"

namespace tavrin::Layout
{
namespace AttributeNames
{
    const std::string margin = "margin", padding = "padding";
    const std::string size = "size", minSize = "minSize", maxSize = "maxSize";
    const std::string relativeSize = "relativeSize", minRelativeSize = "minRelativeSize",
                      maxRelativeSize = "maxRelativeSize";
    const std::string height = "height", minHeight = "minHeight", maxHeight = "maxHeight";
    const std::string width = "width", minWidth = "minWidth", maxWidth = "maxWidth";
    const std::string relativeHeight = "relativeHeight", minRelativeHeight = "minRelativeHeight",
                      maxRelativeHeight = "maxRelativeHeight";
    const std::string relativeWidth = "relativeWidth", minRelativeWidth = "minRelativeWidth",
                      maxRelativeWidth = "maxRelativeWidth";
    const std::string justification = "justification", arrange = "arrange", childSpacerSize = "childSpacerSize",
                      childSpacerPlacement = "childSpacerPlacement", visibility = "visibility";
} // namespace AttributeNames

namespace
{
    namespace names = AttributeNames;

    // Row of a lookup table that pairs a markup name with a flag set, an enum value or a member
    // function pointer.
    template <typename Value>
    struct NamedValue
    {
        // Not owned: the text must outlive the table. The static tables below point into the
        // AttributeNames strings, which live as long as the program.
        const char* name;
        Value value;
    };

    // Linear, case-sensitive search. The result points into the table, so a found value of 0 stays
    // distinct from a name that was not found, which gives null.
    template <typename Value, size_t n>
    const Value* findByName (const NamedValue<Value> (&table)[n], const std::string& name)
    {
        for (const auto& entry : table)
            if (name == entry.name)
                return &entry.value;
        return nullptr;
    }

    // JustificationAttribute looks up a single name, so combinations such as topLeft need their
    // own row; they cannot be built from two names in markup.
    const NamedValue<int> justificationNames[] = {
        { "left", juce::Justification::left },
        { "right", juce::Justification::right },
        { "horizontallyCentred", juce::Justification::horizontallyCentred },
        { "top", juce::Justification::top },
        { "bottom", juce::Justification::bottom },
        { "verticallyCentred", juce::Justification::verticallyCentred },
        { "centred", juce::Justification::centred },
        { "centredLeft", juce::Justification::centredLeft },
        { "centredRight", juce::Justification::centredRight },
        { "centredTop", juce::Justification::centredTop },
        { "centredBottom", juce::Justification::centredBottom },
        { "topLeft", juce::Justification::topLeft },
        { "topRight", juce::Justification::topRight },
        { "bottomLeft", juce::Justification::bottomLeft },
        { "bottomRight", juce::Justification::bottomRight },
    };

    const NamedValue<Visibility> visibilityNames[] = { { "visible", visible }, { "hidden", hidden }, { "collapsed", collapsed } };

    const NamedValue<Orientation> orientationNames[] = { { "horizontal", horizontal }, { "vertical", vertical } };

    // These values are bits that ChildSpacerPlacementAttribute ORs together, so "before" with
    // "after" gives the same result as "beforeAndAfter".
    const NamedValue<int> placementNames[] = {
        { "inBetween", inBetween }, { "before", before }, { "after", after },
        { "beforeAndAfter", before | after }, { "all", inBetween | before | after },
    };

    // Handlers serving several names call the operation listed under the name token's text.
    template <typename Setter, size_t n, typename... Args>
    void callByName (const NamedValue<Setter> (&table)[n], Section& section, const Token& name, Args... args)
    {
        // A name without a row changes nothing and is not reported, so a name added to a handler
        // in addBuiltInAttributes also needs a row in that handler's setter table.
        if (const auto* setter = findByName (table, name.text))
            (section.*(*setter)) (args...);
    }

    // The one-name attributes take the first value token's text; none is treated as an unknown name.
    const std::string& firstText (const std::vector<Token>& values)
    {
        // Static because the function returns a reference, which must stay valid after the call.
        static const std::string none;
        return values.empty() ? none : values.front().text;
    }

    // Returns null after a report when the arranger is of another type. A Section whose arranger
    // was set to null ends up here too, as dynamic_cast of a null pointer gives null. Callers must
    // stop in that case.
    BasicArranger* basicArrangerOf (Section& section, const Token& name)
    {
        auto* arranger = dynamic_cast<BasicArranger*> (section.getArranger());
        if (arranger == nullptr)
            reportMarkupProblem ("setting '" + name.text + "' is only supported if the Section has an arranger of type BasicArranger",
                                 name.line, false);
        return arranger;
    }

    void reportElementCount (int line, const std::string& name)
    {
        reportMarkupProblem ("invalid element count for '" + name + "'", line, true);
    }

    void reportInvalidValue (const std::string& text, const std::string& type, int line)
    {
        reportMarkupProblem ("invalid value '" + text + "' for " + type, line, true);
    }

    // The map is built on the first call rather than at program start, so it exists whenever a
    // caller reaches it. It is returned unfilled; getAttributeRegistry() does the filling.
    AttributeRegistry& registryStorage()
    {
        static AttributeRegistry registry;
        return registry;
    }

    // Creates a separate handler object for each name and destroys whatever handler the name had
    // before.
    template <typename Handler>
    void add (AttributeRegistry& registry, const std::string& name)
    {
        registry[name] = std::make_unique<Handler>();
    }

    // Works on the map it is given and must not call getAttributeRegistry(), which would find the
    // map still empty and start filling it again.
    void addBuiltInAttributes (AttributeRegistry& registry)
    {
        add<MarginAttribute> (registry, names::margin);
        add<PaddingAttribute> (registry, names::padding);
        for (const auto* name : { &names::size, &names::minSize, &names::maxSize })
            add<SizeAttribute> (registry, *name);
        for (const auto* name : { &names::relativeSize, &names::minRelativeSize, &names::maxRelativeSize })
            add<RelativeSizeAttribute> (registry, *name);
        for (const auto* name : { &names::height, &names::minHeight, &names::maxHeight, &names::width, &names::minWidth,
                                  &names::maxWidth })
            add<DimensionAttribute> (registry, *name);
        for (const auto* name : { &names::relativeHeight, &names::minRelativeHeight, &names::maxRelativeHeight,
                                  &names::relativeWidth, &names::minRelativeWidth, &names::maxRelativeWidth })
            add<RelativeDimensionAttribute> (registry, *name);
        add<JustificationAttribute> (registry, names::justification);
        add<ArrangeAttribute> (registry, names::arrange);
        add<ChildSpacerSizeAttribute> (registry, names::childSpacerSize);
        add<ChildSpacerPlacementAttribute> (registry, names::childSpacerPlacement);
        add<VisibilityAttribute> (registry, names::visibility);
    }
} // namespace

//==============================================================================
AttributeRegistry& getAttributeRegistry()
{
    auto& registry = registryStorage();
    // Emptiness is the only sign that the built-ins are missing: clearing the map brings them back
    // on the next call, while removing a single entry does not.
    if (registry.empty())
        addBuiltInAttributes (registry);
    return registry;
}

// The registry takes ownership of the handler. Using an existing name, built-in ones included,
// destroys the earlier handler, and the returned pointer is valid only until the same happens to
// this one.
Attribute* registerLayoutAttribute (const std::string& name, Attribute* handler)
{
    // Through the filled map, so that a handler registered first never hides the built-in ones.
    getAttributeRegistry()[name].reset (handler);
    return handler;
}

//==============================================================================
void MarginAttribute::apply (Section& section, const Token& name, const std::vector<Token>& values)
{
    // parseBorder accepts one, two or four numbers and yields a zero border for other counts, so a
    // bad list clears the margin instead of keeping the old one.
    section.setMargin (parseBorder (values, name.line, name.text));
}

void PaddingAttribute::apply (Section& section, const Token& name, const std::vector<Token>& values)
{
    section.setPadding (parseBorder (values, name.line, name.text));
}

void SizeAttribute::apply (Section& section, const Token& name, const std::vector<Token>& values)
{
    using Setter = Section* (Section::*) (int, int);
    // The keys are the same strings the handler is registered under, so registration and lookup
    // cannot drift apart in spelling.
    static const NamedValue<Setter> setters[] = {
        { names::size.c_str(), &Section::setSize },
        { names::minSize.c_str(), &Section::setMinSize },
        { names::maxSize.c_str(), &Section::setMaxSize },
    };
    // One number serves both directions: "size" with 100 ends in setSize (100, 100), and [100 40]
    // in setSize (100, 40). Other counts are reported and give 0 for both.
    const auto [width, height] = parseIntPair (values, name.line, name.text);
    callByName (setters, section, name, width, height);
}

void RelativeSizeAttribute::apply (Section& section, const Token& name, const std::vector<Token>& values)
{
    using Setter = Section* (Section::*) (float, float);
    static const NamedValue<Setter> setters[] = {
        { names::relativeSize.c_str(), &Section::setRelativeSize },
        { names::minRelativeSize.c_str(), &Section::setMinRelativeSize },
        { names::maxRelativeSize.c_str(), &Section::setMaxRelativeSize },
    };
    // Same pair rule as for pixel sizes, but read as floats: a single 0.5 becomes 0.5 for width
    // and height.
    const auto [width, height] = parseFloatPair (values, name.line, name.text);
    callByName (setters, section, name, width, height);
}

// Handles six names with one number each. The Section's width setters turn fit-to-content on and
// its height setters turn it off, so the order in which width and height attributes are applied
// matters.
void DimensionAttribute::apply (Section& section, const Token& name, const std::vector<Token>& values)
{
    using Setter = Section* (Section::*) (int);
    static const NamedValue<Setter> setters[] = {
        { names::width.c_str(), &Section::setWidth },
        { names::minWidth.c_str(), &Section::setMinWidth },
        { names::maxWidth.c_str(), &Section::setMaxWidth },
        { names::height.c_str(), &Section::setHeight },
        { names::minHeight.c_str(), &Section::setMinHeight },
        { names::maxHeight.c_str(), &Section::setMaxHeight },
    };
    // The value is parsed before the name is looked up, so a bad number is reported whatever the
    // name is.
    callByName (setters, section, name, parseInt (values, name.line, name.text));
}

void RelativeDimensionAttribute::apply (Section& section, const Token& name, const std::vector<Token>& values)
{
    using Setter = Section* (Section::*) (float);
    static const NamedValue<Setter> setters[] = {
        { names::relativeWidth.c_str(), &Section::setRelativeWidth },
        { names::minRelativeWidth.c_str(), &Section::setMinRelativeWidth },
        { names::maxRelativeWidth.c_str(), &Section::setMaxRelativeWidth },
        { names::relativeHeight.c_str(), &Section::setRelativeHeight },
        { names::minRelativeHeight.c_str(), &Section::setMinRelativeHeight },
        { names::maxRelativeHeight.c_str(), &Section::setMaxRelativeHeight },
    };
    // With more than one number the count is reported and the first one is used; with none the
    // fraction becomes 0.
    callByName (setters, section, name, parseFloat (values, name.line, name.text));
}

// Expects exactly one name. With several, the count is reported and the first name still applies.
void JustificationAttribute::apply (Section& section, const Token& name, const std::vector<Token>& values)
{
    if (values.size() != 1)
        reportMarkupProblem ("invalid element count for juce::Justification", name.line, true);

    const auto& text = firstText (values);
    const auto* flags = findByName (justificationNames, text);
    // An empty list was already reported as a wrong count, so it is not reported a second time as
    // an invalid value.
    if (flags == nullptr && ! values.empty())
        reportInvalidValue (text, "juce::Justification", name.line);
    // An unknown or absent name overwrites the earlier justification with 0, meaning no flags.
    section.setJustification (flags != nullptr ? *flags : 0);
}

// Follows the same steps as JustificationAttribute, with its own table and fallback.
void VisibilityAttribute::apply (Section& section, const Token& name, const std::vector<Token>& values)
{
    if (values.size() != 1)
        reportMarkupProblem ("invalid element count for tavrin::Layout::Visibility", name.line, true);

    const auto& text = firstText (values);
    const auto* value = findByName (visibilityNames, text);
    if (value == nullptr && ! values.empty())
        reportInvalidValue (text, "tavrin::Layout::Visibility", name.line);
    // Falls back to visible, so a misspelt value does not make the section disappear.
    section.setVisibility (value != nullptr ? *value : visible);
}

void ArrangeAttribute::apply (Section& section, const Token& name, const std::vector<Token>& values)
{
    // Checked before the values, so an unsuitable arranger gives one report and the values are not
    // looked at.
    auto* arranger = basicArrangerOf (section, name);
    if (arranger == nullptr)
        return;

    // Too many values are reported but the first is still used; an empty list ends here, which
    // makes the front() below valid.
    if (values.size() != 1)
        reportElementCount (name.line, name.text);
    if (values.empty())
        return;

    // An unknown word leaves the arranger's present orientation in place.
    if (const auto* orientation = findByName (orientationNames, values.front().text))
        arranger->setOrientation (*orientation);
    else
        reportInvalidValue (values.front().text, "'" + name.text + "'", name.line);
}

void ChildSpacerSizeAttribute::apply (Section& section, const Token& name, const std::vector<Token>& values)
{
    auto* arranger = basicArrangerOf (section, name);
    if (arranger == nullptr)
        return;

    // parseIntRange raises the upper end to the lower one: 8 gives 8 to 8, [4 12] gives 4 to 12,
    // and [10 5] gives 10 to 10.
    const auto [min, max] = parseIntRange (values, name.line, name.text);
    arranger->setChildSpacerSize (min, max);
    // A spacer size without any placement bit gets inBetween as a default. A placement chosen
    // earlier is kept, and a childSpacerPlacement applied later replaces the default.
    if (max > 0 && arranger->getChildSpacerPlacement() == 0)
        arranger->setChildSpacerPlacement (inBetween);
}

void ChildSpacerPlacementAttribute::apply (Section& section, const Token& name, const std::vector<Token>& values)
{
    auto* arranger = basicArrangerOf (section, name);
    if (arranger == nullptr)
        return;

    // Reported, but not a reason to stop: the loop then adds nothing and the placement is set to
    // 0.
    if (values.empty())
        reportElementCount (name.line, name.text);

    int placement = 0;
    for (const auto& value : values)
    {
        // Unknown names are reported one by one and add no bits, so the valid names beside them
        // still count.
        if (const auto* bits = findByName (placementNames, value.text))
            placement |= *bits;
        else
            reportInvalidValue (value.text, "'" + name.text + "'", name.line);
    }
    // Replaces the old placement instead of adding to it, including an inBetween that
    // ChildSpacerSizeAttribute filled in.
    arranger->setChildSpacerPlacement (placement);
}
} // namespace tavrin::Layout
