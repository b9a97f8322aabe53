/*
 * Turns a grid with NaN gaps into a full table and a smoothed copy. finishTable finds the first
 * and last values, fills each gap between them along a straight line, then extends the ends with
 * the slope of the two outermost points; a grid with no value becomes zeros, and one with a single
 * value becomes that value throughout.
 */
#include "dsp/TableCompletion.h"

#include "dsp/Smoothing.h"

#include <algorithm>
#include <cmath>

namespace
{
// Each gap is filled one point at a time toward the next value j; for 0, NaN, NaN, 3 this gives 1,
// then 1 + (3 - 1) / 2 = 2. The search for j stops because last holds a value.
void fillInteriorGaps (std::vector<double>& v, int first, int last)
{
    for (int i = first + 1; i < last; ++i)
    {
        if (! std::isnan (v[(size_t) i]))
            continue;
        auto j = i + 1;
        while (std::isnan (v[(size_t) j]))
            ++j;
        v[(size_t) i] = v[(size_t) i - 1] + (v[(size_t) j] - v[(size_t) i - 1]) / (j - i + 1);
    }
}

void extrapolateEdges (std::vector<double>& v, int first, int last)
{
    const auto n = (int) v.size();
    // Interior gaps are already filled, so first + 1 has a value whenever first < last; with v[2]
    // = 5 and v[3] = 6, v[0] becomes 3.
    const auto left = (first + 1 < n && ! std::isnan (v[(size_t) first + 1])) ? v[(size_t) first + 1] - v[(size_t) first] : 0.0;
    for (int i = 0; i < first; ++i)
        v[(size_t) i] = v[(size_t) first] + (i - first) * left;

    const auto right = (last >= 1 && ! std::isnan (v[(size_t) last - 1])) ? v[(size_t) last] - v[(size_t) last - 1] : 0.0;
    for (int i = last + 1; i < n; ++i)
        v[(size_t) i] = v[(size_t) last] + (i - last) * right;
}
} // namespace

std::vector<double> finishTable (std::vector<double> g)
{
    const auto n = (int) g.size();
    int first = -1, last = -1;
    for (int i = 0; i < n; ++i)
        if (! std::isnan (g[(size_t) i]))
        {
            if (first < 0)
                first = i;
            last = i;
        }

    if (first < 0)
        return std::vector<double> (g.size(), 0.0);
    if (first == last)
        return std::vector<double> (g.size(), g[(size_t) first]);

    fillInteriorGaps (g, first, last);
    extrapolateEdges (g, first, last);
    return g;
}

FitResult completeFit (const std::vector<double>& grid, int smoothing)
{
    FitResult result;
    result.bins = finishTable (grid);
    result.smoothedBins = smoothTransferFunction (result.bins, smoothing);
    result.valid = true;
    return result;
}

bool holdsNoValue (const std::vector<double>& grid)
{
    // An empty grid also counts as holding no value.
    return std::all_of (grid.begin(), grid.end(), [] (double v) { return std::isnan (v); });
}
