#pragma once

#include <optional>
#include <vector>

// Both signals scaled to a peak of 1, the form the plug-in's estimators fit.
std::vector<double> normaliseToPeak (const std::vector<double>& v);

struct NormalisedPairs
{
    std::vector<double> x, y;
};

// A misbehaving host or device can deliver NaN or infinite samples; they must
// never reach a published table, so such pairs are dropped before scaling.
// Nothing when a signal is silent or the lengths differ.
std::optional<NormalisedPairs> normalisedFinitePairs (const std::vector<double>& x, const std::vector<double>& y);
