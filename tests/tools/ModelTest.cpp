#include "tests/tools/CommandFixture.h"

#include "tests/support/Images.h"

#include "dsp/Multisine.h"
#include "dsp/ZeroPoleFilter.h"
#include "persistence/TransferFunctionPreset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

using namespace test;

namespace
{
constexpr double rate = 48000.0;

// Y stays below full scale, which a 24-bit file would clip.
double innerCurve (double u) { return 0.8 * (std::tanh (2.0 * u + 0.2) - std::tanh (0.2)); }

// The model stimulus, recorded after a little silence, through the device,
// Y 30 samples late.
std::vector<std::vector<double>> modelTake (const std::function<void (std::vector<double>&)>& device)
{
    auto x = makeMultisineSignal (multisineLayout (rate, 0.0));
    x.insert (x.begin(), 5000, 0.0);
    x.resize (x.size() + 3000);
    auto y = x;
    device (y);
    y.insert (y.begin(), 30, 0.0);
    y.resize (x.size());
    return { x, y };
}

// A resonant low-pass, the curve and a one-pole low-pass.
void filtersAroundTheCurve (std::vector<double>& v)
{
    const auto angle = 2.0 * std::numbers::pi * 2500.0 / rate;
    ZeroPoleFilter { { -1.0, -1.0 }, { std::polar (0.85, angle), std::polar (0.85, -angle) }, 1.0 }.withUnitGainAt (1000.0 / rate).apply (v);
    for (auto& s : v)
        s = innerCurve (s);
    ZeroPoleFilter { { -1.0 }, { 0.5 }, 1.0 }.withUnitGainAt (1000.0 / rate).apply (v);
}

// The curve, a one-pole low-pass and an echo half as loud 37 samples on:
// a speaker's comb, which no few poles and zeros follow.
constexpr size_t echoDelay = 37;
void curveThenSpeaker (std::vector<double>& v)
{
    for (auto& s : v)
        s = innerCurve (s);
    ZeroPoleFilter { {}, { 0.5 }, 0.5 }.apply (v);
    for (auto n = v.size(); n-- > echoDelay;)
        v[n] += 0.5 * v[n - echoDelay];
}
} // namespace

// measure --model on a recording of the model stimulus: the structure found
// and why, the report (schema-checked with every kept report), the filters
// as impulse responses, and the preset holding the curve between them, in
// the device's units as the report's scales give them.
TEST_F (Files, modelOfADeviceWithMemory)
{
    const auto take = folder.getChildFile ("take.wav");
    writeWav (take, modelTake (filtersAroundTheCurve), rate);
    const auto preset = folder.getChildFile ("model.tfunc"), pre = folder.getChildFile ("pre.wav"), post = folder.getChildFile ("post.wav"),
               png = folder.getChildFile ("model.png");
    CommandRun run;
    const auto report = runJson (folder.getChildFile ("model.json"),
                                 { "measure", "--xy", take.getFullPathName(), "--model", "auto", "-o", preset.getFullPathName(), "--pre-ir",
                                   pre.getFullPathName(), "--post-ir", post.getFullPathName(), "--png", png.getFullPathName() },
                                 run);
    ASSERT_EQ (run.code, 0) << run.err;
    EXPECT_EQ (report.getProperty ("verdict", {}).toString(), "good") << juce::JSON::toString (report.getProperty ("verdictReasons", {}));
    const auto model = report.getProperty ("model", {});
    EXPECT_EQ (model.getProperty ("structure", {}).toString(), "wiener-hammerstein");
    EXPECT_LT ((double) model["heldOutEsr"]["wiener-hammerstein"], 1.0e-4);
    EXPECT_GT ((double) model["heldOutEsr"]["static"], 0.5) << "one static curve does not model it";
    EXPECT_NEAR ((double) model.getProperty ("startSeconds", 0.0), 5000.0 / rate, 1.0e-6);
    EXPECT_TRUE (run.out.contains ("model                 wiener-hammerstein")) << run.out;
    for (const auto& file : { pre, post })
    {
        const auto reader = openAudio (file);
        ASSERT_NE (reader, nullptr) << file.getFileName();
        EXPECT_EQ (reader->sampleRate, rate);
        EXPECT_TRUE (reader->usesFloatingPointData);
        EXPECT_GT (reader->lengthInSamples, 8);
    }

    // The picture: the curve above, the filters and the BLA below, each drawn.
    const auto picture = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (picture.isValid());
    png.copyFileTo (outputFolder().getChildFile ("measure-model.png"));
    EXPECT_GT (brightPixels (picture, { 140, 100, 900, 450 }, 0.5f), 400) << "the curve";
    EXPECT_GT (brightPixels (picture, { 140, 660, 460, 250 }, 0.5f), 400) << "the filters";
    EXPECT_GT (brightPixels (picture, { 730, 660, 450, 250 }, 0.5f), 400) << "the BLA";

    juce::MemoryBlock bytes;
    ASSERT_TRUE (preset.loadFileAsData (bytes));
    const auto published = readTransferFunctionPreset (parsePresetBytes (bytes.getData(), bytes.getSize()));
    ASSERT_TRUE (published.ok) << published.error;
    const auto& curve = model["curve"];
    const auto inputPeak = (double) curve["inputPeak"], outputScale = (double) curve["outputScale"];
    for (int c = 2000; c < 14000; c += 500)
    {
        const auto u = (2.0 * c / 16383.0 - 1.0) * inputPeak;
        if (u > (double) curve["inputMinimum"] && u < (double) curve["inputMaximum"])
            EXPECT_NEAR (published.table[(size_t) c] * outputScale, innerCurve (u), 0.01) << "u " << u;
    }
}

