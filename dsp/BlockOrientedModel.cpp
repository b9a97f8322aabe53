#include "dsp/BlockOrientedModel.h"

#include "dsp/RationalFit.h"
#include "dsp/RealFft.h"

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

namespace
{
using Complex = std::complex<double>;
using Spectrum = std::vector<Complex>;

constexpr int highestOrder = 8;
constexpr int scanIntervals = 5, refinedIntervals = 15, finalIntervals = 31; // cubic B-spline intervals over the curve's range
constexpr int bandLimitedOversampling = 4;            // the folding left is far below the models' error
constexpr int mostUnits = 10;                         // 1024 ways to share them at most
constexpr size_t sharingsRefined = 3;

// The four cubic B-splines that are nonzero at t (0 <= t < 1 within an interval).
std::array<double, 4> splineWeights (double t)
{
    const auto s = 1.0 - t;
    return { s * s * s / 6.0, (3.0 * t * t * t - 6.0 * t * t + 4.0) / 6.0, (-3.0 * t * t * t + 3.0 * t * t + 3.0 * t + 1.0) / 6.0, t * t * t / 6.0 };
}


Spectrum responseOf (const ZeroPoleFilter& f, size_t bins, size_t period)
{
    Spectrum h (bins);
    for (size_t k = 0; k < bins; ++k)
        h[k] = f.response ((double) k / (double) period);
    return h;
}

// The filters and the curve's range a fit is made for.
struct Split
{
    ModelFilter pre, post;
    double delay = 0.0; // samples after the output filter, beyond the delay taken out
    Spectrum preResponse, postResponse;
    int oversampling = 1; // BlockOrientedModel's
};

// Least squares of Y against the basis functions of u, each through the
// output filter, over the given records; bins every `binStep`.
class CurveFit
{
public:
    CurveFit (const Split& s, SplineCurve shape) : split (s), shape (std::move (shape))
    {
        normal = Eigen::MatrixXd::Zero (basisCount(), basisCount());
        rhs = Eigen::VectorXd::Zero (basisCount());
    }

    int basisCount() const { return shape.intervals() + 3; }

    // Each bin's real and imaginary parts are rows of one real system,
    // weighed as the bin's share of the power (the inner bins stand for
    // their mirror images too).
    void add (const PeriodicRecord& r, RealFft& fft, size_t binStep)
    {
        const auto columns = basisSpectra (r, fft);
        const auto bins = r.y.size();
        Eigen::MatrixXd a (2 * (Eigen::Index) ((bins + binStep - 1) / binStep), basisCount());
        Eigen::VectorXd y (a.rows());
        Eigen::Index row = 0;
        for (size_t k = 0; k < bins; k += binStep, row += 2)
        {
            const auto w = k == 0 || k + 1 == bins ? 1.0 : std::numbers::sqrt2;
            for (int i = 0; i < basisCount(); ++i)
            {
                const auto v = w * split.postResponse[k] * columns[(size_t) i][k];
                a (row, i) = v.real();
                a (row + 1, i) = v.imag();
            }
            y (row) = w * r.y[k].real();
            y (row + 1) = w * r.y[k].imag();
        }
        normal.selfadjointView<Eigen::Upper>().rankUpdate (a.transpose());
        rhs.noalias() += a.transpose() * y;
    }

    SplineCurve solve() const
    {
        const Eigen::MatrixXd full = normal.selfadjointView<Eigen::Upper>();
        // A touch of ridge keeps basis functions u never reached from wandering.
        const Eigen::MatrixXd regularised = full + 1.0e-9 * full.diagonal().maxCoeff() * Eigen::MatrixXd::Identity (basisCount(), basisCount());
        const Eigen::VectorXd c = regularised.ldlt().solve (rhs);
        auto curve = shape;
        curve.coefficients.assign (c.data(), c.data() + c.size());
        return curve;
    }

