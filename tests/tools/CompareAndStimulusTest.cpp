/*
 * Exercises the tool's compare and stimulus commands end to end by running its command line
 * through the fixture's sonderlith helper in a scratch folder. The compare test measures two demo
 * devices into presets and CSVs, derives a scaled CSV and a malformed one, and checks each
 * argument set's exit code and message before checking a three-input JSON report and picture. The
 * stimulus test embeds the written stimulus after silence in a synthetic two-channel recording
 * through a curve, an optional low-pass and a delay, then checks what measure --auto-latency
 * reports. The model-stimulus test locates the falling chirp directly and rebuilds the expected
 * samples from the recording's length.
 */
#include "tests/tools/CommandFixture.h"

#include "ReleaseNumber.h"
#include "dsp/Multisine.h"
#include "dsp/Stimulus.h"
#include "persistence/TransferFunctionPreset.h"
#include "tests/support/Images.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

using namespace test;

// compare and stimulus, end to end.

// compare: a regression check between measured curves.
TEST_F (Files, compareChecksCurvesAgainstATolerance)
{
    // Gives the full path of a file in the scratch folder whether or not it exists, so
    // missing.tfunc below still yields a usable argument.
    auto path = [this] (const char* name) { return folder.getChildFile (name).getFullPathName(); };
    // ASSERT rather than EXPECT, because every later case reads the preset and CSV written here.
    for (const auto* device : { "tanh", "hardclip" })
        ASSERT_EQ (sonderlith ({ "measure", "--demo", device, "-o", path ((juce::String (device) + ".tfunc").toRawUTF8()), "--csv",
                                 path ((juce::String (device) + ".csv").toRawUTF8()) })
                       .code,
                   0);
    // The same curve at 0.8 of the level, as a CSV: the shape is equal, the gain is not.
    juce::StringArray lines, quieter;
    // trimEnd keeps a final newline from adding an empty row, which the loop below would turn into
    // a row with an empty first cell and a value of 0.
    lines.addLines (folder.getChildFile ("tanh.csv").loadFileAsString().trimEnd());
    // The header row is copied unchanged so quieter.csv parses as the same kind of curve CSV.
    quieter.add (lines[0]);
    for (int i = 1; i < lines.size(); ++i)
    {
        juce::StringArray cells;
        cells.addTokens (lines[i], ",", "");
        // Only the second column is scaled, with 9 decimals: 0.5 becomes 0.400000000, so matching
        // gains needs 1 / 0.8 = 1.25, which the --match-gain case expects.
        quieter.add (cells[0] + "," + juce::String (0.8 * cells[1].getDoubleValue(), 9));
    }
    folder.getChildFile ("quieter.csv").replaceWithText (quieter.joinIntoString ("\n") + "\n");
    // Two numeric columns that hold no curve, which compare must reject with exit code 1.
    folder.getChildFile ("junk.csv").replaceWithText ("a,b\n1,2\n");

    // One compare invocation: its arguments after the subcommand, the exit code it must return and
    // a text that must appear in stdout or stderr.
    struct Case
    {
        juce::StringArray arguments;
        int code;
        const char* message;
    };
    // As these cases expect, 0 means within tolerance, 4 beyond it, 2 a usage error (one curve, a
    // preset mixed with a CSV, a non-png picture path) and 1 an unreadable input.
    for (const auto& c : { Case { { path ("tanh.tfunc"), path ("tanh.tfunc") }, 0, "max difference 0.000000" },
                           Case { { path ("tanh.tfunc"), path ("hardclip.tfunc") }, 4, "BEYOND" },
                           Case { { path ("tanh.tfunc"), path ("hardclip.tfunc"), "--tolerance", "0.5" }, 0, "within 0.5" },
                           Case { { path ("tanh.csv"), path ("quieter.csv") }, 4, "BEYOND" },
                           Case { { path ("tanh.csv"), path ("quieter.csv"), "--match-gain" }, 0, "gain 1.25" },
                           Case { { path ("tanh.tfunc"), path ("tanh.csv") }, 2, "curves of one kind" },
                           Case { { path ("tanh.csv"), path ("junk.csv") }, 1, "not a curve CSV" },
                           Case { { path ("tanh.tfunc"), path ("missing.tfunc") }, 1, "no such file" },
                           Case { { path ("tanh.tfunc") }, 2, "two or more curves" },
                           Case { { path ("tanh.tfunc"), path ("hardclip.tfunc"), "--png", path ("tanh.tfunc") }, 2, "--png writes a .png file" } })
    {
        // Copied because the case is const, and the subcommand must come first.
        auto arguments = c.arguments;
        arguments.insert (0, "compare");
        const auto run = sonderlith (arguments);
        EXPECT_EQ (run.code, c.code) << arguments.joinIntoString (" ") << ": " << run.err;
        // Searched in both streams together, since some cases report on stdout and others on
        // stderr.
        EXPECT_TRUE ((run.out + run.err).contains (c.message)) << run.out << run.err;
    }

    // Three inputs: every pair in the JSON, and a picture.
    const auto json = folder.getChildFile ("compare.json"), png = folder.getChildFile ("compare.png");
    // Inputs are A tanh, B hardclip, C tanh again; exit code 4 comes from the A–B pair lying
    // beyond the default tolerance.
    const auto run = sonderlith ({ "compare", path ("tanh.tfunc"), path ("hardclip.tfunc"), path ("tanh.tfunc"), "--json", json.getFullPathName(), "--png",
                                   png.getFullPathName() });
    EXPECT_EQ (run.code, 4);
    const auto report = juce::JSON::parse (json.loadFileAsString());
    // Three inputs give three pairs, ordered AB, AC, BC, so index 1 is the identical pair.
    ASSERT_EQ (report.getProperty ("pairs", {}).size(), 3);
    EXPECT_GT ((double) report["pairs"][0].getProperty ("maxDifference", 0.0), 0.05);
    EXPECT_EQ ((double) report["pairs"][1].getProperty ("maxDifference", 1.0), 0.0) << "A and C are the same file";
    EXPECT_GT ((double) report["pairs"][0].getProperty ("rmsDifference", 0.0), 0.0);
    EXPECT_FALSE ((bool) report.getProperty ("withinTolerance", true));
    EXPECT_EQ (juce::ImageFileFormat::loadFrom (png).getWidth(), 1600);
    // Kept in the shared output folder for inspection; the test does not read it back.
    png.copyFileTo (test::outputFolder().getChildFile ("compare.png"));
}

