/*
 * Drives judgeMeasurement with a report that passes every rule, changing one or two fields of it
 * or of the VerdictContext in each case. It checks the verdict, one brief per reason, the expected
 * reason fragments in order, and the first brief. Cases sit on both sides of each limit and use
 * both the command's terms and the plug-in's terms.
 */
#include "engine_core/MeasurementVerdict.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// A fit every rule passes: these are changed one or two at a time.
MeasurementReport cleanReport()
{
    // Each field sits inside the limits the cases probe: 131072 pairs, full range coverage, a
    // residual of 0.01 against the 0.05 doubtful limit, and a curve variation of 0.5 against the
    // flat case's 1e-4.
    MeasurementReport r;
    r.pairsUsed = 131072;
    r.xMinimum = -1.0;
    r.xMaximum = 1.0;
    r.coverage = r.rangeCoverage = 1.0;
    r.normalisedResidual = 0.01;
    // esr is kept as the residual squared, the same relation setResidual keeps, so the two never
    // disagree.
    r.esr = r.normalisedResidual * r.normalisedResidual;
    r.curveVariation = 0.5;
    return r;
}

// A found delay with the given confidence; the cases use 0.9 as sure and 0.1 or 0.2 as unsure.
DelayEstimate delayOf (double samples, double confidence)
{
    DelayEstimate d;
    d.found = true;
    d.samples = samples;
    d.confidence = confidence;
    return d;
}

// One row: a change applied to a clean report and a fresh context, and what judgeMeasurement must
// return for them.
struct Case
{
    const char* name;
    std::function<void (MeasurementReport&, VerdictContext&)> change;
    Verdict verdict;
    std::vector<const char*> reasons; // a fragment of each reason, in order
    const char* brief = "";           // a fragment of the first brief
};

void setResidual (MeasurementReport& r, double residual)
{
    r.normalisedResidual = residual;
    r.esr = residual * residual;
}
} // namespace

