/*
 * Splits a delay into whole samples and a fraction, then streams Y paired with X shifted back by
 * that delay. The constructor narrows the window so that X stays inside the recording, keeping a
 * margin at each end when the delay has a fraction. forEachBlock reads blocks of up to 65536
 * samples in the whole-sample case, or of the shift's maximum block otherwise, and passes each
 * block to the visitor. recordedXPeak scans the raw X that lies under the pairs.
 */
#include "engine/AlignedPairs.h"

#include "dsp/BandLimitedDelay.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

AlignedPairs::AlignedPairs (const CaptureSource& s, juce::int64 windowStart, juce::int64 windowEnd, double delay) : source (s)
{
    // floor rounds towards minus infinity: a delay of 3.25 gives whole 3 and fraction 0.25, and
    // -1.5 gives whole -2 and fraction 0.5.
    whole = (juce::int64) std::floor (delay);
    fraction = delay - (double) whole;
    // Fractions this small take the exact whole-sample path instead of the filter.
    if (fraction < 1.0e-9)
        fraction = 0.0;
    // X is needed at n - whole, and a fraction needs X around it: pairs so
    // near the recording's ends that much of the filter would meet silence
    // are left out.
    const auto before = fraction > 0.0 ? edgeMargin : 0, after = fraction > 0.0 ? edgeMargin : 0;
    // With a window of 0 to 1000, a length of 1000 and a delay of 3.25: first = 3 + 256 = 259 and
    // last = 1000 + 3 - 256 = 747. A delay of exactly 3 gives 3 and 1000.
    first = std::max ({ windowStart, (juce::int64) 0, whole + before });
    last = std::min ({ windowEnd, source.length(), source.length() + whole - after });
    // A window left with no pairs gets size 0 instead of a negative size.
    last = std::max (first, last);
}

void AlignedPairs::forEachBlock (const PairVisitor& visit) const
{
    if (fraction == 0.0)
    {
        constexpr int block = 1 << 16;
        std::vector<double> x ((size_t) block), y ((size_t) block);
        for (auto n = first; n < last; n += block)
        {
            const auto count = (int) std::min<juce::int64> (block, last - n);
            source.readY (n, count, y.data());
            source.readX (n - whole, count, x.data());
            visit (x.data(), y.data(), (size_t) count);
        }
        return;
    }
    BandLimitedDelay shift (fraction);
    const auto block = (int) shift.maximumBlock();
    constexpr auto half = BandLimitedDelay::halfLength;
    std::vector<double> x ((size_t) block + 2 * half), y ((size_t) block), xAligned ((size_t) block);
    for (auto n = first; n < last; n += block)
    {
        const auto count = (int) std::min<juce::int64> (block, last - n);
        source.readY (n, count, y.data());
        // Half a filter length of extra X is read on each side, which the band-limited shift needs
        // around every output sample.
        source.readX (n - whole - half, count + 2 * half, x.data());
        shift.apply (x.data(), (size_t) count, xAligned.data());
        visit (xAligned.data(), y.data(), (size_t) count);
    }
}

double AlignedPairs::recordedXPeak() const
{
    if (fraction == 0.0)
        return std::numeric_limits<double>::infinity(); // the pairs' X are the recorded samples
    // One more sample on each side covers the two recorded neighbours a fractional shift lies
    // between.
    const auto from = std::max<juce::int64> (0, first - whole - 1), to = std::min (source.length(), last - whole + 1);
    constexpr int block = 1 << 16;
    std::vector<double> x ((size_t) block);
    double peak = 0.0;
    for (auto n = from; n < to; n += block)
    {
        const auto count = (int) std::min<juce::int64> (block, to - n);
        source.readX (n, count, x.data());
        for (int i = 0; i < count; ++i)
            if (std::isfinite (x[(size_t) i]))
                peak = std::max (peak, std::abs (x[(size_t) i]));
    }
    return peak;
}
