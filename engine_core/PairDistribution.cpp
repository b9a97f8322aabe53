/*
 * Bins X/Y pairs given in table units. The count grid drops points outside its range, while the
 * residual profile clamps them into its end bins.
 */
#include "engine_core/PairDistribution.h"

#include <algorithm>

void DensityGrid::add (double x, double y)
{
    const auto column = (int) ((x + 1.0) * 0.5 * columns), row = (int) ((y / yRange + 1.0) * 0.5 * rows);
    if (column >= 0 && column < columns && row >= 0 && row < rows)
        counts[(size_t) (row * columns + column)] += 1.0;
}

void ResidualProfile::add (double x, double residual)
{
    const auto b = (size_t) std::clamp ((int) ((x + 1.0) * 0.5 * bins), 0, bins - 1);
    // The first residual in a bin sets that bin's minimum and maximum, because both vectors start
    // at zero.
    minimum[b] = count[b] > 0.0 ? std::min (minimum[b], residual) : residual;
    maximum[b] = count[b] > 0.0 ? std::max (maximum[b], residual) : residual;
    count[b] += 1.0;
    sum[b] += residual;
    squares[b] += residual * residual;
}
