/*
 * Turns a measurement report and its context into a verdict with reasons. judgeMeasurement checks
 * each rule in turn: a blown-up output, a flat curve, the residual, X's range coverage, drift
 * between the halves, hysteresis, the stimulus's parts, the delay estimate, the reported latency,
 * and the capture's dropouts and clipping. A quiet input comes last. Each rule that trips raises
 * the verdict to at least its level and adds a full reason and a brief one. The remedy for a poor
 * fit is chosen once, up front, in the caller's terms.
 */
#include "engine_core/MeasurementVerdict.h"

#include "engine_core/NumberText.h"

#include <cmath>

juce::String verdictName (Verdict v)
{
    switch (v)
    {
        case Verdict::good: return "good";
        case Verdict::doubtful: return "doubtful";
        case Verdict::failed: return "failed";
    }
    // Reached only for a value outside the three named cases, which gets an empty name.
    return {};
}

namespace
{
// Prints a 0..1 share with one decimal, so 0.0734 reads "7.3 %".
juce::String percent (double v) { return juce::String (v * 100.0, 1) + " %"; }

// words is appended to a full reason and starts with "; ". brief follows a short one after a
// colon. Both empty means there is nothing to suggest.
struct Remedy
{
    juce::String words, brief;
};

// What to try when the fit is poor, in the caller's terms.
Remedy remedyForPoorFit (const VerdictContext& c)
{
    const auto plugin = c.terms == VerdictTerms::plugin;
    if (c.outputPeak && *c.outputPeak > verdictLimits::blownUpPeak)
        return {}; // no alignment mends an output that blew up
    // A probe counts only when it was found, lies at least half a sample off and is not below the
    // low confidence. A confident probe at 3.2 samples suggests Detect latency or --auto-latency.
    // It is tried before the estimator advice, so a misalignment wins over it.
    if (const auto& probe = c.misalignmentProbe; probe && probe->found && std::abs (probe->samples) >= 0.5 && probe->confidence >= lowDelayConfidence)
        return { "; Y lags X by about " + fixed (probe->samples, 1) + " samples? try " + (plugin ? "Detect latency" : "--auto-latency"),
                 plugin ? "misaligned? try Detect latency" : "misaligned? try --auto-latency" };
    // Failing a misalignment, a sine-sweep estimator is told to switch to Auto. Any other
    // estimator gets no remedy.
    if (c.pluginEstimator)
        return plugin ? Remedy { "; try Auto, which suits any material", "try Auto" }
                      : Remedy { "; try --algorithm auto, which suits any material", "try --algorithm auto" };
    return {};
}

// Where a device with memory can be measured for what it is: a curve between two filters.
juce::String memoryRemedy (const VerdictContext& c)
{
    return c.terms == VerdictTerms::plugin ? " (has memory: measure it with sonderlith measure --model auto)"
                                           : " (record the model stimulus, sonderlith stimulus --kind model, and measure it with --model auto)";
}

juce::String withRemedy (const juce::String& brief, const Remedy& remedy)
{
    // An empty remedy leaves the brief as it is, giving "poor fit" rather than "poor fit: try
    // Auto".
    return remedy.brief.isEmpty() ? brief : brief + ": " + remedy.brief;
}
} // namespace

