#include "dsp/BestLinearApproximation.h"
#include "dsp/ZeroPoleFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
constexpr double rate = 48000.0;

using Device = std::function<std::vector<double> (std::vector<double>)>;

// A one-pole low-pass, then tanh, then a one-pole high-pass: a curve between two filters.
std::vector<double> curveBetweenFilters (std::vector<double> x)
{
    ZeroPoleFilter { { -1.0 }, { 0.7 }, 1.0 }.withUnitGainAt (1000.0 / rate).apply (x);
    for (auto& v : x)
        v = std::tanh (2.0 * v);
    ZeroPoleFilter { { 1.0 }, { 0.98 }, 1.0 }.withUnitGainAt (1000.0 / rate).apply (x);
    return x;
}

// tanh with a low-passed share of its output fed back to its input: the
// louder, the less loop gain, so the resonance the loop makes moves.
std::vector<double> curveInAFeedbackLoop (std::vector<double> x)
{
    double fedBack = 0.0;
    for (auto& v : x)
    {
        v = std::tanh (3.0 * (v + 0.8 * fedBack));
        fedBack = 0.9 * fedBack + 0.1 * v;
    }
    return x;
}

BestLinearApproximation blaOf (const Device& device)
{
    const auto layout = multisineLayout (rate, 0.0);
    const auto x = makeMultisineSignal (layout);
    const auto y = device (x);
    const auto records = periodicRecords (layout, [&x, &y] (size_t first, size_t count, double* xs, double* ys) {
        std::copy_n (x.begin() + (std::ptrdiff_t) first, count, xs);
        std::copy_n (y.begin() + (std::ptrdiff_t) first, count, ys);
    }, 0.0);
    return estimateBla (layout, records);
}
} // namespace

// A curve between two filters changes its BLA with the level by a gain
// only; a curve inside a feedback loop changes its shape, beyond the
// spread between realisations.
TEST (BestLinearApproximation, tellsAShapeThatChangesWithTheLevel)
{
    const struct
    {
        const char* name;
        Device device;
        bool changes;
    } cases[] = { { "curve between filters", curveBetweenFilters, false }, { "curve in a feedback loop", curveInAFeedbackLoop, true } };
    for (const auto& c : cases)
    {
        const auto change = shapeChangeWithLevel (blaOf (c.device));
        EXPECT_EQ (change.significant, c.changes) << c.name << ": " << change.share;
        if (! c.changes)
            EXPECT_LT (change.share, 0.05) << c.name;
        else
            EXPECT_NE (change.level, change.base) << c.name;
    }
}