// The stimulus played through a device and recorded with an interface's
// delay: recognised, the delay found, its parts compared.
TEST_F (Files, stimulusRoundTrip)
{
    const auto stimulusFile = folder.getChildFile ("stimulus.wav");
    const auto written = sonderlith ({ "stimulus", stimulusFile.getFullPathName(), "--seconds", "12" });
    ASSERT_EQ (written.code, 0) << written.err;
    EXPECT_TRUE (written.out.contains ("pink noise"));
    const auto reader = openAudio (stimulusFile);
    ASSERT_NE (reader, nullptr);
    // The later sample-exact stimulus checks rely on 48 kHz.
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    const auto buffer = samplesOf (*reader);

    // Recorded with a little silence first, as a recorder started early leaves it.
    constexpr int lead = 12000, delay = 800;
    // 12000 leading zeros (0.25 s, the startSeconds expected below), the stimulus, then 4000
    // trailing zeros.
    std::vector<double> x ((size_t) (lead + buffer.getNumSamples() + 4000), 0.0);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        x[(size_t) (lead + i)] = buffer.getSample (0, i);
    auto through = [&] (const std::function<double (double)>& curve, double lowPassHz)
    {
        // The curve, then (for a device with memory) a one-pole low-pass, then the interface's delay.
        const auto c = lowPassHz > 0.0 ? std::exp (-2.0 * 3.14159265358979323846 * lowPassHz / 48000.0) : 0.0;
        std::vector<double> y (x.size(), 0.0);
        double state = 0.0;
        // Starting at delay leaves y[0..799] zero and keeps n - delay in range, so y[n] is the
        // device's reply to x 800 samples earlier.
        for (size_t n = delay; n < x.size(); ++n)
        {
            // With c = 0 this is exactly curve(x); at 6000 Hz c = exp(-2π·6000/48000) ≈ 0.46,
            // which smooths the output and turns down high parts more than low ones.
            state = c * state + (1.0 - c) * curve (x[n - delay]);
            y[n] = state;
        }
        return y;
    };
    struct Case
    {
        const char* name;
        double lowPassHz;
    };
    for (const auto& c : { Case { "memoryless", 0.0 }, Case { "low-pass after the curve", 6000.0 } })
    {
        const auto file = folder.getChildFile ("recorded.wav");
        // The one file is overwritten for each case; channel 0 is X, channel 1 the device's Y.
        writeWav (file, { x, through ([] (double v) { return std::tanh (1.5 * v); }, c.lowPassHz) }, 48000.0);
        CommandRun run;
        const auto report = runJson (folder.getChildFile ("stimulus.json"), { "measure", "--xy", file.getFullPathName(), "--auto-latency" }, run);
        const auto verdict = report.getProperty ("verdict", {}).toString();
        // Only the memoryless device may earn a good verdict.
        EXPECT_EQ (verdict == "good", c.lowPassHz == 0.0) << c.name << ": " << juce::JSON::toString (report.getProperty ("verdictReasons", {}));
        // Exit code 3 is tied to a failed verdict; other verdicts exit with 0.
        EXPECT_EQ (run.code, verdict == "failed" ? 3 : 0) << c.name << ": " << run.err;
        const auto stimulus = report.getProperty ("stimulus", {});
        ASSERT_TRUE (stimulus.isObject()) << c.name << ": not recognised";
        // 1 ms of tolerance is 48 samples at 48 kHz.
        EXPECT_NEAR ((double) stimulus.getProperty ("startSeconds", 0.0), lead / 48000.0, 1.0e-3) << c.name;
        EXPECT_EQ (stimulus.getProperty ("parts", {}).size(), 5) << c.name;
        if (c.lowPassHz == 0.0)
        {
            // The delay is checked only without the low-pass, whose own lag would shift the
            // estimate.
            EXPECT_NEAR ((double) report.getProperty ("estimatedDelaySamples", 0.0), delay, 0.05);
            EXPECT_LT ((double) stimulus.getProperty ("spread", 1.0), 0.005);
        }
        else
        {
            EXPECT_GT ((double) stimulus.getProperty ("spread", 0.0), 0.02) << "the 5 kHz sine is turned down, the 100 Hz one is not";
            EXPECT_TRUE (juce::JSON::toString (report.getProperty ("verdictReasons", {})).contains ("stimulus's parts"));
        }
        EXPECT_TRUE (run.out.contains ("stimulus")) << run.out;
    }

    const auto bad = sonderlith ({ "stimulus", folder.getChildFile ("s.flac").getFullPathName() });
    EXPECT_EQ (bad.code, 2);
    EXPECT_TRUE (bad.err.contains ("stimulus writes a .wav file")) << bad.err;
    // Three seconds cannot hold the stimulus's parts, so this is refused as a usage error.
    EXPECT_EQ (sonderlith ({ "stimulus", stimulusFile.getFullPathName(), "--seconds", "3" }).code, 2) << "shorter than its parts need";
}

