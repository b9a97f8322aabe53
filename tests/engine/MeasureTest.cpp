#include "dsp/BandLimitedDelay.h"
#include "engine/Measurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// The engine on the built-in devices: settings in, a fitted and judged result out.
namespace
{
MeasureOptions demo (const std::string& device, double delay = 0.0)
{
    MeasureOptions o;
    o.demo = DemoSettings {};
    o.demo->device = device;
    o.demo->delaySamples = delay;
    return o;
}

double largestError (const std::vector<double>& table, const std::function<double (double)>& ideal, double within)
{
    double largest = 0.0;
    for (int c = 0; c < grid::size; ++c)
        if (std::abs (grid::xAt (c)) <= within)
            largest = std::max (largest, std::abs (table[(size_t) c] - ideal (grid::xAt (c))));
    return largest;
}
} // namespace

TEST (Measure, demoDevicesAreFittedToTheirCurves)
{
    struct Case
    {
        std::string device;
        CaptureAlgorithm algorithm;
        double peak, tolerance, hysteresis;
    };
    // The published table peaks at 1, so each ideal curve is divided by its
    // own peak; the smoothing window rounds the hard clip's corners. The
    // hysteresis device's fit is the curve midway between its branches, which
    // are 0.2 apart in its own units. The plug-in's estimators on a freeze's
    // 64k pairs; the recording estimator is held to a tighter limit.
    using enum CaptureAlgorithm;
    for (const auto& c : { Case { "tanh", Mean, 1.0, 0.02, 0.0 }, Case { "tanh", ODR, 1.0, 0.02, 0.0 }, Case { "hardclip", Mean, 1.0, 0.05, 0.0 },
                           Case { "asym", ODR, 0.95, 0.02, 0.0 }, Case { "hysteresis", Mean, 1.0, 0.02, 0.2 }, Case { "hysteresis", ODR, 1.0, 0.02, 0.2 },
                           Case { "tanh", Auto, 1.0, 0.002, 0.0 }, Case { "hardclip", Auto, 1.0, 0.005, 0.0 },
                           Case { "asym", Auto, 0.95, 0.002, 0.0 }, Case { "hysteresis", Auto, 1.0, 0.02, 0.2 } })
    {
        auto options = demo (c.device);
        options.algorithm = c.algorithm;
        options.length = 65536;
        const auto outcome = measure (options);
        ASSERT_TRUE (outcome.ok) << outcome.error;
        const auto ideal = [&] (double x) { return demoDeviceCurve (c.device, x) / c.peak; };
        EXPECT_LT (largestError (outcome.fit.smoothedBins, ideal, 0.9), c.tolerance) << c.device;
        EXPECT_EQ (outcome.report.pairsUsed, 65536);
        EXPECT_GT (outcome.report.coverage, 0.9) << c.device;
        EXPECT_NEAR (outcome.report.hysteresisWidth, c.hysteresis, 0.02) << c.device;
        EXPECT_LT (outcome.report.repeatability, 0.01) << c.device;
    }
}

TEST (Measure, latenciesUndoADelayedDevice)
{
    const auto reference = measure (demo ("tanh"));
    for (const auto delay : { 7.0, 3.5 })
    {
        auto options = demo ("tanh", delay);
        const auto misaligned = measure (options);
        ASSERT_TRUE (misaligned.ok);
        EXPECT_GT (misaligned.report.hysteresisWidth, 0.1) << "a delay opens the curve into a loop";
        options.latencyX = delay;
        const auto aligned = measure (options);
        ASSERT_TRUE (aligned.ok);
        double largest = 0.0;
        for (int c = 0; c < grid::size; ++c)
            largest = std::max (largest, std::abs (aligned.fit.smoothedBins[(size_t) c] - reference.fit.smoothedBins[(size_t) c]));
        EXPECT_LT (largest, 2e-3) << "delay " << delay;
        EXPECT_EQ (aligned.delayTakenOut.latencyX(), delay);
    }
}

TEST (Measure, autoLatencyRecoversTheDelayWhateverTheCurve)
{
    const auto reference = measure (demo ("tanh"));
    struct Case
    {
        const char* device;
        double delay;
    };
    for (const auto& c : { Case { "tanh", 7.0 }, Case { "tanh", 3.5 }, Case { "asym", 12.25 }, Case { "hardclip", 0.0 } })
    {
        auto options = demo (c.device, c.delay);
        options.autoLatency = true;
        const auto outcome = measure (options);
        ASSERT_TRUE (outcome.ok) << outcome.error;
        ASSERT_TRUE (outcome.estimatedDelay.has_value());
        EXPECT_NEAR (outcome.estimatedDelay->samples, c.delay, 0.05) << c.device << " " << c.delay;
        EXPECT_NEAR (outcome.delayTakenOut.latencyX(), c.delay, 0.05);
        if (std::string (c.device) == "tanh")
        {
            double largest = 0.0;
            for (int i = 0; i < grid::size; ++i)
                largest = std::max (largest, std::abs (outcome.fit.smoothedBins[(size_t) i] - reference.fit.smoothedBins[(size_t) i]));
            EXPECT_LT (largest, 3e-3) << "the fit matches the fit without delay";
        }
    }
}

