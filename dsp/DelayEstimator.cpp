#include "dsp/DelayEstimator.h"

#include "dsp/BandLimitedDelay.h"
#include "dsp/LineMoments.h"
#include "dsp/RealFft.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <numeric>
#include <utility>

namespace
{
// A number's bits as an unsigned key in the same order, without a branch
// (noise's signs would defeat its prediction); adding zero makes -0 +0, so
// zeros of either sign tie.
std::uint32_t orderedKey (double v)
{
    const auto bits = std::bit_cast<std::uint32_t> ((float) v + 0.0f);
    return bits ^ ((std::uint32_t) ((std::int32_t) bits >> 31) | 0x80000000u);
}

// A sum of squares in four running parts, so that no addition waits on the
// one before (a plain loop's order is the compiler's to keep).
template <typename Sample>
double squaresOf (const Sample* v, size_t count)
{
    std::array<double, 4> part {};
    size_t i = 0;
    for (; i + part.size() <= count; i += part.size())
        for (size_t j = 0; j < part.size(); ++j)
            part[j] += (double) v[i + j] * (double) v[i + j];
    for (; i < count; ++i)
        part[0] += (double) v[i] * (double) v[i];
    return (part[0] + part[1]) + (part[2] + part[3]);
}

// Ranks scaled to -1..1, from a histogram's running count rather than a
// sort: values agreeing to about a quarter of a percent (a single-precision
// sign, exponent and top seven bits, so at any level) share their rank, as
// tied values do, each tie the mean of its ranks, so a stretch of digital
// silence carries no order of its own. Against exact ranks the correlation
// of noise through a curve moves by about 1e-6, far below any peak it finds.
std::vector<float> centredRanks (const std::vector<double>& v)
{
    constexpr int cellBits = 16;
    std::vector<std::uint32_t> before (size_t { 1 } << cellBits, 0);
    for (const auto s : v)
        ++before[orderedKey (s) >> (32 - cellBits)];
    std::vector<double> meanRank (before.size());
    std::uint32_t running = 0;
    for (size_t c = 0; c < before.size(); ++c)
    {
        meanRank[c] = (double) running + 0.5 * ((double) before[c] - 1.0);
        running += before[c];
    }
    const auto scale = v.size() > 1 ? 2.0 / (double) (v.size() - 1) : 0.0;
    std::vector<float> ranks (v.size());
    for (size_t i = 0; i < v.size(); ++i)
        ranks[i] = (float) (meanRank[orderedKey (v[i]) >> (32 - cellBits)] * scale - 1.0);
    return ranks;
}

// Pearson correlation of y[n] with x[n - lag] for lag = -maximumLag..maximumLag
// (index lag + maximumLag), each over the samples both cover; of their
// centred ranks when `ranked`. Only its peaks are wanted, so single
// precision does: at the highest rates the excerpts run to millions of
// samples. Both are ranked before the transform is taken, each goes once
// transformed, and Y's spectrum is worked on inside the transform.
std::vector<double> correlationByLag (const std::vector<double>& x, const std::vector<double>& y, int maximumLag, bool ranked)
{
    const auto n = x.size();
    const auto size = fastFftSize (n + (size_t) maximumLag + 1);
    auto prepared = [&] (const std::vector<double>& v, double& squares)
    {
        auto w = ranked ? centredRanks (v) : std::vector<float> (v.begin(), v.end());
        squares = squaresOf (w.data(), n);
        return w;
    };
    double squaresX = 0.0, squaresY = 0.0;
    auto xs = prepared (x, squaresX);
    auto ys = prepared (y, squaresY);
    const PooledSinglePrecisionFft fft (size);
    fft->forwardInPlace (std::move (xs));
    std::vector<std::complex<float>> spectrumX (fft->bins(), fft->bins() + size / 2 + 1);
    fft->forwardInPlace (std::move (ys));
    auto* cross = fft->bins();
    for (size_t k = 0; k < spectrumX.size(); ++k)
        cross[k] *= std::conj (spectrumX[k]);
    std::vector<std::complex<float>>().swap (spectrumX);
    const auto* circular = fft->inverseInPlace();

    const auto norm = std::sqrt (squaresX * squaresY) * (double) size;
    std::vector<double> rho ((size_t) (2 * maximumLag + 1));
    for (int lag = -maximumLag; lag <= maximumLag; ++lag)
    {
        const auto index = lag >= 0 ? (size_t) lag : size - (size_t) -lag;
        const auto overlap = (double) (n - (size_t) std::abs (lag)) / (double) n;
        rho[(size_t) (lag + maximumLag)] = norm > 0.0 ? circular[index] / (norm * overlap) : 0.0;
    }
    return rho;
}

// Marks the lobe around a peak of |rho|: the lags next to it still above half its height.
void markLobe (const std::vector<double>& magnitude, size_t peak, std::vector<bool>& lobe)
{
    const auto half = 0.5 * magnitude[peak];
    for (auto i = peak; i < magnitude.size() && magnitude[i] > half; ++i)
        lobe[i] = true;
    for (auto i = peak; i-- > 0 && magnitude[i] > half;)
        lobe[i] = true;
    lobe[peak] = true;
}

constexpr size_t scatterBins = 512;

// How nearly y is a function of x: per X bin the scatter of Y about a line,
// and the bins' mean Y (the curve, coarsely) where they hold pairs.
struct FitAtDelay
{
    double unexplained = 1.0;       // scatter over Y's variance
    std::vector<double> curve;      // per bin, NaN where empty
};

FitAtDelay fitOf (const double* x, const double* y, size_t count, double xScale, size_t stride = 1)
{
    // Neighbouring pairs often share a bin (a tone near its peaks): even and
    // odd ones go to bins of their own, so no sum waits on the one before.
    std::vector<LineMoments> bins (2 * scatterBins);
    for (size_t i = 0; i < count; i += stride)
    {
        const auto v = x[i] * xScale;
        if (! (std::abs (v) <= 2.0))
            continue;
        const auto bin = std::clamp ((int) ((v + 1.0) * 0.5 * scatterBins), 0, (int) scatterBins - 1);
        bins[(size_t) bin + (i / stride % 2) * scatterBins].add (v, y[i]);
    }
    FitAtDelay fit;
    fit.curve.assign (scatterBins, std::nan (""));
    LineMoments all;
    for (size_t b = 0; b < scatterBins; ++b)
    {
        bins[b] += bins[b + scatterBins];
        all += { bins[b].count, 0.0, 0.0, bins[b].y, 0.0, bins[b].yy };
    }
    const auto total = all.residualSquares();
    if (! (total > 0.0))
        return fit;
    double scatter = 0.0;
    for (size_t b = 0; b < scatterBins; ++b)
    {
        scatter += bins[b].residualSquares();
        if (bins[b].count >= 4.0)
            fit.curve[b] = bins[b].y / bins[b].count;
    }
    fit.unexplained = scatter / total;
    return fit;
}

// How many pairs a lag is judged on, and how far X reaches beyond them on
// either side so the wrap-round of a shift through the spectrum stays clear
// of them. Candidates are compared on a few hundred milliseconds at 48 kHz;
// the one taken is found finely on four times as many.
struct TrialSize
{
    size_t span, margin;
};
constexpr TrialSize judgingSize { size_t { 1 } << 14, 1024 }, finalSize { size_t { 1 } << 16, 4096 };

// One lag's stretch of the excerpt: Y's loudest stretch and X around it, so
// X can be shifted by any fraction through its spectrum.
class Trial
{
public:
    Trial (const std::vector<double>& x, const std::vector<double>& y, size_t yStart, size_t yEnd, int lag, double xScale, TrialSize size)
        : margin (size.margin), shift (excerptOf (x, (std::ptrdiff_t) yStart - lag - (std::ptrdiff_t) margin, size)), xScale (xScale)
    {
        ys.assign (size.span, 0.0);
        yEnd = std::min (yEnd, y.size());
        for (size_t i = 0; i < size.span && yStart + i < yEnd; ++i)
            ys[i] = y[yStart + i];
        count = std::min (size.span, yEnd - std::min (yEnd, yStart));
        // X's excerpt must be inside the signal for the pairs to mean anything.
        const auto xFirst = (std::ptrdiff_t) yStart - lag;
        first = (size_t) std::max<std::ptrdiff_t> (0, -xFirst);
        count = (size_t) std::max<std::ptrdiff_t> (0, std::min<std::ptrdiff_t> (count, (std::ptrdiff_t) x.size() - xFirst));
    }

