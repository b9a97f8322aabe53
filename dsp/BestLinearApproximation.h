#pragma once

#include "dsp/Multisine.h"

#include <complex>
#include <functional>
#include <vector>

// One realisation at one level as recorded, reduced to what identification
// needs: X's and Y's spectra averaged over the steady periods (every bin of
// a period, the unexcited ones too: a curve spreads energy into them), and
// per bin the variance of Y's average, from the spread between the periods.
struct PeriodicRecord
{
    std::vector<std::complex<double>> x, y;
    std::vector<double> yNoiseVariance;
};

// records[level][realisation]
using MultisineRecords = std::vector<std::vector<PeriodicRecord>>;

// Reads count samples of X and Y from `first` (a sample of the signal as
// laid out, Y already moved back by the device's whole delay).
using PairReader = std::function<void (size_t first, size_t count, double* x, double* y)>;

// The records of a take; Y is moved back by `advance` samples more than the
// reader did (through its spectrum: the periods repeat).
MultisineRecords periodicRecords (const MultisineLayout&, const PairReader&, double advance);

// The best linear approximation of the device at one level: the response
// averaged over the realisations, at every excited bin, with the variance of
// one realisation's estimate from noise (the spread between periods) and in
// all (the spread between realisations); the difference is the nonlinear
// distortion's. The last realisation, held out, is left out.
struct LinearApproximation
{
    double rms = 0.0; // X's, over the realisations
    std::vector<std::complex<double>> response;
    std::vector<double> noiseVariance, totalVariance;
};

struct BestLinearApproximation
{
    std::vector<double> frequencies; // of the excited bins, as shares of the rate
    std::vector<LinearApproximation> levels;
    int realisations = 1; // averaged in each level's response
    int steadyPeriods = 1; // averaged in each realisation's spectra
};

BestLinearApproximation estimateBla (const MultisineLayout&, const MultisineRecords&);

// The level least disturbed by distortion and noise, relative to its response.
const LinearApproximation& surestLevel (const BestLinearApproximation&);

// A level the device answered with (next to) silence: its BLA carries less
// than 1e-12 of the power of the loudest level's. A gated or starved device
// does that; it has no spread to judge it by, and nothing to compare with.
bool isSilent (const BestLinearApproximation&, const LinearApproximation&);

// How far one period of Y departs from the mean of the periods of the same
// excitation: its variance as a share of the power of Y's linear part (the
// BLA), at the level where it departs most, silent levels aside. A device
// that does not vary in time repeats each period but for its noise.
struct PeriodSpread
{
    double share = 0.0;
    size_t level = 0;
};
PeriodSpread periodSpread (const BestLinearApproximation&);

// The gain that takes `base`'s response nearest `level`'s by least squares,
// octaves weighing alike: a curve between two filters changes its BLA with
// the level by such a gain only (its average slope there).
std::complex<double> gainBetween (const BestLinearApproximation&, const LinearApproximation& base, const LinearApproximation& level);

// How far the BLA's shape changes with the level beyond a gain: at the level
// that departs most from the surest one, the RMS of the departure over the
// band as a share of the response, and whether it stands out of the spread
// between realisations (a dynamic that depends on the level, or feedback
// around the curve) rather than being that spread.
struct ShapeChange
{
    double share = 0.0;
    bool significant = false;
    size_t level = 0, base = 0; // the one departing most, and the surest
};
ShapeChange shapeChangeWithLevel (const BestLinearApproximation&);