    // u = the input filter applied to X, each basis function of it transformed.
    std::vector<Spectrum> basisSpectra (const PeriodicRecord& r, RealFft& fft) const
    {
        const auto u = innerSignal (r, fft);
        const auto knots = shape.knots();
        // The samples by interval (a counting sort), so each basis function
        // writes only the samples of its four intervals.
        std::vector<int> interval (u.size());
        std::vector<std::array<double, 4>> weights (u.size());
        std::vector<size_t> first ((size_t) shape.intervals() + 1, 0);
        for (size_t n = 0; n < u.size(); ++n)
        {
            const auto [i, t] = knots.intervalOf (u[n]);
            interval[n] = i;
            weights[n] = splineWeights (t);
            ++first[(size_t) i + 1];
        }
        for (size_t i = 1; i < first.size(); ++i)
            first[i] += first[i - 1];
        std::vector<size_t> byInterval (u.size());
        auto next = first;
        for (size_t n = 0; n < u.size(); ++n)
            byInterval[next[(size_t) interval[n]]++] = n;

        std::optional<PooledRealFft> lease;
        auto* transform = split.oversampling == 1 ? &fft : lease.emplace (u.size()).operator->();
        std::vector<Spectrum> spectra;
        for (int j = 0; j < basisCount(); ++j)
        {
            auto* samples = transform->samples();
            std::fill_n (samples, u.size(), 0.0);
            const auto lowest = (size_t) std::max (0, j - 3), highest = (size_t) std::min (j, shape.intervals() - 1);
            for (auto at = first[lowest]; lowest <= highest && at < first[highest + 1]; ++at)
            {
                const auto n = byInterval[at];
                samples[n] = weights[n][(size_t) (j - interval[n])];
            }
            transform->forwardInPlace();
            spectra.push_back (keptBins (transform->bins(), fft.size() / 2 + 1));
        }
        return spectra;
    }

    // Oversampled, u is X's periodic interpolation: its spectrum padded
    // with zeros (the Nyquist bin parted between its two images).
    std::vector<double> innerSignal (const PeriodicRecord& r, RealFft& fft) const
    {
        const auto bins = r.x.size();
        if (split.oversampling == 1)
            return scaled (fft.inverse (innerSpectrum (r, bins)), 1.0 / (double) fft.size());
        PooledRealFft oversampled (fft.size() * (size_t) split.oversampling);
        auto u = innerSpectrum (r, oversampled->size() / 2 + 1);
        u[bins - 1] *= 0.5;
        return scaled (oversampled->inverse (u), 1.0 / (double) fft.size());
    }

    // What of the curve's output the device passes: at the rate every
    // harmonic, folded; oversampled only the band, as an ideal decimator
    // keeps it.
    Spectrum spectrumAtTheRate (const std::vector<double>& curveOutput, RealFft& fft) const
    {
        if (split.oversampling == 1)
            return fft.forward (curveOutput);
        PooledRealFft oversampled (curveOutput.size());
        std::copy (curveOutput.begin(), curveOutput.end(), oversampled->samples());
        oversampled->forwardInPlace();
        return keptBins (oversampled->bins(), fft.size() / 2 + 1);
    }

private:
    Spectrum innerSpectrum (const PeriodicRecord& r, size_t bins) const
    {
        Spectrum u (bins, 0.0);
        for (size_t k = 0; k < r.x.size(); ++k)
            u[k] = split.preResponse[k] * r.x[k];
        return u;
    }

    Spectrum keptBins (const Complex* bins, size_t count) const
    {
        Spectrum s (bins, bins + count);
        if (split.oversampling != 1)
            for (auto& v : s)
                v /= (double) split.oversampling;
        return s;
    }

    static std::vector<double> scaled (std::vector<double> v, double factor)
    {
        for (auto& e : v)
            e *= factor;
        return v;
    }

