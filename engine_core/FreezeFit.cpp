/*
 * Fits and judges a freeze. fitFreeze aligns the newest pairs, and fits them only when the
 * alignment leaves some. judgeFreeze hands that result to judgeCapture.
 */
#include "engine_core/FreezeFit.h"

#include "dsp/TransferFunctionEstimator.h"

FrozenFit fitFreeze (const std::vector<double>& x, const std::vector<double>& y, const FreezeRequest& r)
{
    FrozenFit frozen;
    frozen.pairs = alignCapture (x, y, r.length, r.latencyX, r.latencyY);
    if (! frozen.pairs.x.empty())
        frozen.fit = estimateTransferFunction (frozen.pairs.x, frozen.pairs.y, r.smoothing, r.algorithm);
    return frozen;
}

CaptureVerdict judgeFreeze (const FrozenFit& frozen, CaptureAlgorithm algorithm)
{
    if (frozen.pairs.x.empty())
        return {};
    // Any estimator that is not on the recording path counts as one made for sine sweeps.
    return judgeCapture (frozen.pairs.x, frozen.pairs.y, frozen.fit, ! estimatorEntry (algorithm).recordingPath);
}
