#include "engine/ModelIdentification.h"

#include "dsp/DelayEstimator.h"
#include "dsp/TransferFunctionEstimator.h"
#include "engine_core/MeasurementReport.h"
#include "engine_core/NumberText.h"

#include <cmath>

namespace
{
// How far, in samples, the filters' group delay may have drawn the delay search.
constexpr double groupDelayReach = 96.0;

constexpr std::pair<ModelChoice, const char*> choiceNames[] = {
    { ModelChoice::staticCurve, "static" },          { ModelChoice::hammerstein, "hammerstein" },
    { ModelChoice::wiener, "wiener" },                { ModelChoice::wienerHammerstein, "wiener-hammerstein" },
    { ModelChoice::automatic, "auto" },
};

// Y's delay behind X on the loudest level's first realisation, past its
// settling period: noise-like material no period makes ambiguous.
std::optional<double> delayOf (const CaptureSource& source, const MultisineLayout& layout, juce::int64 start, juce::String& error)
{
    const auto from = start + (juce::int64) (layout.blockStart ((int) layout.levelsDb.size() - 1, 0) + layout.period);
    const auto length = (int) std::min<juce::int64> (1 << 18, (juce::int64) layout.length() + start - from);
    std::vector<double> x ((size_t) length), y ((size_t) length);
    source.readX (from, length, x.data());
    source.readY (from, length, y.data());
    const auto estimate = estimateDelay (std::move (x), std::move (y), DelaySearch { (int) std::ceil (source.sampleRate()), {}, {} });
    if (! estimate.found)
    {
        error = "Could not find Y's delay behind X on the model stimulus: no clear correlation within a second either way; give it with --delay";
        return std::nullopt;
    }
    return estimate.samples;
}

ModelStructure structureOf (ModelChoice choice)
{
    switch (choice)
    {
        case ModelChoice::hammerstein: return ModelStructure::hammerstein;
        case ModelChoice::wiener: return ModelStructure::wiener;
        case ModelChoice::wienerHammerstein: return ModelStructure::wienerHammerstein;
        case ModelChoice::staticCurve:
        case ModelChoice::automatic: break;
    }
    return ModelStructure::staticCurve;
}

// How the verdict bands a held-out ESR: 0 good, 1 doubtful, 2 failed.
int verdictBand (double esr)
{
    const auto unexplained = std::sqrt (esr);
    return unexplained > verdictLimits::failedResidual ? 2 : unexplained > verdictLimits::doubtfulResidual ? 1 : 0;
}

juce::String whyChosen (const Identification& id, const BlockOrientedModel& chosen, ModelChoice choice)
{
    const auto name = juce::String (structureName (chosen.structure));
    if (choice != ModelChoice::automatic)
        return name + ", as asked (held-out ESR " + fixed (chosen.heldOutEsr, 6) + ")";
    const auto best = std::min_element (id.models.begin(), id.models.end(), [] (const auto& a, const auto& b) { return a.heldOutEsr < b.heldOutEsr; });
    if (&*best == &chosen)
        return name + ": it explains the held-out realisations best (ESR " + fixed (chosen.heldOutEsr, 6) + ")";
    return name + ": the simplest structure that explains the held-out realisations nearly as well as the best (ESR " + fixed (chosen.heldOutEsr, 6)
           + ", " + juce::String (structureName (best->structure)) + " " + fixed (best->heldOutEsr, 6) + ")";
}
} // namespace

// Simplicity is no reason to fail a device.
const BlockOrientedModel* simplestOfBestVerdict (const Identification& id)
{
    const auto* simplest = simplestAdequate (id);
    if (simplest == nullptr)
        return nullptr;
    const auto& best = *std::min_element (id.models.begin(), id.models.end(), [] (const auto& a, const auto& b) { return a.heldOutEsr < b.heldOutEsr; });
    return verdictBand (best.heldOutEsr) < verdictBand (simplest->heldOutEsr) ? &best : simplest;
}

juce::String modelChoiceName (ModelChoice choice)
{
    for (const auto& [c, name] : choiceNames)
        if (c == choice)
            return name;
    return {};
}

std::optional<ModelChoice> modelChoiceNamed (const juce::String& text)
{
    for (const auto& [c, name] : choiceNames)
        if (text == name)
            return c;
    return std::nullopt;
}

juce::StringArray modelChoiceNames()
{
    juce::StringArray names;
    for (const auto& [c, name] : choiceNames)
        names.add (name);
    return names;
}