// What a take through an interface adds to the verdict: each condition
// alone on an otherwise clean capture of a known curve.
TEST (Measure, aTakesDropoutsAndClippingMakeItDoubtful)
{
    auto take = std::make_shared<RenderedDevice>();
    for (int i = 0; i < 96000; ++i)
    {
        const auto x = 0.9 * std::sin (2.0 * juce::MathConstants<double>::pi * 997.0 * i / 48000.0 + 0.3 * std::sin (i * 0.001));
        take->x.push_back (x);
        take->y.push_back (std::tanh (2.0 * x));
    }
    take->name = "JACK";
    take->format = "JACK";
    struct Case
    {
        const char* what;
        std::function<void (CaptureConditions&)> change;
        Verdict verdict;
        const char* reason;
    };
    const std::vector<Case> cases {
        { "a clean take", [] (CaptureConditions&) {}, Verdict::good, "" },
        { "dropouts", [] (CaptureConditions& c) { c.dropouts = 3; c.firstDropoutSeconds = 1.25; }, Verdict::doubtful,
          "3 dropouts during the capture (xruns or gaps in the device's clock), the first 1.25 s into the signal" },
        { "a dropout before the signal", [] (CaptureConditions& c) { c.dropouts = 1; c.firstDropoutSeconds = -0.5; }, Verdict::doubtful,
          "1 dropout during the capture (xruns or gaps in the device's clock), the first before the signal began" },
        { "a return at full scale", [] (CaptureConditions& c) { c.returnPeakDbfs = -0.04; }, Verdict::doubtful,
          "the return clips at -0.0 dBFS: lower the level or the return gain" },
        { "a reference at full scale", [] (CaptureConditions& c) { c.referencePeakDbfs = 0.0; }, Verdict::doubtful,
          "the reference clips at 0.0 dBFS: lower the level or the reference input's gain" },
        { "a return just below full scale", [] (CaptureConditions& c) { c.returnPeakDbfs = -0.2; }, Verdict::good, "" },
    };
    for (const auto& c : cases)
    {
        CaptureConditions conditions;
        conditions.route = "JACK (default server), 48000 Hz, period 256";
        conditions.returnPeakDbfs = -1.0;
        c.change (conditions);
        take->capture = conditions;
        MeasureOptions o;
        o.rendered = take;
        o.autoLatency = true;
        const auto outcome = measure (o);
        ASSERT_TRUE (outcome.ok) << c.what << ": " << outcome.error;
        EXPECT_EQ (outcome.judgement.verdict, c.verdict) << c.what << ": " << outcome.judgement.reasons.joinIntoString ("; ");
        if (*c.reason != '\0')
            EXPECT_TRUE (outcome.judgement.reasons.joinIntoString ("\n").contains (c.reason)) << c.what << ": " << outcome.judgement.reasons.joinIntoString ("; ");
    }
}

// A plug-in played here whose output carries nothing to align (silent,
// constant, not a number) or blew up is named for what it did, not for a
// delay that could not be found or a misalignment.
TEST (Measure, anOutputThatDidNothingOrBlewUpIsNamed)
{
    struct Case
    {
        const char* what;
        std::function<double (double, int)> device;
        bool measured;
        const char* message;
        const char* notSaid;
    };
    const std::vector<Case> cases {
        { "silent", [] (double, int) { return 0.0; }, false, "No signal at the device output (Y): it is silent throughout", "" },
        { "constant", [] (double, int) { return 0.25; }, false, "The device output (Y) is constant at 0.25 throughout", "" },
        { "not a number", [] (double, int) { return std::nan (""); }, false, "every sample is not a number", "" },
        { "blown up", [] (double x, int i) { return std::tanh (2.0 * x) + 1.0e-3 * x * std::exp (i / 3500.0); }, true, "dBFS: the device's output blew up", "try" },
    };
    for (const auto& c : cases)
    {
        auto device = std::make_shared<RenderedDevice>();
        juce::Random random (3);
        for (int i = 0; i < 96000; ++i)
        {
            device->x.push_back (2.0 * random.nextDouble() - 1.0);
            device->y.push_back (c.device (device->x.back(), i));
        }
        MeasureOptions o;
        o.rendered = device;
        o.autoLatency = true;
        const auto outcome = measure (o);
        const auto said = outcome.error + outcome.judgement.reasons.joinIntoString ("\n");
        EXPECT_EQ (outcome.ok, c.measured) << c.what << ": " << said;
        EXPECT_TRUE (said.contains (c.message)) << c.what << ": " << said;
        if (*c.notSaid != '\0')
            EXPECT_FALSE (said.contains (c.notSaid)) << c.what << ": " << said;
        if (c.measured)
            EXPECT_EQ (outcome.judgement.verdict, Verdict::failed) << c.what;
    }
}

