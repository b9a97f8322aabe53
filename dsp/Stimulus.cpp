/*
 * Produces the test stimulus and finds its marker chirp in a recording. stimulusLayout gives the
 * marker half a second and splits the rest into five shares; StimulusStream turns each non-marker
 * segment into a Part with a rounded sample range, and next() fills each block with zeros, then
 * the chirp, then each part's samples from sampleOf, keeping its position across calls. The noise
 * burst comes from a stateful generator, so its samples must be drawn once each and in order,
 * which successive next() calls do. findMarker correlates the chirp against the recording by FFT,
 * a block at a time, and keeps the best normalised match above 0.9.
 */
#include "dsp/Stimulus.h"

#include "dsp/RealFft.h"

#include <algorithm>
#include <memory>
#include <cmath>
#include <random>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double fullScale = 0.99; // -0.09 dBFS, clear of converters' clip points
constexpr double markerSeconds = 0.5, chirpSeconds = 0.4, fadeSeconds = 0.005;

// Raised-cosine gain over the first and last `length` seconds of a span of `duration`, and 1
// between them; edge is the distance to the nearer end, clamped at 0. For t = 0.0025 and length
// 0.005 the gain is 0.5 - 0.5 cos(pi/2) = 0.5.
double fade (double t, double duration, double length)
{
    const auto edge = std::min ({ t, duration - t, length });
    return edge >= length ? 1.0 : 0.5 - 0.5 * std::cos (pi * std::max (0.0, edge) / length);
}

double sineFrequency (const std::string& name, double rate)
{
    // Any name other than these gets 5 kHz; the level ramp is a 1 kHz sine.
    const auto nominal = name == "sine 100 Hz" ? 100.0 : name == "sine 1 kHz" || name == "level ramp" ? 1000.0 : 5000.0;
    // A fifth of the rate caps the tone, so at 20 kHz the 5 kHz sine becomes 4 kHz.
    return std::min (nominal, rate / 5.0);
}

// Paul Kellet's economical filter over seeded Gaussian white noise, a sample at a time.
class PinkGenerator
{
public:
    // The same seed always gives the same sequence.
    explicit PinkGenerator (unsigned seed) : random (seed) {}

    // The three state values carry over between calls, so each sample depends on every earlier one
    // and the sequence must be read in order.
    double next()
    {
        const auto w = white (random);
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        return b0 + b1 + b2 + w * 0.1848;
    }

private:
    std::mt19937 random;
    std::normal_distribution<double> white;
    double b0 = 0, b1 = 0, b2 = 0;
};

// Shared by burstPeak and the stream's burst generator, so the peak found ahead is the peak of the
// samples drawn later.
constexpr unsigned burstSeed = 7;

// The burst's peak, found by running its generator once ahead.
double burstPeak (size_t length)
{
    PinkGenerator pink (burstSeed);
    double peak = 0.0;
    for (size_t i = 0; i < length; ++i)
        peak = std::max (peak, std::abs (pink.next()));
    return peak;
}
} // namespace

std::vector<double> pinkNoise (size_t length, unsigned seed)
{
    PinkGenerator pink (seed);
    std::vector<double> out (length);
    for (auto& s : out)
        s = pink.next();
    return out;
}

const StimulusSegment* StimulusLayout::find (const std::string& name) const
{
    for (const auto& s : segments)
        if (s.name == name)
            return &s;
    return nullptr;
}

StimulusLayout stimulusLayout (double seconds)
{
    StimulusLayout layout;
    // Shorter requests are lengthened to the minimum. The five shares sum to 1, so for 10 s the
    // rest is 9.5 s: the 100 Hz sine runs from 0.5 s for 1.9 s, and the noise ends at exactly 10
    // s.
    layout.seconds = std::max (seconds, stimulusMinimumSeconds);
    const auto rest = layout.seconds - markerSeconds;
    layout.segments.push_back ({ "marker", 0.0, markerSeconds });
    auto at = markerSeconds;
    for (const auto& [name, share] : { std::pair { "sine 100 Hz", 0.2 }, std::pair { "sine 1 kHz", 0.2 }, std::pair { "sine 5 kHz", 0.15 },
                                       std::pair { "level ramp", 0.25 }, std::pair { "pink noise", 0.2 } })
    {
        layout.segments.push_back ({ name, at, rest * share });
        at += rest * share;
    }
    return layout;
}

