/*
 * Reads a LADSPA library's descriptor to give what JUCE's parameters leave out: a plug-in's label
 * and its control inputs in the plug-in's own units. The two lookups each open the library through
 * descriptorOf into a local DynamicLibrary, read the descriptor only while that call runs, and
 * copy every text into a juce::String before returning. Bounds are scaled by the rate where
 * hinted, and defaults come from the hint bits through defaultOf.
 */
#include "tools/plugin_host/LadspaPorts.h"

#include <ladspa.h>

#include <cmath>

juce::String ladspaText (const char* text)
{
    if (text == nullptr)
        return {};
    // Scans up to the terminating null; one invalid sequence sends the whole text down the Latin-1
    // path, not just the bad bytes.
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
    // ladspa_descriptor is the entry point a LADSPA library exports; it returns null for an index
    // past its last plug-in, which callers treat like a library that failed to open.
    const auto descriptors = (Descriptors) module.getFunction ("ladspa_descriptor");
    return descriptors != nullptr ? descriptors ((unsigned long) index) : nullptr;
}
// The default a port's hints name: a fixed value, a bound, or a point a
// quarter, half or three quarters between the bounds (geometrically on a
// logarithmic port).
std::optional<double> defaultOf (LADSPA_PortRangeHintDescriptor h, std::optional<double> lower, std::optional<double> upper)
{
    switch (h & LADSPA_HINT_DEFAULT_MASK)
    {
        case LADSPA_HINT_DEFAULT_0: return 0.0;
        case LADSPA_HINT_DEFAULT_1: return 1.0;
        case LADSPA_HINT_DEFAULT_100: return 100.0;
        case LADSPA_HINT_DEFAULT_440: return 440.0;
        case LADSPA_HINT_DEFAULT_MINIMUM: return lower;
        case LADSPA_HINT_DEFAULT_MAXIMUM: return upper;
        default: break;
    }
    // Example: bounds 20 and 20000 with a middle hint give 10010 on a linear port, and about
    // 632.5, the exponential of the mean of the logs, on a logarithmic one.
    const auto share = (h & LADSPA_HINT_DEFAULT_MASK) == LADSPA_HINT_DEFAULT_LOW      ? 0.25
                       : (h & LADSPA_HINT_DEFAULT_MASK) == LADSPA_HINT_DEFAULT_MIDDLE ? 0.5
                       : (h & LADSPA_HINT_DEFAULT_MASK) == LADSPA_HINT_DEFAULT_HIGH   ? 0.75
                                                                                      : -1.0;
    // An unknown hint, or a bound the port leaves open, yields no default rather than a guess.
    if (share < 0.0 || ! lower || ! upper)
        return std::nullopt;
    // A logarithmic port with a bound at or below zero falls back to the linear mix, where the
    // logarithm would be undefined.
    if (LADSPA_IS_HINT_LOGARITHMIC (h) && *lower > 0.0 && *upper > 0.0)
        return std::exp (std::log (*lower) * (1.0 - share) + std::log (*upper) * share);
    return *lower * (1.0 - share) + *upper * share;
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
        // Example: an upper bound of 0.5 with the sample-rate hint becomes 24000 at 48000 Hz;
        // defaultOf then works from the scaled bounds, while fixed defaults such as 440 stay
        // unscaled.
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
        p.defaultValue = defaultOf (h, p.lower, p.upper);
        // Example: the middle of 1 and 4 is 2.5, which std::round takes away from zero to 3.
        if (p.defaultValue && p.integer)
            p.defaultValue = std::round (*p.defaultValue);
        ports.push_back (p);
    }
    return ports;
}
