#pragma once

#include "dsp/ZeroPoleFilter.h"

#include <complex>
#include <vector>

// One of a model's filters: poles and zeros where a few of them follow the
// device, else its response as measured (a speaker's needs hundreds), kept
// as an impulse response one stimulus period long. On the periodic stimulus
// that response acts exactly as the measured spectrum does.
struct ModelFilter
{
    ZeroPoleFilter zeroPole;
    std::vector<double> measured; // empty: the poles and zeros are the filter

    bool isMeasured() const noexcept { return ! measured.empty(); }
    std::complex<double> response (double frequencyOverRate) const;
    // From rest, long enough to hold all but `share` of its energy (at most `limit`).
    std::vector<double> impulseResponse (double share, size_t limit) const;
    bool isStable() const { return isMeasured() || zeroPole.isStable(); }
};

// The measured filter scaled to unit gain at the reference, and turned over
// where it inverts there (the curve then reads the device's way round).
ModelFilter measuredFilter (std::vector<double> impulse, double reference);