// At 48 kHz, 0.4 s gives 19200 samples.
size_t stimulusMarkerLength (double rate) { return (size_t) std::lround (chirpSeconds * rate); }

std::vector<double> stimulusMarker (double rate)
{
    std::vector<double> marker (stimulusMarkerLength (rate));
    // The top frequency is capped at 0.4 of the rate, so at 16 kHz the sweep ends at 6.4 kHz. The
    // phase is the integral of a frequency rising linearly from f0 to f1 over the chirp's length.
    const auto f0 = 100.0, f1 = std::min (10000.0, 0.4 * rate);
    for (size_t n = 0; n < marker.size(); ++n)
    {
        const auto t = (double) n / rate;
        const auto phase = 2.0 * pi * (f0 * t + 0.5 * (f1 - f0) / chirpSeconds * t * t);
        marker[n] = 0.5 * std::sin (phase) * fade (t, chirpSeconds, 0.02);
    }
    return marker;
}

struct StimulusStream::Part
{
    StimulusSegment segment;
    size_t first = 0, count = 0;
    std::unique_ptr<PinkGenerator> pink; // the noise burst's, with its peak
    double pinkPeak = 1.0;
};

StimulusStream::StimulusStream (double sampleRate, double seconds) : rate (sampleRate), marker (stimulusMarker (sampleRate))
{
    const auto layout = stimulusLayout (seconds);
    total = (size_t) std::lround (layout.seconds * rate);
    for (const auto& segment : layout.segments)
    {
        // The marker's samples come from the chirp vector, so no Part is made for it.
        if (segment.name == "marker")
            continue;
        auto part = std::make_unique<Part>();
        part->segment = segment;
        part->first = (size_t) std::lround (segment.start * rate);
        // Clipped so that no part runs past the stream's total length.
        part->count = std::min (total - part->first, (size_t) std::lround (segment.duration * rate));
        if (segment.name == "pink noise")
        {
            part->pink = std::make_unique<PinkGenerator> (burstSeed);
            // Scaling by fullScale / pinkPeak later makes the burst's largest magnitude equal full
            // scale before fading.
            part->pinkPeak = burstPeak (part->count);
        }
        parts.push_back (std::move (part));
    }
}

StimulusStream::~StimulusStream() = default;

// Each part in order over the block, a later one writing over an earlier
// where their rounded ends meet, as one whole buffer filled part by part would.
size_t StimulusStream::next (double* out, size_t wanted)
{
    // Fewer at the end, and 0 once position reaches total.
    const auto count = std::min (wanted, total - position);
    std::fill (out, out + count, 0.0);
    // The chirp fills the first samples of the marker's half-second slot; the rest of that slot
    // stays silent.
    for (size_t i = position; i < std::min (position + count, marker.size()); ++i)
        out[i - position] = marker[i];
    for (auto& part : parts)
    {
        // The overlap of this block with the part's range; where they do not meet, from >= to and
        // nothing is written.
        const auto from = std::max (position, part->first), to = std::min (position + count, part->first + part->count);
        for (auto n = from; n < to; ++n)
            out[n - position] = sampleOf (*part, n - part->first);
    }
    position += count;
    return count;
}

double StimulusStream::sampleOf (Part& part, size_t i) const
{
    const auto& s = part.segment;
    const auto t = (double) i / rate;
    double v;
    // The noise ignores the index and draws the generator's next value, which relies on each
    // sample being requested once, in order.
    if (part.pink)
        v = part.pink->next() * (fullScale / part.pinkPeak);
    else
    {
        // The ramp rises from -40 dBFS to full scale, evenly in decibels.
        const auto level = s.name == "level ramp" ? fullScale * std::pow (10.0, -2.0 * (1.0 - t / s.duration)) : fullScale;
        v = level * std::sin (2.0 * pi * sineFrequency (s.name, rate) * t);
    }
    // The 5 ms fade starts and ends every segment at zero.
    return v * fade (t, s.duration, fadeSeconds);
}

