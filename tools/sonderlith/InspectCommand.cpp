/*
 * Reads a preset no larger than largestPresetFileBytes and prints its format version, artist,
 * table size, value range and whether its table never falls. With --png it also draws the preset's
 * curve. The first of three problems ends the run with exit 1: an unreadable file, no preset data,
 * or a preset that readTransferFunctionPreset refuses.
 */
#include "tools/sonderlith/Subcommands.h"

#include "engine/InputFile.h"
#include "persistence/TransferFunctionPreset.h"
#include "report/ReportPicture.h"

#include <algorithm>

namespace
{
struct InspectRequest
{
    std::string preset, png;
    PictureOptions picture;
};

int run (const InspectRequest& r, CommandStreams& s)
{
    const auto file = fileArgument (r.preset);
    const auto picture = r.png.empty() ? juce::File() : fileArgument (r.png);
    // The --png path is checked with the preset as the input before anything is read, and any
    // problem is a usage error, exit 2.
    if (const auto problem = checkOutputs ({ { "--png", picture, ".png" } }, { file }); problem.isNotEmpty())
        throw UsageError { problem };
    juce::MemoryBlock bytes;
    if (juce::String error; ! readSmallFile (file, largestPresetFileBytes, "a preset", bytes, error))
    {
        s.err << error << "\n";
        return exitCodes::failure;
    }
    const auto tree = parsePresetBytes (bytes.getData(), bytes.getSize());
    if (! tree.isValid())
    {
        s.err << file.getFileName() << " is not a Sonderlith preset (.tfunc): no preset data in it\n";
        return exitCodes::failure;
    }
    const auto read = readTransferFunctionPreset (tree);
    if (! read.ok)
    {
        s.err << read.error << "\n";
        return exitCodes::failure;
    }
    const auto [lowest, highest] = std::minmax_element (read.table.begin(), read.table.end());
    // is_sorted tests non-decreasing order, so flat stretches still count as monotonic.
    const auto rising = std::is_sorted (read.table.begin(), read.table.end());
    // A missing metadata child or artist property gives an empty string, which the subtitle shows
    // as "no artist".
    const auto artist = tree.getChildWithName ("metadata").getProperty ("artist").toString();
    // Each label is padded to 14 characters so the values line up in one column.
    auto row = [&s] (const char* name, const juce::String& value) { s.out << juce::String (name).paddedRight (' ', 14) << value << "\n"; };
    row ("version", juce::String (presetFormatVersion (tree)));
    // The artist comes from the file, so it goes through printable before it is shown.
    row ("artist", printable (artist));
    row ("table size", juce::String ((int) read.table.size()));
    row ("range", juce::String (*lowest, 4) + " .. " + juce::String (*highest, 4));
    row ("monotonic", rising ? "yes (non-decreasing)" : "no");
    // Without --png the printed rows are the whole result.
    if (picture == juce::File())
        return exitCodes::ok;
    const auto subtitle = (artist.isEmpty() ? juce::String ("no artist") : "by " + artist) + ", preset format " + juce::String (presetFormatVersion (tree));
    // The picture's title names the file, and its subtitle gives the artist and format version.
    if (const auto written = writePicture (drawPresetPicture ("Preset " + file.getFileName(), subtitle, read.table, r.picture), picture); ! written)
    {
        s.err << "Cannot write " << picture.getFullPathName() << ": " << written.getErrorMessage() << "\n";
        return exitCodes::failure;
    }
    s.out << "wrote " << picture.getFullPathName() << "\n";
    return exitCodes::ok;
}
} // namespace

CommandRun addInspectCommand (CLI::App* c)
{
    auto request = std::make_shared<InspectRequest>();
    c->add_option ("preset", request->preset, "the preset to read")->required()->type_name ("FILE.tfunc");
    once (c->add_option ("--png", request->png, "draw the preset's curve"))->type_name ("FILE.png");
    addPictureOptions (*c, request->picture);
    return [request] (CommandStreams& s) { return run (*request, s); };
}
