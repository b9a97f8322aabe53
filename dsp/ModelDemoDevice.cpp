/*
 * Builds the demo devices as a pre-filter, a static curve and a post-filter, each filter designed
 * in the s-plane, mapped to z by the bilinear transform with a prewarped corner, and scaled to
 * unit gain at 1 kHz. modelDemoDevice picks the parts by name, and playModelDemo runs the
 * multisine stimulus through them in order, adding seeded Gaussian noise and a whole-sample delay.
 */
#include "dsp/ModelDemoDevice.h"

#include "dsp/Multisine.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <random>

namespace
{
using Complex = std::complex<double>;
constexpr double pi = std::numbers::pi;

// An analog root (rad/s) to its digital place, the corner prewarped so the
// digital filter has it where the analog one does.
Complex bilinear (Complex s, double rate) { return (2.0 * rate + s) / (2.0 * rate - s); }

// The corner in rad/s that the bilinear map puts at hz; e.g. at 48 kHz, 1 kHz becomes 2 * 48000 *
// tan(pi / 48), about 6292 rad/s rather than 6283.
double prewarped (double hz, double rate) { return 2.0 * rate * std::tan (pi * hz / rate); }

// The Chebyshev type I prototype's poles, unit corner.
std::vector<Complex> chebyshevPoles (int order, double epsilon)
{
    const auto v = std::asinh (1.0 / epsilon) / order;
    std::vector<Complex> poles;
    for (int k = 1; k <= order; ++k)
    {
        const auto theta = (2.0 * k - 1.0) * pi / (2.0 * order);
        // sin(theta) is positive for every k, so each pole has a negative real part.
        poles.emplace_back (-std::sinh (v) * std::sin (theta), std::cosh (v) * std::cos (theta));
    }
    return poles;
}

// 1000 / rate is 1 kHz expressed as a fraction of the sample rate.
ZeroPoleFilter normalised (ZeroPoleFilter f, double rate) { return f.withUnitGainAt (1000.0 / rate); }

// A diode-like curve: soft and steep one way, gentle the other, with slope 1 at zero.
double diodeLike (double u) { return u >= 0.0 ? std::tanh (2.0 * u) / 2.0 : std::tanh (0.8 * u) / 0.8; }

// Zero at u = 0 but shifted along tanh, so it levels off near 0.709 above and near -1.291 below.
double asymmetricSoftClip (double u) { return std::tanh (2.0 * u + 0.3) - std::tanh (0.3); }

ZeroPoleFilter firstOrderHighPass (double hz, double rate)
{
    // A zero at z = 1 blocks DC; the single real pole sits at the prewarped corner.
    return normalised ({ { 1.0 }, { bilinear (-prewarped (hz, rate), rate) }, 1.0 }, rate);
}

ZeroPoleFilter firstOrderLowPass (double hz, double rate)
{
    // A zero at z = -1 nulls the Nyquist frequency.
    return normalised ({ { -1.0 }, { bilinear (-prewarped (hz, rate), rate) }, 1.0 }, rate);
}

// A tone stack's mid scoop (a shallow notch near 600 Hz) and its treble roll-off.
ZeroPoleFilter toneStack (double rate)
{
    const auto angle = 2.0 * pi * 600.0 / rate;
    ZeroPoleFilter f { { std::polar (0.97, angle), std::polar (0.97, -angle), -1.0 },
                       { std::polar (0.99, angle), std::polar (0.99, -angle), bilinear (-prewarped (6000.0, rate), rate) }, 1.0 };
    return normalised (f, rate);
}
} // namespace

ZeroPoleFilter chebyshevLowPass (int order, double rippleDb, double hz, double rate)
{
    ZeroPoleFilter f;
    // Ripple in dB becomes epsilon: 0.5 dB gives sqrt(10^0.05 - 1), about 0.349.
    for (const auto p : chebyshevPoles (order, std::sqrt (std::pow (10.0, rippleDb / 10.0) - 1.0)))
    {
        f.poles.push_back (bilinear (p * prewarped (hz, rate), rate));
        // Each analog zero at infinity maps to z = -1, one per pole.
        f.zeros.push_back (-1.0);
    }
    return normalised (f, rate);
}