    const Split& split;
    SplineCurve shape;
    Eigen::MatrixXd normal;
    Eigen::VectorXd rhs;
};

// Y as the model predicts it for a record.
Spectrum predict (const Split& s, const SplineCurve& curve, const PeriodicRecord& r, RealFft& fft)
{
    const CurveFit shape (s, curve);
    auto u = shape.innerSignal (r, fft);
    curve.apply (u);
    auto y = shape.spectrumAtTheRate (u, fft);
    for (size_t k = 0; k < y.size(); ++k)
        y[k] *= s.postResponse[k];
    return y;
}

// Error over energy, all bins, over the records given.
double esrOf (const Split& s, const SplineCurve& curve, const std::vector<const PeriodicRecord*>& records, RealFft& fft)
{
    double error = 0.0, energy = 0.0;
    for (const auto* r : records)
    {
        const auto y = predict (s, curve, *r, fft);
        for (size_t k = 1; k < y.size(); ++k)
        {
            error += std::norm (y[k] - r->y[k]);
            energy += std::norm (r->y[k]);
        }
    }
    return energy > 0.0 ? error / energy : 1.0;
}

// A curve of `intervals` over the inner signal's range across the records,
// its knots spread by the signal's RMS; coefficients zero.
SplineCurve curveShape (const Split& s, const std::vector<const PeriodicRecord*>& records, RealFft& fft, int intervals)
{
    const CurveFit inner (s, {});
    auto low = std::numeric_limits<double>::infinity(), high = -low;
    double squares = 0.0, count = 0.0;
    for (const auto* r : records)
        for (const auto v : inner.innerSignal (*r, fft))
        {
            low = std::min (low, v);
            high = std::max (high, v);
            squares += v * v;
            count += 1.0;
        }
    SplineCurve shape;
    shape.low = high > low ? low : low - 1.0;
    shape.high = high > low ? high : low + 1.0;
    shape.width = squares > 0.0 ? std::sqrt (squares / count) : 1.0;
    shape.coefficients.assign ((size_t) intervals + 3, 0.0);
    return shape;
}

SplineCurve fitCurve (const Split& s, const std::vector<const PeriodicRecord*>& records, RealFft& fft, int intervals, size_t binStep)
{
    CurveFit fit (s, curveShape (s, records, fft, intervals));
    for (const auto* r : records)
        fit.add (*r, fft, binStep);
    return fit.solve();
}

// Poles and zeros in units a filter takes whole: a real root, or a conjugate pair.
struct Unit
{
    std::vector<Complex> roots;
    bool pole = false;
};

// Two real roots close together come out of a fit as a pair barely off the
// real axis (their sum and product are what it sees): such a pair is taken
// as two real roots, so each may go to its own filter and find its own place.
constexpr double nearlyReal = 0.05;

std::vector<Unit> unitsOf (const ZeroPoleFilter& f, bool splitNearlyReal)
{
    std::vector<Unit> units;
    for (const auto* roots : { &f.zeros, &f.poles })
        for (const auto r : *roots)
            if (r.imag() >= nearlyReal || (r.imag() > 0.0 && ! splitNearlyReal))
                units.push_back ({ { r, std::conj (r) }, roots == &f.poles });
            else if (r.imag() > 0.0)
                for (const auto real : { r.real() + r.imag(), r.real() - r.imag() })
                    // A pair just inside the unit circle may part into a root
                    // just outside it: a pole is reflected in, as the fit does.
                    units.push_back ({ { roots == &f.poles && std::abs (real) >= 1.0 ? 1.0 / real : real }, roots == &f.poles });
            else if (r.imag() == 0.0)
                units.push_back ({ { r }, roots == &f.poles });
    return units;
}

Split splitOf (const std::vector<Unit>& units, unsigned preMask, double gain, double reference, size_t bins, size_t period, double delay = 0.0)
{
    ZeroPoleFilter pre, post;
    post.gain = gain;
    for (size_t i = 0; i < units.size(); ++i)
    {
        auto& f = (preMask >> i) & 1u ? pre : post;
        auto& roots = units[i].pole ? f.poles : f.zeros;
        roots.insert (roots.end(), units[i].roots.begin(), units[i].roots.end());
    }
    Split s;
    s.pre.zeroPole = pre.withUnitGainAt (reference);
    s.post.zeroPole = post.withUnitGainAt (reference);
    // Both filters turned over, with the curve turned over too, model the
    // same device: the input filter is taken as not inverting at the
    // reference, so the curve reads the device's way round.
    if (s.pre.response (reference).real() < 0.0)
    {
        s.pre.zeroPole.gain = -s.pre.zeroPole.gain;
        s.post.zeroPole.gain = -s.post.zeroPole.gain;
    }
    s.delay = delay;
    s.preResponse = responseOf (s.pre.zeroPole, bins, period);
    s.postResponse = responseOf (s.post.zeroPole, bins, period);
    for (size_t k = 0; k < bins; ++k)
        s.postResponse[k] *= std::polar (1.0, -2.0 * std::numbers::pi * (double) k * delay / (double) period);
    return s;
}

// The BLA over every level, pooled: each level's differs from the others'
// by a gain (the curve's average slope there), found by least squares
// against the level least disturbed by distortion; the surer points weigh
// more, and octaves weigh alike rather than the top one most (a full grid
// has as many bins in it as in all below).
FrequencyResponse pooledResponse (const BestLinearApproximation& bla, bool octavesAlike = true)
{
    const auto count = bla.frequencies.size();
    const auto& base = surestLevel (bla);
    FrequencyResponse r;
    r.frequencies = bla.frequencies;
    r.values.assign (count, 0.0);
    r.weights.assign (count, 0.0);
    for (const auto& level : bla.levels)
    {
        const auto scale = gainBetween (bla, base, level);
        if (! (std::abs (scale) > 0.0))
            continue;
        for (size_t k = 0; k < count; ++k)
        {
            const auto w = std::norm (scale) / (level.totalVariance[k] + 1.0e-12 * std::norm (level.response[k]) + std::numeric_limits<double>::min());
            r.values[k] += w * level.response[k] / scale;
            r.weights[k] += w;
        }
    }
    for (size_t k = 0; k < count; ++k)
    {
        r.values[k] /= r.weights[k];
        // Without the octaves' weighting, each point's weight is the inverse
        // of its mean's variance, and a fit's cost a chi-square.
        r.weights[k] *= octavesAlike ? 1.0 / r.frequencies[k] : (double) bla.realisations;
    }
    return r;
}

// 1 kHz, or the middle of the band where that lies outside it.
double referenceFor (const MultisineLayout& layout)
{
    const auto f = 1000.0 / layout.sampleRate;
    const auto lowest = (double) layout.firstBin / (double) layout.period, highest = (double) layout.lastBin / (double) layout.period;
    return f >= lowest && f <= highest ? f : std::sqrt (lowest * highest);
}

std::vector<const PeriodicRecord*> recordsOf (const MultisineRecords& records, bool heldOut, bool firstOnly)
{
    std::vector<const PeriodicRecord*> out;
    for (const auto& level : records)
    {
        if (heldOut)
            out.push_back (&level.back());
        else
            for (size_t r = 0; r + 1 < level.size() && (! firstOnly || r == 0); ++r)
                out.push_back (&level[r]);
    }
    return out;
}

// The units' roots as parameters: a real root is one, a pair its real and
// imaginary parts.
std::vector<double> parametersOf (const std::vector<Unit>& units)
{
    std::vector<double> p;
    for (const auto& u : units)
    {
        p.push_back (u.roots.front().real());
        if (u.roots.size() == 2)
            p.push_back (u.roots.front().imag());
    }
    return p;
}

std::vector<Unit> unitsWith (std::vector<Unit> units, const std::vector<double>& p)
{
    size_t i = 0;
    for (auto& u : units)
    {
        const Complex root { p[i], u.roots.size() == 2 ? p[i + 1] : 0.0 };
        i += u.roots.size();
        u.roots = u.roots.size() == 2 ? std::vector<Complex> { root, std::conj (root) } : std::vector<Complex> { root };
    }
    return units;
}

// Y's bins less the model's prediction over the records, real and
// imaginary parts in turn.
Eigen::VectorXd residualsOf (const Split& s, const SplineCurve& curve, const std::vector<const PeriodicRecord*>& records, RealFft& fft)
{
    const auto bins = records.front()->y.size();
    Eigen::VectorXd r (2 * (Eigen::Index) (bins * records.size()));
    Eigen::Index at = 0;
    for (const auto* record : records)
    {
        const auto y = predict (s, curve, *record, fft);
        for (size_t k = 0; k < bins; ++k)
        {
            const auto e = record->y[k] - y[k];
            r (at++) = e.real();
            r (at++) = e.imag();
        }
    }
    return r;
}

// How the residuals move with each curve coefficient: minus the output
// filter applied to that basis function of u.
void curveColumns (const Split& s, const SplineCurve& curve, const std::vector<const PeriodicRecord*>& records, RealFft& fft, Eigen::MatrixXd& jacobian)
{
    const CurveFit shape (s, curve);
    const auto bins = records.front()->y.size();
    Eigen::Index row = 0;
    for (const auto* record : records)
    {
        const auto spectra = shape.basisSpectra (*record, fft);
        for (size_t k = 0; k < bins; ++k, row += 2)
            for (size_t j = 0; j < spectra.size(); ++j)
            {
                const auto v = -s.postResponse[k] * spectra[j][k];
                jacobian (row, (Eigen::Index) j) = v.real();
                jacobian (row + 1, (Eigen::Index) j) = v.imag();
            }
    }
}

// The filters' roots and the curve refined together by Levenberg and
// Marquardt's method, from the split of the BLA's fit: that fit sees the
// curve only through its average slope, and its poles and zeros carry the
// BLA's distortion noise; the model's own error does not. The curve's
// columns are exact, the roots' by differences.
struct Refined
{
    std::vector<Unit> units;
    double delay = 0.0;
};

Refined refinedJointly (const std::vector<Unit>& units, unsigned preMask, double gain, double reference, const MultisineLayout& layout,
                        const std::vector<const PeriodicRecord*>& records, RealFft& fft)
{
    constexpr int intervals = refinedIntervals, iterations = 12;
    const auto bins = layout.period / 2 + 1;
    // The roots, then a fraction of a sample of delay the BLA could not tell from the filters' phase.
    auto splitAt = [&] (const std::vector<double>& p) { return splitOf (unitsWith (units, p), preMask, gain, reference, bins, layout.period, p.back()); };
    auto finish = [&] (const std::vector<double>& p) { return Refined { unitsWith (units, p), p.back() }; };
    auto p = parametersOf (units);
    p.push_back (0.0);
    auto split = splitAt (p);
    auto curve = fitCurve (split, records, fft, intervals, 1);
    auto r = residualsOf (split, curve, records, fft);
    const auto curveCount = (Eigen::Index) curve.coefficients.size(), count = curveCount + (Eigen::Index) p.size();
    auto lambda = 1.0e-3;
    for (int iteration = 0; iteration < iterations; ++iteration)
    {
        Eigen::MatrixXd jacobian (r.size(), count);
        curveColumns (split, curve, records, fft, jacobian);
        for (size_t i = 0; i < p.size(); ++i)
        {
            auto moved = p;
            const auto h = 1.0e-6 * std::max (1.0, std::abs (p[i]));
            moved[i] += h;
            jacobian.col (curveCount + (Eigen::Index) i) = (residualsOf (splitAt (moved), curve, records, fft) - r) / h;
        }
        const Eigen::MatrixXd normal = jacobian.transpose() * jacobian;
        const Eigen::VectorXd gradient = jacobian.transpose() * r;
        auto improved = false;
        for (int tries = 0; tries < 8 && ! improved; ++tries)
        {
            Eigen::MatrixXd damped = normal;
            damped.diagonal() *= 1.0 + lambda;
            const Eigen::VectorXd step = damped.ldlt().solve (-gradient);
            auto nextP = p;
            for (size_t i = 0; i < p.size(); ++i)
                nextP[i] += step (curveCount + (Eigen::Index) i);
            auto nextCurve = curve;
            for (Eigen::Index j = 0; j < curveCount; ++j)
                nextCurve.coefficients[(size_t) j] += step (j);
            const auto nextSplit = splitAt (nextP);
            if (! nextSplit.pre.isStable() || ! nextSplit.post.isStable())
            {
                lambda *= 10.0;
                continue;
            }
            const auto rNext = residualsOf (nextSplit, nextCurve, records, fft);
            if (rNext.squaredNorm() < r.squaredNorm())
            {
                improved = true;
                const auto progress = 1.0 - rNext.squaredNorm() / r.squaredNorm();
                p = nextP;
                curve = nextCurve;
                split = nextSplit;
                r = rNext;
                lambda = std::max (1.0e-9, lambda / 3.0);
                if (progress < 1.0e-6)
                    return finish (p);
            }
            else
                lambda *= 10.0;
        }
        if (! improved)
            break;
    }
    return finish (p);
}

// A response known at some frequencies on every bin of a period:
// interpolated between them, held beyond them.
Spectrum onEveryBin (const FrequencyResponse& r, size_t period)
{
    Spectrum h (period / 2 + 1);
    const auto last = r.frequencies.size() - 1;
    const auto binOf = [&] (size_t i) { return (double) period * r.frequencies[i]; };
    size_t i = 0;
    for (size_t k = 0; k < h.size(); ++k)
    {
        while (i < last && binOf (i + 1) <= (double) k)
            ++i;
        const auto next = std::min (i + 1, last);
        const auto place = next > i ? std::clamp (((double) k - binOf (i)) / (binOf (next) - binOf (i)), 0.0, 1.0) : 0.0;
        h[k] = (1.0 - place) * r.values[i] + place * r.values[next];
    }
    return h;
}

ModelFilter measuredFrom (const FrequencyResponse& r, double reference, size_t period, RealFft& fft)
{
    auto impulse = fft.inverse (onEveryBin (r, period));
    for (auto& v : impulse)
        v /= (double) period;
    return measuredFilter (std::move (impulse), reference);
}

// The filter before the curve or after it; the other side passes all.
Split measuredSplit (ModelFilter filter, bool before, RealFft& fft)
{
    Split s;
    const auto response = fft.forward (filter.measured);
    const Spectrum flat (response.size(), 1.0);
    (before ? s.pre : s.post) = std::move (filter);
    s.preResponse = before ? response : flat;
    s.postResponse = before ? flat : response;
    return s;
}

// Y's least squares on the curve's output, bin by bin across the records:
// the output filter that best follows a curve. Bins the curve leaves empty
// are left out.
FrequencyResponse outputFilterFor (const Split& s, const SplineCurve& curve, const std::vector<const PeriodicRecord*>& records, RealFft& fft)
{
    const auto bins = s.postResponse.size();
    std::vector<Complex> crossed (bins, 0.0);
    std::vector<double> power (bins, 0.0);
    const CurveFit inner (s, curve);
    for (const auto* r : records)
    {
        auto u = inner.innerSignal (*r, fft);
        curve.apply (u);
        const auto f = inner.spectrumAtTheRate (u, fft);
        for (size_t k = 0; k < bins; ++k)
        {
            crossed[k] += r->y[k] * std::conj (f[k]);
            power[k] += std::norm (f[k]);
        }
    }
    const auto floor = 1.0e-9 * *std::max_element (power.begin(), power.end());
    FrequencyResponse estimate;
    for (size_t k = 0; k < bins; ++k)
        if (power[k] > floor)
        {
            estimate.frequencies.push_back ((double) k / (double) fft.size());
            estimate.values.push_back (crossed[k] / power[k]);
        }
    return estimate;
}

// The output filter measured: first the BLA, then in turn the curve for the
// filter and the filter for the curve (the curve spreads energy into bins
// the BLA never saw).
Split measuredOutputSplit (const FrequencyResponse& bla, double reference, const std::vector<const PeriodicRecord*>& records, RealFft& fft)
{
    constexpr int rounds = 2, intervals = refinedIntervals;
    auto s = measuredSplit (measuredFrom (bla, reference, fft.size(), fft), false, fft);
    for (int round = 0; round < rounds; ++round)
    {
        const auto estimate = outputFilterFor (s, fitCurve (s, records, fft, intervals, 1), records, fft);
        if (estimate.values.size() < 2)
            break;
        s = measuredSplit (measuredFrom (estimate, reference, fft.size(), fft), false, fft);
    }
    return s;
}

BlockOrientedModel finished (ModelStructure structure, const Split& s, const MultisineRecords& records, RealFft& fft)
{
    BlockOrientedModel m;
    m.structure = structure;
    m.pre = s.pre;
    m.post = s.post;
    m.delay = s.delay;
    m.oversampling = s.oversampling;
    m.curve = fitCurve (s, recordsOf (records, false, false), fft, finalIntervals, 1);
    m.heldOutEsr = esrOf (s, m.curve, recordsOf (records, true, false), fft);
    return m;
}
} // namespace

