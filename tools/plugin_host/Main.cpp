#include "tools/plugin_host/PluginCatalogue.h"
#include "tools/plugin_host/PluginControls.h"
#include "tools/plugin_host/PluginRender.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <unistd.h>

// The `sonderlith` command's companion for plug-ins: it hosts them in a
// process of its own, so a plug-in that crashes or hangs takes only this
// down. Lines on standard output are tab-separated fields; a refusal is a
// line "refused: WHY" there too, and exit code 1. Whatever a plug-in prints
// goes to standard error.
//   sonderlith-plugin-host [--skip FILE]... [--scan-limit S] list [FORMAT]
//   sonderlith-plugin-host [--skip FILE]... [--scan-limit S] parameters ID
//   sonderlith-plugin-host [--skip FILE]... [--scan-limit S] render ID IN.f32 OUT.f32 RATE BLOCK CHANNEL PREROLL NORMALISED [NAME=VALUE ...]
// A scan of every installed plug-in (a list, or a lookup by name) says
// "scanning FILE" before each file it loads, at once; one file that takes
// longer than the scan limit ends the helper with "stuck FILE". The command
// runs it again with that file skipped.
namespace
{
// Answers leave through a descriptor of their own: standard output is
// pointed at standard error before any plug-in is loaded, so what a plug-in
// prints (a megabyte of it, or lines that look like answers) can neither
// push the answers out of what the command reads nor forge them.
FILE* answers = stdout;

void keepStandardOutputForAnswers()
{
    std::fflush (stdout);
    if (const auto own = dup (STDOUT_FILENO); own >= 0)
        if (auto* stream = fdopen (own, "w"); stream != nullptr && dup2 (STDERR_FILENO, STDOUT_FILENO) >= 0)
            answers = stream;
}

// Buffered, and flushed as the helper exits: the command reads them once it has ended.
void answer (const juce::String& line) { std::fputs ((line + "\n").toRawUTF8(), answers); }

// Each file of a scan is told before it is loaded, and flushed, so a crash
// there leaves its name; a file that takes too long ends the helper.
class ScanWatchdog
{
public:
    explicit ScanWatchdog (double limitSeconds) : limit (limitSeconds)
    {
        plugincatalogue::scanWatch().scanning = [this] (const juce::String& file) { scanning (file); };
    }

    ~ScanWatchdog()
    {
        plugincatalogue::scanWatch().scanning = nullptr;
        {
            const std::lock_guard lock (mutex);
            finished = true;
        }
        wake.notify_all();
        if (watcher.joinable())
            watcher.join();
    }

private:
    void scanning (const juce::String& file)
    {
        answer (file.isNotEmpty() ? "scanning\t" + file : juce::String ("scanned"));
        std::fflush (answers);
        {
            const std::lock_guard lock (mutex);
            current = file;
            ++generation;
        }
        if (! watcher.joinable())
            watcher = std::thread ([this] { watch(); });
        wake.notify_all();
    }

    void watch()
    {
        std::unique_lock lock (mutex);
        while (! finished)
        {
            const auto seen = generation;
            const auto busy = current.isNotEmpty();
            if (wake.wait_for (lock, std::chrono::duration<double> (limit), [&] { return finished || generation != seen; }) || ! busy)
                continue;
            answer ("stuck\t" + current + "\t" + juce::String (limit, 0));
            std::fflush (answers);
            std::_Exit (3);
        }
    }

