/*
 * Writes a stimulus as a mono WAV a block at a time. A std::function generator wraps either the
 * multisine stream or the standard stimulus stream. Each block is narrowed from double to float
 * and appended to a WavFileWrite, whose finish() supplies the result.
 */
#include "tools/sonderlith/StimulusFile.h"

#include "dsp/Multisine.h"
#include "dsp/Stimulus.h"
#include "tools/sonderlith/WavFileWrite.h"

#include <functional>

juce::Result writeStimulusFile (const juce::File& file, double rate, double seconds, bool floatingPoint, StimulusKind kind)
{
    if (file.isDirectory())
        return juce::Result::fail ("it is a folder");
    // A block at a time: ten minutes at 384 kHz never held whole.
    std::function<size_t (double*, size_t)> next;
    // Holding each stream through a shared_ptr keeps the lambda copyable, which std::function
    // requires.
    if (kind == StimulusKind::model)
        next = [stream = std::make_shared<MultisineStream> (multisineLayout (rate, seconds))] (double* out, size_t count) { return stream->next (out, count); };
    else
        next = [stream = std::make_shared<StimulusStream> (rate, seconds)] (double* out, size_t count) { return stream->next (out, count); };
    WavFileWrite wav (file, rate, 1, floatingPoint);
    constexpr size_t block = 1 << 16;
    std::vector<double> samples (block);
    std::vector<float> toWrite (block);
    // The loop ends when the generator returns 0. A failed append stops it early, and finish()
    // then reports the recorded reason.
    while (const auto count = next (samples.data(), block))
    {
        // Only the first count samples are narrowed to float, since the last block may be short.
        std::copy (samples.begin(), samples.begin() + (std::ptrdiff_t) count, toWrite.begin());
        if (! wav.append ({ toWrite.data() }, count))
            break;
    }
    return wav.finish();
}