Judgement judgeMeasurement (const MeasurementReport& r, const VerdictContext& c)
{
    using namespace verdictLimits;
    Judgement j;
    auto flag = [&j] (Verdict v, const juce::String& reason, const juce::String& brief)
    {
        // Verdict's order, good < doubtful < failed, lets std::max keep the worst flagged so far.
        // A later rule never lowers it.
        j.verdict = std::max (j.verdict, v);
        j.reasons.add (reason);
        j.briefs.add (brief);
    };
    // Worked out once, because both residual rules append the same remedy.
    const auto remedy = remedyForPoorFit (c);

    // The log is taken only past the +40 dBFS limit, so it is always positive. A peak of 1000
    // prints as "+60".
    if (c.outputPeak && *c.outputPeak > blownUpPeak)
        flag (Verdict::failed, "Y peaks at +" + fixed (20.0 * std::log10 (*c.outputPeak), 0)
                                   + " dBFS: the device's output blew up (an unstable filter or feedback), so what it did is no curve",
              "the output blew up");

    if (r.curveVariation < failedCurveVariation)
        flag (Verdict::failed, "Y does not follow X: the curve is flat (its variation is " + juce::String (r.curveVariation * 100.0, 3)
                                   + " % of Y's level): the device's output is constant or not connected",
              "Y does not follow X");

    // The parenthesis opened here is closed by the text that each branch below appends.
    const auto esr = "ESR " + juce::String (r.esr, 4) + " (the curve leaves " + percent (r.normalisedResidual) + " of Y unexplained";
    // The two residual rules exclude each other. A residual of 0.4 fails and is not also called
    // doubtful, 0.1 is doubtful, and 0.05 or less passes.
    if (r.normalisedResidual > failedResidual)
        flag (Verdict::failed, "Y is not a function of X: " + esr + ", limit " + percent (failedResidual)
                                   + "); X and Y are misaligned (check the delay), from different takes, or the device is not static" + remedy.words,
              withRemedy ("not a function of X", remedy));
    else if (r.normalisedResidual > doubtfulResidual)
        flag (Verdict::doubtful, esr + ", more than " + percent (doubtfulResidual)
                                     + "): one static curve does not model this device (memory: filters, a DC blocker, an envelope), or noise dominates"
                                     + remedy.words + memoryRemedy (c),
              withRemedy ("poor fit", remedy));

    // In the same way, a coverage of 0.2 fails, 0.5 is doubtful, and 0.75 or more passes.
    if (r.rangeCoverage < failedRange)
        flag (Verdict::failed, "X covers only " + percent (r.rangeCoverage) + " of its range (limit " + percent (failedRange) + ")",
              "X covers " + percent (r.rangeCoverage) + " of its range");
    else if (r.rangeCoverage < doubtfulRange)
        flag (Verdict::doubtful, "X covers only " + percent (r.rangeCoverage) + " of its range: the rest of the curve is extrapolated",
              "X covers " + percent (r.rangeCoverage) + " of its range");

    // The report's gaps already have three standard errors taken off, so these limits apply to
    // what lies beyond the noise.
    if (r.repeatability > doubtfulRepeatability)
        flag (Verdict::doubtful, "the two halves of the capture disagree by " + juce::String (r.repeatability, 4) + " where both have data (more than "
                                     + juce::String (doubtfulRepeatability) + " beyond their noise): the device drifts or has time-based effects",
              "the halves disagree");
    if (r.hysteresisWidth > doubtfulHysteresis)
        flag (Verdict::doubtful, "rising and falling X give curves " + juce::String (r.hysteresisWidth, 4) + " apart (more than "
                                     + juce::String (doubtfulHysteresis) + "): the device has memory, which one static curve does not model; the table is the curve midway"
                                     + memoryRemedy (c),
              "hysteresis: the device has memory");

    if (c.stimulusSpread && *c.stimulusSpread > doubtfulStimulusSpread)
        flag (Verdict::doubtful, "the curve differs between the stimulus's parts by " + juce::String (*c.stimulusSpread, 4) + " (more than "
                                     + juce::String (doubtfulStimulusSpread)
                                     + "): it depends on frequency or level, so the device has memory, which one static curve does not model"
                                     + memoryRemedy (c),
              "parts of the stimulus disagree");

    // Only a found delay is judged. An alias that changes the curve is reported ahead of low
    // confidence, and a periodic estimate is never also called uncertain.
    if (const auto& delay = c.estimatedDelay; delay && delay->found)
    {
        if (delay->curveDependsOnAlias)
            flag (Verdict::doubtful, "delays " + juce::String (delay->period.value_or (0.0), 1)
                                         + " samples apart fit as well but give different curves (self-similar material such as a level sweep): "
                                           "the delay cannot be told from it; give --delay, or measure on noise, music or the command's stimulus",
                  "delay ambiguous");
        else if (delay->confidence < lowDelayConfidence && ! delay->period)
            flag (Verdict::doubtful, "the delay estimate is uncertain (confidence " + juce::String (delay->confidence, 2)
                                         + "): no lag stands clearly above the rest",
                  "delay uncertain");
    }

    // This check is separate from the one above, so a delay flagged as uncertain can be flagged
    // here as well.
    if (const auto& delay = c.estimatedDelay; c.reportedLatency && delay && delay->found && std::abs (delay->samples) > latencyMismatch)
    {
        // The reported latency was taken out before the search, so the true lag adds it back. A
        // reported 64 with a found 2.5 means the output lags by 66.5 samples.
        const auto actual = *c.reportedLatency + delay->samples;
        flag (Verdict::doubtful, "the plug-in reports a latency of " + juce::String (*c.reportedLatency) + " samples, but its output lags X by "
                                     + fixed (actual, 2) + (delay->period ? " (or a multiple of " + fixed (*delay->period, 2) + " from it: the signal is periodic)" : juce::String())
                                     + ": a host compensating the reported latency misaligns it by " + fixed (delay->samples, 2)
                                     + " samples; the curve was measured at the delay found",
              "reported latency is wrong");
    }

    if (const auto& take = c.capture)
    {
        // A negative firstDropoutSeconds means the first dropout fell in the silence before the
        // signal.
        if (take->dropouts > 0)
            flag (Verdict::doubtful, juce::String (take->dropouts) + " dropout" + (take->dropouts == 1 ? "" : "s")
                                         + " during the capture (xruns or gaps in the device's clock), the first "
                                         + (take->firstDropoutSeconds < 0.0 ? juce::String ("before the signal began") : juce::String (take->firstDropoutSeconds, 2) + " s into the signal")
                                         + ": samples were lost or repeated, so X and Y may be misaligned from there on; capture again with a larger --buffer or a quieter machine",
                  "dropouts in the capture");
        // Peaks are compared in dBFS against -0.1. The reference is checked only when a loopback
        // was recorded.
        auto clipping = [&] (double peak, const char* channel, const char* gain)
        {
            if (peak >= clippingPeakDbfs)
                flag (Verdict::doubtful, "the " + juce::String (channel) + " clips at " + juce::String (peak, 1) + " dBFS: lower the level or the " + gain,
                      "the " + juce::String (channel) + " clips");
        };
        clipping (take->returnPeakDbfs, "return", "return gain");
        if (take->referencePeakDbfs)
            clipping (*take->referencePeakDbfs, "reference", "reference input's gain");
    }

    // Checked only where the caller gave X's peak. Below 0.25 (-12 dBFS) the verdict becomes
    // doubtful.
    if (c.inputPeak && *c.inputPeak < doubtfulInputPeak)
    {
        // A zero peak has no logarithm, so it prints as silence.
        const auto dbfs = *c.inputPeak > 0.0 ? juce::String (20.0 * std::log10 (*c.inputPeak), 1) + " dBFS" : juce::String ("silence");
        flag (Verdict::doubtful, "X peaks at " + dbfs + ": only the quiet part of the device's curve is measured; "
                                     + (c.terms == VerdictTerms::plugin ? "play louder" : "record louder") + " to measure its full range",
              c.terms == VerdictTerms::plugin ? "X is quiet: play louder" : "X is quiet: record louder");
    }
    // If no rule tripped, the verdict stays good and reasons and briefs are empty.
    return j;
}
