/*
 * Turns a measurement's outcome into the files the command line asked for, and wires up the
 * options that name them. addFitAndOutputOptions binds the raw option strings into a
 * FitAndOutputRequest, and completeFitAndOutputs must run after parsing to turn them into
 * MeasureOptions and MeasureOutputs. It rejects filter files given without a model.
 * measureAndReport then measures, calls writeOutputs, prints the text report and the files
 * written, and maps the verdict to an exit code. curveIsWithheld is asked both when writing and
 * when reporting, so both agree on which files a failed verdict skips.
 */
#include "tools/sonderlith/MeasureOutputs.h"

#include "dsp/CaptureLimits.h"
#include "persistence/SafeFileWrite.h"
#include "persistence/TransferFunctionPreset.h"
#include "report/MeasurementDocuments.h"
#include "report/ReportPicture.h"
#include "tools/sonderlith/Subcommands.h"
#include "tools/sonderlith/WavFileWrite.h"

#include <optional>

namespace
{
// A filter's impulse response, long enough to hold all but 1e-5 of its
// energy (at most 2^20 samples), as 32-bit float at the recording's rate.
juce::Result writeImpulseResponse (const juce::File& file, const ModelFilter& filter, double rate)
{
    constexpr size_t longest = size_t { 1 } << 20;
    const auto response = filter.impulseResponse (1.0e-5, longest);
    // Narrowed to float because the writer is handed a list of float channel pointers, here the
    // single channel the 1 above declares.
    const std::vector<float> samples (response.begin(), response.end());
    WavFileWrite wav (file, rate, 1, true);
    wav.append ({ samples.data() }, samples.size());
    return wav.finish();
}

// The model choices as plain strings, for the oneOf transform of --model.
std::vector<std::string> modelNames()
{
    std::vector<std::string> names;
    for (const auto& name : modelChoiceNames())
        names.push_back (name.toStdString());
    return names;
}
} // namespace

bool curveIsWithheld (const MeasureOutputs& o, const MeasureOutcome& outcome)
{
    // Only a failed verdict without --force withholds the curve; every other verdict writes it.
    return outcome.judgement.verdict == Verdict::failed && ! o.force;
}

bool writeOutputs (const MeasureOptions& options, const MeasureOutputs& o, const MeasureOutcome& outcome, juce::String& error)
{
    juce::StringArray written;
    // Each success records its path, so a later failure's message lists what is already on disk.
    // Writing stops at the first failure: earlier files stay written and later ones are never
    // attempted.
    auto check = [&] (const juce::File& file, const juce::Result& result)
    {
        if (result.wasOk())
        {
            written.add (file.getFullPathName());
            return true;
        }
        error = "Cannot write " + file.getFullPathName() + ": " + result.getErrorMessage();
        if (! written.isEmpty())
            error << " (already written: " << written.joinIntoString (", ") << ")";
        return false;
    };
    auto writeText = [&] (const juce::File& file, const juce::String& text)
    {
        // Text goes out as UTF-8 bytes through the same whole-file replacement as the preset.
        const auto utf8 = text.toStdString();
        return check (file, replaceFileSafely (file, utf8.data(), utf8.size()));
    };
    const auto withheld = curveIsWithheld (o, outcome);

    // A default juce::File means the option was not given. The preset is encoded in memory first,
    // so an encoding failure returns its message without touching the disk.
    if (o.presetFile != juce::File() && ! withheld)
    {
        const auto preset = writeTransferFunctionPreset (publishedCurve (outcome).table, o.artist);
        if (! preset.ok)
        {
            error = preset.error;
            return false;
        }
        if (! check (o.presetFile, replaceFileSafely (o.presetFile, preset.data.getData(), preset.data.getSize())))
            return false;
    }
    if (o.csvFile != juce::File() && ! withheld && ! writeText (o.csvFile, curveAsCsv (outcome)))
        return false;
    // The flag picks model.pre or model.post. These files are skipped when the outcome has no
    // model, and they are not withheld by a failed verdict.
    for (const auto& [file, pre] : { std::pair { o.preFilterFile, true }, std::pair { o.postFilterFile, false } })
        if (file != juce::File() && outcome.model)
        {
            const auto& model = outcome.model->model();
            if (! check (file, writeImpulseResponse (file, pre ? model.pre : model.post, outcome.sampleRate)))
                return false;
        }
    // The write order is preset, CSV, pre and post filters, JSON, then PNG, so a JSON failure
    // leaves the curve files already written.
    if (o.jsonFile != juce::File() && ! writeText (o.jsonFile, reportAsJson (options, outcome, o.force)))
        return false;
    if (o.pngFile != juce::File() && ! check (o.pngFile, writePicture (drawMeasurementReport (options, outcome, o.picture), o.pngFile)))
        return false;
    return true;
}

namespace
{
// The plug-in's capture lengths, or every pair ("all").
std::optional<int> pairsOfLength (const std::string& name)
{
    // Any name that matches no capture length returns nullopt, and completeFitAndOutputs stores
    // that as the length.
    for (const auto& length : captureLengths)
        if (name == length.name)
            return length.pairs;
    return std::nullopt;
}

std::vector<std::string> lengthNames()
{
    // "all" leads, so the accepted list names it before the capture lengths.
    std::vector<std::string> names { "all" };
    for (const auto& length : captureLengths)
        names.emplace_back (length.name);
    return names;
}

// An empty path gives the default juce::File, the "not requested" marker every output test
// compares against.
juce::File optionalFile (const std::string& path) { return path.empty() ? juce::File() : fileArgument (path); }
} // namespace

