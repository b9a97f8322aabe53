/*
 * Sets a hosted plug-in's parameters by name and plays a raw 32-bit float signal through it
 * offline. render checks that the plug-in has a main input and the wanted output channel, then
 * opens both files and prepares the plug-in. Only after that does it call setParameters, which
 * restores every control's default and then applies the requested values in order. The signal goes
 * through in blocks after a run of silence. Only the chosen output channel's samples past that
 * silence are written, and the non-finite ones among them are counted.
 */
#include "tools/plugin_host/PluginRender.h"

#include "tools/plugin_host/PluginControls.h"

#include <cmath>

namespace
{
// The first control in the plug-in's order that matches wins: its identifier exactly, its
// identifier with the "sym:" prefix, or its name in any case, so "gain" finds the identifier
// "sym:gain".
PluginControl* controlNamed (const std::vector<std::unique_ptr<PluginControl>>& controls, const juce::String& name)
{
    for (const auto& c : controls)
        if (c->identifier() == name || c->identifier() == "sym:" + name || c->name().equalsIgnoreCase (name)) // an LV2 port symbol too
            return c.get();
    return nullptr;
}

juce::String namesOf (const std::vector<std::unique_ptr<PluginControl>>& controls)
{
    juce::StringArray names;
    for (const auto& c : controls)
        names.add ("\"" + c->name() + "\"");
    return names.isEmpty() ? juce::String ("it has none") : names.joinIntoString (", ");
}
} // namespace

juce::String setParameters (juce::AudioPluginInstance& plugin, const juce::PluginDescription& scanned, const RenderSettings& s, juce::StringArray& settings)
{
    const auto controls = controlsOf (plugin, scanned);
    // Defaults come first, so a parameter not named keeps the plug-in's own default rather than
    // one that hosting set.
    for (const auto& c : controls)
        c->restoreDefault();
    // Pairs apply in the given order, so a name given twice ends at its last value; the first
    // failure returns at once, with the earlier values already set.
    for (const auto& [name, value] : s.parameters)
    {
        auto* c = controlNamed (controls, name);
        if (c == nullptr)
            return "the plug-in has no parameter \"" + name + "\"; its parameters: " + namesOf (controls);
        if (const auto problem = s.normalised ? c->setNormalised (value) : c->set (value); problem.isNotEmpty())
            return problem;
        // The value recorded is the one the control reads after setting, which can differ from the
        // text given.
        settings.add (c->name() + "\t" + c->value());
    }
    return {};
}

namespace
{
juce::String whyItCannotPlay (juce::AudioPluginInstance& plugin, const RenderSettings& s)
{
    if (plugin.getBusCount (true) == 0 || plugin.getChannelCountOfBus (true, 0) == 0)
        return "the plug-in has no audio input: it is not an effect a signal can be played through";
    // outputChannel counts from 0 but the message counts from 1: asking a stereo output for
    // outputChannel 2 says it has 2 channels and there is no channel 3.
    if (plugin.getBusCount (false) == 0 || s.outputChannel >= plugin.getChannelCountOfBus (false, 0))
        return "the plug-in's main output has " + juce::String (plugin.getBusCount (false) == 0 ? 0 : plugin.getChannelCountOfBus (false, 0))
               + " channels: there is no channel " + juce::String (s.outputChannel + 1);
    return {};
}
} // namespace

// A block at a time from the input file to the output file: a signal of any
// length takes the memory of one block.
Rendered render (juce::AudioPluginInstance& plugin, const juce::PluginDescription& scanned, const juce::File& in, const juce::File& out,
                 const RenderSettings& s)
{
    Rendered r;
    if (r.error = whyItCannotPlay (plugin, s); r.error.isNotEmpty())
        return r;
    juce::FileInputStream input (in);
    juce::FileOutputStream output (out);
    if (! input.openedOk())
        return { "cannot read the signal " + in.getFullPathName() };
    // A JUCE FileOutputStream opened on an existing file starts at its end, so it is rewound and
    // truncated to replace the file rather than append to it.
    if (! output.openedOk() || ! output.setPosition (0) || ! output.truncate().wasOk())
        return { "cannot write the output to " + out.getFullPathName() };
    plugin.setNonRealtime (true);
    plugin.setRateAndBufferSizeDetails (s.sampleRate, s.blockSize);
    plugin.prepareToPlay (s.sampleRate, s.blockSize);
    plugin.reset();
    // Set once the plug-in is running: hosting may reinstate its defaults when it starts.
    if (r.error = setParameters (plugin, scanned, s, r.settings); r.error.isNotEmpty())
        return r;

    const auto inputs = plugin.getChannelCountOfBus (true, 0);
    // One buffer carries both the input and the output channels through processBlock, so it has as
    // many channels as the wider side.
    juce::AudioBuffer<float> buffer (std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), s.blockSize);
    std::vector<float> x ((size_t) s.blockSize), y ((size_t) s.blockSize);
    juce::MidiBuffer midi;
    const auto outputIndex = plugin.getChannelIndexInProcessBlockBuffer (false, 0, s.outputChannel);
    // Samples in the file at four bytes each; a trailing part-sample is never read.
    const auto length = (size_t) input.getTotalLength() / sizeof (float);
    const auto total = (size_t) s.prerollSamples + length;
    for (size_t start = 0; start < total; start += (size_t) s.blockSize)
    {
        const auto count = (int) std::min<size_t> ((size_t) s.blockSize, total - start);
        // Silence before the signal, then the signal from the file.
        const auto silent = (int) std::min<size_t> ((size_t) count, start < (size_t) s.prerollSamples ? (size_t) s.prerollSamples - start : 0);
        // With a pre-roll of 1000 and blocks of 512, the first block is all silence; the second is
        // 488 silent samples, then 24 read from the file, which is 96 bytes.
        std::fill (x.begin(), x.begin() + silent, 0.0f);
        const auto wanted = (int) ((count - silent) * (int) sizeof (float));
        if (wanted > 0 && input.read (x.data() + silent, wanted) != wanted)
            return { "cannot read the signal " + in.getFullPathName() };
        // The last block may be shorter, and keeping the allocation avoids reallocating for it.
        buffer.setSize (buffer.getNumChannels(), count, false, false, true);
        // Cleared every block so that channels the file does not feed, such as a sidechain, hold
        // silence rather than the previous block's output.
        buffer.clear();
        for (int c = 0; c < inputs; ++c)
            buffer.copyFrom (plugin.getChannelIndexInProcessBlockBuffer (true, 0, c), 0, x.data(), count);
        midi.clear();
        plugin.processBlock (buffer, midi);
        const auto* played = buffer.getReadPointer (outputIndex);
        // Only samples past the pre-roll are counted, the same ones that are written.
        for (int i = silent; i < count; ++i)
            r.nonFinite += std::isfinite (played[i]) ? 0 : 1;
        if (count > silent && ! output.write (played + silent, (size_t) (count - silent) * sizeof (float)))
            return { "cannot write the output to " + out.getFullPathName() };
    }
    output.flush();
    if (output.getStatus().failed())
        return { "cannot write the output to " + out.getFullPathName() + ": " + output.getStatus().getErrorMessage() };
    // An LV2 plug-in tells its latency through a port it writes as it runs.
    r.latency = plugin.getLatencySamples();
    plugin.releaseResources();
    return r;
}
