/*
 * Evaluates and trims a model filter that is either a zero-pole design or a measured impulse
 * response; each method takes the zero-pole path only while measured is empty.
 */
#include "dsp/ModelFilter.h"

#include <cmath>
#include <numbers>

std::complex<double> ModelFilter::response (double f) const
{
    if (! isMeasured())
        return zeroPole.response (f);
    std::complex<double> sum = 0.0;
    // f is in cycles per sample, and turn holds e^(-j 2 pi f n) for the current n.
    const auto step = std::polar (1.0, -2.0 * std::numbers::pi * f);
    std::complex<double> turn = 1.0;
    for (size_t n = 0; n < measured.size(); ++n)
    {
        sum += measured[n] * turn;
        // Renormalised now and then: a long product of unit steps drifts.
        turn = (n & 1023u) == 1023u ? std::polar (1.0, -2.0 * std::numbers::pi * f * (double) (n + 1)) : turn * step;
    }
    return sum;
}

std::vector<double> ModelFilter::impulseResponse (double share, size_t limit) const
{
    if (! isMeasured())
        return zeroPole.impulseResponse (zeroPole.lengthHolding (share, limit));
    std::vector<double> h (measured.begin(), measured.begin() + (std::ptrdiff_t) std::min (limit, measured.size()));
    double total = 0.0;
    for (const auto v : h)
        total += v * v;
    double tail = 0.0;
    auto length = h.size();
    // Drops samples from the end while their summed energy stays within share of the total, always
    // keeping at least one; e.g. {1, 0.1, 0.01} with share 0.01 keeps {1}.
    while (length > 1 && tail + h[length - 1] * h[length - 1] <= share * total)
    {
        tail += h[length - 1] * h[length - 1];
        --length;
    }
    h.resize (length);
    return h;
}

ModelFilter measuredFilter (std::vector<double> impulse, double reference)
{
    ModelFilter f;
    f.measured = std::move (impulse);
    const auto atReference = f.response (reference);
    // A zero or non-finite gain at the reference leaves the response unscaled and unturned.
    if (const auto magnitude = std::abs (atReference); magnitude > 0.0 && std::isfinite (magnitude))
        for (auto& v : f.measured)
            v *= (atReference.real() < 0.0 ? -1.0 : 1.0) / magnitude;
    return f;
}
