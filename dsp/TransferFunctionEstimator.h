#pragma once

#include "dsp/EstimatorCatalogue.h"
#include "dsp/FitResult.h"

#include <vector>

// Entry point of the estimators: the catalogue's estimator for the algorithm,
// which drops non-finite pairs, normalises, fits onto the grid, finishes and
// smooths the table. Pure; no shared state. Nothing when the lengths differ.
FitResult estimateTransferFunction (const std::vector<double>& x, const std::vector<double>& y, int smoothing,
                                    CaptureAlgorithm algorithm);
