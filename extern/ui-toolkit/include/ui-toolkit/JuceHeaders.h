#pragma once

// The JUCE modules the toolkit builds on.
#include <juce_gui_basics/juce_gui_basics.h>
