#include "tools/sonderlith/WavFileWrite.h"

#include <juce_audio_formats/juce_audio_formats.h>

// What reached the part file, as the stream saw it. The writer owns the stream
// and flushes it as it closes, after the last byte of ours is gone, so the
// outcome outlives both.
struct WavFileWrite::Written
{
    bool failed = false;
    juce::String reason;
    juce::int64 end = 0;

    bool fail (const juce::Result& status)
    {
        if (! failed)
            reason = status.failed() ? status.getErrorMessage() : "a write was cut short: the disk is full or the file too large";
        failed = true;
        return false;
    }
};

namespace
{
// A file stream that records its failures, flush and close included: JUCE's
// writer writes its header and flushes only as it is destroyed, and a
// failure there would otherwise go unseen.
class CheckedFileStream final : public juce::OutputStream
{
public:
    CheckedFileStream (const juce::File& file, std::shared_ptr<WavFileWrite::Written> outcome) : stream (file), outcome (std::move (outcome))
    {
        if (stream.openedOk())
            stream.truncate();
        else
            this->outcome->fail (stream.getStatus());
    }

    ~CheckedFileStream() override { flush(); }

    bool openedOk() const { return stream.openedOk(); }

    void flush() override
    {
        stream.flush(); // to the disk: a full disk may only say so here
        if (stream.getStatus().failed())
            outcome->fail (stream.getStatus());
    }

    bool setPosition (juce::int64 position) override { return stream.setPosition (position) || outcome->fail (stream.getStatus()); }
    juce::int64 getPosition() override { return stream.getPosition(); }

    bool write (const void* data, size_t bytes) override
    {
        if (! stream.write (data, bytes))
            return outcome->fail (stream.getStatus());
        outcome->end = std::max (outcome->end, stream.getPosition());
        return true;
    }

private:
    juce::FileOutputStream stream;
    std::shared_ptr<WavFileWrite::Written> outcome;
};
} // namespace

WavFileWrite::WavFileWrite (const juce::File& targetFile, double sampleRate, int channelCount, bool floatingPoint)
    : target (targetFile), written (std::make_shared<Written>()), channels (channelCount)
{
    if (target.isDirectory())
    {
        written->fail (juce::Result::fail ("it is a folder"));
        return;
    }
    if (! target.getParentDirectory().isDirectory())
    {
        written->fail (juce::Result::fail ("its folder does not exist"));
        return;
    }
    part = std::make_unique<juce::TemporaryFile> (target, juce::TemporaryFile::useHiddenFile);
    auto stream = std::make_unique<CheckedFileStream> (part->getFile(), written);
    if (! stream->openedOk())
        return;
    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) channels, floatingPoint ? 32 : 24, {}, 0));
    if (writer != nullptr)
        stream.release(); // the writer owns it now
    else
        written->fail (juce::Result::fail ("no WAV writer for " + juce::String (channels) + " channels at " + juce::String (sampleRate) + " Hz"));
}

WavFileWrite::~WavFileWrite() = default; // an unfinished part file is deleted with `part`

bool WavFileWrite::append (const std::vector<const float*>& data, size_t samples)
{
    if (written->failed || writer == nullptr || (int) data.size() != channels)
        return false;
    // In blocks: the writer converts a block at a time into a buffer of its own size.
    constexpr size_t block = 65536;
    std::vector<const float*> at (data);
    for (size_t done = 0; done < samples && ! written->failed; done += block)
    {
        for (size_t c = 0; c < data.size(); ++c)
            at[c] = data[c] + done;
        if (! writer->writeFromFloatArrays (at.data(), (int) at.size(), (int) std::min (block, samples - done)))
            written->fail (juce::Result::fail ("a write failed"));
    }
    return ! written->failed;
}

juce::Result WavFileWrite::finish()
{
    // The header, the flush and the close. JUCE drops a short write of its
    // buffer when it seeks back to the header, so the size is checked too.
    writer.reset();
    if (! written->failed && part != nullptr && part->getFile().getSize() != written->end)
        written->fail (juce::Result::fail ("a write was cut short (the file holds " + juce::String (part->getFile().getSize()) + " of "
                                           + juce::String (written->end) + " bytes): the disk is full or the file too large"));
    if (written->failed || part == nullptr)
    {
        const auto reason = written->reason.isNotEmpty() ? written->reason : juce::String ("it could not be written");
        part.reset();
        return juce::Result::fail (reason);
    }
    const auto moved = part->overwriteTargetFileWithTemporary();
    part.reset();
    return moved ? juce::Result::ok() : juce::Result::fail ("it could not be replaced");
}

juce::Result writeWavSafely (const juce::File& file, double rate, const std::vector<const float*>& channels, size_t samples, bool floatingPoint)
{
    WavFileWrite wav (file, rate, (int) channels.size(), floatingPoint);
    wav.append (channels, samples);
    return wav.finish();
}
