#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// A LADSPA control input as its descriptor describes it, in the plug-in's
// own units: what the toolkit's parameters (0..1 only, names read as
// Latin-1) leave out.
struct LadspaPort
{
    int index = 0; // the port's number, which the toolkit uses as the parameter's identifier
    juce::String name;
    std::optional<double> lower, upper; // already multiplied by the rate where the port asks for it
    bool logarithmic = false, integer = false, toggled = false;
    std::optional<double> defaultValue; // as its hints give it, where they give one
};

// The control inputs of descriptor `descriptorIndex` of a LADSPA library,
// or none when it cannot be read.
std::vector<LadspaPort> ladspaControlInputs (const juce::String& library, int descriptorIndex, double sampleRate);

// The label that names descriptor `descriptorIndex` within its library; empty when it cannot be read.
juce::String ladspaLabel (const juce::String& library, int descriptorIndex);

// Text a LADSPA library holds (UTF-8 by custom; Latin-1 where it is not valid UTF-8).
juce::String ladspaText (const char*);