    FitAtDelay fitAt (double fraction)
    {
        const auto& shifted = shift.shifted (fraction);
        if (count <= first)
            return {};
        return fitOf (shifted.data() + margin + first, ys.data() + first, count - first, xScale);
    }

private:
    static std::vector<double> excerptOf (const std::vector<double>& x, std::ptrdiff_t from, TrialSize size)
    {
        std::vector<double> e (size.span + 2 * size.margin, 0.0);
        for (size_t i = 0; i < e.size(); ++i)
            if (const auto at = from + (std::ptrdiff_t) i; at >= 0 && at < (std::ptrdiff_t) x.size())
                e[i] = x[(size_t) at];
        return e;
    }

    size_t margin;
    SpectralShift shift;
    std::vector<double> ys;
    size_t first = 0, count = 0;
    double xScale;
};

// The start of the loudest stretch of Y within from..to, by blocks.
size_t loudestStretch (const std::vector<double>& y, size_t span, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min (to, y.size());
    if (to <= from + span)
        return std::min (from, to);
    constexpr size_t block = 1024;
    const auto length = to - from;
    std::vector<double> energy (length / block + 1, 0.0);
    for (size_t b = 0; b * block < length; ++b)
        energy[b] = squaresOf (y.data() + from + b * block, std::min (block, length - b * block));
    const auto blocks = span / block;
    double running = 0.0, best = -1.0;
    size_t bestStart = 0;
    for (size_t b = 0; b < energy.size(); ++b)
    {
        running += energy[b];
        if (b >= blocks)
            running -= energy[b - blocks];
        if (b + 1 >= blocks && running > best)
        {
            best = running;
            bestStart = from + (b + 1 - blocks) * block;
        }
    }
    return std::min (bestStart, to - span);
}

// The Y samples every lag of `lags` pairs with some X: candidates are judged
// on the same pairs, or a lag that leaves out a transient (a filter settling
// as a tone starts) would fit better for what it cannot see. The whole of Y
// where the lags lie too far apart for a stretch worth judging.
std::pair<size_t, size_t> commonStretch (const std::vector<int>& lags, size_t n)
{
    const auto [least, most] = std::minmax_element (lags.begin(), lags.end());
    const auto from = (std::ptrdiff_t) std::max (0, *most), to = (std::ptrdiff_t) n + std::min (0, *least);
    if (to - from < 4096)
        return { 0, n };
    return { (size_t) from, (size_t) to };
}

struct Candidate
{
    int lag = 0;
    double fraction = 0.0;
    FitAtDelay fit;
    bool refined = false; // its fraction searched for, not only taken from the correlation
    double delay() const { return lag + fraction; }
};

// A fraction is looked for within this of its lag; beyond, the next lag's.
constexpr double fractionLimit = 0.75;

// The fraction near c's where the trial fits best, to `tolerance`: walked
// downhill in growing steps until the best point lies between two worse,
// then narrowed by parabolas through the best three points, golden sections
// where a parabola would not help (Brent's method). About its minimum the
// unexplained share is close to a parabola, so a few fits find it; the
// search ends where the parabola's vertex is the best point. c.fit is
// taken as the trial's fit at c.fraction.
void refine (Trial& trial, Candidate& c, double step, double tolerance)
{
    struct Point
    {
        double at;
        FitAtDelay fit;
        double cost() const { return fit.unexplained; }
    };
    auto pointAt = [&trial] (double f)
    {
        f = std::clamp (f, -fractionLimit, fractionLimit);
        return Point { f, trial.fitAt (f) };
    };
    Point x { c.fraction, std::move (c.fit) };
    auto low = pointAt (x.at - step), high = pointAt (x.at + step);
    while (low.cost() < x.cost() || high.cost() < x.cost())
    {
        const auto downward = low.cost() < high.cost();
        auto& lower = downward ? low : high;
        if (std::abs (lower.at) >= fractionLimit)
        {
            x = std::move (lower);
            c.fraction = x.at;
            c.fit = std::move (x.fit);
            return;
        }
        auto& upper = downward ? high : low;
        const auto next = lower.at + 2.0 * (lower.at - x.at);
        upper = std::exchange (x, std::move (lower));
        lower = pointAt (next);
    }

    const auto golden = 0.5 * (3.0 - std::sqrt (5.0));
    auto a = low.at, b = high.at;
    auto w = low.cost() < high.cost() ? low.at : high.at, v = low.cost() < high.cost() ? high.at : low.at;
    auto fw = std::min (low.cost(), high.cost()), fv = std::max (low.cost(), high.cost());
    double e = b - a, d = e;
    const auto tol1 = 0.25 * tolerance, tol2 = 0.5 * tolerance;
    for (int iteration = 0; iteration < 60; ++iteration)
    {
        const auto m = 0.5 * (a + b);
        if (std::abs (x.at - m) <= tol2 - 0.5 * (b - a))
            break;
        auto parabolic = false;
        if (std::abs (e) > tol1)
        {
            const auto r = (x.at - w) * (x.cost() - fv);
            auto q = (x.at - v) * (x.cost() - fw);
            auto p = (x.at - v) * q - (x.at - w) * r;
            q = 2.0 * (q - r);
            p = q > 0.0 ? -p : p;
            q = std::abs (q);
            if (std::abs (p) < std::abs (0.5 * q * e) && p > q * (a - x.at) && p < q * (b - x.at))
            {
                e = d;
                d = p / q;
                // The parabola's vertex is where we stand: found.
                if (std::abs (d) < tol1)
                    break;
                if (const auto u = x.at + d; u - a < 2.0 * tol1 || b - u < 2.0 * tol1)
                    d = m > x.at ? tol1 : -tol1;
                parabolic = true;
            }
        }
        if (! parabolic)
        {
            e = x.at >= m ? a - x.at : b - x.at;
            d = golden * e;
        }
        auto u = pointAt (std::abs (d) >= tol1 ? x.at + d : x.at + (d > 0.0 ? tol1 : -tol1));
        if (u.cost() <= x.cost())
        {
            (u.at >= x.at ? a : b) = x.at;
            v = w, fv = fw;
            w = x.at, fw = x.cost();
            x = std::move (u);
        }
        else
        {
            (u.at < x.at ? a : b) = u.at;
            if (u.cost() <= fw || w == x.at)
            {
                v = w, fv = fw;
                w = u.at, fw = u.cost();
            }
            else if (u.cost() <= fv || v == x.at || v == w)
                v = u.at, fv = u.cost();
        }
    }
    c.fraction = x.at;
    c.fit = std::move (x.fit);
}

// Two fits give the same curve where both have data (within 2 % of Y's peak).
bool sameCurve (const FitAtDelay& a, const FitAtDelay& b, double yPeak)
{
    for (size_t i = 0; i < a.curve.size(); ++i)
        if (! std::isnan (a.curve[i]) && ! std::isnan (b.curve[i]) && std::abs (a.curve[i] - b.curve[i]) > 0.02 * yPeak)
            return false;
    return true;
}

// Lags to judge by their fit: lag 0 (where it may be), the strongest peaks
// of |rho| and the strong ones nearest zero and nearest the onsets'
// difference (where a tone's aliases that matter lie).
std::vector<int> candidateLags (const std::vector<double>& magnitude, int lagLimit, double best, int minimumLag, std::optional<double> onsetLag)
{
    std::vector<int> peaks;
    for (size_t i = 0; i < magnitude.size(); ++i)
    {
        const auto isPeak = (i == 0 || magnitude[i] >= magnitude[i - 1]) && (i + 1 == magnitude.size() || magnitude[i] > magnitude[i + 1]);
        if (isPeak && magnitude[i] >= 0.5 * best)
            peaks.push_back ((int) i - lagLimit);
    }
    auto byHeight = peaks;
    std::sort (byHeight.begin(), byHeight.end(), [&] (int a, int b) { return magnitude[(size_t) (a + lagLimit)] > magnitude[(size_t) (b + lagLimit)]; });
    auto byNearness = peaks;
    std::sort (byNearness.begin(), byNearness.end(), [] (int a, int b) { return std::abs (a) < std::abs (b); });
    std::vector<int> lags;
    auto takeFirst = [&lags] (const std::vector<int>& from, size_t count)
    {
        for (size_t i = 0; i < std::min (count, from.size()); ++i)
            lags.push_back (from[i]);
    };
    if (minimumLag <= 0)
        lags.push_back (0);
    takeFirst (byHeight, 4);
    // The farthest strong peaks too: where material is self-similar (a level
    // sweep), delays far apart fit as well but give different curves.
    std::vector<int> strong;
    for (const auto lag : peaks)
        if (magnitude[(size_t) (lag + lagLimit)] >= 0.9 * best)
            strong.push_back (lag);
    if (! strong.empty())
    {
        lags.push_back (strong.front());
        lags.push_back (strong.back());
    }
    takeFirst (byNearness, 8);
    if (onsetLag)
    {
        auto byOnset = peaks;
        std::sort (byOnset.begin(), byOnset.end(), [&] (int a, int b) { return std::abs (a - *onsetLag) < std::abs (b - *onsetLag); });
        takeFirst (byOnset, 4);
    }
    std::sort (lags.begin(), lags.end());
    lags.erase (std::unique (lags.begin(), lags.end()), lags.end());
    return lags;
}

// Whether the curve at a delay rises through the middle of X's range: the
// sign of its slope about X = 0 over the narrowest span where it clearly
// changes. A folding curve (a wave wrapper) rises there, yet correlates
// negatively with X as a whole; the correlation's sign decides only where
// the curve is flat around zero throughout.
double polarityOf (const FitAtDelay& fit, double correlationSign)
{
    double lowest = HUGE_VAL, highest = -HUGE_VAL;
    for (const auto v : fit.curve)
        if (! std::isnan (v))
        {
            lowest = std::min (lowest, v);
            highest = std::max (highest, v);
        }
    const auto range = highest - lowest;
    if (! (range > 0.0))
        return correlationSign;
    for (const auto half : { 1.0 / 16.0, 1.0 / 8.0, 1.0 / 4.0, 1.0 / 2.0, 1.0 })
    {
        LineMoments line;
        for (size_t b = 0; b < fit.curve.size(); ++b)
            if (const auto centre = -1.0 + (2.0 * (double) b + 1.0) / (double) fit.curve.size(); std::abs (centre) <= half && ! std::isnan (fit.curve[b]))
                line.add (centre, fit.curve[b]);
        if (line.count < 6.0 || ! line.xVaries())
            continue;
        const auto slope = line.slope();
        if (std::abs (slope) * half >= 0.05 * range)
            return slope < 0.0 ? -1.0 : 1.0;
    }
    return correlationSign;
}

// Fits within this of the best (as a share of Y's variance) fit as well.
bool fitsAsWell (double unexplained, double best)
{
    return unexplained <= best + std::max (0.1 * best, 1.0e-4);
}

// The largest magnitude, in four running parts as squaresOf sums.
double peakOf (const std::vector<double>& v)
{
    std::array<double, 4> part {};
    size_t i = 0;
    for (; i + part.size() <= v.size(); i += part.size())
        for (size_t j = 0; j < part.size(); ++j)
            part[j] = std::max (part[j], std::abs (v[i + j]));
    for (; i < v.size(); ++i)
        part[0] = std::max (part[0], std::abs (v[i]));
    return std::max (std::max (part[0], part[1]), std::max (part[2], part[3]));
}
// Each candidate lag's stretch, transformed once however often it is tried.
class Trials
{
public:
    Trials (const std::vector<double>& x, const std::vector<double>& y, double xScale, std::pair<size_t, size_t> stretch)
        : x (x), y (y), xScale (xScale), stretch (stretch) {}

