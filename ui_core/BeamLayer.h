#pragma once

#include "ui_core/LitBlockMap.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace ui_core
{
// One trace's core line as the beam left it (see traceBeam), in a layer of its
// own at the display's pixel scale. Retraced only when the trace, the size or
// the scale changed; composited over its lit bands only.
class BeamLayer
{
public:
    struct Look
    {
        float width = 1.0f;
        juce::Colour colour;
        float fullStep = 0.0f; // see traceBeam, in component pixels; 0 draws every step at full strength

        bool operator== (const Look&) const = default;
    };

    // `generation` names the trace: the same number with the same size, scale
    // and look reuses what was traced. True when it traced anew.
    bool trace (const juce::Path& path, std::uint64_t generation, juce::Rectangle<int> bounds, float scale, const Look& look);
    void composite (juce::Graphics&);
    void reset();

    const juce::Image& getImage() const noexcept { return image; }
    const LitBlockMap& getLitBlocks() const noexcept { return lit; }
    float getScale() const noexcept { return scale; }
    const Look& getLook() const noexcept { return look; }
    // Counts the traces drawn, so layers built from this one know when to follow.
    std::uint64_t getVersion() const noexcept { return version; }

private:
    juce::Image image;
    LitBlockMap lit;
    float scale = 1.0f;
    Look look;
    std::uint64_t tracedGeneration = 0, version = 0;
};
} // namespace ui_core
