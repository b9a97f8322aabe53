#pragma once

#include "dsp/BlockOrientedModel.h"
#include "dsp/DemoDevice.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Built-in devices with memory whose parts are known: a curve between
// filters, played with the model stimulus, for identifying without audio
// files and for checking what is identified.
struct ModelDemoDevice
{
    std::string name;
    double sampleRate = 48000.0;
    std::optional<ZeroPoleFilter> pre, post; // each with unit gain at 1 kHz
    std::function<double (double)> curve;
    ModelStructure structure = ModelStructure::staticCurve;
};

// "wh-benchmark": the structure of the public Wiener-Hammerstein benchmark
// circuit at 51.2 kHz, a 3rd-order Chebyshev low-pass at 4.4 kHz (0.5 dB
// ripple), a diode-like asymmetric curve, a 3rd-order inverse Chebyshev
// low-pass from 5 kHz (40 dB down); "pedal": a 700 Hz bass cut, an asymmetric
// soft clip and a tone stack's mid scoop and treble roll-off; "curve-lowpass",
// "highpass-curve" and "static-curve".
const std::vector<std::string>& modelDemoNames();
std::optional<ModelDemoDevice> modelDemoDevice (const std::string& name);

// The model stimulus through the device, from rest: Y `delay` whole samples
// late, with Gaussian noise of `noiseDb` dBFS RMS where given.
DemoCapture playModelDemo (const ModelDemoDevice&, std::optional<double> noiseDb, int delay, unsigned seed);

// Digital filters by the bilinear transform with the corner prewarped.
ZeroPoleFilter chebyshevLowPass (int order, double rippleDb, double hz, double rate);
ZeroPoleFilter inverseChebyshevLowPass (int order, double stopDb, double hz, double rate);