    Trial& judging (int lag)
    {
        auto& t = byLag[lag];
        if (t == nullptr)
            t = make (lag, judgingSize);
        return *t;
    }

    void forget (int lag) { byLag.erase (lag); }

    std::unique_ptr<Trial> finest (int lag) const { return make (lag, finalSize); }

private:
    std::unique_ptr<Trial> make (int lag, TrialSize size) const
    {
        auto& start = size.span == judgingSize.span ? judgingStart : finalStart;
        if (! start)
            start = loudestStretch (y, size.span, stretch.first, stretch.second);
        return std::make_unique<Trial> (x, y, *start, stretch.second, lag, xScale, size);
    }

    const std::vector<double>& x;
    const std::vector<double>& y;
    double xScale;
    std::pair<size_t, size_t> stretch;
    mutable std::optional<size_t> judgingStart, finalStart;
    std::map<int, std::unique_ptr<Trial>> byLag;
};

// The other delays that fit as well, nearest the chosen first, their spacing,
// and whether any of them gives another curve.
void reportAliases (const std::vector<Candidate>& asGood, const Candidate& chosen, double yPeak, DelayEstimate& estimate)
{
    for (const auto& c : asGood)
        if (std::abs (c.delay() - chosen.delay()) >= 0.5) // neighbouring lags may meet at one fraction
        {
            estimate.aliases.push_back (c.delay());
            if (! sameCurve (c.fit, chosen.fit, yPeak))
                estimate.curveDependsOnAlias = true;
        }
    std::sort (estimate.aliases.begin(), estimate.aliases.end(),
               [&] (double a, double b) { return std::abs (a - chosen.delay()) < std::abs (b - chosen.delay()); });
    if (! estimate.aliases.empty())
        estimate.period = std::abs (estimate.aliases.front() - chosen.delay());
}

// The chosen lag's correlation against the highest other peak, leaving out
// the lobes of lags that fit as well (a tone's aliases; with periodic
// material, every strong peak).
double confidenceOf (const std::vector<double>& magnitude, int lagLimit, int chosen, const std::vector<int>& fitting, bool periodic)
{
    const auto chosenIndex = (size_t) (chosen + lagLimit);
    const auto best = *std::max_element (magnitude.begin(), magnitude.end());
    std::vector<bool> lobe (magnitude.size(), false);
    markLobe (magnitude, chosenIndex, lobe);
    for (const auto lag : fitting)
        markLobe (magnitude, (size_t) (lag + lagLimit), lobe);
    auto isPeak = [&] (size_t i) { return magnitude[i] >= magnitude[i - 1] && magnitude[i] >= magnitude[i + 1]; };
    if (periodic)
        for (size_t i = 1; i + 1 < magnitude.size(); ++i)
            if (magnitude[i] >= 0.9 * best && isPeak (i))
                markLobe (magnitude, i, lobe);
    double rest = 0.0;
    for (size_t i = 1; i + 1 < magnitude.size(); ++i)
        if (! lobe[i] && isPeak (i))
            rest = std::max (rest, magnitude[i]);
    return magnitude[chosenIndex] > 0.0 ? std::clamp (1.0 - rest / magnitude[chosenIndex], 0.0, 1.0) : 0.0;
}


// Samples that are not numbers would break the ordering the ranks need; they count as silence.
std::vector<double> finiteExcerpt (const std::vector<double>& v, size_t from, size_t count)
{
    std::vector<double> e (v.begin() + (std::ptrdiff_t) from, v.begin() + (std::ptrdiff_t) (from + count));
    for (auto& s : e)
        s = std::isfinite (s) ? s : 0.0;
    return e;
}

// |correlation| by lag, its sign apart (negative: Y falls where X rises).
struct LagCorrelation
{
    std::vector<double> magnitude, sign;
    size_t bestIndex = 0;
    double best() const { return magnitude[bestIndex]; }
};

LagCorrelation correlationOf (std::vector<double> rho)
{
    LagCorrelation r;
    r.magnitude = std::move (rho);
    r.sign.resize (r.magnitude.size());
    for (size_t i = 0; i < r.magnitude.size(); ++i)
    {
        r.sign[i] = r.magnitude[i] < 0.0 ? -1.0 : 1.0;
        r.magnitude[i] = std::abs (r.magnitude[i]);
    }
    r.bestIndex = (size_t) (std::max_element (r.magnitude.begin(), r.magnitude.end()) - r.magnitude.begin());
    return r;
}

// Too weak a correlation at every lag to name one.
constexpr double weakestCorrelation = 0.05;

// Both signals hold something, and X's peak can be divided by.
bool canCorrelate (double xPeak, double yPeak) { return xPeak > 0.0 && yPeak > 0.0 && std::isfinite (1.0 / xPeak); }

// The correlation between whole lags, band-limited as the signals are: its
// largest magnitude within a sample of `lag`, found to a hundredth.
double interpolatedPeak (const LagCorrelation& r, int lag, int lagLimit)
{
    constexpr int taps = 16;
    auto at = [&] (double t)
    {
        // sin(pi (t - k)) only changes sign from one whole k to the next.
        const auto base = (int) std::floor (t);
        const auto sine = std::sin (std::numbers::pi * (t - base));
        double sum = 0.0;
        for (int k = base - taps; k <= base + taps; ++k)
        {
            if (k < -lagLimit || k > lagLimit)
                continue;
            const auto d = t - k;
            const auto window = 0.5 + 0.5 * std::cos (std::numbers::pi * d / (taps + 1));
            const auto sinc = std::abs (d) < 1.0e-12 ? 1.0 : ((base - k) % 2 == 0 ? sine : -sine) / (std::numbers::pi * d);
            const auto index = (size_t) (k + lagLimit);
            sum += r.magnitude[index] * r.sign[index] * sinc * window;
        }
        return std::abs (sum);
    };
    auto best = (double) lag;
    auto bestValue = at (best);
    for (const auto step : { 0.1, 0.01 })
    {
        const auto centre = best;
        for (int k = -10; k <= 10; ++k)
            if (const auto t = centre + step * k; k != 0 && std::abs (t - lag) <= 1.0 && std::abs (t) <= lagLimit)
                if (const auto v = at (t); v > bestValue)
                {
                    bestValue = v;
                    best = t;
                }
    }
    return best;
}

// How nearly y is a function of x with Y `lag` whole samples behind, over
// Y's samples `stretch`, from every fourth pair: plenty for 512 bins, and a
// quarter of the work.
FitAtDelay fitAtLag (const std::vector<double>& x, const std::vector<double>& y, int lag, double xScale, std::pair<size_t, size_t> stretch)
{
    constexpr size_t stride = 4;
    const auto from = std::max<std::ptrdiff_t> ((std::ptrdiff_t) stretch.first, lag);
    const auto to = std::min<std::ptrdiff_t> ((std::ptrdiff_t) stretch.second, (std::ptrdiff_t) x.size() + lag);
    if (to <= from)
        return {};
    return fitOf (x.data() + (from - lag), y.data() + from, (size_t) (to - from), xScale, stride);
}

// Lags a device cannot have (it would answer before its input) weigh nothing.
void leaveOutLagsBelow (LagCorrelation& r, int minimumLag, int lagLimit)
{
    for (int lag = -lagLimit; lag < minimumLag; ++lag)
        r.magnitude[(size_t) (lag + lagLimit)] = 0.0;
    r.bestIndex = (size_t) (std::max_element (r.magnitude.begin(), r.magnitude.end()) - r.magnitude.begin());
}

// Candidates are compared with their fractions found to this, on short trials.
void refineForJudging (Trials& trials, Candidate& c)
{
    if (! c.refined)
        refine (trials.judging (c.lag), c, 0.05, 2.0e-3);
    c.refined = true;
}

// Every lag is fitted first where the correlation, interpolated, peaks
// near it, and those far from the best are dropped. The rest are refined
// best first, except where a fit already matches the best refined: a tone's
// aliases, found exactly by the correlation, need no search.
std::vector<Candidate> candidatesByFit (const std::vector<int>& lags, Trials& trials, const LagCorrelation& correlation, int lagLimit)
{
    std::vector<Candidate> candidates;
    for (const auto lag : lags)
    {
        const auto seed = std::clamp (interpolatedPeak (correlation, lag, lagLimit) - lag, -0.5, 0.5);
        candidates.push_back ({ lag, seed, trials.judging (lag).fitAt (seed) });
    }
    std::sort (candidates.begin(), candidates.end(), [] (const Candidate& a, const Candidate& b) { return a.fit.unexplained < b.fit.unexplained; });
    const auto roughBest = candidates.front().fit.unexplained;
    std::erase_if (candidates, [&] (const Candidate& c) {
        const auto far = c.fit.unexplained > 2.0 * roughBest + 0.05;
        if (far)
            trials.forget (c.lag);
        return far;
    });
    auto best = HUGE_VAL;
    for (auto settled = false; ! settled;)
    {
        settled = true;
        for (auto& c : candidates)
            if (! c.refined && (best == HUGE_VAL || ! fitsAsWell (c.fit.unexplained, best)))
            {
                refineForJudging (trials, c);
                settled = c.fit.unexplained >= best && settled;
                best = std::min (best, c.fit.unexplained);
            }
    }
    std::sort (candidates.begin(), candidates.end(), [] (const Candidate& a, const Candidate& b) { return a.lag < b.lag; });
    return candidates;
}

// Of delays that fit as well, nearest the onsets' difference first, else nearest zero.
double distanceFromAnchor (double delay, const DelaySearch& search) { return std::abs (delay - search.onsetLag.value_or (0.0)); }
} // namespace

