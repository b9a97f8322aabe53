#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The recommended signal for re-amping hardware: a chirp that marks where it
// starts, full-scale sines at three frequencies, a slow level ramp and a pink
// noise burst. Recorded at the device's input (X) and output (Y), each part
// tests one thing: the sines and the ramp whether the curve depends on
// frequency or level (it does not for a static device), the noise the whole
// range at once, the marker and the noise an unambiguous delay.
struct StimulusSegment
{
    std::string name;
    double start = 0.0, duration = 0.0; // seconds from the marker's start
};

struct StimulusLayout
{
    double seconds = 0.0;
    std::vector<StimulusSegment> segments; // the marker first
    const StimulusSegment* find (const std::string& name) const;
};

inline constexpr double stimulusMinimumSeconds = 10.0;

// The parts for a stimulus of `seconds` (at least the minimum).
StimulusLayout stimulusLayout (double seconds);

std::vector<double> makeStimulus (double sampleRate, double seconds);

// The same samples a block at a time, so a long stimulus at a high rate
// (ten minutes at 384 kHz are 1.8 GB as doubles) is never held whole.
class StimulusStream
{
public:
    StimulusStream (double sampleRate, double seconds);
    ~StimulusStream();

    size_t length() const noexcept { return total; }

    // The next samples, `count` of them or fewer at the end; how many.
    size_t next (double* out, size_t count);

private:
    struct Part;
    double sampleOf (Part&, size_t indexInPart) const;

    double rate;
    std::vector<double> marker;
    std::vector<std::unique_ptr<Part>> parts;
    size_t total = 0, position = 0;
};

// The marker alone: a 0.4 s linear chirp from 100 Hz to 10 kHz (below
// Nyquist), faded in and out.
std::vector<double> stimulusMarker (double sampleRate);
size_t stimulusMarkerLength (double sampleRate);

// Pink (1/f) noise: Paul Kellet's economical filter over Gaussian white
// noise from a seeded generator, not normalised.
std::vector<double> pinkNoise (size_t length, unsigned seed);

// Where the marker starts in a recording of X (searched over its first
// twenty seconds, at any level): the sample, when found. The recording is
// read a block at a time: count samples from `first` into out.
using SignalReader = std::function<void (size_t first, size_t count, double* out)>;
std::optional<long> findStimulus (const SignalReader& read, size_t length, double sampleRate);
std::optional<long> findStimulus (const std::vector<double>& x, double sampleRate);

// Where a marker starts, correlated a block at a time over the first twenty
// seconds: where it matches the recording's shape best, when that is close.
std::optional<long> findMarker (const SignalReader& read, size_t length, const std::vector<double>& marker, double sampleRate);