double residualDelay (const BestLinearApproximation& bla, double earliest, double latest)
{
    // Every eighth point at one order: the cost only has to rank the shifts.
    constexpr int order = 6;
    constexpr size_t step = 8;
    constexpr double unfittedShare = 0.05;
    const auto pooled = pooledResponse (bla, false);
    auto costAt = [&] (double shift)
    {
        FrequencyResponse r;
        for (size_t k = 0; k < pooled.frequencies.size(); k += step)
        {
            r.frequencies.push_back (pooled.frequencies[k]);
            r.values.push_back (pooled.values[k] * std::polar (1.0, 2.0 * std::numbers::pi * pooled.frequencies[k] * shift));
            r.weights.push_back (pooled.weights[k]);
        }
        return fitRational (r, order).cost;
    };
    // A filter takes a whole delay short of the truth as easily as none (its
    // numerator starts later), but cannot answer before its input: of the
    // shifts that fit about as well as the best, the latest is the delay.
    // Whole shifts from `earliest` first (a digital device's delay is whole),
    // then eighths about the one taken (an analogue one's is not).
    using Costs = std::vector<std::pair<double, double>>;
    Costs whole;
    for (auto shift = earliest; shift <= latest; shift += 1.0)
        whole.emplace_back (shift, costAt (shift));
    double scale = 0.0;
    for (size_t k = 0; k < pooled.frequencies.size(); k += step)
        scale += pooled.weights[k] * std::norm (pooled.values[k]);
    const auto points = (double) ((pooled.frequencies.size() + step - 1) / step);
    auto lowestOf = [] (const Costs& c) { return std::min_element (c.begin(), c.end(), [] (const auto& a, const auto& b) { return a.second < b.second; })->second; };
    // Within rounding of a perfect fit too: noise-free data fit at many
    // shifts to far below any real error.
    auto latestWithin = [&] (const Costs& c, double bound)
    {
        auto latestShift = c.front().first;
        for (const auto& [shift, cost] : c)
            if (cost <= bound + 1.0e-9 * scale)
                latestShift = std::max (latestShift, shift);
        return latestShift;
    };
    // Where no filter of this order comes near the BLA (a speaker's long
    // response, say), every shift fits about as badly and the latest means
    // nothing: the delay search's lag stands.
    const auto lowestWhole = lowestOf (whole);
    if (lowestWhole > unfittedShare * scale)
        return 0.0;
    // A whole sample's shift moves the fit a lot where it is past the
    // delay: within twice the best is about as well. A fraction moves it
    // less, so the eighths ask for a chi-square no more than 4 above their
    // best (one parameter's 95 % bound), scaled up where the fit itself
    // leaves more than the BLA's spread, and at least 15 % (variances from
    // a few realisations, and a BLA not quite rational, move fits of one
    // order by about that).
    const auto taken = latestWithin (whole, 2.0 * lowestWhole);
    Costs near { *std::find_if (whole.begin(), whole.end(), [taken] (const auto& c) { return c.first == taken; }) };
    for (int eighth = -7; eighth <= 7; ++eighth)
        if (const auto shift = taken + eighth / 8.0; eighth != 0 && shift >= earliest && shift <= latest)
            near.emplace_back (shift, costAt (shift));
    const auto lowestNear = lowestOf (near);
    return latestWithin (near, lowestNear + std::max (4.0 * std::max (1.0, lowestNear / points), 0.15 * lowestNear));
}

