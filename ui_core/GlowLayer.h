#pragma once

#include "ui_core/BeamLayer.h"
#include "ui_core/LitBlockMap.h"

#include <vector>

namespace ui_core
{
// The halo behind one trace, made from the light of its core line: gathered
// at half resolution, spread by a separable triangle blur and drawn stretched
// back over the plot. Rebuilt only when the core line was retraced or the
// look changed, so nothing accumulates and an unchanged frame costs only the
// composite; the frame counter keeps the plot repainting for a while after
// each change.
class GlowLayer
{
public:
    void configure (juce::Colour colour, float thickness, float intensity, float spread, float spreadScale, float alphaFactor);
    void render (juce::Graphics& g, const BeamLayer& core, juce::Rectangle<float> area);
    void reset();

    int framesRemaining = 0;

    const juce::Image& getImage() const noexcept { return image; }
    juce::Rectangle<float> getDestArea() const noexcept { return destArea; }
    int getBlurLevel() const noexcept { return blurLevel; }

    // The gathered light before the blur, one value per half-resolution pixel
    // of the destination area, in units of a line as wide as getPenWidth() at
    // full strength: what the glow that spills past the plot is made from.
    const std::vector<float>& getLight() const noexcept { return light; }
    float getPenWidth() const noexcept;

private:
    void gather (const BeamLayer& core);
    void blurInto (juce::Image& target);

    juce::Colour colour { juce::Colours::white };
    float thickness = 2.0f;
    float intensity = 0.05f;
    float spread = 12.0f;
    float spreadScale = 1.0f;
    float alphaFactor = 1.0f;
    bool changed = true;
    juce::Image image;
    juce::Rectangle<float> destArea;
    int blurLevel = 0;
    std::uint64_t builtFrom = 0;
    std::vector<float> light, padded, ring, column;
    std::vector<int> lightFirst, lightLast, ringFirst, ringLast; // the reach of each row's light
    LitBlockMap litBlocks;
};
} // namespace ui_core
