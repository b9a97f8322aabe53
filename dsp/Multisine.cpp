/*
 * Lays out and generates the multisine stimulus: a reversed marker, silence, then, level by level,
 * each realisation's period repeated periodsEach times. Each period is rebuilt from the layout
 * alone, its random phases seeded by the layout seed, the level and the realisation.
 * MultisineStream can therefore produce the signal in pieces while holding only the period it is
 * playing, and makeMultisineSignal is that stream read in one call.
 */
#include "dsp/Multisine.h"

#include "dsp/RealFft.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace
{
constexpr double markerSeconds = 0.5; // the chirp and its silence
constexpr int periodsEach = 3;        // one to settle, two to tell noise from distortion
constexpr double peakLimit = 0.98;
constexpr unsigned seed = 20261213;

// Periods of about a third of a second (3 Hz apart at 48 kHz), 16k to 64k samples.
size_t periodFor (double rate)
{
    // A power of two starting at 16384, doubled while under 0.3 s and capped at 65536: 48 kHz
    // keeps 16384 (bins about 2.93 Hz apart) and 96 kHz gets 32768.
    size_t period = 1 << 14;
    while (period < (size_t) (0.3 * rate) && period < (1 << 16))
        period *= 2;
    return period;
}

// A flat spectrum's phases, chosen so its peaks stay low: random at first,
// then those of the signal clipped at a share of its peak, again and again
// (each clip moves energy from the peaks into the rest of the period).
std::vector<std::complex<double>> lowCrestSpectrum (const MultisineLayout& layout, std::mt19937& random)
{
    std::uniform_real_distribution<double> phase (0.0, 2.0 * std::numbers::pi);
    std::vector<std::complex<double>> spectrum (layout.period / 2 + 1);
    for (auto k = layout.firstBin; k <= layout.lastBin; ++k)
        spectrum[k] = std::polar (1.0, phase (random));
    RealFft fft (layout.period);
    for (int pass = 0; pass < 24; ++pass)
    {
        auto x = fft.inverse (spectrum);
        const auto peak = *std::max_element (x.begin(), x.end(), [] (double a, double b) { return std::abs (a) < std::abs (b); });
        // Clipping at 0.8 of the peak, then keeping only the clipped spectrum's phases at unit
        // amplitude, restores a flat spectrum each pass; bins outside the band stay zero.
        const auto clip = 0.8 * std::abs (peak);
        for (auto& v : x)
            v = std::clamp (v, -clip, clip);
        const auto clipped = fft.forward (x);
        for (auto k = layout.firstBin; k <= layout.lastBin; ++k)
            spectrum[k] = std::abs (clipped[k]) > 0.0 ? clipped[k] / std::abs (clipped[k]) : spectrum[k];
    }
    return spectrum;
}
} // namespace

size_t MultisineLayout::blockStart (int level, int realisation) const noexcept
{
    // Blocks run level by level: with 8 realisations, level 1's realisation 2 starts 10 block
    // lengths after start.
    return start + ((size_t) level * (size_t) realisations + (size_t) realisation) * blockLength();
}

size_t MultisineLayout::length() const noexcept { return blockStart ((int) levelsDb.size(), 0); }

MultisineLayout multisineLayout (double sampleRate, double seconds)
{
    MultisineLayout layout;
    layout.sampleRate = sampleRate;
    layout.period = periodFor (sampleRate);
    // At 48 kHz this gives ceil(20 * 16384 / 48000) = 7 and floor(0.45 * 16384) = 7372.
    layout.firstBin = (size_t) std::ceil (20.0 * (double) layout.period / sampleRate);
    layout.lastBin = (size_t) std::floor (0.45 * (double) layout.period);
    layout.levelsDb = { -24.0, -12.0, -3.0 };
    layout.periodsEach = periodsEach;
    layout.seed = seed;
    layout.start = (size_t) std::lround (markerSeconds * sampleRate);
    const auto perRealisation = (double) layout.levelsDb.size() * (double) layout.blockLength();
    // E.g. 60 s at 48 kHz: (2880000 - 24000) / (3 * 49152) is about 19.4, so 19 realisations; a
    // short or zero length gives the minimum of 8.
    layout.realisations = std::max (multisineMinimumRealisations, (int) std::floor ((seconds * sampleRate - (double) layout.start) / perRealisation));
    return layout;
}

