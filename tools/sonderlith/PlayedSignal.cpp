/*
 * Builds the signal a device is played: the stimulus, the model multisine, a 997 Hz sine, uniform
 * noise or an audio file. Each comes behind a SignalBlocks reader that can be rewound and read
 * again from its start. openBlocks picks the reader and fills in the rate and description.
 * gainToLevel reads the signal once for its peak and rewinds it, and a second read scales it to
 * the requested peak level and rounds it to float. makePlayedSignal keeps the samples in memory,
 * while writePlayedSignal streams them to a raw float file followed by silence. Errors travel in
 * PlayedSignal.error, leaving the samples empty.
 */
#include "tools/sonderlith/PlayedSignal.h"

#include "dsp/Multisine.h"
#include "dsp/Stimulus.h"
#include "engine/CaptureSource.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <random>

namespace
{
constexpr double sineHz = 997.0; // no whole number of samples a period at the usual rates, so every level is visited

// The signal before its level is set, a block at a time, from its start as often as asked.
class SignalBlocks
{
public:
    virtual ~SignalBlocks() = default;
    virtual size_t length() const = 0;
    virtual void rewind() = 0;
    // Fills up to count samples and returns how many it wrote; 0 marks the end and stops every
    // read loop.
    virtual size_t next (double* out, size_t count) = 0;
};

class StimulusBlocks final : public SignalBlocks
{
public:
    // Rewinding in the constructor creates the stream, so length() works at once; each rewind
    // builds a fresh StimulusStream from the same rate and duration.
    StimulusBlocks (double rate, double seconds) : sampleRate (rate), duration (seconds) { rewind(); }
    size_t length() const override { return stream->length(); }
    void rewind() override { stream = std::make_unique<StimulusStream> (sampleRate, duration); }
    size_t next (double* out, size_t count) override { return stream->next (out, count); }

private:
    double sampleRate, duration;
    std::unique_ptr<StimulusStream> stream;
};

class ModelBlocks final : public SignalBlocks
{
public:
    // The layout is computed once, and each rewind starts a new MultisineStream from it.
    ModelBlocks (double rate, double seconds) : layout (multisineLayout (rate, seconds)) { rewind(); }
    size_t length() const override { return stream->length(); }
    void rewind() override { stream = std::make_unique<MultisineStream> (layout); }
    size_t next (double* out, size_t count) override { return stream->next (out, count); }

private:
    MultisineLayout layout;
    std::unique_ptr<MultisineStream> stream;
};

class SineBlocks final : public SignalBlocks
{
public:
    SineBlocks (double rate, size_t samples) : sampleRate (rate), total (samples) {}
    size_t length() const override { return total; }
    void rewind() override { position = 0; }
    size_t next (double* out, size_t count) override
    {
        // position is both the read cursor and the phase index, so blocks join without a phase
        // jump. For example, sample 48000 at 48 kHz falls after 997 whole periods, at phase 0.
        count = std::min (count, total - position);
        for (size_t i = 0; i < count; ++i, ++position)
            out[i] = std::sin (2.0 * 3.14159265358979323846 * sineHz * (double) position / sampleRate);
        return count;
    }

private:
    double sampleRate;
    size_t total, position = 0;
};

// Uniform, so every part of the curve gets as many pairs.
class NoiseBlocks final : public SignalBlocks
{
public:
    explicit NoiseBlocks (size_t samples) : total (samples) {}
    size_t length() const override { return total; }
    void rewind() override
    {
        // Reseeding with the member's seed and resetting the distribution make every pass yield
        // the same noise. The peak found by gainToLevel must hold for the second read.
        random.seed (11);
        uniform.reset();
        position = 0;
    }
    size_t next (double* out, size_t count) override
    {
        count = std::min (count, total - position);
        for (size_t i = 0; i < count; ++i)
            out[i] = uniform (random);
        position += count;
        return count;
    }

private:
    size_t total, position = 0;
    std::mt19937 random { 11 };
    std::uniform_real_distribution<double> uniform { -1.0, 1.0 };
};

class FileBlocks final : public SignalBlocks
{
public:
    explicit FileBlocks (std::unique_ptr<CaptureSource> s) : source (std::move (s)) {}
    size_t length() const override { return (size_t) source->length(); }
    void rewind() override { position = 0; }
    size_t next (double* out, size_t count) override
    {
        // Reads are clamped to the samples left, so a request past the end returns fewer.
        count = std::min (count, length() - position);
        source->readX ((juce::int64) position, (int) count, out);
        position += count;
        return count;
    }

private:
    std::unique_ptr<CaptureSource> source;
    size_t position = 0;
};

std::unique_ptr<SignalBlocks> openFile (const juce::File& file, const SignalSettings& settings, PlayedSignal& signal)
{
    juce::String error;
    auto source = CaptureSource::openSignal (file, error);
    if (source == nullptr)
    {
        signal.error = error;
        return {};
    }
    // Length is compared in samples: longestPlayedSeconds times the file's own rate.
    if ((double) source->length() > longestPlayedSeconds * source->sampleRate())
    {
        signal.error = file.getFileName() + " is longer than " + juce::String (longestPlayedSeconds, 0) + " s: play an excerpt of it";
        return {};
    }
    // A mismatch is an error only when --rate was given; otherwise the file's rate replaces the
    // requested one below.
    if (settings.rateGiven && settings.sampleRate != source->sampleRate())
    {
        signal.error = file.getFileName() + " is at " + juce::String (source->sampleRate(), 0) + " Hz, not the " + juce::String (settings.sampleRate, 0)
                       + " Hz of --rate: a file plays at its own rate, leave out --rate";
        return {};
    }
    signal.sampleRate = source->sampleRate();
    signal.description = file.getFileName();
    return std::make_unique<FileBlocks> (std::move (source));
}

// The signal asked for, with its rate and description in `signal`; empty with the reason there.
std::unique_ptr<SignalBlocks> openBlocks (const SignalSettings& settings, PlayedSignal& signal)
{
    // Generated signals play at the requested rate; openFile overwrites this with the file's rate.
    signal.sampleRate = settings.sampleRate;
    // Only sine and noise use this count; for example, 30 s at 48000 Hz gives 1440000 samples. The
    // stimulus and model readers size themselves.
    const auto length = (size_t) std::llround (settings.seconds * settings.sampleRate);
    std::unique_ptr<SignalBlocks> blocks;
    if (settings.kind == "stimulus")
    {
        blocks = std::make_unique<StimulusBlocks> (settings.sampleRate, settings.seconds);
        signal.description = "stimulus";
    }
    else if (settings.kind == "model")
    {
        blocks = std::make_unique<ModelBlocks> (settings.sampleRate, settings.seconds);
        signal.description = "model stimulus";
    }
    else if (settings.kind == "sine")
    {
        blocks = std::make_unique<SineBlocks> (settings.sampleRate, length);
        signal.description = "sine " + juce::String (sineHz, 0) + " Hz";
    }
    else if (settings.kind == "noise")
    {
        blocks = std::make_unique<NoiseBlocks> (length);
        signal.description = "white noise";
    }
    else
        blocks = openFile (juce::File::getCurrentWorkingDirectory().getChildFile (settings.kind), settings, signal);
    // A reader with no samples is refused, for example one made with zero seconds.
    if (blocks != nullptr && blocks->length() == 0)
    {
        signal.error = "The signal holds no samples";
        return {};
    }
    return blocks;
}

constexpr size_t blockSize = 1 << 16;

// What takes the signal to the level's peak: one pass ahead over it.
std::optional<double> gainToLevel (SignalBlocks& blocks, double levelDbfs, PlayedSignal& signal)
{
    std::vector<double> block (blockSize);
    double peak = 0.0;
    blocks.rewind();
    while (const auto count = blocks.next (block.data(), blockSize))
        for (size_t i = 0; i < count; ++i)
            peak = std::isfinite (block[i]) ? std::max (peak, std::abs (block[i])) : peak;
    blocks.rewind();
    // The peak stays 0 when every sample is zero or non-finite, which would make the gain
    // infinite.
    if (! (peak > 0.0))
    {
        signal.error = "The signal is silent";
        return std::nullopt;
    }
    // For example, -6 dBFS with a peak of 0.5 gives 10^(-0.3) / 0.5, about 1.002.
    return std::pow (10.0, levelDbfs / 20.0) / peak;
}

// Each sample as the device will get it: at the level, in single precision.
double asPlayed (double s, double gain) { return std::isfinite (s) ? (double) (float) (s * gain) : 0.0; }
} // namespace

