#include "dsp/ModelDemoDevice.h"
#include "engine/Measurement.h"
#include "engine/ModelIdentification.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr double rate = 48000.0;

double curve (double u) { return std::tanh (2.0 * u + 0.2) - std::tanh (0.2); }

// The model stimulus after `lead` samples of silence, through a resonant
// low-pass, the curve and a one-pole low-pass, Y `delay` samples late.
std::unique_ptr<CaptureSource> recording (size_t lead, double delay, size_t cut = 0)
{
    const auto layout = multisineLayout (rate, 0.0);
    auto x = makeMultisineSignal (layout);
    x.insert (x.begin(), lead, 0.0);
    x.resize (x.size() + 4000 - cut);
    const auto angle = 2.0 * std::numbers::pi * 2500.0 / rate;
    const ZeroPoleFilter pre { { -1.0, -1.0 }, { std::polar (0.85, angle), std::polar (0.85, -angle) }, 1.0 };
    const ZeroPoleFilter post { { -1.0 }, { 0.5 }, 1.0 };
    auto y = x;
    pre.withUnitGainAt (1000.0 / rate).apply (y);
    for (auto& v : y)
        v = curve (v);
    post.withUnitGainAt (1000.0 / rate).apply (y);
    y = test::delayedIdeally (y, delay);
    y.resize (x.size());
    return CaptureSource::fromMemory (std::move (x), std::move (y), rate, "synthetic");
}

// The model stimulus through a curve in a feedback loop: the louder, the
// less loop gain, so its resonance moves with the level.
std::unique_ptr<CaptureSource> feedbackRecording()
{
    auto x = makeMultisineSignal (multisineLayout (rate, 0.0));
    auto y = x;
    double fedBack = 0.0;
    for (auto& v : y)
    {
        v = std::tanh (3.0 * (v + 0.8 * fedBack));
        fedBack = 0.9 * fedBack + 0.1 * v;
    }
    return CaptureSource::fromMemory (std::move (x), std::move (y), rate, "feedback");
}

// A curve that mutes the middle level, as a gated fuzz can.
std::unique_ptr<CaptureSource> gatedRecording()
{
    const auto layout = multisineLayout (rate, 0.0);
    auto x = makeMultisineSignal (layout);
    auto y = x;
    for (auto& v : y)
        v = std::tanh (3.0 * v);
    for (int r = 0; r < layout.realisations; ++r)
        std::fill_n (y.begin() + (std::ptrdiff_t) layout.blockStart (1, r), layout.blockLength(), 0.0);
    return CaptureSource::fromMemory (std::move (x), std::move (y), rate, "gated");
}
// A curve whose gain a slow tremolo moves: no period repeats the last.
std::unique_ptr<CaptureSource> tremoloRecording()
{
    auto x = makeMultisineSignal (multisineLayout (rate, 0.0));
    auto y = x;
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = (1.0 + 0.3 * std::sin (2.0 * std::numbers::pi * 1.3 * (double) i / rate)) * std::tanh (3.0 * y[i]);
    return CaptureSource::fromMemory (std::move (x), std::move (y), rate, "tremolo");
}
} // namespace

// A recording of the model stimulus is found within a longer take, Y's
// delay behind X found apart from the filters' own, and the structure, the
// curve and the held-out error come out as the device has them.
TEST (ModelIdentification, identifiesADeviceFromARecording)
{
    const auto source = recording (9000, 23.4);
    juce::String error;
    const auto figures = identifyModel (*source, 0, source->length(), std::nullopt, ModelChoice::automatic, error);
    ASSERT_TRUE (figures.has_value()) << error;
    EXPECT_EQ (figures->start, 9000);
    // A delay that is not whole is a response of its own, which the filters
    // approximate: up to two samples of it may go to them.
    EXPECT_NEAR (figures->delay, 23.4, 2.0);
    EXPECT_EQ (structureName (figures->model().structure), "wiener-hammerstein") << figures->why;
    EXPECT_LT (figures->model().heldOutEsr, 1.0e-4);
    EXPECT_TRUE (figures->why.startsWith ("wiener-hammerstein")) << figures->why;

    double xPeak = 0.0, outputScale = 0.0;
    const auto table = modelCurveTable (figures->model().curve, xPeak, outputScale);
    ASSERT_TRUE (table.valid);
    for (int c = 0; c < 16384; c += 97)
    {
        const auto u = (2.0 * c / 16383.0 - 1.0) * xPeak;
        if (u >= figures->model().curve.low && u <= figures->model().curve.high)
            ASSERT_NEAR (table.smoothedBins[(size_t) c] * outputScale, curve (u), 0.005) << "u " << u;
    }

    const auto asked = identifyModel (*source, 0, source->length(), 23.4, ModelChoice::hammerstein, error);
    ASSERT_TRUE (asked.has_value()) << error;
    EXPECT_EQ (structureName (asked->model().structure), "hammerstein");
    EXPECT_TRUE (asked->why.contains ("as asked")) << asked->why;
}

