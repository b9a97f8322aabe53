#pragma once

#include "dsp/BestLinearApproximation.h"
#include "dsp/ZeroPoleFilter.h"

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

// A curve of cubic B-splines over low..high, held flat beyond.
struct SplineCurve
{
    double low = -1.0, high = 1.0;
    std::vector<double> coefficients;
    double operator() (double u) const;
};

struct BlockOrientedModel
{
    ModelStructure structure = ModelStructure::staticCurve;
    // Each filter has unit gain at the reference frequency, so the curve
    // keeps the device's units there.
    ZeroPoleFilter pre, post;
    SplineCurve curve;
    double heldOutEsr = 1.0; // on the realisations held out, every level
};

struct Identification
{
    double referenceFrequency = 0.0; // a share of the rate
    std::optional<ZeroPoleFilter> linearPart; // the BLA's poles and zeros; empty when none could be fitted
    std::vector<BlockOrientedModel> models;   // by structure, those identified
    const BlockOrientedModel* find (ModelStructure) const;
};

// Every structure fitted to the estimation realisations and judged on the
// held-out ones. The BLA's rational fit gives the poles and zeros; every way
// of sharing them between an input and an output filter (conjugate pairs
// together) is tried with a curve fitted between them by linear least
// squares, the best kept for the Wiener-Hammerstein structure, and the curve
// then fitted finely on all the estimation data.
Identification identifyBlockModels (const MultisineLayout&, const MultisineRecords&, const BestLinearApproximation&);

// The simplest structure whose held-out ESR is within `factor` of the best's.
const BlockOrientedModel* simplestAdequate (const Identification&, double factor = 1.5);
