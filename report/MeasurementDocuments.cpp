/*
 * Turns a finished measurement, its MeasureOptions and MeasureOutcome, into three outputs.
 * reportAsText builds padded name/value rows, reportAsJson assembles nested juce::DynamicObject
 * trees and serialises them with juce::JSON, and curveAsCsv writes the published curve one grid
 * point per line. The helpers in the anonymous namespaces format the shared pieces: decibels,
 * delay explanations, device and source descriptions, and the model's filters and best linear
 * approximation sampled at about twelve points an octave. Optional parts of the outcome appear
 * only when present; in JSON, a missing optional number becomes an empty juce::var. No state is
 * kept between calls.
 */
#include "report/MeasurementDocuments.h"

#include "ReleaseNumber.h"
#include "dsp/CaptureLimits.h"
#include "engine_core/NumberText.h"

#include <cmath>

// The measurement written out for people (text), programs (JSON) and
// spreadsheets (CSV).
namespace
{
// The ratio is an amplitude, so 20 log10 applies: a gain of 0.5 gives about -6.02 dB. Zero or
// negative gains read "-inf dB", so callers pass magnitudes, as the small-signal gain row does
// with std::abs.
juce::String decibels (double gain) { return gain > 0.0 ? fixed (20.0 * std::log10 (gain), 2) + " dB" : juce::String ("-inf dB"); }

juce::String lengthSetting (const MeasureOptions& o)
{
    // The length is shown in units of 1024, so 16384 prints as "16k". With no length set, all the
    // material was used.
    return o.length ? juce::String (*o.length / 1024) + "k" : juce::String ("all");
}

juce::String delayLine (const MeasureOutcome& outcome)
{
    // This dereferences estimatedDelay, so it is only called once the caller has checked that one
    // exists, as reportAsText does.
    const auto& d = *outcome.estimatedDelay;
    auto line = fixed (d.samples, 3) + " samples (Y behind X), confidence " + fixed (d.confidence, 2);
    // The "(low)" tag applies only to non-periodic material. Periodic material instead gets the
    // ambiguity note, unless the onset settled which period to take.
    if (d.confidence < lowDelayConfidence && ! d.period)
        line << " (low)";
    else if (d.period && d.choice != DelayEstimate::Choice::onset)
        line << " within one period (which period cannot be told)";
    if (d.inverted)
        line << ", polarity inverted (Y falls as X rises)";
    return line;
}

// This explains which of several equally good periodic delays was taken. nearestZero and only both
// fall through to the closing sentence, and a missing onsetLag prints as 0.
juce::String aliasChoice (const DelayEstimate& d)
{
    switch (d.choice)
    {
        case DelayEstimate::Choice::onset:
            return "took the one nearest the " + fixed (d.onsetLag.value_or (0.0), 0) + " samples between the starts of X's and Y's material";
        case DelayEstimate::Choice::bestFit: return "took a farther one, which fits clearly better";
        case DelayEstimate::Choice::nearestZero:
        case DelayEstimate::Choice::only: break;
    }
    return "they cannot be told apart; took the one nearest zero";
}

// These are the names used in the JSON "delayChoice" field. The only enumerator without its own
// case falls through to the final return, so every choice gets a name.
juce::String choiceName (DelayEstimate::Choice c)
{
    switch (c)
    {
        case DelayEstimate::Choice::nearestZero: return "nearestZero";
        case DelayEstimate::Choice::onset: return "onset";
        case DelayEstimate::Choice::bestFit: return "bestFit";
        case DelayEstimate::Choice::only: break;
    }
    return "only";
}

// The plug-in's latency parameters reach 512 samples in steps of 0.01;
// beyond that only the host can help.
juce::String pluginEquivalent (double delay)
{
    // Only the magnitude is compared with largestLatency, because either latency parameter can
    // take up a delay of either sign.
    if (std::abs (delay) > largestLatency)
        return "beyond the plug-in's latencies (0.." + juce::String (largestLatency, 0) + "): compensate it in the host";
    // A delay that shows as 0.00 is no lead: it is named X, as a zero delay is.
    const auto yLags = delay > -0.005;
    // A delay of 3.2 gives "latency X 3.20", -0.004 still gives "latency X 0.00", and -2.5 gives
    // "latency Y 2.50".
    return "the plug-in's latency " + juce::String (yLags ? "X " : "Y ") + fixed (std::abs (delay), 2);
}

// Full-scale units of X: the table's units times X's peak.
double fullScaleX (double tableUnits, const MeasuredLevels& l) { return tableUnits * l.xPeak; }

// Each DynamicObject is released into a juce::var, which then owns it; the unique_ptr only covers
// the time before the hand-over.
juce::var deviceAsVar (const RenderedDevice& d)
{
    auto device = std::make_unique<juce::DynamicObject>();
    device->setProperty ("name", d.name);
    device->setProperty ("format", d.format);
    device->setProperty ("identifier", d.identifier);
    device->setProperty ("reportedLatencySamples", d.reportedLatency);
    juce::Array<juce::var> parameters;
    for (const auto& [name, value] : d.parameters)
    {
        auto parameter = std::make_unique<juce::DynamicObject>();
        parameter->setProperty ("name", name);
        parameter->setProperty ("value", value);
        parameters.add (juce::var (parameter.release()));
    }
    device->setProperty ("parameters", parameters);
    device->setProperty ("signal", d.signal);
    device->setProperty ("levelDbfs", d.levelDbfs);
    device->setProperty ("nonFiniteOutputSamples", d.nonFiniteOutput);
    if (const auto& c = d.capture)
    {
        auto take = std::make_unique<juce::DynamicObject>();
        take->setProperty ("route", c->route);
        take->setProperty ("dropouts", c->dropouts);
        // The first dropout's time is written only when there was a dropout, so its absence means
        // none occurred.
        if (c->dropouts > 0)
            take->setProperty ("firstDropoutSeconds", c->firstDropoutSeconds);
        take->setProperty ("sendPeakDbfs", c->sendPeakDbfs);
        take->setProperty ("returnPeakDbfs", c->returnPeakDbfs);
        // Absent optional values leave their key out entirely, unlike optionalNumber, which writes
        // an empty var.
        auto optional = [&take] (const char* key, const std::optional<double>& v) { if (v) take->setProperty (key, *v); };
        optional ("referencePeakDbfs", c->referencePeakDbfs);
        optional ("noiseFloorDbfs", c->noiseFloorDbfs);
        optional ("esrFloor", c->esrFloor);
        optional ("referenceDelaySamples", c->referenceDelay);
        device->setProperty ("capture", juce::var (take.release()));
    }
    return juce::var (device.release());
}

juce::var sourceAsVar (const SourceInfo& s)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("role", s.role);
    object->setProperty ("path", s.path);
    // The channel is stored counting from zero and written counting from one.
    object->setProperty ("channel", s.channel + 1);
    object->setProperty ("format", s.format);
    object->setProperty ("sampleRate", s.sampleRate);
    object->setProperty ("bitDepth", s.bitDepth);
    object->setProperty ("samples", s.samples);
    // A zero or negative sample rate gives a duration of 0 instead of a division by zero.
    object->setProperty ("durationSeconds", s.sampleRate > 0.0 ? (double) s.samples / s.sampleRate : 0.0);
    return juce::var (object.release());
}