void advanceOutputs (MultisineRecords& records, BestLinearApproximation& bla, double samples, size_t period)
{
    for (auto& level : records)
        for (auto& r : level)
            for (size_t k = 0; k < r.y.size(); ++k)
                r.y[k] *= std::polar (1.0, 2.0 * std::numbers::pi * (double) k * samples / (double) period);
    for (auto& level : bla.levels)
        for (size_t i = 0; i < bla.frequencies.size(); ++i)
            level.response[i] *= std::polar (1.0, 2.0 * std::numbers::pi * bla.frequencies[i] * samples);
}

std::string structureName (ModelStructure s)
{
    switch (s)
    {
        case ModelStructure::staticCurve: return "static";
        case ModelStructure::hammerstein: return "hammerstein";
        case ModelStructure::wiener: return "wiener";
        case ModelStructure::wienerHammerstein: return "wiener-hammerstein";
    }
    return {};
}

SplineCurve::Knots SplineCurve::knots() const noexcept
{
    const auto warpedLow = std::asinh (low / width), warpedHigh = std::asinh (high / width);
    return { warpedLow, intervals() / (warpedHigh - warpedLow), width, intervals() };
}

std::pair<int, double> SplineCurve::Knots::intervalOf (double u) const noexcept
{
    // A value that is no number (a filter gone wrong) lands in the first interval rather than outside the coefficients.
    const auto warped = (std::asinh (u / width) - warpedLow) * intervalsPerWarp;
    const auto position = std::isnan (warped) ? 0.0 : std::clamp (warped, 0.0, (double) intervals);
    const auto i = std::min (intervals - 1, (int) position);
    return { i, position - i };
}

