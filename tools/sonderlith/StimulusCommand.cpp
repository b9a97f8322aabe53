/*
 * Registers the stimulus subcommand and runs it. The CLI options fill a shared StimulusRequest,
 * and the returned closure passes it to run when the command executes. run checks the target's
 * extension and, for the model kind, its minimum length, then writes the WAV through
 * writeStimulusFile. It then prints the length written and a timeline of where each part starts.
 * The marker row at 0 s is printed first for both kinds; the remaining rows come from the
 * multisine layout or from the standard stimulus's segments.
 */
#include "tools/sonderlith/Subcommands.h"

#include "dsp/Multisine.h"
#include "dsp/Stimulus.h"
#include "tools/sonderlith/StimulusFile.h"

namespace
{
// The defaults match the help text. bits and kind stay strings, limited by the option transforms
// to "24"/"32f" and "standard"/"model".
struct StimulusRequest
{
    std::string file, bits = "24", kind = "standard";
    double rate = 48000.0, seconds = 30.0;
};

void describeModelSignal (const MultisineLayout& layout, CommandStreams& s)
{
    // Turns a bin index into a frequency with one decimal: bin × sampleRate / period. For example,
    // bin 10 at 48000 Hz with a 4800-sample period gives 100.0 Hz.
    const auto hz = [&] (size_t bin) { return juce::String ((double) bin * layout.sampleRate / (double) layout.period, 1); };
    // The start time is layout.start / sampleRate in seconds, padded to 7 characters so it lines
    // up with the marker row.
    s.out << "  " << juce::String ((double) layout.start / layout.sampleRate, 2).paddedLeft (' ', 7) << " s  multisines: " << (int) layout.levelsDb.size()
          << " levels (";
    // The levels are listed comma-separated and rounded to whole dB.
    for (size_t l = 0; l < layout.levelsDb.size(); ++l)
        s.out << (l > 0 ? ", " : "") << juce::String (layout.levelsDb[l], 0);
    s.out << " dBFS RMS, peaks below full scale), " << layout.realisations << " realisations each (the last held out), "
          << layout.periodsEach << " periods of " << (int) layout.period << " samples, every bin from " << hz (layout.firstBin) << " to "
          << hz (layout.lastBin) << " Hz\n";
}

int run (const StimulusRequest& r, CommandStreams& s)
{
    const auto file = fileArgument (r.file);
    if (! file.hasFileExtension (".wav"))
        throw UsageError { "stimulus writes a .wav file, not '" + file.getFileName() + "'" };
    // Anything other than "32f" writes 24-bit. The option transform admits only "24" and "32f".
    const auto floatingPoint = r.bits == "32f";
    const auto model = r.kind == "model";
    // Only the model kind is checked here, because its minimum depends on the rate. The standard
    // kind's minimum is enforced by the --seconds option check.
    if (model && r.seconds < multisineMinimumSeconds (r.rate))
        throw UsageError { "the model stimulus lasts at least " + juce::String (std::ceil (multisineMinimumSeconds (r.rate)), 0) + " s at "
                           + juce::String (r.rate, 0) + " Hz (--seconds)" };
    // On failure, the Result's message goes to err and no timeline is printed.
    if (const auto written = writeStimulusFile (file, r.rate, r.seconds, floatingPoint, model ? StimulusKind::model : StimulusKind::standard); ! written)
    {
        s.err << "Cannot write " << file.getFullPathName() << ": " << written.getErrorMessage() << "\n";
        return exitCodes::failure;
    }
    const auto multisines = multisineLayout (r.rate, r.seconds);
    // For the model kind, the reported length is the layout's sample count over the rate, so it
    // can differ from --seconds. The standard kind reports its own layout's seconds.
    const auto seconds = model ? (double) multisines.length() / r.rate : stimulusLayout (r.seconds).seconds;
    s.out << "wrote " << file.getFullPathName() << " (" << juce::String (seconds, 1) << " s at " << juce::String (r.rate, 0) << " Hz, "
          << (floatingPoint ? "32-bit float" : "24-bit") << ")\n";
    // The marker is printed by hand. The standard loop below skips the segment named "marker" so
    // it is not listed twice.
    s.out << "  " << juce::String (0.0, 2).paddedLeft (' ', 7) << " s  marker\n";
    if (model)
        describeModelSignal (multisines, s);
    else
        for (const auto& segment : stimulusLayout (r.seconds).segments)
            if (segment.name != "marker")
                s.out << "  " << juce::String (segment.start, 2).paddedLeft (' ', 7) << " s  " << segment.name << "\n";
    return exitCodes::ok;
}
} // namespace

CommandRun addStimulusCommand (CLI::App* c)
{
    // The request is held by a shared_ptr because the options write into it at parse time, after
    // this function returns, and the returned closure reads the same object when it runs.
    auto request = std::make_shared<StimulusRequest>();
    c->add_option ("file", request->file, "the WAV file to write")->required()->type_name ("OUT.wav");
    once (c->add_option ("--rate", request->rate, "sample rate, Hz (default 48000)"))->check (numberIn (8000.0, 384000.0))->type_name ("R");
    once (c->add_option ("--seconds", request->seconds, "length (default 30)"))->check (numberIn (stimulusMinimumSeconds, 600.0))->type_name ("S");
    once (c->add_option ("--bits", request->bits, "24 (default) or 32f, 32-bit float"))->transform (oneOf ({ "24", "32f" }));
    once (c->add_option ("--kind", request->kind, "standard (default), or model: multisines for a device with memory"))
        ->transform (oneOf ({ "standard", "model" }));
    c->footer ("A chirp marking its start, full-scale sines at 100 Hz, 1 kHz and 5 kHz, a 1 kHz ramp from -40 dBFS to full scale,\n"
               "and a pink noise burst. Play it through the device, record what went in (X) and what came out (Y), and measure\n"
               "with --auto-latency: the parts are recognised and their curves compared.\n"
               "--kind model writes, after a falling chirp, random-phase multisines at three levels instead: for identifying\n"
               "a device with memory (a filter before or after its curve).\n");
    // The closure captures the shared_ptr by value, keeping the request alive for as long as the
    // command can run.
    return [request] (CommandStreams& s) { return run (*request, s); };
}
