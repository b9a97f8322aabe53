/*
 * Scales each signal so its largest absolute value becomes 1, and builds such pairs after dropping
 * any pair with a non-finite member. A signal whose peak is zero yields an empty vector, which the
 * pair builder turns into no result.
 */
#include "dsp/PeakNormalisation.h"

#include <algorithm>
#include <cmath>

std::vector<double> normaliseToPeak (const std::vector<double>& v)
{
    double peak = 0.0;
    for (auto value : v)
        peak = std::max (peak, std::abs (value));
    // An empty or all-zero input has a zero peak; returning empty rather than dividing marks it as
    // silent.
    if (peak == 0.0)
        return {};

    std::vector<double> out (v.size());
    for (size_t i = 0; i < v.size(); ++i)
        out[i] = v[i] / peak;
    return out;
}

std::optional<NormalisedPairs> normalisedFinitePairs (const std::vector<double>& x, const std::vector<double>& y)
{
    if (x.size() != y.size())
        return std::nullopt;
    std::vector<double> finiteX, finiteY;
    finiteX.reserve (x.size());
    finiteY.reserve (y.size());
    for (size_t i = 0; i < x.size(); ++i)
        if (std::isfinite (x[i]) && std::isfinite (y[i]))
        {
            finiteX.push_back (x[i]);
            finiteY.push_back (y[i]);
        }
    NormalisedPairs pairs { normaliseToPeak (finiteX), normaliseToPeak (finiteY) };
    // Also catches the case where every pair was non-finite, since both filtered vectors are then
    // empty.
    if (pairs.x.empty() || pairs.y.empty())
        return std::nullopt;
    return pairs;
}
