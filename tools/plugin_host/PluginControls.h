#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// A plug-in's parameter as a user sets it: in the plug-in's own units (as
// its range, default and value are shown), or normalised from 0 to 1.
class PluginControl
{
public:
    explicit PluginControl (juce::HostedAudioProcessorParameter& p) : parameter (p) {}
    virtual ~PluginControl() = default;

    virtual juce::String name() const { return parameter.getName (256); }
    juce::String identifier() const { return parameter.getParameterID(); }
    virtual juce::String lowest() const = 0;
    virtual juce::String highest() const = 0;
    virtual juce::String defaultValue() const = 0;
    virtual juce::String value() const = 0;

    // Empty when taken, else why not.
    virtual juce::String set (const juce::String& text) = 0;
    // Back to the plug-in's own default, where hosting may have moved it.
    virtual void restoreDefault() {}
    juce::String setNormalised (const juce::String& text);

protected:
    juce::String quotedName() const { return "\"" + name() + "\""; }

    juce::HostedAudioProcessorParameter& parameter;
};

// `scanned` is the description the plug-in was found by (a LADSPA one
// says which of its library's plug-ins it is).
std::vector<std::unique_ptr<PluginControl>> controlsOf (juce::AudioPluginInstance&, const juce::PluginDescription& scanned);

// The number a text begins with ("12 dB" is 12), when it begins with one.
std::optional<double> leadingNumber (const juce::String& text);
