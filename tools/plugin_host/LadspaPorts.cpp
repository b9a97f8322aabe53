#include "tools/plugin_host/LadspaPorts.h"

#include <ladspa.h>

juce::String ladspaText (const char* text)
{
    if (text == nullptr)
        return {};
    if (juce::CharPointer_UTF8::isValidString (text, std::numeric_limits<int>::max()))
        return juce::String (juce::CharPointer_UTF8 (text));
    return juce::String (juce::CharPointer_ASCII (text)); // byte for byte: Latin-1
}

namespace
{
// Descriptor `index` of a library opened into `module`, or null. The
// library stays loaded while the plug-in runs, so closing our handle with
// the module is harmless.
const LADSPA_Descriptor* descriptorOf (juce::DynamicLibrary& module, const juce::String& library, int index)
{
    if (! module.open (library))
        return nullptr;
    using Descriptors = const LADSPA_Descriptor* (*) (unsigned long);
    const auto descriptors = (Descriptors) module.getFunction ("ladspa_descriptor");
    return descriptors != nullptr ? descriptors ((unsigned long) index) : nullptr;
}
} // namespace

juce::String ladspaLabel (const juce::String& library, int descriptorIndex)
{
    juce::DynamicLibrary module;
    const auto* d = descriptorOf (module, library, descriptorIndex);
    return d != nullptr ? ladspaText (d->Label) : juce::String();
}

std::vector<LadspaPort> ladspaControlInputs (const juce::String& library, int descriptorIndex, double sampleRate)
{
    juce::DynamicLibrary module;
    const auto* d = descriptorOf (module, library, descriptorIndex);
    if (d == nullptr)
        return {};
    std::vector<LadspaPort> ports;
    for (unsigned long i = 0; i < d->PortCount; ++i)
    {
        const auto kind = d->PortDescriptors[i];
        if (! LADSPA_IS_PORT_CONTROL (kind) || ! LADSPA_IS_PORT_INPUT (kind))
            continue;
        const auto hint = d->PortRangeHints[i];
        const auto h = hint.HintDescriptor;
        const auto scale = LADSPA_IS_HINT_SAMPLE_RATE (h) ? sampleRate : 1.0;
        LadspaPort p;
        p.index = (int) i;
        p.name = ladspaText (d->PortNames[i]).trim();
        if (LADSPA_IS_HINT_BOUNDED_BELOW (h))
            p.lower = (double) hint.LowerBound * scale;
        if (LADSPA_IS_HINT_BOUNDED_ABOVE (h))
            p.upper = (double) hint.UpperBound * scale;
        p.logarithmic = LADSPA_IS_HINT_LOGARITHMIC (h);
        p.integer = LADSPA_IS_HINT_INTEGER (h);
        p.toggled = LADSPA_IS_HINT_TOGGLED (h);
        ports.push_back (p);
    }
    return ports;
}
