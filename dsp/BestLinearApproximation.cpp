/*
 * Builds a best linear approximation from a periodic multisine recording and judges it.
 * periodicRecords reads each realisation at each level through the PairReader, averages the
 * spectra of its steady periods, turns Y's phase by `advance` and estimates the noise of that mean
 * from the spread between periods. estimateBla divides Y by X in each excited bin and averages
 * over realisations, keeping their spread as totalVariance. The remaining functions rank the
 * levels by that spread, find the level with the largest share of noise, and measure how far each
 * level's shape departs from the surest level once a complex gain is removed.
 */
#include "dsp/BestLinearApproximation.h"

#include "dsp/RealFft.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <numbers>

namespace
{
PeriodicRecord recordOf (const MultisineLayout& layout, const PairReader& read, size_t blockStart, RealFft& fft, double advance)
{
    const auto n = layout.period, bins = n / 2 + 1;
    // p starts at 1, so the first period of each block is never read: steady = periodsEach - 1
    // periods are averaged, for example 3 of 4.
    const auto steady = layout.periodsEach - 1;
    PeriodicRecord r { std::vector<std::complex<double>> (bins), std::vector<std::complex<double>> (bins), std::vector<double> (bins) };
    std::vector<double> x (n), y (n), ySquares (bins);
    for (int p = 1; p < layout.periodsEach; ++p)
    {
        read (blockStart + (size_t) p * n, n, x.data(), y.data());
        const auto xs = fft.forward (x), ys = fft.forward (y);
        for (size_t k = 0; k < bins; ++k)
        {
            r.x[k] += xs[k] / (double) steady;
            r.y[k] += ys[k] / (double) steady;
            // The squares are taken before the phase turn, but a unit phasor leaves the norm
            // unchanged, so the subtraction below still matches.
            ySquares[k] += std::norm (ys[k]);
        }
    }
    for (size_t k = 0; k < bins; ++k)
    {
        // Y moves, not X: the curve acts on X's own samples, which a
        // fractional shift would replace by values between them.
        r.y[k] *= std::polar (1.0, 2.0 * std::numbers::pi * (double) k * advance / (double) n);
        // The sample variance of the periods, then of their mean.
        const auto spread = steady > 1 ? std::max (0.0, ySquares[k] - steady * std::norm (r.y[k])) / (steady - 1) : 0.0;
        r.yNoiseVariance[k] = spread / steady;
    }
    return r;
}
} // namespace

MultisineRecords periodicRecords (const MultisineLayout& layout, const PairReader& read, double advance)
{
    RealFft fft (layout.period);
    MultisineRecords records (layout.levelsDb.size());
    for (int level = 0; level < (int) records.size(); ++level)
        for (int r = 0; r < layout.realisations; ++r)
            records[(size_t) level].push_back (recordOf (layout, read, layout.blockStart (level, r), fft, advance));
    return records;
}

BestLinearApproximation estimateBla (const MultisineLayout& layout, const MultisineRecords& records)
{
    BestLinearApproximation bla;
    for (auto k = layout.firstBin; k <= layout.lastBin; ++k)
        bla.frequencies.push_back ((double) k / (double) layout.period);
    // Only the first realisations - 1 records of each level enter the estimate; the reported count
    // is kept at 1 or more.
    const auto used = layout.realisations - 1;
    bla.realisations = std::max (1, used);
    bla.steadyPeriods = std::max (1, layout.periodsEach - 1);
    const auto n = (double) layout.period;
    for (const auto& level : records)
    {
        LinearApproximation a;
        const auto count = bla.frequencies.size();
        a.response.assign (count, 0.0);
        a.noiseVariance.assign (count, 0.0);
        a.totalVariance.assign (count, 0.0);
        std::vector<double> squares (count, 0.0);
        double xPower = 0.0;
        for (int r = 0; r < used; ++r)
        {
            const auto& rec = level[(size_t) r];
            for (size_t i = 0; i < count; ++i)
            {
                const auto k = layout.firstBin + i;
                const auto g = rec.y[k] / rec.x[k];
                a.response[i] += g / (double) used;
                squares[i] += std::norm (g);
                a.noiseVariance[i] += rec.yNoiseVariance[k] / std::norm (rec.x[k]) / (double) used;
            }
            // Parseval: the mean square of a period from its one-sided spectrum.
            for (size_t k = 1; k < rec.x.size(); ++k)
                xPower += 2.0 * std::norm (rec.x[k]) / (n * n) / (double) used;
        }
        for (size_t i = 0; i < count; ++i)
            a.totalVariance[i] = used > 1 ? std::max (0.0, squares[i] - used * std::norm (a.response[i])) / (used - 1) : 0.0;
        a.rms = std::sqrt (xPower);
        bla.levels.push_back (std::move (a));
    }
    return bla;
}

