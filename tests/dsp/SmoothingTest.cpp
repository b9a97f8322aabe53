/*
 * Tests the Savitzky-Golay smoothing helpers: the coefficients for a window and polynomial order,
 * and how a smoothing setting maps to an odd window. It also checks mirrored edges, that a line
 * passes unchanged, and the half-step shift. Finally it checks smoothTransferFunction, which
 * shifts, smooths and rescales a table to a peak magnitude of 1.
 */
#include "dsp/Smoothing.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (Smoothing, savitzkyGolayCoefficients)
{
    struct Case
    {
        int window, order;
        std::vector<double> expected;
    };

    // The 5-point cubic and quadratic share weights, since the odd cubic term leaves the centre
    // value alone, and 3 points of order 2 pass samples through. An even window, an order not
    // below the window, or a negative order give no coefficients.
    const Case cases[] = {
        { 5, 3, { -3.0 / 35, 12.0 / 35, 17.0 / 35, 12.0 / 35, -3.0 / 35 } },
        { 3, 2, { 0.0, 1.0, 0.0 } },
        { 5, 2, { -3.0 / 35, 12.0 / 35, 17.0 / 35, 12.0 / 35, -3.0 / 35 } },
        { 4, 2, {} },
        { 2, 1, {} },
        { 5, 5, {} },
        { 5, -1, {} },
    };

    for (const auto& c : cases)
    {
        const auto coeffs = savitzkyGolayCoefficients (c.window, c.order);
        ASSERT_EQ (coeffs.size(), c.expected.size()) << c.window << "/" << c.order;
        for (size_t i = 0; i < coeffs.size(); ++i)
            EXPECT_NEAR (coeffs[i], c.expected[i], 1e-12) << c.window << "/" << c.order << " at " << i;
    }

    // The weights of a 99-point cubic sum to 1, so a constant signal passes unchanged.
    double sum = 0;
    for (auto v : savitzkyGolayCoefficients (99, 3))
        sum += v;
    EXPECT_NEAR (sum, 1.0, 1e-9);
}

TEST (Smoothing, windowMapping)
{
    // Settings 0 and 1 give no window, even settings round up to the next odd window, and anything
    // past 99 is held at 99.
    const std::pair<int, int> cases[] = { { 1, 0 }, { 0, 0 }, { 2, 3 }, { 3, 3 }, { 4, 5 }, { 5, 5 }, { 50, 51 }, { 98, 99 }, { 99, 99 }, { 100, 99 } };
    for (auto [s, w] : cases)
        EXPECT_EQ (smoothingWindowFor (s), w) << "s = " << s;
}

TEST (Smoothing, mirroredEdgesUseInnerSamplesWithoutRepeatingTheEnd)
{
    const std::vector<double> v { 1.0, 4.0, 2.0, 8.0, 3.0, 7.0, 5.0 };
    const double c[] = { -3.0 / 35, 12.0 / 35, 17.0 / 35, 12.0 / 35, -3.0 / 35 }; // the cubic's five-point weights
    const auto out = savitzkyGolaySmooth (v, 5);
    // positions -2, -1 read v[2], v[1]; positions 7, 8 read v[5], v[4]
    EXPECT_NEAR (out[0], c[0] * v[2] + c[1] * v[1] + c[2] * v[0] + c[3] * v[1] + c[4] * v[2], 1e-12);
    EXPECT_NEAR (out[6], c[0] * v[4] + c[1] * v[5] + c[2] * v[6] + c[3] * v[5] + c[4] * v[4], 1e-12);
    // A signal shorter than the window comes back as it was.
    EXPECT_EQ (savitzkyGolaySmooth ({ 1.0, 2.0 }, 5), (std::vector<double> { 1.0, 2.0 }));
}

TEST (Smoothing, lineSurvivesTheWindowAndHalfStepShiftMovesItHalfAStep)
{
    std::vector<double> line;
    for (int k = 0; k < 300; ++k)
        line.push_back (0.003 * k - 0.2);

    for (int window : { 3, 5, 51, 99 })
    {
        const auto smoothed = savitzkyGolaySmooth (line, window);
        // Only points a full half-window from each end are checked, since the edge mirroring bends
        // a line there.
        for (int k = window / 2; k < 300 - window / 2; ++k)
            ASSERT_NEAR (smoothed[(size_t) k], line[(size_t) k], 1e-12) << "window " << window << " at " << k;
    }

    // Interior points move to the value halfway between k − 1 and k, while the first two and last
    // two points stay as they were.
    const auto shifted = halfStepShift (line);
    for (int k : { 0, 1, 298, 299 })
        EXPECT_EQ (shifted[(size_t) k], line[(size_t) k]);
    for (int k = 2; k <= 297; ++k)
        ASSERT_NEAR (shifted[(size_t) k], 0.003 * (k - 0.5) - 0.2, 1e-12);
}

TEST (Smoothing, smoothTransferFunctionNormalisesToPeakOne)
{
    std::vector<double> half (100);
    for (size_t k = 0; k < half.size(); ++k)
        half[k] = 0.5 * std::sin (0.05 * (double) k);

    for (int s : { 1, 2, 50, 100 })
    {
        const auto out = smoothTransferFunction (half, s);
        double peak = 0;
        for (auto v : out)
            peak = std::max (peak, std::abs (v));
        EXPECT_DOUBLE_EQ (peak, 1.0) << "s = " << s;
    }

    // s = 1: no window, but shifted half a step and normalised. A line from
    // -0.4 to 0.2 keeps its ends, so its peak stays 0.4 at the first point.
    std::vector<double> line (100);
    for (size_t k = 0; k < line.size(); ++k)
        line[k] = -0.4 + 0.006 * (double) k;
    const auto unsmoothed = smoothTransferFunction (line, 1);
    // The first point keeps −0.4, the largest magnitude, so dividing by 0.4 makes it exactly −1.
    EXPECT_DOUBLE_EQ (unsmoothed[0], -1.0);
    for (size_t k = 2; k + 2 < line.size(); ++k)
        ASSERT_NEAR (unsmoothed[k], (-0.4 + 0.006 * ((double) k - 0.5)) / 0.4, 1e-12) << k;

    EXPECT_TRUE (smoothTransferFunction ({}, 50).empty());
    // An all-zero table stays zero instead of being divided by a zero peak.
    EXPECT_EQ (smoothTransferFunction (std::vector<double> (10, 0.0), 50), std::vector<double> (10, 0.0));
}