std::optional<ModelFigures> identifyModel (const CaptureSource& source, juce::int64 windowStart, juce::int64 windowEnd, std::optional<double> delay,
                                           ModelChoice choice, juce::String& error)
{
    const auto rate = source.sampleRate();
    const auto readX = [&] (size_t first, size_t count, double* out) { source.readX (windowStart + (juce::int64) first, (int) count, out); };
    const auto marker = findMultisine (readX, (size_t) (windowEnd - windowStart), rate);
    if (! marker)
    {
        error = "No model stimulus in X: its falling chirp is not in the first 20 s of the window (write it with sonderlith stimulus --kind model)";
        return std::nullopt;
    }
    ModelFigures figures;
    figures.start = windowStart + *marker;
    figures.layout = multisineLayoutWithin (rate, (size_t) (windowEnd - figures.start));
    if (figures.layout.realisations < multisineMinimumRealisations)
    {
        error = "The model stimulus is cut short: the window holds " + juce::String (figures.layout.realisations) + " of its realisations a level, at least "
                + juce::String (multisineMinimumRealisations) + " are needed; record it whole";
        return std::nullopt;
    }
    if (! delay)
        delay = delayOf (source, figures.layout, figures.start, error);
    if (! delay)
        return std::nullopt;
    // The search above lags the device as a whole, its filters' group delay
    // included, so Y is read from where the device could answer at the
    // earliest: a later start would take in the response to the next
    // realisation. The rest of the delay is a turn of the steady periods.
    const auto readFrom = (juce::int64) std::floor (*delay - groupDelayReach);
    auto records = periodicRecords (figures.layout, [&] (size_t first, size_t count, double* x, double* y) {
        source.readX (figures.start + (juce::int64) first, (int) count, x);
        source.readY (figures.start + (juce::int64) first + readFrom, (int) count, y);
    }, *delay - (double) readFrom);
    figures.bla = estimateBla (figures.layout, records);
    // The group delay goes back to the filters: the rest is looked for about
    // whole delays overall. Even where Y cannot answer before X, it may come
    // out below zero: the filters fitted then carry a lag of their own, which
    // the delay takes back (a fit bound to causal delays is worse).
    const auto fraction = *delay - std::floor (*delay);
    const auto residual = residualDelay (figures.bla, -groupDelayReach - fraction, 8.0);
    advanceOutputs (records, figures.bla, residual, figures.layout.period);
    figures.delay = *delay + residual;
    figures.identification = identifyBlockModels (figures.layout, records, figures.bla);

    const auto& models = figures.identification.models;
    const auto* chosen = choice == ModelChoice::automatic ? simplestOfBestVerdict (figures.identification) : figures.identification.find (structureOf (choice));
    if (chosen == nullptr)
    {
        error = "No " + modelChoiceName (choice) + " model could be fitted: the best linear approximation has no stable fit of at most 8 poles and zeros";
        return std::nullopt;
    }
    figures.chosen = (size_t) (chosen - models.data());
    figures.delay += chosen->delay;
    figures.why = whyChosen (figures.identification, *chosen, choice);
    figures.table = modelCurveTable (chosen->curve, figures.xPeak, figures.outputScale);
    if (! figures.table.valid)
    {
        error = "The " + juce::String (structureName (chosen->structure)) + " model's curve is flat: Y does not follow X";
        return std::nullopt;
    }
    return figures;
}

FitResult modelCurveTable (const SplineCurve& curve, double& xPeak, double& outputScale)
{
    xPeak = std::max (std::abs (curve.low), std::abs (curve.high));
    std::vector<double> values ((size_t) grid::size);
    outputScale = 0.0;
    for (int c = 0; c < grid::size; ++c)
    {
        // Where the static fit's table has its entries, so both read alike.
        values[(size_t) c] = curve (curvePositionOf (c) * xPeak);
        outputScale = std::max (outputScale, std::abs (values[(size_t) c]));
    }
    FitResult fit;
    if (! (outputScale > 0.0))
        return fit;
    for (auto& v : values)
        v /= outputScale;
    fit.bins = values;
    fit.smoothedBins = std::move (values);
    fit.valid = true;
    return fit;
}

juce::String curveActionSummary (const BlockOrientedModel& m)
{
    if (m.oversampling == 1)
        return "at the rate: its harmonics beyond the band fold back, as a plain digital curve's do";
    return "at " + juce::String (m.oversampling) + "x the rate, keeping to the band: the device folds back none of its harmonics (an analog "
                                                   "circuit or an oversampled plug-in), so play the curve oversampled";
}