juce::var optionalNumber (const std::optional<double>& v) { return v ? juce::var (*v) : juce::var(); }

// A peak of 0.5 gives about -6.02 dBFS. A silent peak gives an empty var, because minus infinity
// cannot be written as a JSON number.
juce::var dbfsOf (double peak) { return peak > 0.0 ? juce::var (20.0 * std::log10 (peak)) : juce::var(); }
} // namespace

juce::String reportAsText (const MeasureOptions& o, const MeasureOutcome& outcome)
{
    const auto& r = outcome.report;
    const auto& l = outcome.levels;
    juce::String text;
    // Names are padded to 22 characters so the values line up in one column; rows with an empty
    // name continue the row above.
    auto row = [&text] (const juce::String& name, const juce::String& value) { text << name.paddedRight (' ', 22) << value << "\n"; };
    row ("verdict", verdictName (outcome.judgement.verdict));
    for (const auto& reason : outcome.judgement.reasons)
        row ("", "- " + reason);
    if (const auto& m = outcome.model)
    {
        row ("model", m->why);
        juce::StringArray errors;
        for (const auto& model : m->identification.models)
            errors.add (juce::String (structureName (model.structure)) + " " + fixed (model.heldOutEsr, 6));
        row ("  held-out esr", errors.joinIntoString (", "));
        // m->start is a sample index; dividing by the sample rate gives seconds.
        row ("  stimulus", "recognised, starting at " + fixed ((double) m->start / outcome.sampleRate, 3) + " s; Y " + fixed (m->delay, 3)
                               + " samples behind X apart from the filters");
        row ("  filters", "before the curve " + filterSummary (m->model().pre, outcome.sampleRate) + "; after it "
                              + filterSummary (m->model().post, outcome.sampleRate) + "; unit gain at "
                              + fixed (m->identification.referenceFrequency * outcome.sampleRate, 0) + " Hz");
        row ("  curve acts", curveActionSummary (m->model()));
        row ("  one static curve", "the figures below");
    }
    row ("pairs used", juce::String (r.pairsUsed) + " (" + fixed (outcome.windowDuration, 3) + " s from " + fixed (outcome.windowStart, 3) + " s)");
    // The report's x extremes are in table units; fullScaleX scales them by X's peak, so 0.9 table
    // units at a peak of 0.5 prints as 0.450.
    row ("x range covered", fixed (fullScaleX (r.xMinimum, l), 3) + " .. " + fixed (fullScaleX (r.xMaximum, l), 3) + " of full scale ("
                                + fixed (r.rangeCoverage * 100.0, 1) + " % of the span between its extremes)");
    row ("grid with data", fixed (r.coverage * 100.0, 1) + " %");
    row ("residual rms", fixed (r.residualRms, 5) + " of full scale (" + fixed (r.normalisedResidual * 100.0, 2) + " % of Y)");
    row ("esr", juce::String (r.esr, 6) + " (error-to-signal ratio of X through the curve against Y)");
    if (const auto& h = outcome.harmonics)
    {
        auto list = [] (const std::vector<double>& db)
        {
            juce::StringArray parts;
            for (size_t k = 1; k < db.size(); ++k)
                parts.add ("H" + juce::String ((int) k + 1) + " " + fixed (db[k], 1));
            return parts.joinIntoString ("  ");
        };
        row ("harmonics", "dB re H1 at " + fixed (h->fundamentalHz, 2) + " Hz");
        row ("  measured", list (h->measuredDb));
        row ("  predicted", list (h->predictedDb));
    }
    if (const auto& s = outcome.stimulus)
    {
        row ("stimulus", "recognised, starting at " + fixed (s->startSeconds, 3) + " s; its parts' curves differ by " + fixed (s->spread, 4) + " at most");
        for (const auto& [name, spread] : s->spreads)
            row ("  " + name, fixed (spread, 4));
    }
    row ("hysteresis width", fixed (r.hysteresisWidth, 4));
    row ("repeatability", fixed (r.repeatability, 4));
    row ("x peak", fixed (l.xPeak, 4) + " (" + decibels (l.xPeak).replace (" dB", " dBFS") + ")");
    row ("y peak", fixed (l.yPeak, 4) + " (" + decibels (l.yPeak).replace (" dB", " dBFS") + ")");
    if (l.smallSignalGain)
        row ("small-signal gain", fixed (*l.smallSignalGain, 4) + " (" + decibels (std::abs (*l.smallSignalGain)) + ")");
    if (l.dcOffset)
        row ("dc offset", fixed (*l.dcOffset, 5) + " (Y at X = 0)");
    row ("y at x peak", fixed (l.yAtXPeak, 4));
    if (l.yAtFullScale)
        row ("y at full-scale x", fixed (*l.yAtFullScale, 4));
    if (outcome.estimatedDelay)
    {
        row ("estimated delay", delayLine (outcome));
        const auto& d = *outcome.estimatedDelay;
        // This is true when the search ran over one side only: for example, searching from 0 to
        // 4800 gives 0 > -4800, while a symmetric search from -4800 to 4800 does not print the
        // note.
        if (d.minimumLag > -d.maximumLag)
            row ("", "searched " + juce::String (d.minimumLag) + " to " + juce::String (d.maximumLag)
                         + " samples: a device played here cannot answer before its input");
        if (d.period)
            row ("", "periodic material: delays " + fixed (*d.period, 2) + " samples apart fit as well; " + aliasChoice (d)
                         + (d.curveDependsOnAlias ? ", though they give different curves" : ""));
        if (d.polarityUncertain)
            row ("", "X inverted fits as well at other delays (a steady tone): whether the device inverts cannot be told; taken as not inverting");
        // The suggested --delay is the delay that was actually taken out, so rerunning with it
        // reproduces this alignment.
        row ("", "set: --delay " + fixed (outcome.delayTakenOut.samples, 3) + " (" + pluginEquivalent (outcome.delayTakenOut.samples) + ")");
    }
    row ("delay taken out", fixed (outcome.delayTakenOut.samples, 3) + " samples (Y behind X)");
    row ("latency x / y", fixed (outcome.delayTakenOut.latencyX(), 3) + " / " + fixed (outcome.delayTakenOut.latencyY(), 3) + " samples");
    row ("algorithm", juce::String (estimatorEntry (o.algorithm).commandName) + ", smoothing " + juce::String (o.smoothing) + ", length " + lengthSetting (o));
    for (const auto& s : outcome.sources)
        row ("source " + s.role, (s.path.isEmpty() ? s.format : s.path + " (" + s.format) + ", " + juce::String (s.sampleRate, 0) + " Hz"
                                     + (s.bitDepth > 0 ? ", " + juce::String (s.bitDepth) + " bit" : juce::String())
                                     + ", " + fixed ((double) s.samples / s.sampleRate, 3) + " s" + (s.path.isEmpty() ? "" : ")"));
    // A rendered device with a captured take gets the route and level rows; a rendered plug-in
    // without a take gets the plug-in rows in the else branch.
    if (const auto& d = o.rendered; d && d->capture)
    {
        const auto& c = *d->capture;
        row ("device", c.route);
        row ("signal", d->signal + ", peak " + fixed (d->levelDbfs, 1) + " dBFS");
        row ("send peak", fixed (c.sendPeakDbfs, 1) + " dBFS");
        row ("return peak", fixed (c.returnPeakDbfs, 1) + " dBFS");
        if (c.referencePeakDbfs)
            row ("reference peak", fixed (*c.referencePeakDbfs, 1) + " dBFS");
        // A floor at or below -200 dBFS is treated as digital silence, not reported as a level.
        if (c.noiseFloorDbfs && *c.noiseFloorDbfs <= -200.0)
            row ("noise floor", "none: the return is digital silence before the signal");
        else if (c.noiseFloorDbfs)
            row ("noise floor", fixed (*c.noiseFloorDbfs, 1) + " dBFS RMS (the return, before the signal)"
                                    + (c.esrFloor ? ": ESR cannot go below about " + juce::String (*c.esrFloor, 6) : juce::String()));
        // The device's own delay is used only when the estimator reports it found one. For
        // example, a 120.50-sample reference path plus a found 3.25 gives 123.75 samples to the
        // return.
        const auto found = outcome.estimatedDelay && outcome.estimatedDelay->found ? std::optional (outcome.delayTakenOut.samples) : std::nullopt;
        if (c.referenceDelay)
            row ("round trip", fixed (*c.referenceDelay, 2) + " samples out to the reference"
                                   + (found ? ", " + fixed (*c.referenceDelay + *found, 2) + " to the return (the device's own delay " + fixed (*found, 2) + ")" : juce::String()));
        else if (found)
            row ("round trip", fixed (*found, 2) + " samples out to the return, the device's own delay included");
        // A negative first-dropout time marks a dropout before the signal began.
        row ("dropouts", c.dropouts == 0 ? juce::String ("none") : juce::String (c.dropouts) + ", the first " + (c.firstDropoutSeconds < 0.0 ? juce::String ("before the signal began") : fixed (c.firstDropoutSeconds, 2) + " s into the signal"));
    }
    else if (const auto& d = o.rendered)
    {
        row ("device", d->format + " plug-in \"" + d->name + "\" (" + d->identifier + ")");
        row ("reported latency", juce::String (d->reportedLatency) + " samples, taken out before the delay was searched");
        for (const auto& [name, value] : d->parameters)
            row ("  " + name, value);
        row ("signal", d->signal + ", peak " + fixed (d->levelDbfs, 1) + " dBFS");
        if (d->nonFiniteOutput > 0)
            row ("not numbers", juce::String (d->nonFiniteOutput) + " output samples (NaN or infinite)");
    }
    // The timestamp is ISO 8601 with milliseconds, followed by the release that made the
    // measurement.
    row ("measured", outcome.date.toISO8601 (true) + " by sonderlith " + currentReleaseVersion);
    return text;
}

