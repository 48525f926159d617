#pragma once

#include "nn-dispatcher/tvrPredictionEngine.h"

namespace tavrin::NNPredictionDispatcher::v2::_onnx
{
// What the engine sets on the runtime's session options for a set of engine options.
struct tvrSessionSettings
{
    int logSeverity;
    bool appendXnnpack;
    int intraOpThreads;
    int interOpThreads;
    // Idle pool threads sleep instead of spinning: between the per-hop inferences a spinning pool
    // would burn several cores per plug-in instance.
    bool allowSpinning;
};

TVR_NN_INTERNAL tvrSessionSettings makeSessionSettings (const tvrPredictionEngine::Options& options);
} // namespace tavrin::NNPredictionDispatcher::v2::_onnx
