/*
 * Measures a take's levels in dBFS. It takes the peak of everything sent; the peak and RMS of the
 * return and the peak of the reference from the signal's start to the recorded end; and the
 * return's noise floor from the later part of the pre-roll. Both helpers skip non-finite samples.
 */
#include "tools/capture/TakeLevels.h"

#include <algorithm>
#include <cmath>

namespace
{
double peakOf (const std::vector<float>& v, std::size_t from, std::size_t to)
{
    double peak = 0.0;
    // The end is clamped to the vector's size. An empty range gives 0, which is -240 dBFS.
    for (auto i = from; i < std::min (to, v.size()); ++i)
        if (std::isfinite (v[i]))
            peak = std::max (peak, (double) std::abs (v[i]));
    return peak;
}

double rmsOf (const std::vector<float>& v, std::size_t from, std::size_t to)
{
    to = std::min (to, v.size());
    if (to <= from)
        return 0.0;
    double sum = 0.0;
    for (auto i = from; i < to; ++i)
        if (std::isfinite (v[i]))
            sum += (double) v[i] * v[i];
    // Skipped non-finite samples still count in the divisor.
    return std::sqrt (sum / (double) (to - from));
}
} // namespace

// The floor of 1e-12 makes silence -240 dBFS instead of minus infinity.
double toDbfs (double amplitude) { return 20.0 * std::log10 (std::max (amplitude, 1.0e-12)); }

TakeLevels measureTakeLevels (const std::vector<float>& played, const std::vector<float>& returned, const std::vector<float>& reference,
                              std::size_t preroll, std::size_t recorded)
{
    TakeLevels l;
    l.sendPeak = toDbfs (peakOf (played, 0, played.size()));
    l.returnPeak = toDbfs (peakOf (returned, preroll, recorded));
    l.returnRms = toDbfs (rmsOf (returned, preroll, recorded));
    const auto end = std::min (recorded, returned.size());
    // This is true only when at least one sample follows the pre-roll and none of them is finite.
    l.returnAllNonFinite = end > preroll && std::none_of (returned.begin() + (std::ptrdiff_t) preroll, returned.begin() + (std::ptrdiff_t) end,
                                                          [] (float v) { return std::isfinite (v); });
    if (! reference.empty())
        l.referencePeak = toDbfs (peakOf (reference, preroll, recorded));
    // The first fifth of the pre-roll is left to what starting the device stirs up.
    const auto quietFrom = preroll / 5;
    // For example, a pre-roll of 48000 measures samples 9600 to 48000. The span must exceed 64
    // samples, or noiseFloor stays empty.
    if (std::min (preroll, recorded) > quietFrom + 64)
        l.noiseFloor = toDbfs (rmsOf (returned, quietFrom, std::min (preroll, recorded)));
    return l;
}
