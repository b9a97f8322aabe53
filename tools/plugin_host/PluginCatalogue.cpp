/*
 * Finds the VST3, LV2 and LADSPA plug-ins installed and names each with an identifier: the file or
 * identifier the toolkit reports, or library-file-name:label for LADSPA, whose texts are also
 * re-read as UTF-8. The format manager and the ScanWatch are process-wide statics. installed scans
 * every candidate file, announcing each through scanWatch().scanning before loading it and passing
 * over those in scanWatch().skipped. find tries the cheapest lookups first: a path on disk, then
 * an identifier in one format's folders, and only then a full scan matched on whole and then
 * partial names.
 */
#include "tools/plugin_host/PluginCatalogue.h"

#include "tools/plugin_host/LadspaPorts.h"
#include "tools/plugin_host/ManifestReader.h"

namespace plugincatalogue
{
namespace
{
juce::String formatKey (const juce::String& formatName) { return formatName.toLowerCase(); }

// LADSPA's own folders. JUCE gives LADSPA_PATH instead of them when it is set.
constexpr auto standardLadspaFolders = "/usr/lib/ladspa;/usr/local/lib/ladspa;~/.ladspa";

// The environment's folders first, then the format's own.
juce::FileSearchPath foldersFor (juce::AudioPluginFormat& format, const char* variable)
{
    // Environment paths are colon-separated and FileSearchPath splits on semicolons; an unset
    // variable gives an empty path.
    juce::FileSearchPath path (juce::SystemStats::getEnvironmentVariable (variable, {}).replace (":", ";"));
    const auto standard = juce::String (variable) == "LADSPA_PATH" ? juce::FileSearchPath (standardLadspaFolders) : format.getDefaultLocationsToSearch();
    // Folders the environment already names are not added twice and keep their place ahead of the
    // standard ones.
    for (int i = 0; i < standard.getNumPaths(); ++i)
        path.addIfNotAlreadyThere (standard[i]);
    return path;
}

const char* variableFor (const juce::String& key)
{
    return key == "vst3" ? "VST3_PATH" : key == "lv2" ? "LV2_PATH" : "LADSPA_PATH";
}

// A LADSPA plug-in's label, which names it within its library (the toolkit
// keeps its index there).
juce::String labelOf (const juce::PluginDescription& d)
{
    const auto label = ladspaLabel (d.fileOrIdentifier, d.uniqueId);
    return label.isNotEmpty() ? label : d.name;
}

juce::String identifierOf (const juce::PluginDescription& d)
{
    if (formatKey (d.pluginFormatName) == "ladspa")
        return juce::File (d.fileOrIdentifier).getFileName() + ":" + labelOf (d);
    return d.fileOrIdentifier;
}

// The toolkit reads a LADSPA library's texts byte for byte as Latin-1; they
// are UTF-8 by custom.
juce::String asUtf8IfItWas (const juce::String& latin1)
{
    juce::MemoryOutputStream bytes;
    for (auto p = latin1.getCharPointer(); ! p.isEmpty(); ++p)
    {
        // A character above 255 cannot have come from one byte, so the text was not read as
        // Latin-1 and stays as it is.
        if (*p > 255)
            return latin1;
        bytes.writeByte ((char) *p);
    }
    // ladspaText reads a C string, so the terminator must be written.
    bytes.writeByte (0);
    // Example: bytes C3 A9, read as the two characters Ã©, come back as é; bytes that are not
    // valid UTF-8 are read as Latin-1 again, giving the same text back.
    return ladspaText (static_cast<const char*> (bytes.getData()));
}

Entry entryOf (juce::PluginDescription d)
{
    if (formatKey (d.pluginFormatName) == "ladspa")
    {
        d.name = asUtf8IfItWas (d.name);
        d.manufacturerName = asUtf8IfItWas (d.manufacturerName);
    }
    // The identifier is built after the names are fixed, from the path and label, which this
    // re-reading does not touch.
    return { d, identifierOf (d) };
}

juce::StringArray candidatesIn (juce::AudioPluginFormat& format, const juce::String& key)
{
    return format.searchPathsForPlugins (foldersFor (format, variableFor (key)), true, false);
}

// The URIs an LV2 bundle's manifest declares as plug-ins.
juce::StringArray manifestUris (const juce::File& bundle)
{
    return lv2PluginUris (bundle.getChildFile ("manifest.ttl").loadFileAsString());
}
} // namespace

ScanWatch& scanWatch()
{
    static ScanWatch watch;
    return watch;
}

juce::AudioPluginFormatManager& formats()
{
    static const auto manager = []
    {
        auto m = std::make_unique<juce::AudioPluginFormatManager>();
        m->addFormat (new juce::VST3PluginFormat());
        m->addFormat (new juce::LV2PluginFormat());
        // The order formats are added here is the order installed, atPath and byIdentifier try
        // them in.
        m->addFormat (new juce::LADSPAPluginFormat());
        return m;
    }();
    return *manager;
}

std::vector<Entry> installed (const juce::String& format)
{
    std::vector<Entry> entries;
    for (auto* f : formats().getFormats())
    {
        const auto key = formatKey (f->getName());
        // An empty format means all; otherwise it must equal the lowercase name, such as lv2.
        if (format.isNotEmpty() && key != format)
            continue;
        for (const auto& candidate : candidatesIn (*f, key))
        {
            if (scanWatch().skipped.contains (candidate))
                continue;
            if (scanWatch().scanning)
                scanWatch().scanning (candidate);
            juce::OwnedArray<juce::PluginDescription> found;
            f->findAllTypesForFile (found, candidate);
            // Descriptions sharing an identifier, such as one LADSPA library found in two folders,
            // keep only the first found.
            for (auto* d : found)
                if (auto entry = entryOf (*d); std::none_of (entries.begin(), entries.end(), [&] (const Entry& e) { return e.identifier == entry.identifier; }))
                    entries.push_back (std::move (entry));
        }
    }
    if (scanWatch().scanning)
        scanWatch().scanning ({});
    // std::sort is not stable, so plug-ins whose names differ only in case come out in no fixed
    // order.
    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
               { return a.description.name.compareIgnoreCase (b.description.name) < 0; });
    return entries;
}

