#pragma once

#include "dsp/ZeroPoleFilter.h"

#include <complex>
#include <vector>

// A measured frequency response: at each frequency (a share of the rate),
// the response and how much it is trusted (a weight, larger for surer points).
struct FrequencyResponse
{
    std::vector<double> frequencies;
    std::vector<std::complex<double>> values;
    std::vector<double> weights;
};

struct RationalFitResult
{
    ZeroPoleFilter filter;
    int order = 0;
    double cost = 0.0; // weighted squared error over the points
};

// The filter of `order` zeros and poles whose response is nearest the
// measured one, by Sanathanan and Koerner's iteration: each step a linear
// least-squares fit of numerator and denominator, weighted by the last
// step's denominator. Poles found outside the unit circle are reflected in.
RationalFitResult fitRational (const FrequencyResponse&, int order);

// The lowest order up to `highest` whose cost is within a small factor of
// the best one's: more poles and zeros than the data ask for would only fit
// their noise.
RationalFitResult fitRationalOfLowestOrder (const FrequencyResponse&, int highest);
