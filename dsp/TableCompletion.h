#pragma once

#include "dsp/FitResult.h"

#include <vector>

// What every estimator does with its grid: the gaps filled, smoothed, valid.

// Fills interior NaN runs with straight lines and extrapolates both edges with
// the slope of their outermost two numbers.
std::vector<double> finishTable (std::vector<double> grid);

FitResult completeFit (const std::vector<double>& grid, int smoothing);

// An estimator that found no value anywhere hands over to its fallback.
bool holdsNoValue (const std::vector<double>& grid);
