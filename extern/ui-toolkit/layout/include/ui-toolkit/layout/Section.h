#pragma once

#include "ui-toolkit/layout/ArrangerBase.h"
#include "ui-toolkit/layout/Markup.h"
#include "ui-toolkit/layout/SizeLimits.h"

#include <functional>
#include <map>
#include <memory>

namespace tavrin::Layout
{
// One node of a layout tree: owns its child sections and its arranger, may show one component (owned
// when told so), carries size limits, padding, margin and a justification. Every component shown by a
// section of the tree is a direct child of the root section's component, and all bounds are relative to
// that component. A layout pass runs when the section's own component is resized, or on setBounds or
// updateLayout. Message thread only.
class Section : public juce::ComponentListener
{
public:
    using LayoutCallback = std::function<void (Section&)>;

    explicit Section (const juce::String& name);
    ~Section() override;

    // Tree. A child taken from another parent leaves that parent first.
    Section* addSection (const juce::String& name);
    Section* addChild (Section* child);
    void removeChild (Section* child);
    void removeAllChildren();
    juce::Array<Section*> getChildren() const;
    Section* getParent() const noexcept { return parent; }
    const juce::String& getName() const noexcept { return name; }

    // Paths: names below the root joined by "/"; ".." is the parent, "*" searches at any depth.
    Section* findSection (const juce::String& path);
    juce::String getPath() const;

    // Adds the sections of a markup text below this one, applies their attributes and lays out again.
    // Problems are reported line by line and skipped; the tree keeps what could be read.
    void applyMarkup (const std::string& markup, const Constants& constants);
    void applyMarkup (const juce::String& markup);

    // Component.
    juce::Component* setComponent (juce::Component* newComponent, bool owned);
    juce::Component* setComponent (juce::Component* newComponent) { return setComponent (newComponent, false); }
    juce::Component* releaseComponent();
    juce::Component* getComponent() const noexcept { return component.getComponent(); }
    bool isComponentOwned() const noexcept { return ownsComponent; }

    // Visibility: reaches the components at once, space only with the next layout pass.
    void setVisibility (Visibility newVisibility);
    Visibility getVisibility() const noexcept { return visibility; }
    Visibility getEffectiveVisibility() const noexcept;
    bool isVisible() const noexcept { return getEffectiveVisibility() == visible; }

    // Limits and geometry; no setter starts a layout pass.
    Section* setSize (int width, int height);
    Section* setMinSize (int width, int height);
    Section* setMaxSize (int width, int height);
    Section* setMinOrMaxSize (bool isMax, int width, int height);
    Section* setWidth (int pixels);
    Section* setHeight (int pixels);
    Section* setMinWidth (int pixels);
    Section* setMaxWidth (int pixels);
    Section* setMinHeight (int pixels);
    Section* setMaxHeight (int pixels);
    Section* setLimit (Orientation orientation, bool isMax, int pixels);
    Section* setRelativeSize (float width, float height);
    Section* setMinRelativeSize (float width, float height);
    Section* setMaxRelativeSize (float width, float height);
    Section* setMinOrMaxRelativeSize (bool isMax, float width, float height);
    Section* setRelativeWidth (float fraction);
    Section* setRelativeHeight (float fraction);
    Section* setMinRelativeWidth (float fraction);
    Section* setMaxRelativeWidth (float fraction);
    Section* setMinRelativeHeight (float fraction);
    Section* setMaxRelativeHeight (float fraction);
    Section* setRelativeLimit (Orientation orientation, bool isMax, float fraction);
    Section* setMargin (const juce::BorderSize<int>& newMargin);
    Section* setPadding (const juce::BorderSize<int>& newPadding);
    Section* setJustification (int flags);
    int getJustification() const noexcept { return justification; }
    Section* setFitToContent (bool value, Orientation orientation);
    Section* setFitToContent (bool value);
    bool isFittingToContent (Orientation orientation) const noexcept;
    Section* setArranger (ArrangerBase* newArranger);
    ArrangerBase* getArranger() const noexcept { return arranger.get(); }

    const SizeLimits& getOwnSizeLimits() const noexcept { return sizeLimits; }
    const juce::BorderSize<int>& getMargin() const noexcept { return margin; }
    const juce::BorderSize<int>& getPadding() const noexcept { return padding; }
    juce::Rectangle<int> getBounds() const noexcept { return bounds; }

    // Layout pass.
    void setBounds (juce::Rectangle<int> area);
    void updateLayout();
    SizeLimits getSizeLimits() const;
    juce::Rectangle<int> getContentBounds() const;
    juce::Rectangle<int> getPreferredBounds() const;

    // Relative limits, resolved only while the parent's arranger runs.
    void applyRelativeLimits (juce::Rectangle<int> area) noexcept { sizeLimits.applyRelativeLimits (area); }
    void restoreAbsoluteLimits() noexcept { sizeLimits.restoreAbsoluteLimits(); }
    bool hasRelativeLimits (Orientation orientation) const noexcept { return sizeLimits.hasRelativeLimits (orientation); }

    // Called after every layout pass, in the order added.
    int addLayoutCallback (LayoutCallback callback);
    void removeLayoutCallback (int id);

    void componentMovedOrResized (juce::Component& c, bool wasMoved, bool wasResized) override;
    void componentParentHierarchyChanged (juce::Component& c) override;
    void componentBeingDeleted (juce::Component& c) override;

private:
    void setParent (Section* newParent);
    void detachFromParent();
    void detachSubtreeComponents();
    void detachComponent();
    juce::Array<juce::Component*> updateZOrder();
    void updateVisibility();
    void applyComponentVisibility();
    void callLayoutCallbacks();
    bool isSelfOrAncestor (const Section* section) const noexcept;
    const Section* getRootSection() const noexcept;
    Section* resolvePath (const juce::String& path);
    juce::Rectangle<int> getOuterAreaOfComponent() const;
    Section* setLimitAndFit (Orientation orientation, bool isMax, int pixels);
    Section* setRelativeLimitOnly (Orientation orientation, bool isMax, float fraction);
    void setFitForLimitSetter (bool widthAlone);

    juce::String name;
    SizeLimits sizeLimits;
    juce::BorderSize<int> padding;
    juce::BorderSize<int> margin;
    juce::Rectangle<int> bounds;
    std::unique_ptr<ArrangerBase> arranger;
    int justification = juce::Justification::centred;
    bool fitToContentWidth = true, fitToContentHeight = true;
    Visibility visibility = visible;
    Section* parent = nullptr;
    juce::OwnedArray<Section> children;
    juce::Component::SafePointer<juce::Component> component;
    juce::BorderSize<int> componentInsets;
    bool ownsComponent = false;
    int nextLayoutCallbackId = 0;
    std::map<int, LayoutCallback> layoutCallbacks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Section)
};
} // namespace tavrin::Layout