// The stimulus for devices with memory describes itself: its falling chirp
// is found where a recording holds it (and never taken for the standard
// stimulus's, nor the other way round), and the recording's length after it
// gives back the layout, whose samples the file holds.
TEST_F (Files, modelStimulusDescribesItself)
{
    const auto file = folder.getChildFile ("model.wav");
    const auto written = sonderlith ({ "stimulus", file.getFullPathName(), "--kind", "model" });
    ASSERT_EQ (written.code, 0) << written.err;
    EXPECT_TRUE (written.out.contains ("9 realisations each")) << written.out;
    const auto reader = openAudio (file);
    ASSERT_NE (reader, nullptr);
    const auto buffer = samplesOf (*reader);
    // 7000 zeros before and 3000 after, so the search has to find a start that is not zero.
    constexpr size_t lead = 7000;
    std::vector<double> recording (lead + (size_t) buffer.getNumSamples() + 3000, 0.0);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        recording[lead + (size_t) i] = buffer.getSample (0, i);
    // Copies count samples beginning at first into out; callers must keep first + count within
    // recording.size().
    const auto read = [&recording] (size_t first, size_t count, double* out) { std::copy_n (recording.begin() + (std::ptrdiff_t) first, count, out); };

    const auto found = findMultisine (read, recording.size(), 48000.0);
    ASSERT_TRUE (found.has_value());
    EXPECT_EQ (*found, (long) lead);
    // Each finder must reject the other kind of stimulus, so neither file is taken for the other.
    EXPECT_FALSE (findStimulus (read, recording.size(), 48000.0).has_value()) << "the falling chirp is not the stimulus's";
    const auto standard = makeStimulus (48000.0, 12.0);
    EXPECT_FALSE (findMultisine ([&standard] (size_t first, size_t count, double* out) { std::copy_n (standard.begin() + (std::ptrdiff_t) first, count, out); },
                                 standard.size(), 48000.0)
                      .has_value());

    // The length after the lead includes the 3000 trailing zeros, and it must still give back the
    // 9 realisations the file was written with.
    const auto layout = multisineLayoutWithin (48000.0, recording.size() - lead);
    EXPECT_EQ (layout.realisations, 9);
    const auto expected = makeMultisineSignal (layout);
    ASSERT_EQ (expected.size(), (size_t) buffer.getNumSamples());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR (recording[lead + i], expected[i], 1.0 / (1 << 22)) << "sample " << i;

    // 20 s is below the model stimulus's 26 s minimum at 48 kHz, a usage error with exit code 2.
    const auto tooShort = sonderlith ({ "stimulus", file.getFullPathName(), "--kind", "model", "--seconds", "20" });
    EXPECT_EQ (tooShort.code, 2);
    EXPECT_TRUE (tooShort.err.contains ("the model stimulus lasts at least 26 s at 48000 Hz")) << tooShort.err;
}