juce::String filterSummary (const ModelFilter& f, double sampleRate)
{
    auto counted = [] (size_t n, const char* what) { return juce::String (n) + " " + what + (n == 1 ? "" : "s"); };
    if (f.isMeasured())
        return "measured, " + fixed (1000.0 * (double) f.measured.size() / sampleRate, 0) + " ms";
    return counted (f.zeroPole.poles.size(), "pole") + ", " + counted (f.zeroPole.zeros.size(), "zero");
}

namespace
{
juce::String levelName (const ModelFigures& m, size_t level) { return juce::String (m.layout.levelsDb[level], 0) + " dBFS"; }

// Empty when no level is silent, or every one is: then there is no contrast to name.
juce::String silentLevelNames (const ModelFigures& m)
{
    juce::StringArray names;
    for (size_t l = 0; l < m.bla.levels.size(); ++l)
        if (isSilent (m.bla, m.bla.levels[l]))
            names.add (levelName (m, l));
    return names.size() < (int) m.bla.levels.size() ? names.joinIntoString (" and ") : juce::String();
}
} // namespace

Judgement judgeModel (const ModelFigures& m)
{
    Judgement j;
    const auto& model = m.model();
    const auto unexplained = std::sqrt (model.heldOutEsr);
    auto percent = [] (double share) { return juce::String (100.0 * share, 1) + " %"; };
    const auto figures = "held-out ESR " + fixed (model.heldOutEsr, 4) + " (the " + juce::String (structureName (model.structure)) + " model leaves "
                         + percent (unexplained) + " of Y unexplained";
    const auto change = shapeChangeWithLevel (m.bla);
    // Within a few percent the shape holds; beyond that, yet within the
    // spread, this take cannot tell.
    constexpr double shapeHolds = 0.05;
    const auto silent = silentLevelNames (m);
    // A plug-in repeats a period to its arithmetic's precision, hardware to
    // its noise's; a share this large of the linear part is the device itself
    // changing, and it also swells the spread the shape is judged against.
    constexpr double variesInTime = 2.0e-3;
    const auto spread = periodSpread (m.bla);
    const auto varying = spread.share > variesInTime;
    const auto changesInTime = ": Y changes from one period of the same excitation to the next (each departs from their mean by "
                               + percent (std::sqrt (spread.share)) + " of Y's linear part at " + levelName (m, spread.level) + ")"
                               + ": the device varies in time (a modulation such as a tremolo, sample and hold, drift or noise), which no "
                                 "curve between two filters follows, or a capture's dropouts made the periods differ";
    const auto cause = silent.isNotEmpty()
                           ? ": Y holds nothing of X at " + silent
                                 + " while the other levels pass it: the device gates or starves there, which no curve between two filters does"
                       : varying
                           ? changesInTime
                       : change.significant
                           ? ": its BLA changes shape with the level (by " + percent (change.share) + " beyond a gain at " + levelName (m, change.level)
                                 + " against " + levelName (m, change.base)
                                 + "): the dynamics depend on the level (compression, sag, a bias shift) or feed back around the curve, which no "
                                   "curve between two filters models"
                       : change.share <= shapeHolds
                           ? ": its BLA keeps its shape at every level (within " + percent (change.share)
                                 + "), so the dynamics do not change with the level; the device is more than one curve between two filters "
                                   "(parallel paths, or long filters on both sides of the curve)"
                           : ": its BLA's shape moves with the level by " + percent (change.share)
                                 + ", within the spread between realisations, so whether the dynamics change with the level cannot be told from "
                                   "this take; a longer stimulus (more realisations) narrows the spread";
    const auto band = verdictBand (model.heldOutEsr);
    if (band == 2)
    {
        j.verdict = Verdict::failed;
        j.reasons.add ("No structure fits: " + figures + ", limit " + percent (verdictLimits::failedResidual) + ")" + cause);
        j.briefs.add ("no structure fits");
    }
    else if (band == 1)
    {
        j.verdict = Verdict::doubtful;
        j.reasons.add ("The model fits only roughly: " + figures + ", more than " + percent (verdictLimits::doubtfulResidual) + ")" + cause);
        j.briefs.add ("model fits roughly");
    }
    else if (varying)
    {
        // The error is judged on each realisation's periods averaged, where a
        // change from period to period averages out: the model holds for the
        // average, not for what the device does at any moment.
        j.verdict = Verdict::doubtful;
        j.reasons.add ("The model fits the average of the periods, not each period: " + figures + ")" + changesInTime);
        j.briefs.add ("device varies in time");
    }
    return j;
}
