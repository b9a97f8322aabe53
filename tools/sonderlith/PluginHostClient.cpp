#include "tools/sonderlith/PluginHostClient.h"

#include "tools/sonderlith/ChildProcess.h"

namespace pluginhost
{
namespace
{
// How long one file of a scan may take to load before it is passed over:
// well within the request's own time limit, so the scan can go on.
constexpr double scanLimitSeconds = 20.0;
double scanLimitWithin (double timeoutSeconds) { return std::min (scanLimitSeconds, 0.5 * timeoutSeconds); }

// Beside the command in a build; in lib/sonderlith when installed.
juce::File helper()
{
    const auto command = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto beside = command.getSiblingFile ("sonderlith-plugin-host");
    const auto installed = command.getParentDirectory().getSiblingFile ("lib").getChildFile ("sonderlith/sonderlith-plugin-host");
    return beside.existsAsFile() || ! installed.existsAsFile() ? beside : installed;
}

// The helper's word for what went wrong, or what ended it.
juce::String failureOf (const ChildOutcome& run, const juce::String& doing, double timeoutSeconds)
{
    if (run.stopped)
        return "Stopped " + doing + ": the command was told to stop (" + describeSignal (stoppingSignal()) + ")";
    if (! run.started)
        return "Cannot run " + helper().getFullPathName() + ": " + run.startError;
    if (run.timedOut)
        return "The plug-in did not finish " + doing + " within " + juce::String (timeoutSeconds, 0)
               + " s and was stopped: it hangs, or needs more time (--timeout)";
    if (run.signal != 0)
        return "The plug-in crashed " + doing + " (" + describeSignal (run.signal) + ")";
    juce::StringArray refusals;
    juce::StringArray lines;
    lines.addLines (run.out); // the helper's own channel: a plug-in's printing goes to run.err
    for (const auto& line : lines)
        if (line.startsWith ("refused: "))
            refusals.add (line.fromFirstOccurrenceOf ("refused: ", false, false));
        else if (refusals.size() > 0 && line.startsWith ("  "))
            refusals.add (line); // a list of candidates
    if (! refusals.isEmpty())
        return refusals.joinIntoString ("\n");
    if (run.exitCode != 0)
        return "The plug-in host ended with exit code " + juce::String (run.exitCode) + " " + doing;
    return {};
}

juce::StringArray fieldsOf (const juce::String& line)
{
    juce::StringArray f;
    f.addTokens (line, "\t", {});
    return f;
}

PluginInfo pluginFrom (const juce::StringArray& f, int from)
{
    PluginInfo p;
    p.format = f[from];
    p.name = f[from + 1];
    p.identifier = f[from + 2];
    p.maker = f[from + 3];
    p.inputs = f[from + 4].getIntValue();
    p.outputs = f[from + 5].getIntValue();
    return p;
}

// The file a scan of every installed plug-in was loading when the helper
// ended, and what ended it; nothing when the scan had finished or none ran.
std::optional<std::pair<juce::String, juce::String>> brokenScan (const ChildOutcome& run)
{
    juce::StringArray lines;
    lines.addLines (run.out);
    juce::String file;
    for (const auto& line : lines)
    {
        const auto f = fieldsOf (line);
        if (f[0] == "scanning")
            file = f[1];
        else if (f[0] == "scanned")
            file = {};
        else if (f[0] == "stuck")
            return std::pair { f[1], "it took more than " + f[2] + " s to load and was passed over" };
    }
    if (file.isEmpty() || run.stopped)
        return std::nullopt;
    if (run.signal != 0)
        return std::pair { file, "it crashed while it was loaded (" + describeSignal (run.signal) + ")" };
    if (run.timedOut)
        return std::nullopt; // the watchdog names a file that hangs; this is something else
    if (run.exitCode != 0)
        return std::pair { file, "the helper ended with exit code " + juce::String (run.exitCode) + " while it was loaded" };
    return std::nullopt;
}

// A request that scans the installed plug-ins survives the ones that crash
// or hang there: each is named and the request run again without it.
ChildOutcome ask (const juce::StringArray& arguments, double timeoutSeconds, juce::StringArray& skipped, double scanLimit)
{
    constexpr int mostSkipped = 32;
    juce::StringArray files;
    for (;;)
    {
        juce::StringArray command { helper().getFullPathName() };
        for (const auto& f : files)
            command.addArray (juce::StringArray { "--skip", f });
        command.addArray (juce::StringArray { "--scan-limit", juce::String (scanLimit, 1) });
        command.addArray (arguments);
        auto run = runChild (command, timeoutSeconds);
        const auto broken = brokenScan (run);
        if (! broken || files.size() >= mostSkipped || files.contains (broken->first))
            return run;
        files.add (broken->first);
        skipped.add ("Skipped " + broken->first + ": " + broken->second);
    }
}

void readLines (const juce::String& out, Answer& answer)
{
    juce::StringArray lines;
    lines.addLines (out);
    for (const auto& line : lines)
    {
        const auto f = fieldsOf (line);
        if (f[0] == "plugin")
            answer.plugins.push_back (pluginFrom (f, 1));
        else if (f[0] == "parameter")
            answer.parameters.push_back ({ f[1], f[2], f[3], f[4], f[5], f[6] });
    }
}
} // namespace

Answer list (const juce::String& format, double timeoutSeconds)
{
    Answer answer;
    juce::StringArray arguments { "list" };
    if (format.isNotEmpty())
        arguments.add (format);
    // Each file's load is bounded by the scan limit; the whole list by many of them.
    const auto listLimit = 10.0 * timeoutSeconds;
    const auto run = ask (arguments, listLimit, answer.skipped, scanLimitWithin (timeoutSeconds));
    if (answer.error = failureOf (run, "while the installed plug-ins were listed", listLimit); answer.error.isNotEmpty())
        return answer;
    juce::StringArray lines;
    lines.addLines (run.out);
    for (const auto& line : lines)
        if (const auto f = fieldsOf (line); f.size() >= 6)
            answer.plugins.push_back (pluginFrom (f, 0));
    return answer;
}

Answer parameters (const juce::String& id, double timeoutSeconds)
{
    Answer answer;
    const auto run = ask ({ "parameters", id }, timeoutSeconds, answer.skipped, scanLimitWithin (timeoutSeconds));
    if (answer.error = failureOf (run, "while loading", timeoutSeconds); answer.error.isEmpty())
        readLines (run.out, answer);
    return answer;
}

Rendered render (const RenderRequest& r)
{
    Rendered rendered;
    juce::StringArray arguments { "render", r.id, r.in.getFullPathName(), r.out.getFullPathName(), juce::String (r.sampleRate, 3), juce::String (r.blockSize),
                                  juce::String (r.outputChannel), juce::String (r.prerollSamples), r.normalised ? "1" : "0" };
    for (const auto& [name, value] : r.parameters)
        arguments.add (name + "=" + value);
    const auto run = ask (arguments, r.timeoutSeconds, rendered.skipped, scanLimitWithin (r.timeoutSeconds));
    if (rendered.error = failureOf (run, "while the signal played through it", r.timeoutSeconds); rendered.error.isNotEmpty())
        return rendered;
    if (const auto sent = r.in.getSize(), returned = r.out.getSize(); returned != sent)
    {
        rendered.error = "The plug-in host returned " + juce::String (returned / (juce::int64) sizeof (float)) + " samples for "
                         + juce::String (sent / (juce::int64) sizeof (float));
        return rendered;
    }
    juce::StringArray lines;
    lines.addLines (run.out);
    for (const auto& line : lines)
    {
        const auto f = fieldsOf (line);
        if (f[0] == "plugin")
            rendered.plugin = pluginFrom (f, 1);
        else if (f[0] == "latency")
            rendered.latency = f[1].getIntValue();
        else if (f[0] == "nonfinite")
            rendered.nonFinite = f[1].getLargeIntValue();
        else if (f[0] == "set")
            rendered.settings.emplace_back (f[1], f[2]);
    }
    return rendered;
}
} // namespace pluginhost
