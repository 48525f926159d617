#include "TalvoSplitLookAndFeel.h"

TalvoSplitLookAndFeel::TalvoSplitLookAndFeel() = default;
TalvoSplitLookAndFeel::~TalvoSplitLookAndFeel() = default;
