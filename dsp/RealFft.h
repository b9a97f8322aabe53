#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

// A real FFT of one size, forward and inverse (unnormalised: inverse of
// forward gives the signal times the size). Plans are made once per object;
// objects may live on different threads.
template <typename Sample>
class RealFftOf
{
public:
    using Complex = std::complex<Sample>;

    explicit RealFftOf (size_t size);
    ~RealFftOf();

    RealFftOf (const RealFftOf&) = delete;
    RealFftOf& operator= (const RealFftOf&) = delete;

    size_t size() const noexcept;

    // The signal zero-padded or cut to the size; size / 2 + 1 bins.
    std::vector<Complex> forward (const std::vector<Sample>& signal);
    std::vector<Sample> inverse (const std::vector<Complex>& spectrum);
    // The same into a buffer kept by the caller, for transforms repeated many times.
    void inverse (const std::vector<Complex>& spectrum, std::vector<Sample>& signal);

    // The same kept inside, for work on a spectrum in place where each copy
    // would be tens of megabytes (long transforms at high rates): the signal
    // goes once it is read; bins() and the inverse's samples are valid until
    // the next transform.
    void forwardInPlace (std::vector<Sample> signal);
    Complex* bins() noexcept;       // size / 2 + 1 of them
    const Sample* inverseInPlace(); // of bins(): size samples
    // Or the signal written straight into the transform's own buffer.
    Sample* samples() noexcept; // size of them
    void forwardInPlace();      // of samples()

private:
    void load (const std::vector<Sample>& signal);

    struct Plans;
    std::unique_ptr<Plans> plans;
};

using RealFft = RealFftOf<double>;
// Half the memory and about twice the speed, for correlations where only
// the peaks matter.
using SinglePrecisionFft = RealFftOf<float>;

// A transform of one size lent from a pool kept for the process: planning
// costs more than transforming a capture, and repeated analyses (every
// freeze's verdict) ask for the same sizes again. Returned when the lease
// ends; the pool keeps a few, so its memory is bounded.
template <typename Sample>
class PooledRealFftOf
{
public:
    explicit PooledRealFftOf (size_t size);
    ~PooledRealFftOf();

    PooledRealFftOf (const PooledRealFftOf&) = delete;
    PooledRealFftOf& operator= (const PooledRealFftOf&) = delete;

    RealFftOf<Sample>* operator->() const noexcept { return fft.get(); }

private:
    std::unique_ptr<RealFftOf<Sample>> fft;
};

using PooledRealFft = PooledRealFftOf<double>;
using PooledSinglePrecisionFft = PooledRealFftOf<float>;

// The smallest size of at least `n` whose only prime factors are 2, 3 and 5:
// FFTW transforms those about as fast per sample as powers of two, and the
// nearest one is often far below the next power of two.
size_t fastFftSize (size_t n);