void addFitAndOutputOptions (CLI::App& c, FitAndOutputRequest& r, MeasureOptions& o, MeasureOutputs& out)
{
    once (c.add_option ("--algorithm", r.algorithm, estimatorHelp()))->transform (oneOf (estimatorCommandNames()));
    once (c.add_option ("--length", r.length, "all (default) uses every pair of the window; 16k..128k take the newest pairs, as a freeze does"))
        ->transform (oneOf (lengthNames()));
    once (c.add_option ("--smoothing", o.smoothing, "the curve's smoothing, as the plug-in's knob (default 50)"))->check (wholeIn (1, 100));
    once (c.add_option ("-o,--output", r.presetFile, "the preset for the companion waveshaper"))->type_name ("FILE.tfunc");
    once (c.add_option ("--csv", r.csvFile, "the curve as a table"))->type_name ("FILE.csv");
    once (c.add_option ("--json", r.jsonFile, "the report for programs"))->type_name ("FILE.json");
    once (c.add_option ("--png", r.pngFile, "the report picture"))->type_name ("FILE.png");
    addPictureOptions (c, out.picture);
    once (c.add_option ("--model", r.model, "static (default): one curve; for a recording of the model stimulus, hammerstein, wiener, "
                                          "wiener-hammerstein or auto (the simplest that explains it): the curve between the device's filters"))
        ->transform (oneOf (modelNames()));
    once (c.add_option ("--pre-ir", r.preFilterFile, "with --model: the filter before the curve as an impulse response"))->type_name ("FILE.wav");
    once (c.add_option ("--post-ir", r.postFilterFile, "with --model: the filter after the curve as an impulse response"))->type_name ("FILE.wav");
    once (c.add_flag ("--force", out.force, "write the preset and CSV even when the verdict is \"failed\""));
    // A callback turns the command line's UTF-8 bytes into the juce::String the preset carries.
    once (c.add_option_function<std::string> ("--artist", [&out] (const std::string& name) { out.artist = juce::String::fromUTF8 (name.c_str()); },
                                              "the name the preset carries"))
        ->type_name ("NAME");
}

void completeFitAndOutputs (const FitAndOutputRequest& r, MeasureOptions& o, MeasureOutputs& out)
{
    // An algorithm name estimatorNamed does not know falls back to commandDefaultAlgorithm; the
    // same fallback applies to the model choice below.
    o.algorithm = estimatorNamed (r.algorithm).value_or (commandDefaultAlgorithm);
    o.length = pairsOfLength (r.length);
    out.presetFile = optionalFile (r.presetFile);
    out.csvFile = optionalFile (r.csvFile);
    out.jsonFile = optionalFile (r.jsonFile);
    out.pngFile = optionalFile (r.pngFile);
    o.model = modelChoiceNamed (r.model).value_or (ModelChoice::staticCurve);
    out.preFilterFile = optionalFile (r.preFilterFile);
    out.postFilterFile = optionalFile (r.postFilterFile);
    // Checked after every file is resolved; the UsageError leaves the caller to report it.
    if (o.model == ModelChoice::staticCurve && (out.preFilterFile != juce::File() || out.postFilterFile != juce::File()))
        throw UsageError { "--pre-ir and --post-ir write a model's filters: give --model too" };
}

// Pairs each option's flag with the extension its file is expected to have.
std::vector<OutputFile> outputFiles (const MeasureOutputs& out)
{
    return { { "-o", out.presetFile, ".tfunc" },      { "--csv", out.csvFile, ".csv" },
             { "--json", out.jsonFile, ".json" },     { "--png", out.pngFile, ".png" },
             { "--pre-ir", out.preFilterFile, ".wav" }, { "--post-ir", out.postFilterFile, ".wav" } };
}

int measureAndReport (const MeasureOptions& options, const MeasureOutputs& out, CommandStreams& s)
{
    // Notices are printed even when the measurement failed, before its error.
    const auto outcome = measure (options, s.progress);
    for (const auto& notice : outcome.notices)
        s.err << "note: " << notice << "\n";
    if (! outcome.ok)
    {
        s.err << outcome.error << "\n";
        return exitCodes::failure;
    }
    if (s.progress)
        s.progress ("writing");
    // Outputs are written before the report is printed, so a write failure prints only the error
    // and no report.
    if (juce::String error; ! writeOutputs (options, out, outcome, error))
    {
        s.err << error << "\n";
        return exitCodes::failure;
    }
    s.out << reportAsText (options, outcome);
    const auto withheld = curveIsWithheld (out, outcome);
    // Withheld preset and CSV files are left out of the "wrote" lines, which follow a different
    // order from the writing.
    for (const auto& file : { out.presetFile, out.pngFile, out.csvFile, out.jsonFile, out.preFilterFile, out.postFilterFile })
        if (file != juce::File() && ! (withheld && (file == out.presetFile || file == out.csvFile)))
            s.out << "wrote " << file.getFullPathName() << "\n";
    if (withheld && (out.presetFile != juce::File() || out.csvFile != juce::File()))
        s.err << "The measurement failed: no preset or CSV written (--force writes them anyway)\n";
    // The exit code is verdictFailed even when --force wrote the curve; any other verdict gives
    // ok.
    return outcome.judgement.verdict == Verdict::failed ? exitCodes::verdictFailed : exitCodes::ok;
}
