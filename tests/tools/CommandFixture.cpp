/*
 * Runs the command in-process for the command tests and builds the audio they feed it. sonderlith
 * calls runCommandLine, keeps the exit code and both text streams in a CommandRun, then copies any
 * JSON report the arguments name into the test-output reports folder. writeAudio turns double
 * channels into a float buffer and writes them with a JUCE format writer, and openAudio and
 * samplesOf read a file back. unreadableWav, writeNoiseCapture, through, scaled and levelSweep
 * make the signals and malformed files the tests need.
 */
#include "tests/tools/CommandFixture.h"

#include "tools/sonderlith/CommandLine.h"

#include "tests/support/Images.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>

namespace test
{
namespace
{
// Copies a report only when "--json" is followed by an absolute path to a file that exists, so
// runs that failed before writing, and relative paths, are passed over.
void keepJsonReport (const juce::StringArray& arguments)
{
    // The counter is shared by every test in the process, so two reports from one test, or from
    // tests with the same name, never share a file name.
    static std::atomic<int> count { 0 };
    const auto at = arguments.indexOf ("--json");
    // An out-of-range StringArray index gives an empty string, so a trailing "--json" with no path
    // falls through to the return below.
    const juce::File json (at >= 0 ? arguments[at + 1] : juce::String());
    if (at < 0 || ! juce::File::isAbsolutePath (arguments[at + 1]) || ! json.existsAsFile())
        return;
    const auto folder = outputFolder().getChildFile ("reports");
    folder.createDirectory();
    // Named after the running test plus the counter, for example a third report written during a
    // test named freeze becomes "freeze-3.json".
    const auto name = juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + juce::String (++count) + ".json";
    json.copyFileTo (folder.getChildFile (name));
}
} // namespace

CommandRun sonderlith (const juce::StringArray& arguments)
{
    CommandRun run {};
    // runCommandLine fills out and err in place and returns the exit code, which the tests compare
    // with 0, 1 or 2.
    run.code = runCommandLine (arguments, run.out, run.err);
    keepJsonReport (arguments);
    return run;
}

void writeAudio (juce::AudioFormat& format, const juce::File& file, const std::vector<std::vector<double>>& channels, double sampleRate,
                 int bits, int quality)
{
    // A JUCE FileOutputStream appends to an existing file, so the old file is removed first to
    // avoid writing after stale content.
    file.deleteFile();
    // The length comes from the first channel, so channels must be non-empty and every channel as
    // long as the first.
    juce::AudioBuffer<float> buffer ((int) channels.size(), (int) channels[0].size());
    for (size_t c = 0; c < channels.size(); ++c)
        for (size_t i = 0; i < channels[c].size(); ++i)
            buffer.setSample ((int) c, (int) i, (float) channels[c][i]);
    // Allocated raw because a successful createWriterFor takes ownership of the stream.
    auto* stream = new juce::FileOutputStream (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, sampleRate, (unsigned int) channels.size(), bits, {}, quality));
    // On failure the assertion returns from this void function before any write.
    ASSERT_NE (writer, nullptr) << file.getFileName(); // owns the stream from here
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

void writeWav (const juce::File& file, const std::vector<std::vector<double>>& channels, double sampleRate)
{
    juce::WavAudioFormat wav;
    writeAudio (wav, file, channels, sampleRate, 32);
}

std::unique_ptr<juce::AudioFormatReader> openAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // createReaderFor gives null when none of the basic formats recognises the file, and the
    // caller then receives an empty pointer.
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}

juce::AudioBuffer<float> samplesOf (juce::AudioFormatReader& reader)
{
    juce::AudioBuffer<float> buffer ((int) reader.numChannels, (int) reader.lengthInSamples);
    // Reads the left channel always and the right one only when there are two or more channels.
    reader.read (&buffer, 0, buffer.getNumSamples(), 0, true, buffer.getNumChannels() > 1);
    return buffer;
}

juce::MemoryBlock unreadableWav (short format, short bits)
{
    juce::MemoryOutputStream out;
    // Stereo at 8000 Hz: with 8 bits the data is 4000 × 2 × 1 = 8000 bytes, and with 64 bits it is
    // 64000 bytes.
    const int samples = 4000, bytes = samples * 2 * bits / 8;
    out.write ("RIFF", 4);
    // The RIFF size is everything after this field: the 36 header bytes that follow, plus the
    // data.
    out.writeInt (36 + bytes);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (format);
    out.writeShort (2);                         // channels
    out.writeInt (8000);                        // rate
    out.writeInt (8000 * 2 * bits / 8);         // bytes per second
    out.writeShort ((short) (2 * bits / 8));    // block align
    out.writeShort (bits);
    out.write ("data", 4);
    out.writeInt (bytes);
    // Filler bytes: the file is meant to be refused for its encoding, whatever the samples hold.
    for (int i = 0; i < bytes; ++i)
        out.writeByte ((char) (i * 7));
    return out.getMemoryBlock();
}

void writeNoiseCapture (const juce::File& file, size_t length, int delay, const std::function<double (double)>& device, double level)
{
    // A fixed seed makes every capture the same from run to run.
    std::mt19937 random (17);
    std::normal_distribution<double> noise (0.0, 0.3 * level);
    std::vector<double> x (length), y (length, 0.0);
    for (auto& v : x)
        v = juce::jlimit (-level, level, noise (random));
    // For delay ≥ 0, Y stays zero for its first delay samples and then holds the device's response
    // to X from delay samples earlier.
    for (size_t n = (size_t) std::max (0, delay); n < length; ++n)
        y[n] = device (x[n - (size_t) delay]);
    writeWav (file, { x, y }, 48000.0);
}

juce::var runJson (const juce::File& json, juce::StringArray arguments, CommandRun& run)
{
    // The arguments are taken by value, so appending "--json" does not change the caller's list.
    arguments.addArray ({ "--json", json.getFullPathName() });
    run = sonderlith (arguments);
    // Parses whatever the run wrote at that path; callers check run.code before relying on the
    // result.
    return juce::JSON::parse (json.loadFileAsString());
}

std::vector<double> through (const std::vector<double>& x, const std::function<double (double)>& f)
{
    std::vector<double> y (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = f (x[i]);
    return y;
}

std::vector<double> scaled (std::vector<double> v, double gain)
{
    for (auto& s : v)
        s *= gain;
    return v;
}

std::vector<double> levelSweep (size_t length)
{
    std::vector<double> out (length);
    // Level runs from -40 dB at n = 0 towards -1 dB, reaching -20.5 dB (amplitude ≈ 0.094) at n =
    // length / 2; since n < length, the last sample stays just below -1 dB.
    for (size_t n = 0; n < length; ++n)
        out[n] = std::pow (10.0, (-40.0 + 39.0 * (double) n / (double) length) / 20.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 997.0 * (double) n / 48000.0);
    return out;
}

} // namespace test