namespace
{
// The BLA's excited bins nearest about twelve points an octave.
std::vector<size_t> blaPoints (const BestLinearApproximation& bla)
{
    std::vector<size_t> points;
    // Starting at the lowest excited frequency, f grows by a twelfth of an octave per step.
    // lower_bound takes the first bin at or above f, so frequencies must be sorted ascending.
    // Requiring a larger index than the last one keeps a bin only once when several steps land on
    // it.
    for (auto f = bla.frequencies.front(); f <= bla.frequencies.back(); f *= std::pow (2.0, 1.0 / 12.0))
    {
        const auto at = (size_t) (std::lower_bound (bla.frequencies.begin(), bla.frequencies.end(), f) - bla.frequencies.begin());
        if (points.empty() || at > points.back())
            points.push_back (std::min (at, bla.frequencies.size() - 1));
    }
    return points;
}

// norm gives squared magnitude, a power, hence 10 log10. Zero or negative powers, such as a total
// variance below the noise variance, become empty vars.
juce::var powerInDb (double power) { return power > 0.0 ? juce::var (10.0 * std::log10 (power)) : juce::var(); }

// Poles and zeros, or a measured filter's length and its magnitude at the
// BLA's points (its response is the impulse response --pre-ir or --post-ir
// writes).
juce::var filterAsVar (const ModelFilter& f, const BestLinearApproximation& bla)
{
    auto object = std::make_unique<juce::DynamicObject>();
    // A measured filter has no poles or zeros to list, so its magnitude at the same points as the
    // BLA is written instead.
    if (f.isMeasured())
    {
        juce::Array<juce::var> magnitude;
        for (const auto k : blaPoints (bla))
            magnitude.add (powerInDb (std::norm (f.response (bla.frequencies[k]))));
        object->setProperty ("measuredSamples", (int) f.measured.size());
        object->setProperty ("magnitudeDb", magnitude);
        return juce::var (object.release());
    }
    auto roots = [] (const std::vector<std::complex<double>>& v)
    {
        juce::Array<juce::var> a;
        for (const auto& r : v)
            a.add (juce::Array<juce::var> { r.real(), r.imag() });
        return a;
    };
    object->setProperty ("gain", f.zeroPole.gain);
    object->setProperty ("zeros", roots (f.zeroPole.zeros));
    object->setProperty ("poles", roots (f.zeroPole.poles));
    return juce::var (object.release());
}

juce::var blaAsVar (const BestLinearApproximation& bla, double rate)
{
    const auto points = blaPoints (bla);
    juce::Array<juce::var> frequencies, levels;
    for (const auto k : points)
        frequencies.add (bla.frequencies[k] * rate);
    for (const auto& level : bla.levels)
    {
        juce::Array<juce::var> magnitude, noise, distortion;
        for (const auto k : points)
        {
            magnitude.add (powerInDb (std::norm (level.response[k])));
            noise.add (powerInDb (level.noiseVariance[k]));
            // Distortion is the variance left after noise is removed from the total.
            distortion.add (powerInDb (level.totalVariance[k] - level.noiseVariance[k]));
        }
        auto object = std::make_unique<juce::DynamicObject>();
        // A silent level is written as -400 instead of being left empty.
        object->setProperty ("rmsDbfs", level.rms > 0.0 ? 20.0 * std::log10 (level.rms) : -400.0);
        object->setProperty ("magnitudeDb", magnitude);
        object->setProperty ("noiseDb", noise);
        object->setProperty ("distortionDb", distortion);
        levels.add (juce::var (object.release()));
    }
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("frequenciesHz", frequencies);
    object->setProperty ("levels", levels);
    return juce::var (object.release());
}

juce::var modelAsVar (const MeasureOptions& o, const MeasureOutcome& outcome)
{
    // This dereferences outcome.model, so it is only called once the model is present, as
    // reportAsJson checks.
    const auto& m = *outcome.model;
    const auto& chosen = m.model();
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("asked", modelChoiceName (o.model));
    object->setProperty ("structure", juce::String (structureName (chosen.structure)));
    object->setProperty ("why", m.why);
    object->setProperty ("startSeconds", (double) m.start / outcome.sampleRate);
    object->setProperty ("delaySamples", m.delay);
    object->setProperty ("referenceHz", m.identification.referenceFrequency * outcome.sampleRate);
    auto esr = std::make_unique<juce::DynamicObject>();
    for (const auto& model : m.identification.models)
        esr->setProperty (juce::String (structureName (model.structure)), model.heldOutEsr);
    object->setProperty ("heldOutEsr", juce::var (esr.release()));
    object->setProperty ("pre", filterAsVar (chosen.pre, m.bla));
    object->setProperty ("post", filterAsVar (chosen.post, m.bla));
    auto curve = std::make_unique<juce::DynamicObject>();
    curve->setProperty ("inputMinimum", chosen.curve.low);
    curve->setProperty ("inputMaximum", chosen.curve.high);
    curve->setProperty ("inputPeak", m.xPeak);
    curve->setProperty ("outputScale", m.outputScale);
    curve->setProperty ("oversampling", chosen.oversampling);
    object->setProperty ("curve", juce::var (curve.release()));
    object->setProperty ("bla", blaAsVar (m.bla, outcome.sampleRate));
    return juce::var (object.release());
}
} // namespace