namespace
{
double powerOf (const LinearApproximation& a)
{
    double power = 0.0;
    for (const auto& v : a.response)
        power += std::norm (v);
    return power;
}
} // namespace

bool isSilent (const BestLinearApproximation& bla, const LinearApproximation& level)
{
    double loudest = 0.0;
    for (const auto& l : bla.levels)
        loudest = std::max (loudest, powerOf (l));
    // A level counts as silent unless its summed |G|^2 exceeds 1e-12 of the loudest level's; when
    // every level is all zero, each is silent, and a NaN power is silent as well.
    return ! (powerOf (level) > 1.0e-12 * loudest);
}

PeriodSpread periodSpread (const BestLinearApproximation& bla)
{
    PeriodSpread most;
    for (size_t l = 0; l < bla.levels.size(); ++l)
    {
        const auto& level = bla.levels[l];
        if (isSilent (bla, level))
            continue;
        // The noise variance is the periods' mean's: one period's is as many times more.
        const auto noise = bla.steadyPeriods * std::accumulate (level.noiseVariance.begin(), level.noiseVariance.end(), 0.0);
        // Share is the noise of one period against the response's power; the level with the
        // largest share is kept along with its index.
        if (const auto share = noise / powerOf (level); share > most.share)
            most = { share, l };
    }
    return most;
}

const LinearApproximation& surestLevel (const BestLinearApproximation& bla)
{
    auto relativeSpread = [&] (const LinearApproximation& a)
    {
        // A silent level scores infinity, so it is picked only if every level is silent.
        if (isSilent (bla, a))
            return std::numeric_limits<double>::infinity();
        double sum = 0.0;
        for (size_t k = 0; k < bla.frequencies.size(); ++k)
            sum += a.totalVariance[k] / std::max (std::norm (a.response[k]), 1.0e-300);
        return sum;
    };
    // When scores tie, min_element returns the first of the equal levels.
    return *std::min_element (bla.levels.begin(), bla.levels.end(), [&] (const auto& a, const auto& b) { return relativeSpread (a) < relativeSpread (b); });
}

std::complex<double> gainBetween (const BestLinearApproximation& bla, const LinearApproximation& base, const LinearApproximation& level)
{
    std::complex<double> cross = 0.0;
    double own = 0.0;
    for (size_t k = 0; k < bla.frequencies.size(); ++k)
    {
        // A least-squares complex scale from base to level, with each bin weighted by 1/f, so
        // lower bins count for more; it returns 0 when base has no power.
        cross += std::conj (base.response[k]) * level.response[k] / bla.frequencies[k];
        own += std::norm (base.response[k]) / bla.frequencies[k];
    }
    return own > 0.0 ? cross / own : 0.0;
}

ShapeChange shapeChangeWithLevel (const BestLinearApproximation& bla)
{
    // The departure's power against what the spread of the two means
    // explains: about 1 where the shape holds, whatever the bins.
    constexpr double standsOut = 4.0;
    ShapeChange change;
    // With fewer than two levels there is nothing to compare, and the default, empty change is
    // returned.
    if (bla.levels.size() < 2)
        return change;
    const auto& base = surestLevel (bla);
    for (size_t l = 0; l < bla.levels.size(); ++l)
    {
        const auto& level = bla.levels[l];
        if (&level == &base)
            continue;
        const auto gain = gainBetween (bla, base, level);
        // The negation skips a zero gain and a NaN gain alike.
        if (! (std::abs (gain) > 0.0))
            continue;
        double departure = 0.0, response = 0.0, againstSpread = 0.0;
        for (size_t k = 0; k < bla.frequencies.size(); ++k)
        {
            const auto apart = std::norm (level.response[k] / gain - base.response[k]);
            departure += apart / bla.frequencies[k];
            response += std::norm (base.response[k]) / bla.frequencies[k];
            // The variance of level/gain minus base, divided by the realisations because both are
            // means; the 1e-12 term keeps bins with no spread from dividing by zero.
            const auto spread = (level.totalVariance[k] / std::norm (gain) + base.totalVariance[k]) / bla.realisations + 1.0e-12 * std::norm (base.response[k]);
            againstSpread += apart / spread;
        }
        // Relative rms departure: a weighted departure power of 0.01 of the response gives 0.1.
        const auto share = std::sqrt (departure / response);
        if (share > change.share)
            change = { share, againstSpread / (double) bla.frequencies.size() > standsOut, l, (size_t) (&base - bla.levels.data()) };
    }
    return change;
}
