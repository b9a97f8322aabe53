#include "tools/plugin_host/PluginRender.h"

#include "tools/plugin_host/PluginControls.h"

#include <cmath>

namespace
{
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
    for (const auto& [name, value] : s.parameters)
    {
        auto* c = controlNamed (controls, name);
        if (c == nullptr)
            return "the plug-in has no parameter \"" + name + "\"; its parameters: " + namesOf (controls);
        if (const auto problem = s.normalised ? c->setNormalised (value) : c->set (value); problem.isNotEmpty())
            return problem;
        settings.add (c->name() + "\t" + c->value());
    }
    return {};
}

Rendered render (juce::AudioPluginInstance& plugin, const juce::PluginDescription& scanned, const std::vector<float>& x, const RenderSettings& s)
{
    Rendered r;
    if (plugin.getBusCount (true) == 0 || plugin.getChannelCountOfBus (true, 0) == 0)
    {
        r.error = "the plug-in has no audio input: it is not an effect a signal can be played through";
        return r;
    }
    if (plugin.getBusCount (false) == 0 || s.outputChannel >= plugin.getChannelCountOfBus (false, 0))
    {
        r.error = "the plug-in's main output has " + juce::String (plugin.getBusCount (false) == 0 ? 0 : plugin.getChannelCountOfBus (false, 0))
                  + " channels: there is no channel " + juce::String (s.outputChannel + 1);
        return r;
    }
    plugin.setNonRealtime (true);
    plugin.setRateAndBufferSizeDetails (s.sampleRate, s.blockSize);
    plugin.prepareToPlay (s.sampleRate, s.blockSize);
    plugin.reset();
    // Set once the plug-in is running: hosting may reinstate its defaults when it starts.
    if (r.error = setParameters (plugin, scanned, s, r.settings); r.error.isNotEmpty())
        return r;

    const auto inputs = plugin.getChannelCountOfBus (true, 0);
    juce::AudioBuffer<float> buffer (std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), s.blockSize);
    juce::MidiBuffer midi;
    const auto outputIndex = plugin.getChannelIndexInProcessBlockBuffer (false, 0, s.outputChannel);
    const auto total = (size_t) s.prerollSamples + x.size();
    r.y.reserve (x.size());
    for (size_t start = 0; start < total; start += (size_t) s.blockSize)
    {
        const auto count = (int) std::min<size_t> ((size_t) s.blockSize, total - start);
        buffer.setSize (buffer.getNumChannels(), count, false, false, true);
        buffer.clear();
        for (int i = 0; i < count; ++i)
            if (const auto at = start + (size_t) i; at >= (size_t) s.prerollSamples)
                for (int c = 0; c < inputs; ++c)
                    buffer.setSample (plugin.getChannelIndexInProcessBlockBuffer (true, 0, c), i, x[at - (size_t) s.prerollSamples]);
        midi.clear();
        plugin.processBlock (buffer, midi);
        for (int i = 0; i < count; ++i)
            if (start + (size_t) i >= (size_t) s.prerollSamples)
            {
                const auto v = buffer.getSample (outputIndex, i);
                r.nonFinite += std::isfinite (v) ? 0 : 1;
                r.y.push_back (v);
            }
    }
    // An LV2 plug-in tells its latency through a port it writes as it runs.
    r.latency = plugin.getLatencySamples();
    plugin.releaseResources();
    return r;
}
