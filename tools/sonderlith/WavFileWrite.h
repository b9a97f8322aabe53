#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

// A WAV file (24-bit or 32-bit float) written whole or not at all: into a
// hidden file beside the target, every write, the header and the final flush
// to the disk checked, and only then moved over the target. A full disk or a
// file-size limit leaves the old file as it was and no part file behind.
// Blocks may be appended as they are made, so a long signal is never held whole.
class WavFileWrite
{
public:
    WavFileWrite (const juce::File& target, double sampleRate, int channels, bool floatingPoint);
    ~WavFileWrite();

    // False once any write has failed; later appends do nothing.
    bool append (const std::vector<const float*>& channels, size_t samples);

    // Closes the file and, if every byte reached the disk, moves it over the target.
    juce::Result finish();

    struct Written; // what reached the part file

private:
    juce::File target;
    std::unique_ptr<juce::TemporaryFile> part;
    std::shared_ptr<Written> written;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    int channels;
};

// A whole signal in one call.
juce::Result writeWavSafely (const juce::File&, double sampleRate, const std::vector<const float*>& channels, size_t samples, bool floatingPoint);