PlayedSignal makePlayedSignal (const SignalSettings& settings)
{
    PlayedSignal signal;
    const auto blocks = openBlocks (settings, signal);
    const auto gain = blocks != nullptr ? gainToLevel (*blocks, settings.levelDbfs, signal) : std::nullopt;
    if (! gain)
        return signal;
    // Relies on gainToLevel having rewound the reader, and reads the whole signal in one call.
    signal.samples.resize (blocks->length());
    blocks->next (signal.samples.data(), signal.samples.size());
    for (auto& s : signal.samples)
        s = asPlayed (s, *gain);
    return signal;
}

double playedSampleRate (const SignalSettings& settings)
{
    PlayedSignal signal;
    // Opens the reader only to learn the rate, so a file's own rate wins; if opening fails, the
    // requested rate is returned.
    return openBlocks (settings, signal) != nullptr ? signal.sampleRate : settings.sampleRate;
}

PlayedSignal writePlayedSignal (const SignalSettings& settings, const juce::File& file, double silenceAfterSeconds, size_t& length)
{
    PlayedSignal signal;
    const auto blocks = openBlocks (settings, signal);
    const auto gain = blocks != nullptr ? gainToLevel (*blocks, settings.levelDbfs, signal) : std::nullopt;
    if (! gain)
        return signal;
    // Set only once the level is known, and it excludes the trailing silence.
    length = blocks->length();
    juce::FileOutputStream out (file);
    // Truncating keeps a longer earlier file from leaving a tail after the new samples.
    bool written = out.openedOk() && out.setPosition (0) && out.truncate().wasOk();
    std::vector<double> block (blockSize);
    std::vector<float> played (blockSize);
    while (written)
    {
        const auto count = blocks->next (block.data(), blockSize);
        if (count == 0)
            break;
        std::transform (block.begin(), block.begin() + (std::ptrdiff_t) count, played.begin(), [g = *gain] (double s) { return (float) asPlayed (s, g); });
        written = out.write (played.data(), count * sizeof (float));
    }
    // The float buffer is zeroed and reused as the silence source.
    std::fill (played.begin(), played.end(), 0.0f);
    // For example, 2 s at 48 kHz gives 96000 zero samples, written as 65536 and then 30464.
    for (auto left = (size_t) std::lround (silenceAfterSeconds * signal.sampleRate); written && left > 0;)
    {
        const auto count = std::min (left, blockSize);
        written = out.write (played.data(), count * sizeof (float));
        left -= count;
    }
    out.flush();
    // A failed write on a stream whose status is still OK is reported as a full disk.
    if (! written || out.getStatus().failed())
        signal.error = "Cannot write the signal to " + file.getFullPathName() + ": " + (out.getStatus().failed() ? out.getStatus().getErrorMessage() : juce::String ("the disk is full"));
    return signal;
}