std::vector<double> makeStimulus (double rate, double seconds)
{
    StimulusStream stream (rate, seconds);
    std::vector<double> out (stream.length());
    // One call yields the whole stimulus, held in memory at once.
    stream.next (out.data(), out.size());
    return out;
}

std::optional<long> findStimulus (const std::vector<double>& x, double rate)
{
    return findStimulus ([&x] (size_t first, size_t count, double* out) { std::copy_n (x.begin() + (std::ptrdiff_t) first, count, out); },
                         x.size(), rate);
}

std::optional<long> findStimulus (const SignalReader& read, size_t length, double rate)
{
    return findMarker (read, length, stimulusMarker (rate), rate);
}

std::optional<long> findMarker (const SignalReader& read, size_t length, const std::vector<double>& marker, double rate)
{
    const auto m = marker.size();
    // The first twenty seconds plus one marker length, or the whole recording if shorter; under
    // two marker lengths gives no result.
    const auto span = std::min (length, (size_t) std::lround (20.0 * rate) + m);
    if (m == 0 || span < m * 2)
        return std::nullopt;
    // Read and correlated a block at a time (overlap-save), so the memory it
    // takes follows the marker's length, not the twenty seconds searched; in
    // one block where the span is short.
    size_t size = 1;
    // The smallest power of two at or above 4m (or the span); for m = 19200 that is 131072. Each
    // block yields hop lags whose whole marker window lies inside it, so the circular correlation
    // never wraps for those lags.
    while (size < std::min (4 * m, span))
        size *= 2;
    const auto hop = size - m + 1;
    const PooledRealFft fft (size);
    const auto markerSpectrum = fft->forward (marker);
    double markerEnergy = 0.0;
    for (const auto v : marker)
        markerEnergy += v * v;

    double best = 0.0;
    long where = -1;
    std::vector<double> block (size);
    for (size_t first = 0; first + m <= span; first += hop)
    {
        const auto count = std::min (size, span - first);
        read (first, count, block.data());
        // Zero-pads the last, short block, and non-finite samples count as silence.
        std::fill (block.begin() + (std::ptrdiff_t) count, block.end(), 0.0);
        for (auto& v : block)
            v = std::isfinite (v) ? v : 0.0;
        std::copy (block.begin(), block.end(), fft->samples());
        fft->forwardInPlace();
        auto* bins = fft->bins();
        // Multiplying by the marker's conjugate spectrum turns the inverse transform into a
        // cross-correlation.
        for (size_t k = 0; k < markerSpectrum.size(); ++k)
            bins[k] *= std::conj (markerSpectrum[k]);
        const auto* correlation = fft->inverseInPlace();
        // Normalised by the marker's energy and by the recording's over each stretch it could cover.
        double energy = 0.0;
        for (size_t i = 0; i < m; ++i)
            energy += block[i] * block[i];
        for (size_t k = 0; k < hop && first + k + m <= span; ++k)
        {
            if (k > 0)
                energy = std::max (0.0, energy + block[k + m - 1] * block[k + m - 1] - block[k - 1] * block[k - 1]);
            // Near-silent windows are skipped, so the division below never meets a zero energy.
            if (energy <= 1.0e-12 * markerEnergy)
                continue;
            // Dividing by both energies makes rho a measure of shape, so the marker recorded at
            // any gain scores alike.
            const auto rho = correlation[k] / (double) size / std::sqrt (markerEnergy * energy);
            if (rho > best)
            {
                best = rho;
                where = (long) (first + k);
            }
        }
    }
    // Ties keep the earliest lag, since only a strictly larger rho replaces it.
    return best > 0.9 ? std::optional<long> (where) : std::nullopt;
}
