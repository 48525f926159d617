#pragma once

#include <juce_core/juce_core.h>

// An editor size as it is stored: the content width in design units (the design is 518 x 605) and the
// factor from design units to pixels. Its text form, "<width>|<scale>", is the one persisted format,
// used by the instance state and by the per-user settings alike.
struct EditorSpec
{
    int width = 518;
    float scale = 1.0f;

    // Never fails: a value of any other shape reads as {0, 1}, and a partly numeric field as its
    // numeric prefix. The editor's bounds constrainer turns 0 into its minimum size.
    static EditorSpec fromVar (const juce::var& value);

    // The width, "|" and the scale with six significant digits ("518|1", "600|1.15702").
    static juce::var toVar (const EditorSpec& spec);

    bool operator== (const EditorSpec& other) const { return width == other.width && scale == other.scale; }
    bool operator!= (const EditorSpec& other) const { return ! operator== (other); }
};

// A stored size made safe to apply: a width of 0 to 8192 design units, a finite scale of 0.1 to 8 and at
// most 8192 pixels across; other values are clamped. A non-finite or non-positive scale becomes 0, which
// the editor applies as its minimum size, as it does a width of 0.
EditorSpec limitEditorSpec (EditorSpec spec);
