#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

// The editor's bar and the sizes its parts share, for the files the editor's
// source is split into.
namespace editor_metrics
{
inline constexpr int barHeight = 68;
inline constexpr int rowHeight = 50;
inline constexpr int buttonSize = 43;
inline constexpr int panelHeight = 100;

inline int roundedChoice (const juce::AudioProcessorValueTreeState& parameters, const char* id)
{
    return juce::roundToInt (parameters.getRawParameterValue (id)->load());
}

inline int textWidth (const juce::Font& font, const juce::String& text)
{
    return (int) std::ceil (juce::GlyphArrangement::getStringWidth (font, text));
}
} // namespace editor_metrics
