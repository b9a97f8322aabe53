#pragma once

#include "dsp/FitResult.h"

#include <vector>

// The last resort of the plug-in's estimators: the mean of Y in each grid
// point's bin, where neither sweeps nor local fits find a value.
FitResult binnedMeanFit (const std::vector<double>& xn, const std::vector<double>& yn, int smoothing);
