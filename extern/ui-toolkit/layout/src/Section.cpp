/*
 * Implements a tree of layout areas in which a Section owns its children and its arranger, and may
 * own the component it positions. Size limits are gathered from the children upwards in
 * getSizeLimits(), while setBounds() passes areas downwards through the arranger. The setters for
 * limits, margin, padding and visibility do not lay out again; that takes setBounds() or
 * updateLayout(). Components of the whole tree are placed inside the root section's component, and
 * listener callbacks carry a component's resizing or deletion back to its section.
 */
#include "ui-toolkit/layout/Section.h"

#include "ui-toolkit/layout/BasicArranger.h"
#include "ui-toolkit/layout/LayoutMessages.h"

#include <limits>

namespace tavrin::Layout
{
namespace
{
    constexpr Orientation bothOrientations[] = { horizontal, vertical };

    // Tells whether a section has been laid out with a real size; adding or removing a child
    // triggers a new layout only then.
    bool hasArea (juce::Rectangle<int> r) noexcept { return r.getWidth() > 0 && r.getHeight() > 0; }
} // namespace

// Starts with a BasicArranger, so a new section can arrange its children without further setup.
Section::Section (const juce::String& sectionName)
    : name (sectionName),
      arranger (std::make_unique<BasicArranger>())
{
}

// The component goes first, with its listener removed, and the callbacks next, so neither can call
// back into this section while its children are destroyed.
Section::~Section()
{
    // Deleted directly rather than by its parent: leave the parent's list first.
    detachFromParent();
    detachComponent();
    layoutCallbacks.clear();
    removeAllChildren();
    arranger.reset();
}

//==============================================================================
Section* Section::addSection (const juce::String& sectionName)
{
    // The children list owns the new section; the returned pointer is for further setup only.
    return addChild (new Section (sectionName));
}

Section* Section::addChild (Section* child)
{
    // Null, a child already here, and the section itself or one of its ancestors are handed back
    // unchanged. The ancestor check keeps the tree free of cycles, which would make the walks
    // along parent endless.
    if (child == nullptr || isSelfOrAncestor (child) || child->parent == this)
        return child;

    if (child->parent != nullptr)
    {
        // The child must leave the old list before it joins this one, or two sections would own
        // it. Its components leave their old parent component as well, because setParent() moves
        // them only if the new root has a component.
        child->detachFromParent();
        child->detachSubtreeComponents();
    }

    child->setParent (this);
    children.add (child);

    if (hasArea (bounds))
        setBounds (bounds);
    return child;
}

// Deletes the child and its subtree, so pointers to them are invalid afterwards. A laid-out
// section then arranges the remaining children again.
void Section::removeChild (Section* child)
{
    if (child == nullptr)
        return;

    if (auto* c = child->getComponent())
        if (auto* owner = c->getParentComponent())
            owner->removeChildComponent (c);

    if (children.contains (child))
    {
        // Removed without deletion, with the parent link cleared, so the child's destructor does
        // not search this list again.
        children.removeObject (child, false);
        child->parent = nullptr;
        delete child;
    }

    if (hasArea (bounds))
        setBounds (bounds);
}

// Each child is out of the list and has no parent before it is destroyed at the end of its loop
// pass. Unlike removeChild(), this does not trigger a layout.
void Section::removeAllChildren()
{
    while (! children.isEmpty())
    {
        std::unique_ptr<Section> child (children.removeAndReturn (0));
        child->parent = nullptr;
    }
}

// Returns a copy of the list with plain pointers; ownership stays with this section.
juce::Array<Section*> Section::getChildren() const
{
    juce::Array<Section*> list;
    for (auto* child : children)
        list.add (child);
    return list;
}

// Takes the section out of the parent's list without deleting it, so whoever calls this becomes
// responsible for it.
void Section::detachFromParent()
{
    if (parent != nullptr)
        parent->children.removeObject (this, false);
    parent = nullptr;
}

// Removes the components from the component hierarchy only; the sections keep them, along with the
// ownership flag.
void Section::detachSubtreeComponents()
{
    if (auto* c = getComponent())
        if (auto* owner = c->getParentComponent())
            owner->removeChildComponent (c);
    for (auto* child : children)
        child->detachSubtreeComponents();
}

bool Section::isSelfOrAncestor (const Section* section) const noexcept
{
    for (auto* s = this; s != nullptr; s = s->parent)
        if (s == section)
            return true;
    return false;
}

const Section* Section::getRootSection() const noexcept
{
    auto* s = this;
    while (s->parent != nullptr)
        s = s->parent;
    return s;
}

//==============================================================================
juce::String Section::getPath() const
{
    juce::StringArray names;
    for (auto* s = this; s->parent != nullptr; s = s->parent)
        names.insert (0, s->name);
    return names.joinIntoString ("/");
}

// Reports a path that leads nowhere. The search is in resolvePath(), which stays silent because
// its recursion tries branches that may fail.
Section* Section::findSection (const juce::String& path)
{
    if (auto* found = resolvePath (path))
        return found;

    const auto suffix = parent == nullptr ? juce::String() : ", starting from '" + getPath() + "'";
    reportProblem ("tavrin::Layout::Section: path '" + path + "' could not be found" + suffix + "!");
    return nullptr;
}

// Resolves a path relative to this section: names go down, ".." goes up, and "*" searches all
// levels below. Slashes at either end are dropped, so "/a/b/" equals "a/b" and does not start at
// the root.
Section* Section::resolvePath (const juce::String& path)
{
    const auto tokens = juce::StringArray::fromTokens (path.trimCharactersAtStart ("/").trimCharactersAtEnd ("/"), "/", "");
    // An empty path means this section; it is also how the recursion ends once all names are used
    // up.
    if (tokens.isEmpty())
        return this;

    const auto first = tokens[0];
    if (tokens.size() == 2 && first == "*" && tokens[1] == name)
        return this;

    auto rest = [&tokens] (int from) { return juce::StringArray (tokens.begin() + from, tokens.size() - from).joinIntoString ("/"); };

    // Going above the root gives null.
    if (first == "..")
        return parent != nullptr ? parent->resolvePath (rest (1)) : nullptr;

    if (first == "*")
    {
        const auto wanted = tokens[1]; // empty when there is no second token
        for (auto* child : children)
        {
            // The first child with the wanted name decides: if the rest of the path fails there,
            // later siblings are not tried.
            if (child->name == wanted)
                return child->resolvePath (rest (juce::jmin (2, tokens.size())));
            // The whole path, star included, is passed on, so each branch is searched to its full
            // depth before the next sibling.
            if (auto* found = child->resolvePath (tokens.joinIntoString ("/")))
                return found;
        }
        return nullptr;
    }

    // Among children with the same name only the first is followed.
    for (auto* child : children)
        if (child->name == first)
            return child->resolvePath (rest (1));
    return nullptr;
}

//==============================================================================
juce::Component* Section::setComponent (juce::Component* newComponent, bool owned)
{
    auto* old = component.getComponent();

    // The component it already holds: keep it, never delete it.
    if (newComponent != nullptr && newComponent == old)
    {
        ownsComponent = owned;
        setParent (parent);
        updateZOrder();
        return newComponent;
    }

    // Read before releaseComponent() resets the flag, as the old component is deleted only at the
    // end.
    const auto oldWasOwned = ownsComponent;
    releaseComponent();
    component = newComponent;

    if (newComponent != nullptr)
    {
        // Placed before the listener is added, so this resize does not come back through
        // componentMovedOrResized() and start a layout.
        newComponent->setBounds (componentInsets.subtractedFrom (margin.subtractedFrom (bounds)));
        newComponent->addComponentListener (this);
        // Puts the component into the root's component, or, when this is the root, moves the
        // descendants' components into the new one. It must come before updateZOrder(), which
        // compares only components sharing a parent.
        setParent (parent);
        ownsComponent = owned;
        updateZOrder();
    }

    if (oldWasOwned)
        delete old;
    // Read back from the member, which componentBeingDeleted() clears if the new component was
    // destroyed in the meantime.
    return component.getComponent();
}

// Gives up the component without deleting it and returns it, so a caller that had ownership must
// take it over.
juce::Component* Section::releaseComponent()
{
    auto* c = component.getComponent();
    // Cleared before the component leaves its parent, so anything triggered by that already sees a
    // section without a component.
    component = nullptr;
    ownsComponent = false;
    if (c == nullptr)
        return nullptr;

    c->removeComponentListener (this);
    if (auto* owner = c->getParentComponent())
        owner->removeChildComponent (c);
    return c;
}

// Deletes the component only if it is owned; the flag has to be saved because releaseComponent()
// clears it.
void Section::detachComponent()
{
    const auto owned = ownsComponent;
    auto* c = releaseComponent();
    if (owned)
        delete c;
}

// Sets the link and brings the subtree's components under the root section's component. The
// parent's children list is not touched; addChild() fills that itself.
void Section::setParent (Section* newParent)
{
    parent = newParent;

    // All descendants' components become direct children of the root's component, however deep
    // their section is. Without a root component they stay where they are.
    if (auto* c = getComponent(); c != nullptr && parent != nullptr)
        if (auto* rootComponent = getRootSection()->getComponent(); rootComponent != nullptr && rootComponent != c
                                                                      && c->getParentComponent() != rootComponent)
            rootComponent->addAndMakeVisible (c);

    // Repeats the step for the subtree, since a new ancestor can mean a new root component.
    for (auto* child : children)
        child->setParent (this);
}

// Places a section's component behind those of its descendants, working from the leaves upwards.
// Returns the components the parent section must stay behind.
juce::Array<juce::Component*> Section::updateZOrder()
{
    juce::Array<juce::Component*> list;
    for (auto* child : children)
        list.addArray (child->updateZOrder());

    auto* own = getComponent();
    if (own == nullptr)
        return list;

    // Only siblings can be ordered against each other: descendants of a root section live inside its
    // component, and toBehind across parents is meaningless.
    if (auto* owner = own->getParentComponent())
    {
        juce::Component* backMost = nullptr;
        auto backMostIndex = std::numeric_limits<int>::max();
        for (auto* c : list)
        {
            if (c == own || c->getParentComponent() != owner)
                continue;
            const auto index = owner->getIndexOfChildComponent (c);
            // A lower child index lies further back. With descendants at 2 and 4, the one at 2 is
            // chosen, and moving behind it puts this component behind both.
            if (index < backMostIndex)
            {
                backMostIndex = index;
                backMost = c;
            }
        }
        if (backMost != nullptr)
            own->toBehind (backMost);
    }
    // The own component now lies behind its sibling descendants, so it alone represents the
    // subtree for the parent.
    return { own };
}

//==============================================================================
void Section::setVisibility (Visibility newVisibility)
{
    if (newVisibility == visibility)
        return;
    visibility = newVisibility;
    updateVisibility();
}

// The nearest section that is not visible decides, starting with this one. A hidden section inside
// a collapsed parent therefore counts as hidden.
Visibility Section::getEffectiveVisibility() const noexcept
{
    for (auto* s = this; s != nullptr; s = s->parent)
        if (s->visibility != visible)
            return s->visibility;
    return visible;
}

void Section::applyComponentVisibility()
{
    if (auto* c = getComponent())
        c->setVisible (isVisible());
}

// Goes through the whole subtree, because descendants take over the state of their ancestors.
void Section::updateVisibility()
{
    applyComponentVisibility();
    for (auto* child : children)
        child->updateVisibility();
}

//==============================================================================
void Section::setFitForLimitSetter (bool widthAlone)
{
    fitToContentWidth = fitToContentHeight = widthAlone;
}

// Stores the limit only. The fit flags are left to the callers, which set them through
// setFitForLimitSetter().
Section* Section::setLimitAndFit (Orientation orientation, bool isMax, int pixels)
{
    sizeLimits.setLimit (orientation, isMax, pixels);
    return this;
}

Section* Section::setRelativeLimitOnly (Orientation orientation, bool isMax, float fraction)
{
    sizeLimits.setRelativeLimit (orientation, isMax, fraction);
    return this;
}

// Equal minimum and maximum fix the size in both directions.
Section* Section::setSize (int width, int height)
{
    setLimitAndFit (horizontal, false, width);
    setLimitAndFit (horizontal, true, width);
    setLimitAndFit (vertical, false, height);
    setLimitAndFit (vertical, true, height);
    setFitForLimitSetter (false);
    return this;
}

Section* Section::setMinOrMaxSize (bool isMax, int width, int height)
{
    setLimitAndFit (horizontal, isMax, width);
    setLimitAndFit (vertical, isMax, height);
    setFitForLimitSetter (false);
    return this;
}

Section* Section::setMinSize (int width, int height) { return setMinOrMaxSize (false, width, height); }
Section* Section::setMaxSize (int width, int height) { return setMinOrMaxSize (true, width, height); }

// Fixes the width and turns fitting on for both directions, so the height can follow the content.
Section* Section::setWidth (int pixels)
{
    setLimitAndFit (horizontal, false, pixels);
    setLimitAndFit (horizontal, true, pixels);
    setFitForLimitSetter (true);
    return this;
}

Section* Section::setHeight (int pixels)
{
    setLimitAndFit (vertical, false, pixels);
    setLimitAndFit (vertical, true, pixels);
    setFitForLimitSetter (false);
    return this;
}

// Changes one end of one direction's range; the other end keeps its value.
Section* Section::setLimit (Orientation orientation, bool isMax, int pixels)
{
    setLimitAndFit (orientation, isMax, pixels);
    setFitForLimitSetter (orientation == horizontal);
    return this;
}

Section* Section::setMinWidth (int pixels) { return setLimit (horizontal, false, pixels); }
Section* Section::setMaxWidth (int pixels) { return setLimit (horizontal, true, pixels); }
Section* Section::setMinHeight (int pixels) { return setLimit (vertical, false, pixels); }
Section* Section::setMaxHeight (int pixels) { return setLimit (vertical, true, pixels); }

Section* Section::setMinOrMaxRelativeSize (bool isMax, float width, float height)
{
    setRelativeLimitOnly (horizontal, isMax, width);
    setRelativeLimitOnly (vertical, isMax, height);
    setFitForLimitSetter (false);
    return this;
}

Section* Section::setRelativeSize (float width, float height)
{
    setMinOrMaxRelativeSize (false, width, height);
    return setMinOrMaxRelativeSize (true, width, height);
}

Section* Section::setMinRelativeSize (float width, float height) { return setMinOrMaxRelativeSize (false, width, height); }
Section* Section::setMaxRelativeSize (float width, float height) { return setMinOrMaxRelativeSize (true, width, height); }

Section* Section::setRelativeLimit (Orientation orientation, bool isMax, float fraction)
{
    setRelativeLimitOnly (orientation, isMax, fraction);
    setFitForLimitSetter (orientation == horizontal);
    return this;
}

Section* Section::setRelativeWidth (float fraction)
{
    setRelativeLimit (horizontal, false, fraction);
    return setRelativeLimit (horizontal, true, fraction);
}

Section* Section::setRelativeHeight (float fraction)
{
    setRelativeLimit (vertical, false, fraction);
    return setRelativeLimit (vertical, true, fraction);
}

Section* Section::setMinRelativeWidth (float fraction) { return setRelativeLimit (horizontal, false, fraction); }
Section* Section::setMaxRelativeWidth (float fraction) { return setRelativeLimit (horizontal, true, fraction); }
Section* Section::setMinRelativeHeight (float fraction) { return setRelativeLimit (vertical, false, fraction); }
Section* Section::setMaxRelativeHeight (float fraction) { return setRelativeLimit (vertical, true, fraction); }

// The margin lies outside both the component and the children, whereas the padding applies only
// around the children.
Section* Section::setMargin (const juce::BorderSize<int>& newMargin)
{
    margin = newMargin;
    return this;
}

Section* Section::setPadding (const juce::BorderSize<int>& newPadding)
{
    padding = newPadding;
    return this;
}

Section* Section::setJustification (int flags)
{
    justification = flags;
    return this;
}

Section* Section::setFitToContent (bool value, Orientation orientation)
{
    (orientation == horizontal ? fitToContentWidth : fitToContentHeight) = value;
    return this;
}

Section* Section::setFitToContent (bool value)
{
    fitToContentWidth = fitToContentHeight = value;
    return this;
}

bool Section::isFittingToContent (Orientation orientation) const noexcept
{
    return orientation == horizontal ? fitToContentWidth : fitToContentHeight;
}

// Takes ownership and destroys the old arranger. With null, setBounds() no longer positions the
// children and getSizeLimits() uses only the section's own limits.
Section* Section::setArranger (ArrangerBase* newArranger)
{
    arranger.reset (newArranger);
    return this;
}

//==============================================================================
SizeLimits Section::getSizeLimits() const
{
    // A collapsed section returns before the margin is added, so the margin takes no space either.
    if (getEffectiveVisibility() == collapsed)
        return SizeLimits::makeCollapsed();

    auto result = sizeLimits;
    if ((fitToContentWidth || fitToContentHeight) && arranger != nullptr && ! children.isEmpty())
    {
        auto content = arranger->computeSizeLimits (getChildren());
        content.addBorder (padding);

        for (auto o : bothOrientations)
        {
            const auto own = sizeLimits.getRange (o);
            if (isFittingToContent (o))
            {
                // Works on a copy, so the content limits remain unchanged for the other direction.
                auto fitted = content;
                fitted.constrainRange (o, own);
                result.setLimit (o, false, fitted.getLimit (o, false), false);
                result.setLimit (o, true, fitted.getLimit (o, true), false);
            }
            else
            {
                result.setLimit (o, false, own.getStart(), true);
                result.setLimit (o, true, own.getEnd(), true);
            }
        }
    }

    // Added last, after fitting, to match setBounds(), which takes the margin off first. The
    // section's own limits thus describe the area inside the margin.
    result.addBorder (margin);
    return result;
}

// Content of 100 x 20 with a margin of 5 and a padding of 10 on all sides gives 130 x 50. Without
// children it is the present size. The position can be negative, so callers replace it.
juce::Rectangle<int> Section::getContentBounds() const
{
    juce::Rectangle<int> result (0, 0, bounds.getWidth(), bounds.getHeight());
    if (arranger != nullptr && ! children.isEmpty())
        result = margin.addedTo (arranger->getContentBounds (getChildren()));
    if (! children.isEmpty())
        result = padding.addedTo (result);
    return result;
}

juce::Rectangle<int> Section::getPreferredBounds() const
{
    return getContentBounds().withPosition (bounds.getPosition());
}

// Lays out the section and, through the arranger, its subtree. The area includes the margin.
void Section::setBounds (juce::Rectangle<int> area)
{
    if (getEffectiveVisibility() == collapsed)
    {
        // Keeps the position but no size, and leaves the component and the children as they were;
        // the callbacks still run.
        bounds = { area.getX(), area.getY(), 0, 0 };
        callLayoutCallbacks();
        return;
    }

    bounds = area;
    const auto inner = margin.subtractedFrom (area);

    if (auto* c = getComponent())
    {
        c->setVisible (isVisible());
        const auto target = componentInsets.subtractedFrom (inner);
        // Resizing the component calls back into this function through componentMovedOrResized().
        // That nested call works out the same area, finds the bounds equal and so ends the
        // recursion.
        if (c->getBounds() != target)
            c->setBounds (target);
    }

    // Padding is taken off only when there are children, in line with getContentBounds().
    if (arranger != nullptr)
        arranger->arrange (getChildren(), children.isEmpty() ? inner : padding.subtractedFrom (inner));

    // Last, so the callbacks see the new bounds and arranged children.
    callLayoutCallbacks();
}

// Reverses the subtraction in setBounds(): a 100 x 20 component with insets of 5 and a margin of
// 10 gives 130 x 50. Requires a component, as the pointer is not checked.
juce::Rectangle<int> Section::getOuterAreaOfComponent() const
{
    return margin.addedTo (componentInsets.addedTo (component->getBounds()));
}

// Lays out again from the inside: the component's present size decides if there is one, otherwise
// the content's size at the present position.
void Section::updateLayout()
{
    if (getComponent() != nullptr)
        setBounds (getOuterAreaOfComponent());
    else
        setBounds (getContentBounds().withPosition (bounds.getPosition()));
}

//==============================================================================
int Section::addLayoutCallback (LayoutCallback callback)
{
    // Ids count upwards and are not reused, so an old id cannot remove a newer callback.
    const auto id = nextLayoutCallbackId++;
    layoutCallbacks[id] = std::move (callback);
    return id;
}

void Section::removeLayoutCallback (int id)
{
    layoutCallbacks.erase (id);
}

void Section::callLayoutCallbacks()
{
    // Callbacks may add or remove callbacks while they run, so the loop goes over a copy of the
    // ids. One removed meanwhile is skipped; one added waits for the next layout.
    std::vector<int> ids;
    for (auto& entry : layoutCallbacks)
        ids.push_back (entry.first);

    for (auto id : ids)
    {
        const auto found = layoutCallbacks.find (id);
        if (found == layoutCallbacks.end())
            continue;
        // A copy, so a callback that removes itself does not destroy the function that is still
        // running.
        auto callback = found->second;
        if (callback)
            callback (*this);
    }
}

//==============================================================================
void Section::componentMovedOrResized (juce::Component& c, bool, bool wasResized)
{
    // Follows size changes made from outside, for example by the component's owner. Pure moves are
    // ignored.
    if (wasResized && &c == getComponent())
        setBounds (getOuterAreaOfComponent());
}

void Section::componentParentHierarchyChanged (juce::Component& c)
{
    // addAndMakeVisible() in setParent() shows the component, so the section's own visibility is
    // applied again once it has a parent.
    if (&c == getComponent() && c.getParentComponent() != nullptr)
        c.setVisible (isVisible());
}

void Section::componentBeingDeleted (juce::Component& c)
{
    if (&c != getComponent())
        return;
    c.removeComponentListener (this);
    // The component is already being destroyed by someone else, so ownership is dropped to prevent
    // a second delete.
    ownsComponent = false;
    component = nullptr;
}
} // namespace tavrin::Layout
