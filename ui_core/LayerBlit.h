#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ui_core
{
// Draws the parts of a one-to-one cached layer that lie in `region`, one
// rectangle at a time: the renderer then walks only those rectangles instead
// of clipping to the region (an edge table spanning the whole layer).
void blitRegion (juce::Graphics&, const juce::Image& layer, const juce::RectangleList<int>& region);
} // namespace ui_core