DelayEstimate estimateDelay (const std::vector<double>& x, const std::vector<double>& y, int maximumLag)
{
    return estimateDelay (x, y, DelaySearch { maximumLag, {}, {} });
}

DelayEstimate estimateDelay (std::vector<double> xRaw, std::vector<double> yRaw, const DelaySearch& search)
{
    DelayEstimate estimate;
    const auto n = std::min (xRaw.size(), yRaw.size());
    estimate.maximumLag = std::max (0, std::min (search.maximumLag, (int) (n / 2)));
    estimate.minimumLag = std::clamp (search.minimumLag.value_or (-estimate.maximumLag), -estimate.maximumLag, estimate.maximumLag);
    estimate.onsetLag = search.onsetLag;
    if (n < 64 || estimate.maximumLag < 1)
        return estimate;
    // Taken as they come, not copied: long excerpts at high rates.
    for (auto* v : { &xRaw, &yRaw })
    {
        v->resize (n);
        for (auto& sample : *v)
            sample = std::isfinite (sample) ? sample : 0.0;
    }
    const auto xPeak = peakOf (xRaw), yPeak = peakOf (yRaw);
    if (! canCorrelate (xPeak, yPeak))
        return estimate;

    const auto lagLimit = estimate.maximumLag;
    auto correlation = correlationOf (correlationByLag (xRaw, yRaw, lagLimit, true));
    leaveOutLagsBelow (correlation, estimate.minimumLag, lagLimit);
    const auto& magnitude = correlation.magnitude;
    const auto& sign = correlation.sign;
    const auto best = correlation.best();
    if (best < weakestCorrelation)
        return estimate;

    const auto lags = candidateLags (magnitude, lagLimit, best, estimate.minimumLag, search.onsetLag);
    Trials trials (xRaw, yRaw, 1.0 / xPeak, commonStretch (lags, n));
    const auto candidates = candidatesByFit (lags, trials, correlation, lagLimit);
    const auto bestFit = std::min_element (candidates.begin(), candidates.end(),
                                           [] (const Candidate& a, const Candidate& b) { return a.fit.unexplained < b.fit.unexplained; })->fit;
    // Of the delays that fit as well, those keeping the polarity are
    // preferred: a steady tone fits as well half a period on with X inverted,
    // and most devices do not invert.
    std::vector<Candidate> keeping, inverting;
    for (auto& c : candidates)
        if (fitsAsWell (c.fit.unexplained, bestFit.unexplained))
            (polarityOf (c.fit, sign[(size_t) (c.lag + lagLimit)]) < 0.0 ? inverting : keeping).push_back (c);
    auto& asGood = keeping.empty() ? inverting : keeping;
    estimate.polarityUncertain = ! keeping.empty() && ! inverting.empty();
    std::sort (asGood.begin(), asGood.end(),
               [&] (const Candidate& a, const Candidate& b) { return distanceFromAnchor (a.delay(), search) < distanceFromAnchor (b.delay(), search); });

    // Of the nearest few the nearest is taken unless a farther one fits
    // clearly better.
    const auto nearest = std::min<size_t> (asGood.size(), 3);
    for (size_t i = 0; i < nearest; ++i)
        refineForJudging (trials, asGood[i]);
    auto chosen = asGood.front();
    auto farther = false;
    for (size_t i = 1; i < nearest; ++i)
        if (! fitsAsWell (chosen.fit.unexplained, asGood[i].fit.unexplained))
        {
            chosen = asGood[i];
            farther = true;
        }
    reportAliases (asGood, chosen, yPeak, estimate);
    if (! estimate.aliases.empty())
        estimate.choice = farther ? DelayEstimate::Choice::bestFit : search.onsetLag ? DelayEstimate::Choice::onset : DelayEstimate::Choice::nearestZero;
    const auto finest = trials.finest (chosen.lag);
    chosen.fit = finest->fitAt (chosen.fraction);
    refine (*finest, chosen, 4.0e-3, 2.0e-4);

    std::vector<int> fitting;
    for (const auto* group : { &keeping, &inverting })
        for (const auto& c : *group)
            fitting.push_back (c.lag);
    estimate.confidence = confidenceOf (magnitude, lagLimit, chosen.lag, fitting, estimate.period.has_value());
    estimate.samples = chosen.delay();
    estimate.inverted = polarityOf (chosen.fit, sign[(size_t) (chosen.lag + lagLimit)]) < 0.0;
    estimate.unexplained = chosen.fit.unexplained;
    estimate.found = true;
    return estimate;
}

