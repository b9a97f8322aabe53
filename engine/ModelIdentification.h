#pragma once

#include "dsp/BlockOrientedModel.h"
#include "dsp/FitResult.h"
#include "dsp/Multisine.h"
#include "engine/CaptureSource.h"
#include "engine_core/MeasurementVerdict.h"

#include <juce_core/juce_core.h>

#include <optional>

// Which structure `measure --model` gives: one named, or the simplest that
// explains the device ("auto").
enum class ModelChoice
{
    staticCurve,
    hammerstein,
    wiener,
    wienerHammerstein,
    automatic
};

juce::String modelChoiceName (ModelChoice); // as the option takes it
std::optional<ModelChoice> modelChoiceNamed (const juce::String&);
juce::StringArray modelChoiceNames();

// A device with memory identified from a recording of the model stimulus.
struct ModelFigures
{
    MultisineLayout layout;
    juce::int64 start = 0; // the marker's first sample in the recording
    double delay = 0.0;    // Y behind X, samples
    BestLinearApproximation bla;
    Identification identification;
    size_t chosen = 0;  // of identification.models
    juce::String why;   // the structure taken, and why
    const BlockOrientedModel& model() const { return identification.models[chosen]; }

    // The chosen curve as the preset's table: X over the inner signal's
    // peak, Y over the curve's, which `outputScale` puts back.
    FitResult table;
    double xPeak = 0.0, outputScale = 0.0;
};

// Finds the model stimulus in X within the window, Y's delay behind it (or
// takes the one given), and identifies the device; empty with the reason
// for the user when the recording cannot give a model.
std::optional<ModelFigures> identifyModel (const CaptureSource&, juce::int64 windowStart, juce::int64 windowEnd, std::optional<double> delay,
                                           ModelChoice, juce::String& error);

// The curve as the table the preset holds: X over the inner signal's peak,
// Y over the curve's; `outputScale` is that peak.
FitResult modelCurveTable (const SplineCurve&, double& xPeak, double& outputScale);

// The structure `auto` takes: the simplest nearly as good as the best,
// unless the best alone earns a better verdict. Null when none was fitted.
const BlockOrientedModel* simplestOfBestVerdict (const Identification&);

// How the curve treats its harmonics beyond the band, for the reports.
juce::String curveActionSummary (const BlockOrientedModel&);

// A filter in a few words: its poles and zeros, or that it was measured
// and how long its response is.
juce::String filterSummary (const ModelFilter&, double sampleRate);

// The chosen model judged on the held-out realisations, by the limits a
// static curve is judged by.
Judgement judgeModel (const ModelFigures&);
