/*
 * Reads the X and Y of a capture through a Channel interface that fills blocks of doubles and
 * gives zeros outside the recording. Channels come from audio files, from raw 32-bit float files
 * or from memory. openChannel checks a file before any reader opens it, then creates a JUCE
 * reader, checks the channel and records a SourceInfo. openFiles pairs two such channels, refuses
 * different sample rates and cuts different lengths to their common start with a notice.
 * describeUnreadableAudio turns each kind of failure into a message, and an empty message means
 * the file can be read.
 */
#include "engine/CaptureSource.h"

#include "engine/AudioFileIntegrity.h"
#include "engine/InputFile.h"

#include <algorithm>

class CaptureSource::Channel
{
public:
    virtual ~Channel() = default;
    // Implementations fill all count samples, putting zeros wherever the requested range leaves
    // the data.
    virtual void read (juce::int64 start, int count, double* out) = 0;
};

namespace
{
class MemoryChannel final : public CaptureSource::Channel
{
public:
    explicit MemoryChannel (std::vector<double> s) : samples (std::move (s)) {}

    // Silence outside the recording.
    void read (juce::int64 start, int count, double* out) override
    {
        const auto size = (juce::int64) samples.size();
        // With 10 samples, start -3 and count 5 give from 0 and to 2, so samples 0 and 1 land at
        // out[3] and out[4], and the rest stays zero.
        const auto from = std::clamp<juce::int64> (start, 0, size), to = std::clamp<juce::int64> (start + count, 0, size);
        std::fill (out, out + count, 0.0);
        if (to > from)
            std::copy (samples.begin() + from, samples.begin() + to, out + (from - start));
    }

private:
    std::vector<double> samples;
};

class FileChannel final : public CaptureSource::Channel
{
public:
    FileChannel (std::unique_ptr<juce::AudioFormatReader> r, int c) : reader (std::move (r)), channel (c) {}

    void read (juce::int64 start, int count, double* out) override
    {
        // The scratch only ever grows, so repeated reads of the same size allocate nothing more.
        if (scratch.size() < (size_t) count)
            scratch.resize ((size_t) count);
        // The reader is given a destination for each of its channels, but only the wanted one has
        // a buffer; the others are null.
        std::vector<float*> destinations ((size_t) reader->numChannels, nullptr);
        destinations[(size_t) channel] = scratch.data();
        // The reader fills what lies outside the file with zeros.
        if (! reader->read (destinations.data(), (int) destinations.size(), start, count))
            std::fill (scratch.begin(), scratch.begin() + count, 0.0f);
        std::copy (scratch.begin(), scratch.begin() + count, out);
    }

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    int channel;
    std::vector<float> scratch;
};

// Samples as 32-bit floats in the machine's order, from `offset` on, a
// block read at a time; zeros outside the `length` taken.
class RawFloatChannel final : public CaptureSource::Channel
{
public:
    RawFloatChannel (const juce::File& file, juce::int64 first, juce::int64 taken) : stream (file), offset (first), length (taken) {}

    bool opened() const { return stream.openedOk(); }

    // A chunk at a time, so the scratch stays small however much is read;
    // silence outside the take, and throughout where the file fails.
    void read (juce::int64 start, int count, double* out) override
    {
        std::fill (out, out + count, 0.0);
        // With a take length of 100, start 90 and count 20 read samples 90 to 99 into out[0] to
        // out[9]; out[10] to out[19] stay zero.
        const auto from = std::max<juce::int64> (start, 0), to = std::min<juce::int64> (start + count, length);
        constexpr juce::int64 chunk = 1 << 16;
        scratch.resize ((size_t) chunk);
        for (auto at = from; at < to; at += chunk)
        {
            const auto n = std::min (chunk, to - at);
            const auto bytes = (int) (n * (juce::int64) sizeof (float));
            // The file position is counted in bytes from the take's offset: (offset + at) × 4.
            if (! stream.setPosition ((offset + at) * (juce::int64) sizeof (float)) || stream.read (scratch.data(), bytes) != bytes)
                return std::fill (out, out + count, 0.0);
            std::copy_n (scratch.begin(), n, out + (at - start));
        }
    }

private:
    juce::FileInputStream stream;
    juce::int64 offset, length;
    std::vector<float> scratch;
};

juce::String formatList (juce::AudioFormatManager& formats)
{
    // Lists the registered formats' wildcards separated by ", " for messages.
    return formats.getWildcardForAllFormats().replace (";", ", ");
}
} // namespace

