/*
 * Hands the pairs to the catalogue's estimator for the algorithm, or an empty result when their
 * lengths differ.
 */
#include "dsp/TransferFunctionEstimator.h"

FitResult estimateTransferFunction (const std::vector<double>& x, const std::vector<double>& y, int smoothing,
                                    CaptureAlgorithm algorithm)
{
    if (x.size() != y.size())
        return {};
    return estimatorEntry (algorithm).estimate (x, y, smoothing);
}
