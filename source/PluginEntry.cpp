#include "TalvoSplitProcessor.h"

// The framework's plug-in clients create every instance through this.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new TalvoSplitProcessor(); }
