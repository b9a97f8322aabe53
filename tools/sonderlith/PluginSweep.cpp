/*
 * Reads `--sweep` axes, spreads them into a grid of points, and plays and measures each point
 * through the plug-in on several threads at once. parseSweepAxis checks one axis's text and range.
 * sweepGrid crosses the axes into the grid. runSweep gives each grid entry a numbered SweepPoint
 * slot, and workers fill the slots in place. sweepPointFile and sweepFileCollision turn a point's
 * index and values into an output path. The collision check runs that naming over the whole grid,
 * so a clash can be reported before anything is measured.
 */
#include "tools/sonderlith/PluginSweep.h"

#include "tools/sonderlith/Subcommands.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace
{
// Prints six decimals, then trims trailing zeros and then a trailing dot: 0.5 gives "0.500000",
// then "0.5"; 2.0 gives "2.000000", then "2.", then "2". Values that differ only past six decimals
// print alike, which sweepFileCollision reports.
juce::String valueText (double v) { return juce::String (v, 6).trimCharactersAtEnd ("0").trimCharactersAtEnd ("."); }
} // namespace

std::optional<SweepAxis> parseSweepAxis (const juce::String& text, juce::String& error)
{
    // Without '=', the name is the whole text and the part after it is empty, so the containsChar
    // check below is what rejects it.
    const auto name = text.upToFirstOccurrenceOf ("=", false, false).trim();
    juce::StringArray parts;
    parts.addTokens (text.fromFirstOccurrenceOf ("=", false, false), ":", {});
    // The whole text a number, as the options' own checks take them: "e" or "-" is none.
    auto number = [] (const juce::String& t) -> std::optional<double>
    {
        double v = 0.0;
        if (! CLI::detail::lexical_cast (t.trim().toStdString(), v) || ! std::isfinite (v))
            return std::nullopt;
        return v;
    };
    // A missing part reads as an empty string, which is no number, so a short text fails here as
    // well as on the size check.
    const auto from = number (parts[0]), to = number (parts[1]);
    std::int64_t steps = 0;
    const auto stepsRead = CLI::detail::lexical_cast (parts[2].trim().toStdString(), steps);
    // At least 2 steps keeps `steps - 1` in sweepGrid from being zero; at most mostSweepPoints
    // (1000) also lets the cast to int below hold.
    if (name.isEmpty() || ! text.containsChar ('=') || parts.size() != 3 || ! from || ! to || ! stepsRead || steps < 2 || steps > mostSweepPoints)
    {
        error = "--sweep takes NAME=FROM:TO:STEPS with 2 to " + juce::String (mostSweepPoints) + " steps, not '" + text + "'";
        return std::nullopt;
    }
    // Checks both ends whichever way the axis runs, so -130:0 and 0:-130 are both refused.
    if (name == "level" && (std::min (*from, *to) < quietestLevelDbfs || std::max (*from, *to) > loudestLevelDbfs))
    {
        error = "--sweep level takes peaks from " + juce::String (quietestLevelDbfs, 0) + " to " + juce::String (loudestLevelDbfs, 0) + " dBFS, as --level does, not '"
                + text + "'";
        return std::nullopt;
    }
    return SweepAxis { name, *from, *to, (int) steps };
}

std::vector<std::vector<std::pair<juce::String, double>>> sweepGrid (const std::vector<SweepAxis>& axes)
{
    // Starts from one empty point, so each axis multiplies the grid; with no axes the grid is one
    // point with no values. Axes a (2 steps) and b (3 steps) give 6 points: a0b0, a0b1, a0b2,
    // a1b0, a1b1, a1b2.
    std::vector<std::vector<std::pair<juce::String, double>>> grid { {} };
    for (const auto& a : axes)
    {
        std::vector<std::vector<std::pair<juce::String, double>>> next;
        for (const auto& point : grid)
            for (int k = 0; k < a.steps; ++k)
            {
                auto p = point;
                // Point k of `steps`: from 0 to 1 in 5 steps gives 0, 0.25, 0.5, 0.75, 1.
                p.emplace_back (a.name, a.from + (a.to - a.from) * k / (a.steps - 1));
                next.push_back (std::move (p));
            }
        grid = std::move (next);
    }
    return grid;
}