// A filter after the curve that no few poles and zeros follow is measured:
// the report says so, and its impulse response holds the echo.
TEST_F (Files, modelWithAMeasuredFilter)
{
    const auto take = folder.getChildFile ("take.wav");
    writeWav (take, modelTake (curveThenSpeaker), rate);
    const auto post = folder.getChildFile ("post.wav");
    CommandRun run;
    const auto report = runJson (folder.getChildFile ("measured.json"),
                                 { "measure", "--xy", take.getFullPathName(), "--model", "auto", "--post-ir", post.getFullPathName() }, run);
    ASSERT_EQ (run.code, 0) << run.err;
    const auto model = report.getProperty ("model", {});
    EXPECT_EQ (model.getProperty ("structure", {}).toString(), "hammerstein");
    EXPECT_LT ((double) model["heldOutEsr"]["hammerstein"], 1.0e-4);
    EXPECT_GT ((int) model["post"]["measuredSamples"], (int) echoDelay);
    EXPECT_TRUE (run.out.contains ("after it measured")) << run.out;
    // The take's curve was worked out at the rate, so it folds as a plain digital curve does.
    EXPECT_EQ ((int) model["curve"]["oversampling"], 1);
    EXPECT_TRUE (run.out.contains ("curve acts          at the rate: its harmonics beyond the band fold back")) << run.out;
    const auto reader = openAudio (post);
    ASSERT_NE (reader, nullptr);
    const auto ir = samplesOf (*reader);
    const auto* h = ir.getReadPointer (0);
    const auto peak = (int) (std::max_element (h, h + ir.getNumSamples(), [] (float a, float b) { return std::abs (a) < std::abs (b); }) - h);
    ASSERT_LT (peak + (int) echoDelay, ir.getNumSamples());
    EXPECT_NEAR (h[peak + (int) echoDelay] / h[peak], 0.5, 0.02);
}

// What --model refuses: its filter files without a model, and a recording
// that holds no model stimulus.
TEST_F (Files, modelRefusals)
{
    const auto take = folder.getChildFile ("noise.wav");
    writeNoiseCapture (take, 96000, 0, [] (double v) { return std::tanh (2.0 * v); });
    const auto withoutModel = sonderlith ({ "measure", "--xy", take.getFullPathName(), "--pre-ir", folder.getChildFile ("pre.wav").getFullPathName() });
    EXPECT_EQ (withoutModel.code, 2);
    EXPECT_TRUE (withoutModel.err.contains ("--pre-ir and --post-ir write a model's filters: give --model too")) << withoutModel.err;
    const auto noStimulus = sonderlith ({ "measure", "--xy", take.getFullPathName(), "--model", "auto" });
    EXPECT_EQ (noStimulus.code, 1);
    EXPECT_TRUE (noStimulus.err.contains ("No model stimulus in X")) << noStimulus.err;
}
