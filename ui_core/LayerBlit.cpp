/*
 * Copies each rectangle of a region from a cached layer onto the context unscaled, at full
 * opacity, skipping parts outside the layer.
 */
#include "ui_core/LayerBlit.h"

namespace ui_core
{
void blitRegion (juce::Graphics& g, const juce::Image& layer, const juce::RectangleList<int>& region)
{
    g.setOpacity (1.0f);
    for (const auto& r : region)
    {
        const auto part = r.getIntersection (layer.getBounds());
        if (! part.isEmpty())
            g.drawImageAt (layer.getClippedImage (part), part.getX(), part.getY());
    }
}
} // namespace ui_core
