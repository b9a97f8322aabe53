/*
 * Compares loaded curves two by two. For every pair i < j it may first scale the second table by
 * the least-squares gain onto the first. It then keeps the difference at each point, the largest
 * absolute difference, the RMS difference, and whether that largest one is within the tolerance.
 * allWithinTolerance asks whether every pair passed.
 */
#include "engine_core/CurveComparison.h"

#include <algorithm>
#include <cmath>

bool CurveComparison::allWithinTolerance() const
{
    return std::all_of (pairs.begin(), pairs.end(), [] (const CurveDifference& d) { return d.withinTolerance; });
}

CurveComparison compareCurves (std::vector<LoadedCurve> curves, bool matchGain, double tolerance)
{
    CurveComparison comparison { std::move (curves), {}, matchGain, tolerance };
    const auto& c = comparison.curves;
    for (int i = 0; i < (int) c.size(); ++i)
        for (int j = i + 1; j < (int) c.size(); ++j)
        {
            // b is read at a's indices, so each later table needs at least as many entries as the
            // earlier one.
            const auto &a = c[(size_t) i].table, &b = c[(size_t) j].table;
            CurveDifference d { i, j };
            if (matchGain)
            {
                double cross = 0.0, squares = 0.0;
                for (size_t k = 0; k < a.size(); ++k)
                {
                    cross += a[k] * b[k];
                    squares += b[k] * b[k];
                }
                // The gain g minimises the sum of (b*g - a)^2, so g = sum(a*b) / sum(b*b); a =
                // {1,2} and b = {2,4} give 10/20 = 0.5. An all-zero second table keeps a gain of
                // 1.
                d.gain = squares > 0.0 ? cross / squares : 1.0;
            }
            d.difference.resize (a.size());
            double squares = 0.0;
            for (size_t k = 0; k < a.size(); ++k)
            {
                d.difference[k] = b[k] * d.gain - a[k];
                d.maxDifference = std::max (d.maxDifference, std::abs (d.difference[k]));
                squares += d.difference[k] * d.difference[k];
            }
            d.rmsDifference = std::sqrt (squares / (double) a.size());
            // Only the largest difference decides; the RMS is reported but never tested.
            d.withinTolerance = d.maxDifference <= tolerance;
            comparison.pairs.push_back (std::move (d));
        }
    return comparison;
}
