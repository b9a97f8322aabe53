#pragma once

#include "dsp/Stimulus.h"

#include <cstddef>
#include <optional>
#include <vector>

// The signal for identifying a device with memory: after a falling chirp (the
// stimulus's marker played backwards) and a short silence, random-phase
// multisines with equal amplitudes on every bin from about 20 Hz to 0.45 of
// the rate, at three levels. Each realisation (its own random phases) plays
// for several periods, the first letting the device settle; the last
// realisation of each level is held out to judge the model. Everything but
// the number of realisations follows from the rate, and that from the length,
// so a recording of it describes itself.
struct MultisineLayout
{
    double sampleRate = 48000.0;
    size_t period = 0;                // samples
    size_t firstBin = 0, lastBin = 0; // excited, inclusive
    std::vector<double> levelsDb;     // RMS in dBFS asked for; peaks are held below full scale
    int realisations = 0;             // per level, the last held out
    int periodsEach = 0;              // per realisation, the first a transient
    unsigned seed = 0;
    size_t start = 0; // the first period's first sample, after the marker and its silence

    size_t blockLength() const noexcept { return period * (size_t) periodsEach; }
    // Where level l's realisation r starts.
    size_t blockStart (int level, int realisation) const noexcept;
    size_t length() const noexcept;
};

inline constexpr int multisineMinimumRealisations = 8;

// The layout for about `seconds` at the rate: as many realisations as fit,
// at least the minimum.
MultisineLayout multisineLayout (double sampleRate, double seconds);

// The shortest length that holds the minimum of realisations, in seconds.
double multisineMinimumSeconds (double sampleRate);

// One period of level l's realisation r: its phases from the seed, its crest
// factor brought down by clipping and restoring the spectrum, scaled to the
// level's RMS or to a peak just below full scale, whichever is lower.
std::vector<double> multisinePeriod (const MultisineLayout&, int level, int realisation);

// The falling chirp that marks the signal's start.
std::vector<double> multisineMarker (double sampleRate);

// The whole signal, marker first.
std::vector<double> makeMultisineSignal (const MultisineLayout&);

// The same a block at a time (at 384 kHz a minute of it is 180 MB as doubles).
class MultisineStream
{
public:
    explicit MultisineStream (const MultisineLayout&);

    size_t length() const noexcept { return layout.length(); }

    // The next samples, `count` of them or fewer at the end; how many.
    size_t next (double* out, size_t count);

private:
    MultisineLayout layout;
    std::vector<double> marker, period;
    int periodLevel = -1, periodRealisation = -1;
    size_t position = 0;
};

// Where the signal's marker starts in a recording of X (its first twenty
// seconds searched, at any level), read as findStimulus reads.
std::optional<long> findMultisine (const SignalReader& read, size_t length, double sampleRate);

// The layout of the signal whose marker starts a recording that runs
// `samples` from there: its realisations are as many as fit.
MultisineLayout multisineLayoutWithin (double sampleRate, size_t samples);