juce::String describeUnreadableAudio (const juce::File& file, juce::AudioFormatManager& formats, const juce::AudioFormatReader* reader)
{
    // The checks run from the most basic to the most specific: an unreadable file, then (without a
    // reader) a cut header, a WAV with a nonzero format tag, or anything else; with a reader, an
    // incomplete file and then one with no samples.
    const auto prefix = "Cannot read audio file " + file.getFullPathName() + ": ";
    if (const auto why = whyUnreadable (file); why.isNotEmpty())
        return prefix + why;
    if (reader == nullptr)
    {
        const auto wav = readWavLayout (file);
        if (wav.headerCut)
            return prefix + whyIncomplete (file);
        if (wav.isWav && wav.formatTag != 0)
            return prefix + "its WAV encoding (format " + juce::String (wav.formatTag) + ", " + juce::String (wav.bits)
                   + " bits) is not supported; this command reads integer PCM (8, 16, 24 or 32 bits) and floating point (32 bits), "
                     "and the formats "
                   + formatList (formats);
        return prefix + "not audio in a format this command reads (" + formatList (formats) + ")";
    }
    if (const auto why = whyIncomplete (file); why.isNotEmpty())
        return prefix + why;
    if (reader->lengthInSamples <= 0)
        return prefix + "it holds no samples";
    return {};
}

namespace
{
struct OpenedChannel
{
    std::unique_ptr<CaptureSource::Channel> channel;
    SourceInfo info;
};

std::optional<OpenedChannel> openChannel (const juce::File& file, int channel, const juce::String& role, juce::String& error)
{
    // A fresh format manager is made for each file opened.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Checked before any reader opens it: a pipe would hold the reader forever.
    if (const auto why = whyUnreadable (file); why.isNotEmpty())
    {
        error = "Cannot read audio file " + file.getFullPathName() + ": " + why;
        return std::nullopt;
    }
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // The error is always overwritten here, and an empty result lets the opening go on.
    error = describeUnreadableAudio (file, formats, reader.get());
    if (error.isNotEmpty())
        return std::nullopt;
    if (channel < 0 || channel >= (int) reader->numChannels)
    {
        // The channel is named one-based in the message: index 1 is reported as "channel 2".
        error = file.getFileName() + " has no channel " + juce::String (channel + 1);
        return std::nullopt;
    }
    OpenedChannel opened;
    opened.info = { role, file.getFullPathName(), channel, reader->sampleRate, (int) reader->bitsPerSample, reader->lengthInSamples,
                    reader->getFormatName() };
    // The SourceInfo is filled from the reader before the reader is moved into the channel.
    opened.channel = std::make_unique<FileChannel> (std::move (reader), channel);
    return opened;
}
} // namespace

CaptureSource::~CaptureSource() = default;

