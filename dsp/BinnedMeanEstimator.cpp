/*
 * Averages Y over bins of X clamped to [-1, 1], one bin per grid point, leaving bins without
 * samples as NaN, then passes the table and the smoothing to completeFit.
 */
#include "dsp/BinnedMeanEstimator.h"

#include "dsp/TableCompletion.h"

#include <algorithm>
#include <limits>

FitResult binnedMeanFit (const std::vector<double>& xn, const std::vector<double>& yn, int smoothing)
{
    std::vector<double> sums (grid::size, 0.0);
    std::vector<int> counts (grid::size, 0);
    // Only pairs present in both vectors count; the longer vector's extra samples are ignored.
    const auto n = std::min (xn.size(), yn.size());
    for (size_t i = 0; i < n; ++i)
    {
        const auto c = std::clamp (xn[i], -1.0, 1.0);
        // Truncation maps X = -1 to bin 0 and X = 1 to the last bin; the outer clamp guards
        // against rounding.
        const auto bin = std::clamp ((int) ((c + 1.0) * 0.5 * (grid::size - 1)), 0, grid::size - 1);
        sums[(size_t) bin] += yn[i];
        ++counts[(size_t) bin];
    }

    // NaN marks bins that got no sample.
    std::vector<double> values (grid::size, std::numeric_limits<double>::quiet_NaN());
    for (size_t b = 0; b < values.size(); ++b)
        if (counts[b] > 0)
            values[b] = sums[b] / counts[b];
    return completeFit (values, smoothing);
}