// Without the stimulus, or with too little of it, the refusal says why.
TEST (ModelIdentification, refusesRecordingsThatCannotGiveAModel)
{
    juce::String error;
    const auto noise = test::makeSignal (test::Signal::whiteNoise, 1 << 20, 3);
    const auto plain = CaptureSource::fromMemory (noise, noise, rate, "noise");
    EXPECT_FALSE (identifyModel (*plain, 0, plain->length(), std::nullopt, ModelChoice::automatic, error).has_value());
    EXPECT_TRUE (error.contains ("No model stimulus in X")) << error;

    const auto layout = multisineLayout (rate, 0.0);
    const auto cut = recording (0, 0.0, layout.blockLength() * 3 + 4000);
    EXPECT_FALSE (identifyModel (*cut, 0, cut->length(), std::nullopt, ModelChoice::automatic, error).has_value());
    EXPECT_TRUE (error.contains ("cut short: the window holds 7 of its realisations a level, at least 8")) << error;
}

// The built-in devices with memory through measure, as --demo plays them:
// the delay search and the identification together pick the structure each
// is made of and give the whole delay back to its filters (Y is not late),
// and a static device keeps the static measurement's curve.
TEST (ModelIdentification, builtInDevicesThroughMeasure)
{
    for (const auto& device : modelDemoNames())
    {
        MeasureOptions options;
        options.demo = DemoSettings {};
        options.demo->device = device;
        options.model = ModelChoice::automatic;
        const auto outcome = measure (options);
        ASSERT_TRUE (outcome.ok) << device << ": " << outcome.error;
        ASSERT_TRUE (outcome.model.has_value()) << device;
        const auto structure = modelDemoDevice (device)->structure;
        EXPECT_EQ (structureName (outcome.model->model().structure), structureName (structure)) << device << ": " << outcome.model->why;
        EXPECT_LT (outcome.model->model().heldOutEsr, 1.0e-4) << device;
        EXPECT_NEAR (outcome.model->delay, 0.0, 0.1) << device;
        EXPECT_EQ (&publishedCurve (outcome).table, structure == ModelStructure::staticCurve ? &outcome.fit.smoothedBins : &outcome.model->table.smoothedBins)
            << device;
    }
}

// A device no curve between two filters models is not forced into one: the
// verdict says so and why, from how its BLA changes with the level or from
// one period to the next.
TEST (ModelIdentification, saysWhyNoStructureFits)
{
    const struct
    {
        const char* name;
        std::unique_ptr<CaptureSource> (*record)();
        const char* why;
    } cases[] = {
        { "feedback around the curve", feedbackRecording, "its BLA changes shape with the level" },
        { "a level muted", gatedRecording, "Y holds nothing of X at -12 dBFS while the other levels pass it" },
        { "a tremolo", tremoloRecording, "Y changes from one period of the same excitation to the next" },
    };
    for (const auto& c : cases)
    {
        const auto source = c.record();
        juce::String error;
        const auto figures = identifyModel (*source, 0, source->length(), 0.0, ModelChoice::automatic, error);
        ASSERT_TRUE (figures.has_value()) << c.name << ": " << error;
        const auto judged = judgeModel (*figures);
        ASSERT_NE (judged.verdict, Verdict::good) << c.name << ": " << figures->why;
        EXPECT_TRUE (judged.reasons.joinIntoString ("\n").contains (c.why)) << c.name << ": " << judged.reasons.joinIntoString ("\n");
    }
}

// auto takes the simplest structure nearly as good as the best (within 1.5
// times its held-out ESR), unless only the best earns a better verdict.
TEST (ModelIdentification, autoTakesTheSimplestUnlessItFailsWhereTheBestDoesNot)
{
    const struct
    {
        const char* name;
        double hammerstein, wiener;
        ModelStructure expected;
    } cases[] = {
        { "both good: the simpler", 0.0020, 0.0015, ModelStructure::hammerstein },
        { "both doubtful: the simpler", 0.014, 0.010, ModelStructure::hammerstein },
        { "the simpler failed, the best doubtful: the best", 0.094, 0.0665, ModelStructure::wiener },
        { "the simpler not nearly as good: the best", 0.0030, 0.0010, ModelStructure::wiener },
    };
    for (const auto& c : cases)
    {
        Identification id;
        for (const auto& [structure, esr] : { std::pair { ModelStructure::staticCurve, 0.9 }, std::pair { ModelStructure::hammerstein, c.hammerstein },
                                              std::pair { ModelStructure::wiener, c.wiener } })
        {
            BlockOrientedModel m;
            m.structure = structure;
            m.heldOutEsr = esr;
            id.models.push_back (m);
        }
        const auto* chosen = simplestOfBestVerdict (id);
        ASSERT_NE (chosen, nullptr) << c.name;
        EXPECT_EQ (structureName (chosen->structure), structureName (c.expected)) << c.name;
    }
    EXPECT_EQ (simplestOfBestVerdict (Identification {}), nullptr);
}
