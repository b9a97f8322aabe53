#pragma once

#include "dsp/EstimatorCatalogue.h"
#include "dsp/FitResult.h"

#include <vector>

// Entry point of the estimators: normalises both signals to a peak of 1, drops
// non-finite pairs, runs the estimator asked for (the plug-in's with their
// fallbacks) onto the 16384-point grid, finishes and smooths the table. Pure;
// no shared state.
FitResult estimateTransferFunction (const std::vector<double>& x, const std::vector<double>& y, int smoothing,
                                    CaptureAlgorithm algorithm);

std::vector<double> normaliseToPeak (const std::vector<double>& v);

FitResult binnedMeanFit (const std::vector<double>& xn, const std::vector<double>& yn, int smoothing);
