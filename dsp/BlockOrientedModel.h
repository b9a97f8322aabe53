#pragma once

#include "dsp/BestLinearApproximation.h"
#include "dsp/ModelFilter.h"

#include <optional>
#include <string>
#include <vector>

// A static curve between two filters, the simpler structures being the
// cases with a filter left out: the curve alone, the curve then a filter
// (Hammerstein), a filter then the curve (Wiener), a filter on each side
// (Wiener-Hammerstein).
enum class ModelStructure
{
    staticCurve,
    hammerstein,
    wiener,
    wienerHammerstein
};

std::string structureName (ModelStructure); // "static", "hammerstein", "wiener", "wiener-hammerstein"

// A curve of cubic B-splines over low..high, held flat beyond. The knots lie
// evenly in asinh (u / width): densest where u mostly is, about zero, and
// spreading out towards the extremes a strong input filter reaches.
struct SplineCurve
{
    double low = -1.0, high = 1.0, width = 1.0;
    std::vector<double> coefficients; // the number of intervals plus 3

    double operator() (double u) const;
    void apply (std::vector<double>& u) const; // in place, as operator() on each
    int intervals() const noexcept { return (int) coefficients.size() - 3; }

    // Where u falls among the knots: the warp of the range's ends taken once.
    struct Knots
    {
        double warpedLow, intervalsPerWarp, width;
        int intervals;
        // The interval u falls in and its place within it (0..1), u held within the range.
        std::pair<int, double> intervalOf (double u) const noexcept;
    };
    Knots knots() const noexcept;
    double valueAt (const Knots&, double u) const noexcept;
    std::pair<int, double> intervalOf (double u) const noexcept { return knots().intervalOf (u); }
};

struct BlockOrientedModel
{
    ModelStructure structure = ModelStructure::staticCurve;
    // Each filter has unit gain at the reference frequency, so the curve
    // keeps the device's units there.
    ModelFilter pre, post;
    double delay = 0.0; // Y later still, a fraction of a sample found with the filters
    SplineCurve curve;
    // 1: the curve acts at the rate and its harmonics beyond the band fold
    // back, as a plain digital waveshaper's do; more: it acts at that many
    // times the rate and only the band is kept, as in an analog circuit or a
    // plug-in that oversamples. The device shows which.
    int oversampling = 1;
    double heldOutEsr = 1.0; // on the realisations held out, every level
};

struct Identification
{
    double referenceFrequency = 0.0; // a share of the rate
    std::optional<ZeroPoleFilter> linearPart; // the BLA's poles and zeros; empty when none could be fitted
    std::vector<BlockOrientedModel> models;   // by structure, those identified
    const BlockOrientedModel* find (ModelStructure) const;
};

// The whole delay Y still holds beyond what the device's filters explain,
// found between `earliest` and `latest` samples (negative: Y was taken as
// later than it is). A delay search on the signals finds where the whole
// device lags most, its filters' group delay included; the filters must keep
// theirs, and a rational filter of modest order fits the BLA's phase only
// once no more than a fraction of the delay is left in it.
double residualDelay (const BestLinearApproximation&, double earliest, double latest);

// Y in the records and the BLA brought `samples` earlier (their periods
// repeat, so a fraction is exact too).
void advanceOutputs (MultisineRecords&, BestLinearApproximation&, double samples, size_t period);

// Every structure fitted to the estimation realisations and judged on the
// held-out ones. The BLA's rational fit gives the poles and zeros; every way
// of sharing them between an input and an output filter (conjugate pairs
// together) is tried with a curve fitted between them by linear least
// squares, the best kept for the Wiener-Hammerstein structure, and the curve
// then fitted finely on all the estimation data. Where no few poles and
// zeros follow the BLA, the Hammerstein and Wiener structures are also tried
// with their filter measured, and kept where they predict better.
Identification identifyBlockModels (const MultisineLayout&, const MultisineRecords&, const BestLinearApproximation&);

// The simplest structure whose held-out ESR is within `factor` of the best's.
const BlockOrientedModel* simplestAdequate (const Identification&, double factor = 1.5);