double SplineCurve::valueAt (const Knots& k, double u) const noexcept
{
    const auto [i, t] = k.intervalOf (u);
    const auto w = splineWeights (t);
    double sum = 0.0;
    for (int j = 0; j < 4; ++j)
        sum += w[(size_t) j] * coefficients[(size_t) (i + j)];
    return sum;
}

double SplineCurve::operator() (double u) const { return valueAt (knots(), u); }

void SplineCurve::apply (std::vector<double>& u) const
{
    const auto k = knots();
    for (auto& v : u)
        v = valueAt (k, v);
}

const BlockOrientedModel* Identification::find (ModelStructure s) const
{
    for (const auto& m : models)
        if (m.structure == s)
            return &m;
    return nullptr;
}

namespace
{
// What every structure's fit works from.
struct Work
{
    const MultisineLayout& layout;
    const MultisineRecords& records;
    double reference;
    RealFft fft { layout.period };
    size_t bins = layout.period / 2 + 1;
    std::vector<const PeriodicRecord*> scan = recordsOf (records, false, true), estimation = recordsOf (records, false, false);
};

// A plain digital curve folds its harmonics beyond the band back into it;
// an analog circuit, or a plug-in that oversamples, keeps them out. Which
// the device does shows on one realisation a level: the curve between the
// model's filters fitted both ways. The two have as many coefficients, and a
// structure that does not fit moves its error by a few percent either way,
// so the plain curve stays unless the oversampled one clearly does better.
int curveOversamplingFor (Split s, Work& w)
{
    double esr[2] = {};
    for (const auto factor : { 1, bandLimitedOversampling })
    {
        s.oversampling = factor;
        esr[factor == 1 ? 0 : 1] = esrOf (s, fitCurve (s, w.scan, w.fft, refinedIntervals, 1), w.scan, w.fft);
    }
    constexpr double clearlyBetter = 0.9;
    return esr[1] < clearlyBetter * esr[0] ? bandLimitedOversampling : 1;
}

BlockOrientedModel finished (ModelStructure structure, Split s, Work& w)
{
    s.oversampling = curveOversamplingFor (s, w);
    return finished (structure, s, w.records, w.fft);
}

void addFittedModels (Identification& id, const RationalFitResult& fit, Work& w)
{
    auto units = unitsOf (fit.filter, true);
    if (units.size() > (size_t) mostUnits)
        units = unitsOf (fit.filter, false);

    // Every way of sharing the units, judged by a coarse curve on one
    // realisation a level and every fourth bin, while they are few enough;
    // all before or all after the curve need no search. The coarse judgement
    // only ranks them roughly: the best few are refined, and the one that
    // then explains the estimation data best is kept.
    const auto all = (1u << units.size()) - 1u;
    std::vector<std::pair<double, unsigned>> sharings;
    for (auto mask = 1u; mask < all && units.size() <= (size_t) mostUnits; ++mask)
    {
        const auto s = splitOf (units, mask, fit.filter.gain, w.reference, w.bins, w.layout.period);
        sharings.emplace_back (esrOf (s, fitCurve (s, w.scan, w.fft, scanIntervals, 4), w.scan, w.fft), mask);
    }
    std::sort (sharings.begin(), sharings.end());
    sharings.resize (std::min<size_t> (sharings.size(), sharingsRefined));
    auto splitRefined = [&] (unsigned mask)
    {
        const auto refined = refinedJointly (units, mask, fit.filter.gain, w.reference, w.layout, w.scan, w.fft);
        return splitOf (refined.units, mask, fit.filter.gain, w.reference, w.bins, w.layout.period, refined.delay);
    };
    id.models.push_back (finished (ModelStructure::hammerstein, splitRefined (0u), w));
    id.models.push_back (finished (ModelStructure::wiener, splitRefined (all), w));
    std::optional<std::pair<BlockOrientedModel, double>> best;
    for (const auto& [coarse, mask] : sharings)
    {
        auto split = splitRefined (mask);
        auto model = finished (ModelStructure::wienerHammerstein, split, w);
        // Judged with the curve acting as it was fitted to act.
        split.oversampling = model.oversampling;
        if (const auto error = esrOf (split, model.curve, w.estimation, w.fft); ! best || error < best->second)
            best = std::pair { std::move (model), error };
    }
    if (best)
        id.models.push_back (best->first);
}

// A measured model takes its structure's place where there is none, or
// where it leaves less than half the error: poles and zeros say more about
// a device than a measured response does.
void keepMeasured (Identification& id, BlockOrientedModel m)
{
    auto& models = id.models;
    const auto same = std::find_if (models.begin(), models.end(), [&m] (const auto& o) { return o.structure == m.structure; });
    if (same == models.end())
        models.insert (std::find_if (models.begin(), models.end(), [&m] (const auto& o) { return o.structure > m.structure; }), std::move (m));
    else if (m.heldOutEsr < 0.5 * same->heldOutEsr)
        *same = std::move (m);
}

void addMeasuredModels (Identification& id, const FrequencyResponse& bla, Work& w)
{
    const auto blaFilter = measuredFrom (bla, w.reference, w.layout.period, w.fft);
    keepMeasured (id, finished (ModelStructure::wiener, measuredSplit (blaFilter, true, w.fft), w));
    keepMeasured (id, finished (ModelStructure::hammerstein, measuredOutputSplit (bla, w.reference, w.estimation, w.fft), w));
}

// What noise alone leaves unexplained of the records: an ESR no model beats.
double noiseFloorEsr (const std::vector<const PeriodicRecord*>& records)
{
    double noise = 0.0, energy = 0.0;
    for (const auto* r : records)
        for (size_t k = 1; k < r->y.size(); ++k)
        {
            noise += r->yNoiseVariance[k];
            energy += std::norm (r->y[k]);
        }
    return energy > 0.0 ? noise / energy : 0.0;
}

double lowestEsr (const Identification& id)
{
    return std::min_element (id.models.begin(), id.models.end(), [] (const auto& a, const auto& b) { return a.heldOutEsr < b.heldOutEsr; })->heldOutEsr;
}
} // namespace