// Y silent while X's tone already plays, a device 20000 samples late (a
// take through an interface): the starts of X's and Y's material tell the
// delay from the tone's aliases, and the curve is good.
TEST (Measure, aLateDeviceOnAToneIsAlignedByTheOnsets)
{
    auto device = std::make_shared<RenderedDevice>();
    device->capture = CaptureConditions {};
    device->capture->returnPeakDbfs = -1.0;
    for (int i = 0; i < 200000; ++i)
    {
        const auto tone = [] (int n) { return n < 24000 ? 0.0 : 0.9 * std::sin (2.0 * juce::MathConstants<double>::pi * 997.0 * n / 48000.0); };
        device->x.push_back (tone (i));
        device->y.push_back (std::tanh (2.0 * tone (i - 20000)));
    }
    MeasureOptions o;
    o.rendered = device;
    o.autoLatency = true;
    const auto outcome = measure (o);
    ASSERT_TRUE (outcome.ok) << outcome.error;
    ASSERT_TRUE (outcome.estimatedDelay.has_value());
    EXPECT_NEAR (outcome.estimatedDelay->samples, 20000.0, 0.05);
    EXPECT_EQ (outcome.estimatedDelay->choice, DelayEstimate::Choice::onset);
    EXPECT_EQ (outcome.judgement.verdict, Verdict::good) << outcome.judgement.reasons.joinIntoString ("; ");
}

// Full-band noise at full scale through a device half a sample late: the
// shift that aligns X overshoots between its samples (to about twice the
// peak), levels the recording never held. The levels, the notices and the
// curve's range are those of X as recorded, and the curve is not bent at its
// ends by the pairs beyond.
TEST (Measure, aFractionalShiftsOvershootIsNotTakenForXsLevel)
{
    auto device = std::make_shared<RenderedDevice>();
    juce::Random random (5);
    for (int i = 0; i < 96000; ++i)
        device->x.push_back (2.0 * random.nextDouble() - 1.0);
    const auto between = SpectralShift (device->x).shifted (0.5);
    for (const auto x : between)
        device->y.push_back (std::tanh (2.0 * x));
    MeasureOptions o;
    o.rendered = device;
    o.delay = 0.5;
    const auto outcome = measure (o);
    ASSERT_TRUE (outcome.ok) << outcome.error;
    const auto notices = outcome.notices.joinIntoString ("\n");
    EXPECT_FALSE (notices.contains ("beyond full scale")) << notices;
    EXPECT_TRUE (notices.contains ("X between its samples lies beyond the peak X was recorded with")) << notices;
    EXPECT_LE (outcome.levels.xPeak, 1.0);
    EXPECT_GT (outcome.levels.xPeak, 0.99);
    EXPECT_LE (outcome.report.xMaximum, 1.0 + 1.0e-9);
    const auto ideal = [&] (double x) { return std::tanh (2.0 * x * outcome.levels.xPeak) / std::tanh (2.0 * outcome.levels.xPeak); };
    EXPECT_LT (largestError (outcome.fit.smoothedBins, ideal, 0.98), 0.01);
    EXPECT_EQ (outcome.judgement.verdict, Verdict::good) << outcome.judgement.reasons.joinIntoString ("; ");
}

// A signal of a few samples (a one-frame file played through a plug-in):
// too short to search a delay in, and said so, not "within 0 samples".
TEST (Measure, aSignalTooShortForADelaySearchIsNamed)
{
    for (const auto length : { 1, 3, 10 })
    {
        auto device = std::make_shared<RenderedDevice>();
        for (int i = 0; i < length; ++i)
        {
            device->x.push_back (std::sin (0.7 * (i + 1)));
            device->y.push_back (std::tanh (device->x.back()));
        }
        MeasureOptions o;
        o.rendered = device;
        o.autoLatency = true;
        const auto outcome = measure (o);
        EXPECT_FALSE (outcome.ok);
        EXPECT_TRUE (outcome.error.contains ("the window holds " + juce::String (length) + " samples, too few to find a delay in")) << outcome.error;
    }
}
