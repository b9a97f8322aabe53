#pragma once

#include <complex>
#include <cstddef>
#include <vector>

// A discrete-time filter by its zeros, poles and gain:
// H(z) = gain * prod (1 - zero / z) / prod (1 - pole / z).
struct ZeroPoleFilter
{
    std::vector<std::complex<double>> zeros, poles;
    double gain = 1.0;

    // The response at a frequency given as a share of the rate (0 .. 0.5).
    std::complex<double> response (double frequencyOverRate) const;

    // The same filter with gain set so its magnitude is 1 at the frequency.
    ZeroPoleFilter withUnitGainAt (double frequencyOverRate) const;

    // The filter run over a signal from rest, as a cascade of sections with
    // real coefficients.
    void apply (std::vector<double>& signal) const;

    // The first `length` samples of its impulse response.
    std::vector<double> impulseResponse (size_t length) const;

    // How many samples hold all but `share` of the impulse response's energy
    // (read as far as `limit`).
    size_t lengthHolding (double share, size_t limit) const;

    bool isStable() const;
};

// Roots of a real polynomial c[0] z^n + c[1] z^(n-1) + ... + c[n], with
// conjugate pairs exactly conjugate.
std::vector<std::complex<double>> polynomialRoots (const std::vector<double>& coefficients);