std::unique_ptr<CaptureSource> CaptureSource::openFiles (const juce::File& xFile, const juce::File& yFile, int channel, juce::String& error,
                                                         juce::StringArray& notices)
{
    // Y is opened only after X has succeeded, and a failure leaves that side's error in `error`.
    auto cx = openChannel (xFile, channel, "X", error);
    if (! cx)
        return {};
    // When both are the same file, Y is the next channel of X's.
    auto cy = openChannel (yFile, xFile == yFile ? channel + 1 : channel, "Y", error);
    if (! cy)
        return {};
    // Rates first: recordings at different rates are not one capture, whatever their lengths.
    if (! juce::exactlyEqual (cx->info.sampleRate, cy->info.sampleRate))
    {
        error = "X and Y differ in sample rate (" + juce::String (cx->info.sampleRate) + " and " + juce::String (cy->info.sampleRate) + " Hz)";
        return {};
    }
    std::unique_ptr<CaptureSource> source (new CaptureSource());
    // Both start together; a device's delay or a longer take leaves extra at the end.
    source->samples = std::min (cx->info.samples, cy->info.samples);
    if (cx->info.samples != cy->info.samples)
        notices.add ("X and Y differ in length (" + juce::String (cx->info.samples) + " and " + juce::String (cy->info.samples)
                     + " samples): using their common first " + juce::String (source->samples) + " samples");
    source->rate = cx->info.sampleRate;
    source->info = { cx->info, cy->info };
    source->x = std::move (cx->channel);
    source->y = std::move (cy->channel);
    return source;
}

std::unique_ptr<CaptureSource> CaptureSource::openStereo (const juce::File& xy, juce::String& error, juce::StringArray& notices)
{
    auto source = openFiles (xy, xy, 0, error, notices);
    if (source != nullptr)
    {
        // One file holds both signals, so only X's entry is kept, renamed to cover both.
        source->info.resize (1);
        source->info[0].role = "X and Y";
    }
    return source;
}

std::unique_ptr<CaptureSource> CaptureSource::openSignal (const juce::File& file, juce::String& error)
{
    auto cx = openChannel (file, 0, "signal", error);
    // The same channel is opened twice, giving X and Y readers of their own; Y is opened only when
    // X succeeded.
    auto cy = cx ? openChannel (file, 0, "signal", error) : std::nullopt;
    if (! cy)
        return {};
    std::unique_ptr<CaptureSource> source (new CaptureSource());
    source->samples = cx->info.samples;
    source->rate = cx->info.sampleRate;
    source->info = { cx->info };
    source->x = std::move (cx->channel);
    source->y = std::move (cy->channel);
    return source;
}

std::unique_ptr<CaptureSource> CaptureSource::fromRawFloats (const RawFloatFiles& files, double sampleRate, const juce::String& name)
{
    auto x = std::make_unique<RawFloatChannel> (files.x, files.xOffset, files.length);
    auto y = std::make_unique<RawFloatChannel> (files.y, files.yOffset, files.length);
    // If either file fails to open, both channels are dropped and the result is empty.
    if (! x->opened() || ! y->opened())
        return {};
    std::unique_ptr<CaptureSource> source (new CaptureSource());
    source->samples = files.length;
    source->rate = sampleRate;
    // Raw floats have no path or bit depth, so the report gets an empty path and 0 bits.
    source->info = { SourceInfo { "X and Y", {}, 0, sampleRate, 0, source->samples, name } };
    source->x = std::move (x);
    source->y = std::move (y);
    return source;
}

std::unique_ptr<CaptureSource> CaptureSource::fromMemory (std::vector<double> xs, std::vector<double> ys, double sampleRate, const juce::String& name)
{
    std::unique_ptr<CaptureSource> source (new CaptureSource());
    // The length is the shorter vector's, but each vector is kept whole, so the longer one still
    // returns its own samples past length().
    source->samples = (juce::int64) std::min (xs.size(), ys.size());
    source->rate = sampleRate;
    source->info = { SourceInfo { "X and Y", {}, 0, sampleRate, 0, source->samples, name } };
    source->x = std::make_unique<MemoryChannel> (std::move (xs));
    source->y = std::make_unique<MemoryChannel> (std::move (ys));
    return source;
}

// Both reads forward to the channel, which gives zeros outside the recording.
void CaptureSource::readX (juce::int64 start, int count, double* out) const { x->read (start, count, out); }
void CaptureSource::readY (juce::int64 start, int count, double* out) const { y->read (start, count, out); }