namespace
{
// A bundle or library given by its path: loaded from there, not searched for.
std::vector<Entry> atPath (const juce::String& wanted)
{
    const auto [path, label] = [&]
    {
        const auto colon = wanted.lastIndexOfChar (':');
        // Example: ./amp.so:amp_mono splits into ./amp.so and the label amp_mono; in an LV2 URI no
        // .so precedes the colon, so the whole text stays the path.
        return colon > 0 && wanted.substring (0, colon).endsWith (".so") ? std::pair { wanted.substring (0, colon), wanted.substring (colon + 1) }
                                                                           : std::pair { wanted, juce::String() };
    }();
    // Only an absolute path or one starting with a dot is taken as a path; anything else is left
    // to the later lookups in find.
    if (! juce::File::isAbsolutePath (path) && ! path.startsWith ("."))
        return {};
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    if (! file.exists())
        return {};
    std::vector<Entry> entries;
    for (auto* f : formats().getFormats())
    {
        juce::OwnedArray<juce::PluginDescription> found;
        f->findAllTypesForFile (found, file.getFullPathName());
        // The toolkit names one plug-in of a bundle; the manifest names them all.
        if (formatKey (f->getName()) == "lv2" && file.isDirectory())
            for (const auto& uri : manifestUris (file))
                if (std::none_of (found.begin(), found.end(), [&] (auto* d) { return d->fileOrIdentifier == uri; }))
                    f->findAllTypesForFile (found, uri);
        // With a label, only entries whose identifier ends in :label are kept, as LADSPA
        // identifiers do; without one, every description found stays.
        for (auto* d : found)
            if (auto entry = entryOf (*d); label.isEmpty() || entry.identifier.endsWith (":" + label))
                entries.push_back (std::move (entry));
    }
    return entries;
}

juce::String listOf (const std::vector<Entry>& entries)
{
    juce::String text;
    for (const auto& e : entries)
        text << "\n  " << e.identifier << "  (" << e.description.pluginFormatName << ", \"" << e.description.name << "\")";
    return text;
}
} // namespace

// An identifier of one format found without scanning the others: an LV2
// URI among the LV2 plug-ins, a LADSPA library:label in the LADSPA folders.
std::vector<Entry> byIdentifier (const juce::String& wanted)
{
    for (auto* f : formats().getFormats())
    {
        const auto key = formatKey (f->getName());
        const auto isLadspa = key == "ladspa" && wanted.upToLastOccurrenceOf (":", false, false).endsWith (".so");
        const auto isLv2 = key == "lv2" && wanted.containsChar (':') && ! wanted.upToFirstOccurrenceOf (":", false, false).endsWith (".so");
        if (! isLadspa && ! isLv2)
            continue;
        std::vector<Entry> entries;
        for (const auto& candidate : candidatesIn (*f, key))
        {
            // An LV2 candidate must be the wanted URI itself; a LADSPA candidate must be a library
            // whose file name is the part before the last colon.
            if (isLv2 ? candidate != wanted : juce::File (candidate).getFileName() != wanted.upToLastOccurrenceOf (":", false, false))
                continue;
            juce::OwnedArray<juce::PluginDescription> found;
            f->findAllTypesForFile (found, candidate);
            for (auto* d : found)
                if (auto entry = entryOf (*d); entry.identifier == wanted)
                    entries.push_back (std::move (entry));
            // The first candidate that yields a match ends the search, so no other file is loaded
            // and no scan is announced.
            if (! entries.empty())
                return entries;
        }
    }
    return {};
}

Found find (const juce::String& wanted)
{
    Found result;
    if (auto direct = atPath (wanted); ! direct.empty())
        result.matches = std::move (direct);
    else if (auto identified = byIdentifier (wanted); ! identified.empty())
        result.matches = std::move (identified);
    else
    {
        const auto all = installed ({});
        auto whole = [&] (const Entry& e)
        {
            // Whole matches: the exact identifier, an identifier ending in /wanted such as a
            // path's file name, or the name in any case.
            return e.identifier == wanted || e.identifier.endsWith ("/" + wanted) || e.description.name.equalsIgnoreCase (wanted);
        };
        auto part = [&] (const Entry& e)
        {
            return e.identifier.containsIgnoreCase (wanted) || e.description.name.containsIgnoreCase (wanted);
        };
        std::copy_if (all.begin(), all.end(), std::back_inserter (result.matches), whole);
        // Parts are tried only when nothing matched whole, so an exact name is not drowned out by
        // others that contain it.
        if (result.matches.empty())
            std::copy_if (all.begin(), all.end(), std::back_inserter (result.matches), part);
        if (result.matches.empty())
        {
            result.error = "no installed plug-in matches \"" + wanted + "\" (\"sonderlith plugins\" lists them)";
            return result;
        }
    }
    // Several matches keep their list but also set the error, which names each match on its own
    // line so the user can pick one.
    if (result.matches.size() > 1)
        result.error = juce::String ((int) result.matches.size()) + " plug-ins match \"" + wanted + "\"; name one of them:" + listOf (result.matches);
    return result;
}
} // namespace plugincatalogue
