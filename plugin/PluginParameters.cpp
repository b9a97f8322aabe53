/*
 * Builds the plug-in's parameter layout and reads parameter values back from the value-tree state,
 * tolerating bad input. Choice indices are rounded and clamped, non-finite floats fall back to the
 * parameter's default, and table lookups are clamped into range. stateValuesAreSane walks a
 * restored state tree recursively and rejects numbers the toolkit cannot safely convert. The
 * capture-length and algorithm choices take their labels from the captureLengths and estimator
 * catalogues, so an index maps back through captureLengthSamples and captureAlgorithmOf in the
 * same order.
 */
#include "plugin/PluginParameters.h"

#include <array>
#include <cmath>

namespace
{
// Every float parameter steps by 0.01 and defaults to 0, which lies inside each range given in
// createParameterLayout.
std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name, float min, float max)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name,
                                                        juce::NormalisableRange<float> (min, max, 0.01f), 0.0f);
}

std::unique_ptr<juce::AudioParameterChoice> makeChoice (const char* id, const char* name,
                                                        const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 0 }, name, choices, defaultIndex);
}

juce::StringArray captureLengthNames()
{
    juce::StringArray names;
    for (const auto& length : captureLengths)
        names.add (length.name);
    return names;
}

juce::StringArray estimatorLabels()
{
    juce::StringArray labels;
    for (const auto& entry : estimatorCatalogue)
        labels.add (entry.label);
    return labels;
}

// The index is the distance of the returned entry from the catalogue's start, so this counts on
// estimatorEntry returning a reference into estimatorCatalogue itself.
int estimatorIndexOf (CaptureAlgorithm algorithm)
{
    return (int) (&estimatorEntry (algorithm) - estimatorCatalogue.data());
}

int numChoicesOf (const juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (parameterId)))
        return choice->choices.size();
    // A missing or non-choice parameter counts as one choice, so choiceIndexFromValue clamps any
    // value to index 0.
    return 1;
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace ParameterIds;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Both captureLength and timeWindow default to index 2; for timeWindow that is "2k", which
    // timeWindowSamples turns into 2048 samples.
    layout.add (makeFloat (scaleX, "Scale X", -36.0f, 36.0f),
                makeFloat (scaleY, "Scale Y", -36.0f, 36.0f),
                makeFloat (latencyX, "Latency X", 0.0f, (float) largestLatency),
                makeFloat (latencyY, "Latency Y", 0.0f, (float) largestLatency),
                std::make_unique<juce::AudioParameterInt> (juce::ParameterID { smoothing, 0 }, "Smoothing", 1, 100, 50),
                makeChoice (captureAlgorithm, "Capture Algorithm", estimatorLabels(), estimatorIndexOf (pluginDefaultAlgorithm)),
                makeChoice (captureLength, "Capture Length", captureLengthNames(), 2),
                makeChoice (visualizationMode, "Visualization Mode", { "tfunc", "time" }, 0),
                makeChoice (timeWindow, "Time Window", { "500", "1k", "2k", "4k", "8k" }, 2));
    return layout;
}

int choiceIndexFromValue (float value, int numChoices) noexcept
{
    if (! std::isfinite (value))
        return 0;
    // The raw value is the choice index held as a float. With 3 choices, 1.6 rounds to 2, 7 clamps
    // to 2 and -0.4 rounds to 0. With numChoices 0 the upper bound becomes jmax (0, -1) = 0.
    return juce::jlimit (0, juce::jmax (0, numChoices - 1), (int) std::lround (value));
}

int readChoiceIndex (const juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    auto* value = state.getRawParameterValue (parameterId);
    if (value == nullptr)
        return 0;
    return choiceIndexFromValue (value->load(), numChoicesOf (state, parameterId));
}

int readSmoothing (const juce::AudioProcessorValueTreeState& state)
{
    // Truncation: a raw 49.9 reads as 49.
    return (int) readFloat (state, ParameterIds::smoothing);
}

float readFloat (const juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    auto* value = state.getRawParameterValue (parameterId);
    if (value == nullptr)
        return 0.0f;
    const auto v = value->load();
    if (std::isfinite (v))
        return v;

    // A host that automates with NaN or infinity gets the default, never a
    // value that would poison alignment or integer conversions.
    auto* parameter = state.getParameter (parameterId);
    // The stored default is normalised to 0..1, so it is converted back into the parameter's own
    // range, which gives 0 for any of the float parameters made by makeFloat.
    return parameter->convertFrom0to1 (parameter->getDefaultValue());
}

int captureLengthSamples (int captureLengthIndex) noexcept
{
    // An out-of-range index picks the nearest end of the table: -3 reads the first entry and a
    // too-large index reads the last.
    return captureLengths[(size_t) juce::jlimit (0, (int) captureLengths.size() - 1, captureLengthIndex)].pairs;
}

int timeWindowSamples (int timeWindowIndex) noexcept
{
    static constexpr std::array<int, 5> windows { 500, 1024, 2048, 4096, 8192 };
    // The entries follow the order of the timeWindow choice labels in createParameterLayout.
    return windows[(size_t) juce::jlimit (0, 4, timeWindowIndex)];
}

namespace
{
// The 1e9 bound keeps any accepted number below the 32-bit int limit of about 2.1e9.
bool isSaneNumber (double v) { return std::isfinite (v) && std::abs (v) <= 1.0e9; }
} // namespace

bool stateValuesAreSane (const juce::ValueTree& state)
{
    for (int i = 0; i < state.getNumProperties(); ++i)
    {
        const auto name = state.getPropertyName (i);
        const auto& value = state.getProperty (name);
        // The toolkit turns properties into text and parameter values; a NaN,
        // an infinity or a double beyond int range is undefined behaviour there.
        if (value.isDouble() && ! isSaneNumber ((double) value))
            return false;
        // In the toolkit's saved state, each parameter's value is a property named "value". Its
        // type must be numeric, boolean or text, and text is parsed into a number before the range
        // check.
        if (name.toString() == "value")
        {
            if (! (value.isInt() || value.isInt64() || value.isDouble() || value.isBool() || value.isString()))
                return false;
            if (! isSaneNumber (value.isString() ? value.toString().getDoubleValue() : (double) value))
                return false;
        }
    }

    // Children are checked recursively, so any bad value at any depth rejects the whole tree.
    for (const auto& child : state)
        if (! stateValuesAreSane (child))
            return false;
    return true;
}

CaptureAlgorithm captureAlgorithmOf (int index) noexcept
{
    // An index outside the catalogue falls back to the plug-in's default algorithm rather than
    // failing.
    return index >= 0 && index < (int) estimatorCatalogue.size() ? estimatorCatalogue[(size_t) index].algorithm : pluginDefaultAlgorithm;
}