namespace
{
// `play` and `options` are copies, so each point's level and parameters stay its own while other
// threads measure.
void measurePoint (SweepPoint& point, PluginPlay play, MeasureOptions options)
{
    // "level" sets the signal's peak; any other name is passed to the plug-in as text, after the
    // parameters already in `play`.
    for (const auto& [name, value] : point.values)
        if (name == "level")
            play.signal.levelDbfs = value;
        else
            play.parameters.emplace_back (name, valueText (value));
    auto capture = playThroughPlugin (play);
    if (capture.error.isNotEmpty())
    {
        point.error = capture.error;
        point.exitCode = exitCodes::failure;
        return;
    }
    options.rendered = capture.device;
    auto outcome = measure (options);
    capture.device->files.reset(); // the take's files go once measured: a sweep keeps what its report names
    point.device = std::move (capture.device);
    if (! outcome.ok)
    {
        point.error = outcome.error;
        point.exitCode = exitCodes::failure;
        return;
    }
    // Only a failed verdict gives verdictFailed; the capture's notices (skipped plug-ins) follow
    // the measurement's own.
    point.exitCode = outcome.judgement.verdict == Verdict::failed ? exitCodes::verdictFailed : exitCodes::ok;
    outcome.notices.addArray (capture.notices);
    point.outcome = std::move (outcome);
}
} // namespace

Sweep runSweep (const PluginPlay& play, const MeasureOptions& options, const std::vector<SweepAxis>& axes,
                const std::function<void (const SweepPoint&, int)>& progress)
{
    Sweep sweep;
    sweep.plugin = play.id;
    for (const auto& a : axes)
        sweep.names.push_back (a.name);
    const auto grid = sweepGrid (axes);
    sweep.points.resize (grid.size());
    // Points are numbered from 1, the number that {index} prints.
    for (size_t i = 0; i < grid.size(); ++i)
        sweep.points[i] = { (int) i + 1, grid[i], std::nullopt, nullptr, 0, {} };

    std::atomic<size_t> next { 0 };
    std::atomic<int> done { 0 };
    std::mutex telling;
    auto work = [&]
    {
        // Each `next++` hands out a distinct index, so every point is measured by exactly one
        // worker, which writes only its own slot.
        for (auto i = next++; i < sweep.points.size(); i = next++)
        {
            measurePoint (sweep.points[i], play, options);
            // Progress calls come one at a time under the lock, but a thread may take its count
            // before another thread's higher count and report after it.
            const auto count = ++done;
            if (progress)
            {
                const std::lock_guard<std::mutex> lock (telling);
                progress (sweep.points[i], count);
            }
        }
    };
    // Each point's plug-in runs in a process of its own: as many at once as
    // there are cores, but one at a time above 96 kHz, where a point's delay
    // search alone takes most of the memory a measurement may take.
    constexpr double highestRateInParallel = 96000.0;
    std::vector<std::thread> workers;
    // A hardware_concurrency of 0 is clamped up to 1. The grid always has at least one point, so
    // the clamp's upper bound is never below 1.
    const auto threads = playedSampleRate (play.signal) > highestRateInParallel
                             ? size_t { 1 }
                             : std::clamp<size_t> (std::thread::hardware_concurrency(), 1, sweep.points.size());
    for (size_t t = 0; t < threads; ++t)
        workers.emplace_back (work);
    for (auto& w : workers)
        w.join();
    // The plug-in's own name replaces the ID it was asked by, once the first point got as far as a
    // take.
    if (! sweep.points.empty() && sweep.points.front().device)
        sweep.plugin = sweep.points.front().device->name;
    return sweep;
}

juce::File sweepPointFile (const juce::File& pattern, const SweepPoint& point, int points)
{
    // Pads the index to the width of the point count: with 1000 points, point 1 is "0001".
    auto path = pattern.getFullPathName().replace ("{index}", juce::String (point.index).paddedLeft ('0', juce::String (points).length()));
    for (const auto& [swept, value] : point.values)
        path = path.replace ("{" + swept + "}", valueText (value));
    return juce::File (path);
}

juce::String sweepFileCollision (const juce::File& pattern, const std::vector<SweepAxis>& axes)
{
    const auto grid = sweepGrid (axes);
    std::map<juce::String, int> firstPointOf;
    for (size_t i = 0; i < grid.size(); ++i)
    {
        const SweepPoint point { (int) i + 1, grid[i], std::nullopt, nullptr, 0, {} };
        const auto file = sweepPointFile (pattern, point, (int) grid.size()).getFullPathName();
        // emplace keeps the first point to claim a path, so a second point with the same path
        // names both indices.
        if (const auto [at, fresh] = firstPointOf.emplace (file, point.index); ! fresh)
            return "points " + juce::String (at->second) + " and " + juce::String (point.index) + " of the sweep would both write " + file
                   + ": their values print alike; put {index} in -o or sweep values further apart";
    }
    return {};
}