ZeroPoleFilter inverseChebyshevLowPass (int order, double stopDb, double hz, double rate)
{
    ZeroPoleFilter f;
    const auto corner = prewarped (hz, rate);
    // The stop-band depth sets the inverted epsilon: 40 dB gives 1 / sqrt(9999), about 0.01; each
    // pole is the prototype's pole reflected through the corner as corner / p.
    for (const auto p : chebyshevPoles (order, 1.0 / std::sqrt (std::pow (10.0, stopDb / 10.0) - 1.0)))
        f.poles.push_back (bilinear (corner / p, rate));
    for (int k = 1; k <= order; ++k)
    {
        // The analog zeros lie on the imaginary axis at corner / cos(theta), so the bilinear map
        // puts them on the unit circle; for order 3 the k = 2 term has cos(pi / 2) near 0.
        const auto c = std::cos ((2.0 * k - 1.0) * pi / (2.0 * order));
        // A zero at infinity (odd orders' middle one) falls on z = -1.
        f.zeros.push_back (std::abs (c) < 1.0e-12 ? Complex (-1.0) : bilinear (Complex (0.0, corner / c), rate));
    }
    // Zeros whose imaginary part is below 1e-12 are stored as exactly real.
    for (auto& z : f.zeros)
        if (std::abs (z.imag()) < 1.0e-12)
            z = z.real();
    return normalised (f, rate);
}

const std::vector<std::string>& modelDemoNames()
{
    static const std::vector<std::string> names { "wh-benchmark", "pedal", "curve-lowpass", "highpass-curve", "static-curve" };
    return names;
}

std::optional<ModelDemoDevice> modelDemoDevice (const std::string& name)
{
    ModelDemoDevice d;
    d.name = name;
    if (name == "wh-benchmark")
    {
        // Set before the filters below, which are designed at d.sampleRate; the other devices keep
        // the 48 kHz default.
        d.sampleRate = 51200.0;
        d.pre = chebyshevLowPass (3, 0.5, 4400.0, d.sampleRate);
        d.curve = diodeLike;
        d.post = inverseChebyshevLowPass (3, 40.0, 5000.0, d.sampleRate);
        d.structure = ModelStructure::wienerHammerstein;
    }
    else if (name == "pedal")
    {
        d.pre = firstOrderHighPass (700.0, d.sampleRate);
        d.curve = asymmetricSoftClip;
        d.post = toneStack (d.sampleRate);
        d.structure = ModelStructure::wienerHammerstein;
    }
    else if (name == "curve-lowpass")
    {
        d.curve = asymmetricSoftClip;
        d.post = firstOrderLowPass (3000.0, d.sampleRate);
        d.structure = ModelStructure::hammerstein;
    }
    else if (name == "highpass-curve")
    {
        d.pre = firstOrderHighPass (200.0, d.sampleRate);
        d.curve = asymmetricSoftClip;
        d.structure = ModelStructure::wiener;
    }
    else if (name == "static-curve")
        d.curve = asymmetricSoftClip;
    else
        return std::nullopt;
    return d;
}

DemoCapture playModelDemo (const ModelDemoDevice& d, std::optional<double> noiseDb, int delay, unsigned seed)
{
    DemoCapture capture;
    // A length of 0 seconds asks for the shortest layout, which multisineLayout raises to the
    // minimum number of realisations.
    capture.x = makeMultisineSignal (multisineLayout (d.sampleRate, 0.0));
    auto y = capture.x;
    // The parts run in order, pre-filter, curve, then post-filter, in place; an absent filter is
    // skipped.
    if (d.pre)
        d.pre->apply (y);
    for (auto& v : y)
        v = d.curve (v);
    if (d.post)
        d.post->apply (y);
    if (noiseDb)
    {
        std::mt19937 random (seed);
        // The standard deviation is the RMS: -60 dBFS gives 0.001, and the same seed gives the
        // same noise.
        std::normal_distribution<double> noise (0.0, std::pow (10.0, *noiseDb / 20.0));
        for (auto& v : y)
            v += noise (random);
    }
    capture.y.assign (y.size(), 0.0);
    // The first delay samples stay 0 and the last delay samples of y are dropped, keeping the
    // length; a negative delay acts as 0.
    for (size_t n = (size_t) std::max (0, delay); n < y.size(); ++n)
        capture.y[n] = y[n - (size_t) std::max (0, delay)];
    return capture;
}
