/*
 * Turns captured X and Y sample buffers into what the visualizer draws: live point pairs, one
 * triggered scope window, or points taken from a transfer function table. Both live paths read
 * through AlignedChannel, which delays each channel by its latency relative to a shared headroom
 * of whole samples. Gains in dB become linear factors. Results are clamped to -1..1, and a pair
 * with a non-finite value is dropped. The build functions read the settings from the parameter
 * tree on each call and pass the result to the visualizer.
 */
#include "ui_core/PlotFeedBuilders.h"

#include "plugin/PluginParameters.h"
#include "plugin/TransferFunctionTable.h"
#include "ui_core/WaveformVisualizer.h"

#include <cmath>

namespace ui_core
{
namespace
{
// Reads one channel delayed by a (possibly fractional) latency, linearly
// interpolated, with indices past the end held at the newest sample.
class AlignedChannel
{
public:
    // at (k) reads position k + h - latency. For example, with h = 3 and latency 1.25, offset is 1
    // and fraction 0.75, so it blends read (k + 1) at 0.25 with read (k + 2) at 0.75.
    AlignedChannel (const double* s, int n, int h, double latency)
        : samples (s), count (n), offset ((int) std::floor (h - latency)), fraction (h - latency - offset)
    {
    }

    double at (int k) const noexcept
    {
        const auto a = read (offset + k);
        return fraction > 0.0 ? (1.0 - fraction) * a + fraction * read (offset + k + 1) : a;
    }

private:
    // Indices are clamped at both ends: before the start reads the oldest sample, past the end the
    // newest.
    double read (int i) const noexcept { return samples[juce::jlimit (0, count - 1, i)]; }

    const double* samples;
    int count, offset;
    double fraction;
};

// Whole samples kept back so the larger latency still has data; latencies 1.25 and 0.5 give 2.
int headroom (const FeedSettings& s) { return (int) std::ceil (juce::jmax (s.latencyX, s.latencyY)); }
// Amplitude dB to a linear factor: 20 dB gives 10, -6 dB about 0.5.
double gain (double dB) { return std::pow (10.0, dB * 0.05); }
} // namespace

FeedSettings FeedSettings::fromParameters (const juce::AudioProcessorValueTreeState& parameters)
{
    FeedSettings s;
    s.latencyX = readFloat (parameters, ParameterIds::latencyX);
    s.latencyY = readFloat (parameters, ParameterIds::latencyY);
    s.scaleXdB = readFloat (parameters, ParameterIds::scaleX);
    s.scaleYdB = readFloat (parameters, ParameterIds::scaleY);
    s.timeWindowSamples = ::timeWindowSamples (readChoiceIndex (parameters, ParameterIds::timeWindow));
    return s;
}

std::vector<std::pair<double, double>> livePoints (const double* x, const double* y, int count, const FeedSettings& s)
{
    std::vector<std::pair<double, double>> points;
    if (count < 1)
        return points;

    const auto h = headroom (s);
    const AlignedChannel ax (x, count, h, s.latencyX), ay (y, count, h, s.latencyY);
    const auto gx = gain (s.scaleXdB), gy = gain (s.scaleYdB);
    points.reserve (livePointCount);
    for (int i = 0; i < livePointCount; ++i)
    {
        // k runs from count - h - livePointCount to count - h - 1, the newest window the headroom
        // allows.
        const auto k = count - h - livePointCount + i;
        const auto px = gx * ax.at (k), py = gy * ay.at (k);
        if (std::isfinite (px) && std::isfinite (py))
            points.emplace_back (juce::jlimit (-1.0, 1.0, px), juce::jlimit (-1.0, 1.0, py));
    }
    return points;
}

// With count equal to this, the earliest index livePoints reads, offset + count - h -
// livePointCount, is at least zero, so no read clamps at the old end.
int livePairsNeeded (const FeedSettings& s) { return livePointCount + headroom (s) + 1; }

std::pair<std::vector<float>, std::vector<float>> scopeSignals (const double* x, const double* y, int count, const FeedSettings& s)
{
    std::pair<std::vector<float>, std::vector<float>> signals;
    if (count < 1)
        return signals;

    const auto h = headroom (s);
    const AlignedChannel ax (x, count, h, s.latencyX), ay (y, count, h, s.latencyY);
    const auto usable = count - h;
    // The window is the setting, capped by what the usable samples hold but never below 2. last is
    // the newest start that still fits n samples; for example, usable 5000 and window 2048 give
    // last 2952.
    const auto n = juce::jmin (s.timeWindowSamples, juce::jmax (usable - 1, 2));
    const auto last = usable - n;

    auto start = last;
    // The search moves backwards from last for X crossing from <= 0 to > 0. Without a crossing,
    // start stays at last.
    for (int k = last; k >= 1; --k)
        if (ax.at (k - 1) <= 0.0 && ax.at (k) > 0.0)
        {
            start = k;
            break;
        }

    const auto gx = gain (s.scaleXdB), gy = gain (s.scaleYdB);
    signals.first.reserve ((size_t) n);
    signals.second.reserve ((size_t) n);
    // A non-finite sample drops its pair from both traces, which stay in step.
    for (int j = 0; j < n; ++j)
    {
        const auto sx = gx * ax.at (start + j), sy = gy * ay.at (start + j);
        if (! (std::isfinite (sx) && std::isfinite (sy)))
            continue;
        signals.first.push_back ((float) juce::jlimit (-1.0, 1.0, sx));
        signals.second.push_back ((float) juce::jlimit (-1.0, 1.0, sy));
    }
    return signals;
}

std::vector<std::pair<double, double>> tablePoints (const TransferFunctionTable& table)
{
    // Point i sits at xMin + (xMax - xMin) * i / (grid::size - 1); with -1..1 and a grid of 5, i =
    // 2 gives x = 0.
    std::vector<std::pair<double, double>> points ((size_t) table.getSize());
    const auto xMin = table.getXMin(), xMax = table.getXMax();
    for (int i = 0; i < table.getSize(); ++i)
        points[(size_t) i] = { xMin + (xMax - xMin) * i / (double) (grid::size - 1), table.load (i) };
    return points;
}

void buildLivePoints (WaveformVisualizer& visualizer, const double* x, const double* y, int count,
                      const juce::AudioProcessorValueTreeState& parameters)
{
    // Live points replace any scope signals, so the visualizer shows only the points.
    visualizer.setPoints (livePoints (x, y, count, FeedSettings::fromParameters (parameters)));
    visualizer.clearScopeSignals();
}

void buildScopeSignals (WaveformVisualizer& visualizer, const double* x, const double* y, int count,
                        const juce::AudioProcessorValueTreeState& parameters)
{
    auto signals = scopeSignals (x, y, count, FeedSettings::fromParameters (parameters));
    visualizer.setScopeSignals (std::move (signals.first), std::move (signals.second));
}

void buildTablePoints (WaveformVisualizer& visualizer, const TransferFunctionTable& table)
{
    visualizer.setPoints (tablePoints (table));
}
} // namespace ui_core
