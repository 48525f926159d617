#pragma once

#include "ui-toolkit/layout/LayoutRoot.h"

#include <vector>

namespace tavrin
{
// Shows one of several pages in the section "Content" of a layout over a host component. The pages
// stay with their owner: a page that is switched away is only taken out of the layout. Message thread
// only.
class PageSwitcher
{
public:
    struct Page
    {
        const void* key;
        juce::Component* content;
    };

    explicit PageSwitcher (juce::Component* host = nullptr);

    void addPage (const void* key, juce::Component* content);

    // Ignored for an index outside the pages.
    void showPage (int index);
    // Shows, in page order, every page with that key: the last one stays.
    void showPageFor (const void* key);

    int getCurrentPageIndex() const noexcept { return currentPage; }
    int getNumPages() const noexcept { return (int) pages.size(); }
    Layout::LayoutRoot& getLayoutRoot() noexcept { return layoutRoot; }

private:
    std::vector<Page> pages;
    int currentPage = 0;
    Layout::LayoutRoot layoutRoot;

    JUCE_DECLARE_NON_COPYABLE (PageSwitcher)
};
} // namespace tavrin