DelayEstimate probeDelay (const std::vector<double>& x, const std::vector<double>& y, int maximumLag, size_t span)
{
    DelayEstimate estimate;
    const auto n = std::min (x.size(), y.size());
    const auto length = std::min (n, span);
    estimate.maximumLag = std::max (0, std::min (maximumLag, (int) (length / 2)));
    estimate.minimumLag = -estimate.maximumLag;
    if (length < 64 || estimate.maximumLag < 1)
        return estimate;
    const auto yWhole = finiteExcerpt (y, 0, n);
    const auto start = loudestStretch (yWhole, length);
    const auto xs = finiteExcerpt (x, start, length);
    const std::vector<double> ys (yWhole.begin() + (std::ptrdiff_t) start, yWhole.begin() + (std::ptrdiff_t) (start + length));
    const auto xPeak = peakOf (xs);
    if (! canCorrelate (xPeak, peakOf (ys)))
        return estimate;

    const auto lagLimit = estimate.maximumLag;
    // Plain correlation, not ranks: the fits below judge the lags, and the
    // ranks' sort would cost more than the rest of the probe.
    const auto correlation = correlationOf (correlationByLag (xs, ys, lagLimit, false));
    const auto& magnitude = correlation.magnitude;
    const auto best = correlation.best();
    if (best < weakestCorrelation)
        return estimate;
    // The candidates judged by their fit at whole lags on the same pairs; of
    // those that fit as well, the polarity kept and the one nearest zero, as
    // estimateDelay takes them.
    const auto xScale = 1.0 / xPeak;
    const auto lags = candidateLags (magnitude, lagLimit, best, estimate.minimumLag, {});
    const auto stretch = commonStretch (lags, length);
    std::vector<Candidate> candidates;
    for (const auto lag : lags)
        candidates.push_back ({ lag, 0.0, fitAtLag (xs, ys, lag, xScale, stretch) });
    const auto bestFit = std::min_element (candidates.begin(), candidates.end(),
                                           [] (const Candidate& a, const Candidate& b) { return a.fit.unexplained < b.fit.unexplained; })->fit;
    // Whole lags cannot match a fractional delay, so a nearer lag may fit
    // a little worse than a farther one that happens to fall closer.
    std::vector<int> keeping, inverting;
    std::map<int, double> polarity;
    for (const auto& c : candidates)
        if (c.fit.unexplained <= 1.1 * bestFit.unexplained + 0.05)
        {
            polarity[c.lag] = polarityOf (c.fit, correlation.sign[(size_t) (c.lag + lagLimit)]);
            (polarity[c.lag] < 0.0 ? inverting : keeping).push_back (c.lag);
        }
    const auto& asGood = keeping.empty() ? inverting : keeping;
    const auto chosen = *std::min_element (asGood.begin(), asGood.end(), [] (int a, int b) { return std::abs (a) < std::abs (b); });
    auto fitting = keeping;
    fitting.insert (fitting.end(), inverting.begin(), inverting.end());
    estimate.confidence = confidenceOf (magnitude, lagLimit, chosen, fitting, asGood.size() > 1);
    estimate.samples = interpolatedPeak (correlation, chosen, lagLimit);
    estimate.inverted = polarity[chosen] < 0.0;
    estimate.polarityUncertain = ! keeping.empty() && ! inverting.empty();
    estimate.found = true;
    return estimate;
}

std::optional<size_t> onsetAfterSilence (const std::vector<double>& v, double peak, size_t minimumSilence)
{
    // A start rises from a fiftieth to a tenth of the peak within a few
    // milliseconds (a 20 Hz sine takes under 40 samples at 48 kHz); a fade does not.
    constexpr size_t steepestRise = 256;
    if (! (peak > 0.0) || ! std::isfinite (peak))
        return std::nullopt;
    std::optional<size_t> stirring;
    for (size_t i = 0; i < v.size(); ++i)
    {
        const auto level = std::abs (v[i]);
        if (! stirring && level >= peak / 50.0)
        {
            if (i < minimumSilence)
                return std::nullopt;
            stirring = i;
        }
        if (level >= 0.1 * peak)
            return i - *stirring <= steepestRise ? std::optional<size_t> (i) : std::nullopt;
    }
    return std::nullopt;
}