double multisineMinimumSeconds (double sampleRate)
{
    auto layout = multisineLayout (sampleRate, 0.0);
    layout.realisations = multisineMinimumRealisations;
    // At 48 kHz: 24000 + 8 * 147456 = 1203648 samples, about 25.08 s.
    return (double) layout.length() / sampleRate;
}

std::vector<double> multisinePeriod (const MultisineLayout& layout, int level, int realisation)
{
    // Seeding from the level and the realisation makes any period reproducible on its own, which
    // lets MultisineStream rebuild periods on demand.
    std::seed_seq seeds { layout.seed, (unsigned) level, (unsigned) realisation };
    std::mt19937 random (seeds);
    RealFft fft (layout.period);
    auto x = fft.inverse (lowCrestSpectrum (layout, random));
    double squares = 0.0, peak = 0.0;
    for (const auto v : x)
    {
        squares += v * v;
        peak = std::max (peak, std::abs (v));
    }
    const auto rms = std::sqrt (squares / (double) x.size());
    // The lower gain wins: with RMS 1 and peak 2, a -3 dBFS target asks for 0.708, which would
    // peak at 1.416, so 0.98 / 2 = 0.49 is used.
    const auto gain = std::min (std::pow (10.0, layout.levelsDb[(size_t) level] / 20.0) / rms, peakLimit / peak);
    for (auto& v : x)
        v *= gain;
    return x;
}

std::vector<double> multisineMarker (double sampleRate)
{
    auto marker = stimulusMarker (sampleRate);
    std::reverse (marker.begin(), marker.end());
    return marker;
}

std::vector<double> makeMultisineSignal (const MultisineLayout& layout)
{
    MultisineStream stream (layout);
    std::vector<double> out (stream.length());
    stream.next (out.data(), out.size());
    return out;
}

MultisineStream::MultisineStream (const MultisineLayout& l) : layout (l), marker (multisineMarker (l.sampleRate)) {}

size_t MultisineStream::next (double* out, size_t count)
{
    // Never runs past the end; a call made at the end returns 0.
    count = std::min (count, length() - position);
    for (size_t i = 0; i < count; ++i, ++position)
    {
        if (position < layout.start)
        {
            // The marker comes first, then silence up to start.
            out[i] = position < marker.size() ? marker[position] : 0.0;
            continue;
        }
        const auto block = (position - layout.start) / layout.blockLength();
        // Only reached when realisations > 0, since with none length() equals start.
        const auto level = (int) (block / (size_t) layout.realisations), realisation = (int) (block % (size_t) layout.realisations);
        if (level != periodLevel || realisation != periodRealisation)
        {
            // Rebuilt only when the block changes, so all periodsEach repeats reuse one period.
            period = multisinePeriod (layout, level, realisation);
            periodLevel = level;
            periodRealisation = realisation;
        }
        // blockLength is a whole number of periods, so this index is the position within the
        // period.
        out[i] = period[(position - layout.start) % layout.period];
    }
    return count;
}

std::optional<long> findMultisine (const SignalReader& read, size_t length, double sampleRate)
{
    return findMarker (read, length, multisineMarker (sampleRate), sampleRate);
}

MultisineLayout multisineLayoutWithin (double sampleRate, size_t samples)
{
    auto layout = multisineLayout (sampleRate, 0.0);
    const auto perRealisation = layout.levelsDb.size() * layout.blockLength();
    // Unlike multisineLayout there is no minimum: a recording too short for one realisation gives
    // 0.
    layout.realisations = samples > layout.start ? (int) ((samples - layout.start) / perRealisation) : 0;
    return layout;
}