// The x extremes are written both in full-scale units and in the table's own units. forced appears
// only among the settings.
juce::String reportAsJson (const MeasureOptions& o, const MeasureOutcome& outcome, bool forced)
{
    const auto& r = outcome.report;
    const auto& l = outcome.levels;
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("verdict", verdictName (outcome.judgement.verdict));
    juce::Array<juce::var> reasons;
    for (const auto& reason : outcome.judgement.reasons)
        reasons.add (reason);
    object->setProperty ("verdictReasons", reasons);
    object->setProperty ("pairsUsed", r.pairsUsed);
    object->setProperty ("xMinimum", fullScaleX (r.xMinimum, l));
    object->setProperty ("xMaximum", fullScaleX (r.xMaximum, l));
    object->setProperty ("xMinimumTableUnits", r.xMinimum);
    object->setProperty ("xMaximumTableUnits", r.xMaximum);
    object->setProperty ("coverage", r.coverage);
    object->setProperty ("rangeCoverage", r.rangeCoverage);
    object->setProperty ("residualRms", r.residualRms);
    object->setProperty ("normalisedResidual", r.normalisedResidual);
    object->setProperty ("esr", r.esr);
    if (const auto& h = outcome.harmonics)
    {
        auto harmonics = std::make_unique<juce::DynamicObject>();
        auto array = [] (const std::vector<double>& v)
        {
            juce::Array<juce::var> a;
            for (const auto d : v)
                a.add (d);
            return a;
        };
        harmonics->setProperty ("fundamentalHz", h->fundamentalHz);
        harmonics->setProperty ("measuredDb", array (h->measuredDb));
        harmonics->setProperty ("predictedDb", array (h->predictedDb));
        object->setProperty ("harmonics", juce::var (harmonics.release()));
    }
    object->setProperty ("hysteresisWidth", r.hysteresisWidth);
    object->setProperty ("repeatability", r.repeatability);
    object->setProperty ("xPeak", l.xPeak);
    object->setProperty ("xPeakDbfs", dbfsOf (l.xPeak));
    object->setProperty ("yPeak", l.yPeak);
    object->setProperty ("yPeakDbfs", dbfsOf (l.yPeak));
    object->setProperty ("outputScale", l.outputScale);
    object->setProperty ("smallSignalGain", optionalNumber (l.smallSignalGain));
    object->setProperty ("smallSignalGainDb", l.smallSignalGain ? dbfsOf (std::abs (*l.smallSignalGain)) : juce::var());
    object->setProperty ("dcOffset", optionalNumber (l.dcOffset));
    object->setProperty ("yAtXPeak", l.yAtXPeak);
    object->setProperty ("yAtFullScale", optionalNumber (l.yAtFullScale));
    object->setProperty ("latencyX", outcome.delayTakenOut.latencyX());
    object->setProperty ("latencyY", outcome.delayTakenOut.latencyY());
    object->setProperty ("delayTakenOut", outcome.delayTakenOut.samples);
    if (const auto& d = outcome.estimatedDelay)
    {
        object->setProperty ("estimatedDelaySamples", d->samples);
        object->setProperty ("delayConfidence", d->confidence);
        // Missing optional delay facts are written as empty vars rather than left out, so the keys
        // are the same in every report that has a delay estimate.
        object->setProperty ("delayPeriodSamples", d->period ? juce::var (*d->period) : juce::var());
        object->setProperty ("delaySearchedSamples", d->maximumLag);
        object->setProperty ("delaySearchedFromSamples", d->minimumLag);
        object->setProperty ("delayChoice", choiceName (d->choice));
        object->setProperty ("delayOnsetSamples", d->onsetLag ? juce::var (*d->onsetLag) : juce::var());
        object->setProperty ("delayInverted", d->inverted);
        object->setProperty ("delayPolarityUncertain", d->polarityUncertain);
        object->setProperty ("delayCurveDependsOnAlias", d->curveDependsOnAlias);
        juce::Array<juce::var> aliases;
        for (const auto a : d->aliases)
            aliases.add (a);
        object->setProperty ("delayAliases", aliases);
    }
    if (const auto& s = outcome.stimulus)
    {
        auto stimulus = std::make_unique<juce::DynamicObject>();
        stimulus->setProperty ("startSeconds", s->startSeconds);
        stimulus->setProperty ("spread", s->spread);
        juce::Array<juce::var> parts;
        for (const auto& [name, spread] : s->spreads)
        {
            auto part = std::make_unique<juce::DynamicObject>();
            part->setProperty ("name", name);
            part->setProperty ("spread", spread);
            parts.add (juce::var (part.release()));
        }
        stimulus->setProperty ("parts", parts);
        object->setProperty ("stimulus", juce::var (stimulus.release()));
    }
    object->setProperty ("sampleRate", outcome.sampleRate);
    object->setProperty ("windowStartSeconds", outcome.windowStart);
    object->setProperty ("windowDurationSeconds", outcome.windowDuration);

    // These are the options as requested, while the fields above record what the measurement
    // actually did, such as the delay taken out.
    auto settings = std::make_unique<juce::DynamicObject>();
    settings->setProperty ("algorithm", estimatorEntry (o.algorithm).commandName);
    settings->setProperty ("smoothing", o.smoothing);
    settings->setProperty ("length", lengthSetting (o));
    settings->setProperty ("start", o.start);
    settings->setProperty ("duration", optionalNumber (o.duration));
    settings->setProperty ("delay", optionalNumber (o.delay));
    settings->setProperty ("latencyX", o.latencyX);
    settings->setProperty ("latencyY", o.latencyY);
    settings->setProperty ("autoLatency", o.autoLatency);
    settings->setProperty ("force", forced);
    settings->setProperty ("model", modelChoiceName (o.model));
    object->setProperty ("settings", juce::var (settings.release()));
    if (outcome.model)
        object->setProperty ("model", modelAsVar (o, outcome));

    juce::Array<juce::var> sources;
    for (const auto& s : outcome.sources)
        sources.add (sourceAsVar (s));
    object->setProperty ("sources", sources);
    if (o.rendered)
        object->setProperty ("device", deviceAsVar (*o.rendered));
    juce::Array<juce::var> notices;
    for (const auto& n : outcome.notices)
        notices.add (n);
    object->setProperty ("notices", notices);
    object->setProperty ("version", juce::String (currentReleaseVersion));
    object->setProperty ("date", outcome.date.toISO8601 (true));
    // The trailing newline ends the file on a line break.
    return juce::JSON::toString (juce::var (object.release())) + "\n";
}

juce::String curveAsCsv (const MeasureOutcome& outcome)
{
    // The first two columns are the table itself; the others put the levels back.
    // A stream, not a growing string: 16384 lines append in linear time.
    juce::MemoryOutputStream csv;
    csv << "x,y,x_input,y_output\n";
    const auto curve = publishedCurve (outcome);
    // Each published entry holds the curve half a grid step below its own
    // point (the smoothing's resampling): x is where the value belongs.
    for (int c = 0; c < grid::size; ++c)
    {
        const auto x = curvePositionOf (c);
        // The columns are x and y in table units, then x times X's peak and y times the output
        // scale. For example, x = 0.5 with a peak of 0.8 gives x_input 0.4.
        csv << juce::String (x, 9) << "," << juce::String (curve.table[(size_t) c], 9) << "," << juce::String (x * curve.xPeak, 9) << ","
            << juce::String (curve.table[(size_t) c] * curve.outputScale, 9) << "\n";
    }
    return csv.toString();
}
