#include "dsp/RealFft.h"

#include <gtest/gtest.h>

#include <cmath>

// The transform kept inside gives the spectrum the copying one does, bin for
// bin, and its inverse the signal times the size, at sizes FFTW factors
// differently (a power of two, and 2 * 3 * 5 * 7 * 11).
TEST (RealFft, inPlaceMatchesTheCopyingTransform)
{
    for (const size_t size : { size_t { 1024 }, size_t { 2310 } })
    {
        std::vector<double> signal (size - 100);
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] = std::sin (0.37 * (double) i) + 0.25 * std::cos (1.9 * (double) i * i);
        RealFft fft (size);
        const auto copied = fft.forward (signal);
        fft.forwardInPlace (signal);
        for (size_t k = 0; k < size / 2 + 1; ++k)
            ASSERT_EQ (fft.bins()[k], copied[k]) << size << " bin " << k;
        const auto* back = fft.inverseInPlace();
        for (size_t i = 0; i < size; ++i)
            ASSERT_NEAR (back[i] / (double) size, i < signal.size() ? signal[i] : 0.0, 1.0e-12) << size << " sample " << i;
    }
}

// The single-precision transform, its signal written straight into its
// buffer, agrees with the double one to single precision, both ways.
TEST (RealFft, singlePrecisionAgreesWithDouble)
{
    constexpr size_t size = 2310;
    std::vector<double> signal (size);
    for (size_t i = 0; i < size; ++i)
        signal[i] = std::sin (0.37 * (double) i) + 0.25 * std::cos (1.9 * (double) i * i);
    RealFft exact (size);
    const auto expected = exact.forward (signal);
    double largest = 0.0;
    for (const auto& bin : expected)
        largest = std::max (largest, std::abs (bin));

    SinglePrecisionFft fft (size);
    std::copy (signal.begin(), signal.end(), fft.samples());
    fft.forwardInPlace();
    for (size_t k = 0; k < size / 2 + 1; ++k)
        ASSERT_NEAR (std::abs (std::complex<double> (fft.bins()[k]) - expected[k]), 0.0, 1.0e-6 * largest) << "bin " << k;
    const auto* back = fft.inverseInPlace();
    for (size_t i = 0; i < size; ++i)
        ASSERT_NEAR (back[i] / (double) size, signal[i], 1.0e-5) << "sample " << i;
}