// Each rule by itself, at and past its limit, in both front ends' words: a
// report and its context in, the verdict and the reasons out.
TEST (MeasurementVerdict, eachRuleByItself)
{
    // Switches the context to the plug-in's terms; the cases that need it capture it by reference.
    const auto plugin = [] (VerdictContext& c) { c.terms = VerdictTerms::plugin; };
    // Worked limits: a residual of 0.05 is good, 0.06 and 0.3 are doubtful, and 0.31 fails. Range
    // coverage of 0.75 is good, 0.5 is doubtful and 0.2 fails. An output peak of 200 is
    // 20·log10(200) ≈ +46 dBFS, and an input peak of 0.1 is -20 dBFS. A reported latency of 64
    // plus a further 12.5 of lag reads as 76.50, while 0.4 falls within half a sample.
    const std::vector<Case> cases {
        { "clean", [] (auto&, auto&) {}, Verdict::good, {} },
        { "residual at the doubtful limit", [] (auto& r, auto&) { setResidual (r, 0.05); }, Verdict::good, {} },
        { "residual past it", [] (auto& r, auto&) { setResidual (r, 0.06); }, Verdict::doubtful,
          { "one static curve does not model this device" }, "poor fit" },
        { "residual past it, memory remedy", [] (auto& r, auto&) { setResidual (r, 0.06); }, Verdict::doubtful,
          { "sonderlith stimulus --kind model, and measure it with --model auto" } },
        { "residual past it, the plug-in's words", [&] (auto& r, auto& c) { setResidual (r, 0.06); plugin (c); }, Verdict::doubtful,
          { "(has memory: measure it with sonderlith measure --model auto)" } },
        { "residual at the failed limit", [] (auto& r, auto&) { setResidual (r, 0.3); }, Verdict::doubtful, { "more than 5.0 %" } },
        { "residual past it", [] (auto& r, auto&) { setResidual (r, 0.31); }, Verdict::failed, { "Y is not a function of X" },
          "not a function of X" },
        { "misaligned, the command's words",
          [] (auto& r, auto& c) { setResidual (r, 0.31); c.misalignmentProbe = delayOf (12.34, 0.9); }, Verdict::failed,
          { "Y lags X by about 12.3 samples? try --auto-latency" }, "misaligned? try --auto-latency" },
        { "misaligned, the plug-in's words",
          [&] (auto& r, auto& c) { setResidual (r, 0.31); c.misalignmentProbe = delayOf (12.34, 0.9); plugin (c); }, Verdict::failed,
          { "try Detect latency" }, "misaligned? try Detect latency" },
        { "an unsure probe suggests nothing",
          [] (auto& r, auto& c) { setResidual (r, 0.31); c.misalignmentProbe = delayOf (12.34, 0.1); }, Verdict::failed,
          { "or the device is not static" }, "not a function of X" },
        { "a plug-in's estimator on other material",
          [] (auto& r, auto& c) { setResidual (r, 0.06); c.pluginEstimator = true; }, Verdict::doubtful,
          { "try --algorithm auto, which suits any material" }, "poor fit: try --algorithm auto" },
        { "an output that blew up", [] (auto& r, auto& c) { setResidual (r, 0.9); c.outputPeak = 200.0; c.misalignmentProbe = delayOf (12.0, 0.9); },
          Verdict::failed, { "Y peaks at +46 dBFS: the device's output blew up", "Y is not a function of X" }, "the output blew up" },
        { "a flat curve", [] (auto& r, auto&) { r.curveVariation = 1.0e-4; }, Verdict::failed, { "Y does not follow X: the curve is flat" } },
        { "range at the doubtful limit", [] (auto& r, auto&) { r.rangeCoverage = 0.75; }, Verdict::good, {} },
        { "range short", [] (auto& r, auto&) { r.rangeCoverage = 0.5; }, Verdict::doubtful, { "X covers only 50.0 % of its range: the rest of the curve is extrapolated" } },
        { "range far too short", [] (auto& r, auto&) { r.rangeCoverage = 0.2; }, Verdict::failed, { "X covers only 20.0 % of its range (limit 25.0 %)" } },
        { "halves disagree", [] (auto& r, auto&) { r.repeatability = 0.03; }, Verdict::doubtful, { "the two halves of the capture disagree by 0.03" } },
        { "hysteresis", [] (auto& r, auto&) { r.hysteresisWidth = 0.03; }, Verdict::doubtful,
          { "rising and falling X give curves 0.0300 apart" }, "hysteresis: the device has memory" },
        { "the stimulus's parts disagree", [] (auto&, auto& c) { c.stimulusSpread = 0.03; }, Verdict::doubtful,
          { "the curve differs between the stimulus's parts by 0.03" } },
        { "the stimulus's parts agree", [] (auto&, auto& c) { c.stimulusSpread = 0.01; }, Verdict::good, {} },
        { "an ambiguous delay",
          [] (auto&, auto& c)
          {
              // A period whose aliases give different curves makes the delay ambiguous. The same
              // period without curveDependsOnAlias, in the next case but one, stays good even at
              // confidence 0.2.
              auto d = delayOf (10.0, 0.9);
              d.period = 100.0;
              d.curveDependsOnAlias = true;
              c.estimatedDelay = d;
          },
          Verdict::doubtful, { "delays 100.0 samples apart fit as well but give different curves" }, "delay ambiguous" },
        { "an uncertain delay", [] (auto&, auto& c) { c.estimatedDelay = delayOf (10.0, 0.2); }, Verdict::doubtful,
          { "the delay estimate is uncertain (confidence 0.20)" } },
        { "a periodic delay is not called uncertain",
          [] (auto&, auto& c)
          {
              // With a period set, the low confidence alone does not make the delay uncertain, so
              // the verdict stays good.
              auto d = delayOf (10.0, 0.2);
              d.period = 100.0;
              c.estimatedDelay = d;
          },
          Verdict::good, {} },
        { "a wrong reported latency", [] (auto&, auto& c) { c.reportedLatency = 64; c.estimatedDelay = delayOf (12.5, 0.9); }, Verdict::doubtful,
          { "the plug-in reports a latency of 64 samples, but its output lags X by 76.50" }, "reported latency is wrong" },
        { "a reported latency right within half a sample", [] (auto&, auto& c) { c.reportedLatency = 64; c.estimatedDelay = delayOf (0.4, 0.9); },
          Verdict::good, {} },
        { "dropouts and clipping in a take",
          [] (auto&, auto& c)
          {
              // Three problems in one take, each giving its own reason; a return peak of -0.08
              // dBFS is printed with one decimal as -0.1.
              CaptureConditions take;
              take.dropouts = 2;
              take.firstDropoutSeconds = 1.5;
              take.returnPeakDbfs = -0.08;
              take.referencePeakDbfs = 0.0;
              c.capture = take;
          },
          Verdict::doubtful, { "2 dropouts during the capture", "the return clips at -0.1 dBFS", "the reference clips at 0.0 dBFS" },
          "dropouts in the capture" },
        { "a clean take", [] (auto&, auto& c) { c.capture = CaptureConditions { {}, 0, 0.0, -6.0, -3.0, -3.0, {}, {}, {} }; }, Verdict::good, {} },
        { "a quiet X, the command's words", [] (auto&, auto& c) { c.inputPeak = 0.1; }, Verdict::doubtful, { "X peaks at -20.0 dBFS", "record louder" },
          "X is quiet: record louder" },
        { "a silent X, the plug-in's words", [&] (auto&, auto& c) { c.inputPeak = 0.0; plugin (c); }, Verdict::doubtful,
          { "X peaks at silence", "play louder" }, "X is quiet: play louder" },
        { "the worst rule decides", [] (auto& r, auto&) { setResidual (r, 0.06); r.rangeCoverage = 0.2; }, Verdict::failed,
          { "one static curve does not model this device", "(limit 25.0 %)" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto report = cleanReport();
        // A fresh context for each case, so nothing one case sets leaks into the next.
        VerdictContext context;
        c.change (report, context);
        const auto j = judgeMeasurement (report, context);
        // Compared by name so that a failure prints the verdicts as words.
        EXPECT_EQ (verdictName (j.verdict), verdictName (c.verdict));
        // Reasons and briefs are parallel lists, one brief per reason.
        EXPECT_EQ (j.reasons.size(), j.briefs.size());
        // An empty list demands no reasons at all; a non-empty one only demands its fragments, so
        // extra reasons still pass.
        if (c.reasons.empty())
            EXPECT_TRUE (j.reasons.isEmpty()) << j.reasons.joinIntoString (" | ");
        // Fragments may share a reason, in order (one rule's several parts).
        int at = 0;
        // at is not advanced after a match, so several fragments may share one reason, but each
        // must be found at or after the reason that matched the previous fragment.
        for (const auto* fragment : c.reasons)
        {
            while (at < j.reasons.size() && ! j.reasons[at].contains (fragment))
                ++at;
            EXPECT_LT (at, j.reasons.size()) << "no reason says \"" << fragment << "\": " << j.reasons.joinIntoString (" | ");
        }
        // Only the first brief is checked, and an empty brief skips the check.
        if (*c.brief != 0)
        {
            ASSERT_FALSE (j.briefs.isEmpty());
            EXPECT_TRUE (j.briefs[0].contains (c.brief)) << j.briefs[0];
        }
    }
}
