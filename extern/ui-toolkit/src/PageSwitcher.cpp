/*
 * Keeps a list of keyed pages and puts the chosen one into the layout section called "Content";
 * pages are not owned through the stored pointers.
 */
#include "ui-toolkit/PageSwitcher.h"

namespace tavrin
{
PageSwitcher::PageSwitcher (juce::Component* host)
    : layoutRoot (host, true)
{
}

void PageSwitcher::addPage (const void* key, juce::Component* content)
{
    pages.push_back ({ key, content });
}

void PageSwitcher::showPage (int index)
{
    if (index < 0 || index >= (int) pages.size())
        return;

    currentPage = index;

    if (auto* contentRoot = layoutRoot.getContentRoot())
        if (auto* section = contentRoot->findSection ("Content"))
            section->setComponent (pages[(size_t) index].content, false);
}

void PageSwitcher::showPageFor (const void* key)
{
    // The search does not stop at a match, so with duplicate keys the page added last stays
    // visible.
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i].key == key)
            showPage ((int) i);
}
} // namespace tavrin
