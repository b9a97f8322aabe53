#include "tools/plugin_host/PluginCatalogue.h"
#include "tools/plugin_host/PluginRender.h"

#include <cstdio>

#include <unistd.h>

// The `sonderlith` command's companion for plug-ins: it hosts them in a
// process of its own, so a plug-in that crashes or hangs takes only this
// down. Lines on standard output are tab-separated fields; a refusal is a
// line "refused: WHY" there too, and exit code 1. Whatever a plug-in prints
// goes to standard error.
//   sonderlith-plugin-host list [FORMAT]
//   sonderlith-plugin-host parameters ID
//   sonderlith-plugin-host render ID IN.f32 OUT.f32 RATE BLOCK CHANNEL PREROLL NORMALISED [NAME=VALUE ...]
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

std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& id, double rate, int block, juce::String& error)
{
    const auto found = plugincatalogue::find (id);
    if (found.error.isNotEmpty())
    {
        error = found.error;
        return {};
    }
    const auto& entry = found.matches.front();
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
    const auto plugin = load (id, 48000.0, 512, error);
    if (plugin == nullptr)
        return refuse (error);
    for (auto* p : plugincatalogue::hostedParameters (*plugin))
        answer ("parameter\t" + field (p->getName (256)) + "\t" + field (p->getParameterID()) + "\t" + field (p->getText (0.0f, 64)) + "\t"
                + field (p->getText (1.0f, 64)) + "\t" + field (p->getText (p->getDefaultValue(), 64)) + "\t" + field (p->getText (p->getValue(), 64)));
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

    juce::MemoryBlock bytes;
    if (! juce::File (a[2]).loadFileAsData (bytes))
        return refuse ("cannot read the signal " + a[2]);
    std::vector<float> x (bytes.getSize() / sizeof (float));
    std::memcpy (x.data(), bytes.getData(), x.size() * sizeof (float));

    juce::String error;
    const auto plugin = load (a[1], s.sampleRate, s.blockSize, error);
    if (plugin == nullptr)
        return refuse (error);
    const auto rendered = render (*plugin, x, s);
    if (rendered.error.isNotEmpty())
        return refuse (rendered.error);
    answer ("latency\t" + juce::String (rendered.latency));
    answer ("nonfinite\t" + juce::String ((juce::int64) rendered.nonFinite));
    for (const auto& setting : rendered.settings)
        answer ("set\t" + setting);
    juce::FileOutputStream out { juce::File (a[3]) };
    if (! out.openedOk() || ! out.setPosition (0) || ! out.truncate().wasOk()
        || ! out.write (rendered.y.data(), rendered.y.size() * sizeof (float)))
        return refuse ("cannot write the output to " + a[3]);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    keepStandardOutputForAnswers();
    juce::StringArray a;
    for (int i = 1; i < argc; ++i)
        a.add (juce::String::fromUTF8 (argv[i]));
    juce::ScopedJuceInitialiser_GUI juce;
    if (a[0] == "list" && a.size() <= 2)
        return list (a[1].toLowerCase());
    if (a[0] == "parameters" && a.size() == 2)
        return parameters (a[1]);
    if (a[0] == "render" && a.size() >= 9)
        return render (a);
    std::fputs ("usage: sonderlith-plugin-host list [FORMAT] | parameters ID | render ID IN OUT RATE BLOCK CHANNEL PREROLL NORMALISED [NAME=VALUE...]\n", stderr);
    return 2;
}
