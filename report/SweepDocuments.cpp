/*
 * Turns a parameter sweep into two documents. The JSON document keeps, for each point, its swept
 * values, exit code, error and full measurement report. The CSV document samples every measured
 * point's curve on one shared X grid, with one column per point. `describeValues` builds the label
 * for each CSV column header. The anonymous `curveAt` scales a point's normalised curve into the
 * device's units and gives nothing beyond that point's own X peak, so points that reach less leave
 * empty cells.
 */
#include "report/SweepDocuments.h"

#include "ReleaseNumber.h"
#include "engine_core/MeasurementReport.h"
#include "report/MeasurementDocuments.h"

#include <cmath>

juce::String describeValues (const SweepPoint& p)
{
    juce::StringArray parts;
    for (const auto& [name, value] : p.values)
        parts.add (name + " " + juce::String (value, 4).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + (name == "level" ? " dBFS" : ""));
    return parts.joinIntoString (", ");
}

juce::String sweepAsJson (const MeasureOptions& options, const Sweep& sweep)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("plugin", sweep.plugin);
    juce::Array<juce::var> names;
    for (const auto& n : sweep.names)
        names.add (n);
    object->setProperty ("swept", names);
    juce::Array<juce::var> points;
    for (const auto& p : sweep.points)
    {
        auto point = std::make_unique<juce::DynamicObject>();
        point->setProperty ("index", p.index);
        auto values = std::make_unique<juce::DynamicObject>();
        for (const auto& [name, value] : p.values)
            values->setProperty (name, value);
        point->setProperty ("values", juce::var (values.release()));
        point->setProperty ("exitCode", p.exitCode);
        // An empty error is written as JSON null rather than an empty string.
        point->setProperty ("error", p.error.isEmpty() ? juce::var() : juce::var (p.error));
        // Each point's report is written with the options' rendered device replaced by the one
        // that point used.
        auto pointOptions = options;
        pointOptions.rendered = p.device;
        // The report text is parsed back so it nests as an object instead of a quoted string; a
        // point with no outcome gets null.
        point->setProperty ("report", p.outcome ? juce::JSON::parse (reportAsJson (pointOptions, *p.outcome, false)) : juce::var());
        points.add (juce::var (point.release()));
    }
    object->setProperty ("points", points);
    object->setProperty ("version", juce::String (currentReleaseVersion));
    object->setProperty ("date", juce::Time::getCurrentTime().toISO8601 (true));
    return juce::JSON::toString (juce::var (object.release())) + "\n";
}

namespace
{
// The curve in the device's units at x (full scale), or nothing beyond X's reach.
std::optional<double> curveAt (const MeasureOutcome& o, double x)
{
    const auto peak = o.levels.xPeak;
    // The negated test also rejects a NaN peak. Dividing by the peak maps the reachable X range
    // onto -1..1 of the normalised curve.
    if (! (peak > 0.0) || std::abs (x) > peak)
        return std::nullopt;
    return curveValueAt (o.fit.smoothedBins, x / peak) * o.levels.outputScale;
}
} // namespace

juce::String sweepAsCsv (const Sweep& sweep)
{
    // The grid spans the widest X peak among points that have an outcome.
    double reach = 0.0;
    for (const auto& p : sweep.points)
        if (p.outcome)
            reach = std::max (reach, p.outcome->levels.xPeak);
    juce::MemoryOutputStream csv;
    csv << "x";
    for (const auto& p : sweep.points)
        if (p.outcome)
            csv << ",\"" << describeValues (p).replace ("\"", "'") << "\"";
    csv << "\n";
    constexpr int rows = 2049;
    // With no measured point, reach stays 0 and only the header row is written.
    for (int i = 0; i < rows && reach > 0.0; ++i)
    {
        // i = 0 gives -reach, i = 2048 gives +reach, and i = 1024 lands exactly on 0, in steps of
        // reach/1024.
        const auto x = reach * (-1.0 + 2.0 * i / (rows - 1));
        csv << juce::String (x, 9);
        for (const auto& p : sweep.points)
            if (p.outcome)
            {
                // The comma is written even when the curve gives nothing, so later columns stay
                // aligned with the header.
                csv << ",";
                if (const auto y = curveAt (*p.outcome, x))
                    csv << juce::String (*y, 9);
            }
        csv << "\n";
    }
    return csv.toString();
}
