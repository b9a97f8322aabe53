/*
 * Caches one trace's core line as an image at the display's pixel scale. trace rasterises only
 * when the generation, pixel size, scale or look changed, recording the touched blocks in lit.
 * composite then draws only those lit bands. version rises on every retrace and reset, so layers
 * built from this one can tell when to rebuild.
 */
#include "ui_core/BeamLayer.h"

#include "ui_core/LayerBlit.h"
#include "ui_core/RoundStroke.h"

namespace ui_core
{
bool BeamLayer::trace (const juce::Path& path, std::uint64_t generation, juce::Rectangle<int> bounds, float newScale, const Look& newLook)
{
    // The pixel size is the logical bounds times the scale. For example, 400×300 at scale 2 gives
    // 800×600.
    const auto width = juce::roundToInt ((float) bounds.getWidth() * newScale), height = juce::roundToInt ((float) bounds.getHeight() * newScale);
    const auto sameImage = image.isValid() && image.getWidth() == width && image.getHeight() == height;
    // Reuse requires an existing image of the same pixel size, so the first call always traces.
    if (sameImage && generation == tracedGeneration && juce::exactlyEqual (newScale, scale) && newLook == look)
        return false;

    // A zero-size area drops the image and reports no new trace, but reset still bumps version.
    if (width < 1 || height < 1)
    {
        reset();
        return false;
    }
    // At an unchanged size the allocation is kept and cleared through the lit-block map instead of
    // being reallocated.
    if (sameImage)
        lit.clear (image);
    else
        image = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

    scale = newScale;
    look = newLook;
    tracedGeneration = generation;
    ++version;
    lit.prepare (width, height);
    const auto toImage = juce::AffineTransform::scale (scale);
    // A positive fullStep draws through traceBeam with the step converted to pixels. Zero falls
    // back to a plain round-capped stroke.
    if (look.fullStep > 0.0f)
        traceBeam (image, path, toImage, look.width * scale, look.colour, look.fullStep * scale, &lit);
    else
        strokeRoundCapped (image, path, toImage, look.width * scale, look.colour, &lit);
    return true;
}

void BeamLayer::composite (juce::Graphics& g)
{
    if (! image.isValid())
        return;
    juce::Graphics::ScopedSaveState saved (g);
    // The logical area is the pixel size divided by scale, so the lit bands are taken in component
    // coordinates.
    const juce::Rectangle<float> logical (0.0f, 0.0f, (float) image.getWidth() / scale, (float) image.getHeight() / scale);
    // At scale 1 the pixels map one to one, so the lit bands are blitted without a transform.
    if (juce::exactlyEqual (scale, 1.0f))
    {
        blitRegion (g, image, lit.bands (logical));
        return;
    }
    g.setOpacity (1.0f);
    if (g.reduceClipRegion (lit.bands (logical)))
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale));
}

void BeamLayer::reset()
{
    image = {};
    lit.reset();
    // Zero here plus the invalid image ensures the next trace draws anew.
    tracedGeneration = 0;
    ++version;
}
} // namespace ui_core