    const double limit;
    std::mutex mutex;
    std::condition_variable wake;
    juce::String current;
    juce::uint64 generation = 0;
    bool finished = false;
    std::thread watcher;
};

int refuse (const juce::String& why)
{
    answer ("refused: " + why);
    return 1;
}

juce::String field (juce::String text) { return text.replaceCharacters ("\t\n", "  "); }

// Format, name, identifier, maker, audio inputs and outputs.
juce::String describe (const plugincatalogue::Entry& e)
{
    const auto& d = e.description;
    return field (d.pluginFormatName) + "\t" + field (d.name) + "\t" + field (e.identifier) + "\t" + field (d.manufacturerName) + "\t"
           + juce::String (d.numInputChannels) + "\t" + juce::String (d.numOutputChannels);
}

int list (const juce::String& format)
{
    for (const auto& e : plugincatalogue::installed (format))
        answer (describe (e));
    return 0;
}

std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& id, double rate, int block, juce::PluginDescription& scanned, juce::String& error)
{
    const auto found = plugincatalogue::find (id);
    if (found.error.isNotEmpty())
    {
        error = found.error;
        return {};
    }
    const auto& entry = found.matches.front();
    scanned = entry.description;
    auto instance = plugincatalogue::formats().createPluginInstance (entry.description, rate, block, error);
    if (instance == nullptr)
        error = "the plug-in " + entry.identifier + " could not be loaded: " + (error.isEmpty() ? juce::String ("no reason given") : error);
    else
        answer ("plugin\t" + describe (entry));
    return instance;
}

int parameters (const juce::String& id)
{
    juce::String error;
    juce::PluginDescription scanned;
    const auto plugin = load (id, 48000.0, 512, scanned, error);
    if (plugin == nullptr)
        return refuse (error);
    for (const auto& c : controlsOf (*plugin, scanned))
        answer ("parameter\t" + field (c->name()) + "\t" + field (c->identifier()) + "\t" + field (c->lowest()) + "\t" + field (c->highest()) + "\t"
                + field (c->defaultValue()) + "\t" + field (c->value()));
    return 0;
}

int render (const juce::StringArray& a)
{
    RenderSettings s;
    s.sampleRate = a[4].getDoubleValue();
    s.blockSize = a[5].getIntValue();
    s.outputChannel = a[6].getIntValue();
    s.prerollSamples = a[7].getIntValue();
    s.normalised = a[8] == "1";
    for (int i = 9; i < a.size(); ++i)
        s.parameters.emplace_back (a[i].upToFirstOccurrenceOf ("=", false, false), a[i].fromFirstOccurrenceOf ("=", false, false));

    juce::String error;
    juce::PluginDescription scanned;
    const auto plugin = load (a[1], s.sampleRate, s.blockSize, scanned, error);
    if (plugin == nullptr)
        return refuse (error);
    const auto rendered = render (*plugin, scanned, juce::File (a[2]), juce::File (a[3]), s);
    if (rendered.error.isNotEmpty())
        return refuse (rendered.error);
    answer ("latency\t" + juce::String (rendered.latency));
    answer ("nonfinite\t" + juce::String ((juce::int64) rendered.nonFinite));
    for (const auto& setting : rendered.settings)
        answer ("set\t" + setting);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    keepStandardOutputForAnswers();
    juce::StringArray a;
    for (int i = 1; i < argc; ++i)
        a.add (juce::String::fromUTF8 (argv[i]));
    auto scanLimit = 20.0;
    while (a.size() >= 2 && (a[0] == "--skip" || a[0] == "--scan-limit"))
    {
        if (a[0] == "--skip")
            plugincatalogue::scanWatch().skipped.add (a[1]);
        else
            scanLimit = std::max (0.1, a[1].getDoubleValue());
        a.removeRange (0, 2);
    }
    juce::ScopedJuceInitialiser_GUI juce;
    ScanWatchdog watchdog (scanLimit);
    if (a[0] == "list" && a.size() <= 2)
        return list (a[1].toLowerCase());
    if (a[0] == "parameters" && a.size() == 2)
        return parameters (a[1]);
    if (a[0] == "render" && a.size() >= 9)
        return render (a);
    std::fputs ("usage: sonderlith-plugin-host [--skip FILE]... [--scan-limit S] list [FORMAT] | parameters ID | render ID IN OUT RATE BLOCK CHANNEL PREROLL NORMALISED [NAME=VALUE...]\n", stderr);
    return 2;
}
