#pragma once

#include "dsp/CaptureAlignment.h"
#include "dsp/EstimatorCatalogue.h"
#include "engine_core/CaptureJudgement.h"

#include <vector>

struct FreezeRequest
{
    int length = 0;                        // the newest pairs taken
    double latencyX = 0.0, latencyY = 0.0; // delays of X and of Y, in samples
    int smoothing = 50;
    CaptureAlgorithm algorithm = pluginDefaultAlgorithm;
};

struct FrozenFit
{
    AlignedCapture pairs; // empty when the latencies leave none
    FitResult fit;
};

// A freeze, as the plug-in's refit thread and the command's --length take it:
// the newest pairs of a capture aligned, fitted and smoothed.
FrozenFit fitFreeze (const std::vector<double>& x, const std::vector<double>& y, const FreezeRequest&);

// The plug-in's verdict on it; the command judges its freezes with its own.
CaptureVerdict judgeFreeze (const FrozenFit&, CaptureAlgorithm);
