#pragma once

#include <algorithm>

// How far Y lags X, in samples (negative when Y leads): one number where the
// plug-in has two latencies, X's and Y's, each 0 or more and one of them 0.
struct SignedDelay
{
    double samples = 0.0;

    double latencyX() const noexcept { return std::max (0.0, samples); } // X delayed by this, when Y lags
    double latencyY() const noexcept { return std::max (0.0, -samples); } // Y delayed by this, when Y leads
};