Identification identifyBlockModels (const MultisineLayout& layout, const MultisineRecords& records, const BestLinearApproximation& bla)
{
    Identification id;
    id.referenceFrequency = referenceFor (layout);
    Work w { layout, records, id.referenceFrequency };
    const auto staticRefined = refinedJointly ({}, 0u, 1.0, w.reference, layout, w.scan, w.fft);
    id.models.push_back (finished (ModelStructure::staticCurve, splitOf ({}, 0u, 1.0, w.reference, w.bins, layout.period, staticRefined.delay), w));
    const auto pooled = pooledResponse (bla);
    const auto fit = fitRationalOfLowestOrder (pooled, highestOrder);
    if (fit.filter.isStable() && std::isfinite (fit.cost))
    {
        id.linearPart = fit.filter;
        addFittedModels (id, fit, w);
    }
    // Poles and zeros that predict to the noise are kept; where they fall
    // short, a measured filter may follow what they cannot.
    // A device silent at every level has no response to measure.
    const auto measurable = std::all_of (pooled.values.begin(), pooled.values.end(), [] (auto v) { return std::isfinite (std::abs (v)); });
    if (measurable && lowestEsr (id) > 2.0 * noiseFloorEsr (recordsOf (records, true, false)) + 1.0e-9)
        addMeasuredModels (id, pooled, w);
    return id;
}

const BlockOrientedModel* simplestAdequate (const Identification& id, double factor)
{
    if (id.models.empty())
        return nullptr;
    const auto best = std::min_element (id.models.begin(), id.models.end(), [] (const auto& a, const auto& b) { return a.heldOutEsr < b.heldOutEsr; });
    for (const auto& m : id.models) // in order of simplicity
        if (m.heldOutEsr <= factor * best->heldOutEsr + 1.0e-9)
            return &m;
    return &*best;
}