// Any other string names a file, matching how openBlocks picks its reader.
bool namesAFile (const juce::String& signal) { return signal != "stimulus" && signal != "model" && signal != "sine" && signal != "noise"; }

std::string playedSecondsHelp()
{
    // The model stimulus minimum depends on the rate, so the help quotes it at 48 kHz, rounded up.
    return "how long the stimulus (" + std::to_string ((int) stimulusMinimumSeconds) + " s at least), the model stimulus (" + std::to_string ((int) std::ceil (multisineMinimumSeconds (48000.0)))
           + " s at least at 48 kHz), sine or noise plays (default 30, at most "
           + std::to_string ((int) longestPlayedSeconds) + ")";
}

juce::String whyNotPlayedFor (const juce::String& signal, bool secondsGiven, double seconds, double sampleRate)
{
    // A file with --seconds is checked first, since a file always plays whole.
    if (namesAFile (signal) && secondsGiven)
        return "--seconds sets how long the stimulus, sine or noise plays; a file plays whole";
    if (signal == "stimulus" && seconds < stimulusMinimumSeconds)
        return "the stimulus lasts at least " + juce::String (stimulusMinimumSeconds, 0) + " s (--seconds)";
    if (signal == "model" && seconds < multisineMinimumSeconds (sampleRate))
        return "the model stimulus lasts at least " + juce::String (std::ceil (multisineMinimumSeconds (sampleRate)), 0) + " s at "
               + juce::String (sampleRate, 0) + " Hz (--seconds)";
    // An empty string means the signal can be played as asked.
    return {};
}
