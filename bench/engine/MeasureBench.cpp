#include "dsp/DelayEstimator.h"
#include "tests/support/ProcessMemory.h"
#include "engine_core/LatencyDetection.h"
#include "engine/Measurement.h"
#include "tests/support/TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <random>

namespace
{
// The whole `sonderlith measure --demo tanh --length 128k` minus process
// start: the device played, aligned, fitted, smoothed and described.
void measure128k (benchmark::State& state)
{
    MeasureOptions options;
    options.demo = DemoSettings {};
    options.length = 131072;
    options.algorithm = *estimatorNamed (estimatorCommandNames()[(size_t) state.range (0)]);
    for (auto _ : state)
        benchmark::DoNotOptimize (measure (options));
}

void autoLatency10s (benchmark::State& state)
{
    DemoSettings settings;
    settings.pairs = 480000;
    settings.delaySamples = 1500.5;
    const auto capture = playDemoDevice (settings);
    for (auto _ : state)
        benchmark::DoNotOptimize (estimateDelay (capture.x, capture.y, 48000));
}

// A 10 s take through tanh, Y 3.5 samples late, searched up to a second
// either way as `measure` searches a recording. The pair is left in the
// temporary folder as raw doubles for the SciPy reference to time the same
// samples.
void delayOf10sTake (benchmark::State& state)
{
    const auto material = state.range (0) == 0 ? test::Signal::whiteNoise : test::Signal::sine;
    const auto x = test::makeSignal (material, 480000);
    auto y = test::delayedIdeally (x, 3.5);
    y.resize (x.size());
    for (auto& v : y)
        v = std::tanh (3.0 * v);
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    for (const auto& [name, v] : { std::pair { "x", &x }, std::pair { "y", (const std::vector<double>*) &y } })
    {
        const auto file = folder.getChildFile (juce::String ("sonderlith-bench-delay-") + (material == test::Signal::sine ? "sine-" : "noise-") + name + ".f64");
        std::ofstream (file.getFullPathName().toStdString(), std::ios::binary).write ((const char*) v->data(), (std::streamsize) (v->size() * sizeof (double)));
    }
    DelayEstimate estimate;
    for (auto _ : state)
    {
        // The pair is the caller's to give: copying it is not the search's work.
        state.PauseTiming();
        auto xs = x, ys = y;
        state.ResumeTiming();
        benchmark::DoNotOptimize (estimate = estimateDelayBetween (std::move (xs), std::move (ys), 48000.0));
    }
    state.counters["delay"] = estimate.samples;
}

// A minute of the model stimulus at 48 kHz through a resonant low-pass, a
// curve and a one-pole low-pass, identified whole (the structure picked by
// itself); peak resident memory while identifying is reported as a counter.
void identifyModel60s (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    const auto layout = multisineLayout (rate, 60.0);
    auto x = makeMultisineSignal (layout);
    const auto angle = 2.0 * std::numbers::pi * 2500.0 / rate;
    const ZeroPoleFilter pre { { -1.0, -1.0 }, { std::polar (0.85, angle), std::polar (0.85, -angle) }, 1.0 };
    auto y = x;
    pre.apply (y);
    for (auto& v : y)
        v = std::tanh (2.0 * v + 0.2);
    ZeroPoleFilter { { -1.0 }, { 0.5 }, 1.0 }.apply (y);
    const auto source = CaptureSource::fromMemory (std::move (x), std::move (y), rate, "bench");
    double peak = 0.0;
    for (auto _ : state)
    {
        test::resetPeakResidentMemory();
        juce::String error;
        const auto figures = identifyModel (*source, 0, source->length(), std::nullopt, ModelChoice::automatic, error);
        peak = std::max (peak, (double) test::peakResidentMemoryBytes());
        if (! figures)
            state.SkipWithError (error.toRawUTF8());
        else
            state.counters["heldOutEsr"] = figures->model().heldOutEsr;
    }
    state.counters["peakMB"] = peak / 1.0e6;
}

// Ten minutes at 48 kHz, 24-bit: X is noise, Y the noise through tanh,
// written a block at a time so the writer's memory stays small too.
juce::File longRecording (const char* name, bool output)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    if (file.existsAsFile())
        return file;
    juce::WavAudioFormat wav;
    auto* stream = new juce::FileOutputStream (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, 48000.0, 1, 24, {}, 0));
    std::mt19937 random (5);
    std::normal_distribution<float> noise (0.0f, 0.25f);
    juce::AudioBuffer<float> block (1, 48000);
    for (int second = 0; second < 600; ++second)
    {
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const auto x = juce::jlimit (-1.0f, 1.0f, noise (random));
            block.setSample (0, i, output ? std::tanh (2.0f * x) * 0.9f : x);
        }
        writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
    }
    return file;
}

// A ten-minute pair of files, every pair, the default estimator; peak
// resident memory while measuring is reported as a counter.
void measureTenMinuteFiles (benchmark::State& state)
{
    MeasureOptions options;
    options.xFile = longRecording ("sonderlith-bench-10min-x.wav", false);
    options.yFile = longRecording ("sonderlith-bench-10min-y.wav", true);
    double peak = 0.0;
    for (auto _ : state)
    {
        test::resetPeakResidentMemory();
        const auto outcome = measure (options);
        peak = std::max (peak, (double) test::peakResidentMemoryBytes());
        if (! outcome.ok)
            state.SkipWithError (outcome.error.toRawUTF8());
    }
    state.counters["peakMB"] = peak / 1.0e6;
}
} // namespace

// The plug-in's "Detect latency" on its longest capture: noise through tanh, Y 37.25 samples late.
void detectLatency128k (benchmark::State& state)
{
    const auto x = test::makeSignal (test::Signal::whiteNoise, 131072);
    auto y = test::delayedIdeally (x, 37.25);
    for (auto& v : y)
        v = std::tanh (3.0 * v);
    for (auto _ : state)
        benchmark::DoNotOptimize (detectLatency (x, y));
}

BENCHMARK (detectLatency128k)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (measure128k)->Arg (0)->Arg (1)->Arg (2)->ArgName ("odr/mean/auto")->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (delayOf10sTake)->Arg (0)->Arg (1)->ArgName ("noise/sine")->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (autoLatency10s)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (identifyModel60s)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (measureTenMinuteFiles)->Unit (benchmark::kMillisecond)->Iterations (2);
