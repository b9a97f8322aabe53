/*
 * Times the transfer-function estimators and the smoothing pass on a synthetic capture, a
 * peak-normalised sine through tanh(3x) that is built before any timed loop starts. runFit holds
 * the setup shared by the Mean and ODR estimators and by the reference grid versions, then reports
 * bench::PeakMemory's extra megabytes as a counter. Each fitting benchmark crosses three pair
 * counts with two frequencies.
 */
#include "bench/support/MemoryTracking.h"
#include "dsp/PeakNormalisation.h"
#include "dsp/Smoothing.h"
#include "dsp/TransferFunctionEstimator.h"
#include "tests/dsp/ReferenceEstimator.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
struct Capture
{
    std::vector<double> x, y;
};

// A full-scale sine at 48 kHz through tanh(3x), already peak-normalised.
Capture tanhCapture (int pairs, double frequency)
{
    Capture c;
    for (int i = 0; i < pairs; ++i)
    {
        // Sample i of a sine at `frequency` for a 48 kHz rate; at 997 Hz a cycle spans about 48.1
        // samples.
        c.x.push_back (std::sin (2.0 * M_PI * frequency / 48000.0 * i));
        c.y.push_back (std::tanh (3.0 * c.x.back()));
    }
    // Each channel is normalised on its own, after the curve, so Y's peak of tanh(3) is rescaled
    // rather than kept.
    c.x = normaliseToPeak (c.x);
    c.y = normaliseToPeak (c.y);
    return c;
}

template <typename Fit>
void runFit (benchmark::State& state, Fit&& fit)
{
    // Range 0 gives the pair count and range 1 the frequency in Hz; the capture exists before
    // `peak` is made.
    const auto c = tanhCapture ((int) state.range (0), (double) state.range (1));
    bench::PeakMemory peak;
    for (auto _ : state)
        benchmark::DoNotOptimize (fit (c));
    state.counters["peakExtraMB"] = peak.extraMegabytes();
}

void mean (benchmark::State& s) { runFit (s, [] (const Capture& c) { return estimateTransferFunction (c.x, c.y, 50, CaptureAlgorithm::Mean); }); }
void odr (benchmark::State& s) { runFit (s, [] (const Capture& c) { return estimateTransferFunction (c.x, c.y, 50, CaptureAlgorithm::ODR); }); }
void literalMean (benchmark::State& s) { runFit (s, [] (const Capture& c) { return reference::meanGrid (c.x, c.y); }); }
void literalOdr (benchmark::State& s) { runFit (s, [] (const Capture& c) { return reference::odrGrid (c.x, c.y); }); }

void smoothing (benchmark::State& state)
{
    const auto c = tanhCapture (16384, 997.0);
    for (auto _ : state)
        benchmark::DoNotOptimize (smoothTransferFunction (c.y, 100));
}

// ArgsProduct crosses these lists into six runs per benchmark, for example 65536 pairs at 50 Hz.
const std::vector<std::vector<int64_t>> sizes { { 16384, 65536, 131072 }, { 997, 50 } };
} // namespace

// UseRealTime reports wall-clock time rather than CPU time.
BENCHMARK (mean)->ArgsProduct (sizes)->ArgNames ({ "pairs", "Hz" })->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (odr)->ArgsProduct (sizes)->ArgNames ({ "pairs", "Hz" })->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (smoothing)->Unit (benchmark::kMillisecond);
// The literal reading, for comparison: seconds per run, so one iteration each.
BENCHMARK (literalMean)->ArgsProduct (sizes)->ArgNames ({ "pairs", "Hz" })->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
BENCHMARK (literalOdr)->ArgsProduct (sizes)->ArgNames ({ "pairs", "Hz" })->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
