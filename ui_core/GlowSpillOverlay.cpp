/*
 * A transparent, click-through component in the visualizer's parent that paints the glow spilling
 * past the plot's content area. setVisualizer hooks a component listener and two callbacks, so the
 * overlay follows the visualizer's bounds and repaints, throttled, whenever the visualizer
 * repaints. paint rebuilds a quarter-resolution spill image from the primary glow's gathered light
 * when resized or marked dirty, then blurs, boosts and edge-fades it. It composites the result
 * only over its lit blocks and outside the rounded content area, which the visualizer paints
 * itself.
 */
#include "ui_core/GlowSpillOverlay.h"

#include "ui_core/DesignTokens.h"
#include "ui_core/WaveformVisualizer.h"

#include <cmath>

namespace ui_core
{
namespace
{
// Multiplies every byte of every pixel (premultiplied, so all four channels).
template <typename PerPixel>
void forEachPixel (juce::Image& image, PerPixel&& perPixel)
{
    // The callback receives each pixel's x, y and a pointer to its bytes.
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < data.height; ++y)
    {
        auto* line = data.getLinePointer (y);
        for (int x = 0; x < data.width; ++x)
            perPixel (x, y, line + x * data.pixelStride);
    }
}
} // namespace

// Clicks pass through, so the overlay can sit above its siblings without taking their input.
GlowSpillOverlay::GlowSpillOverlay() { setInterceptsMouseClicks (false, false); }

GlowSpillOverlay::~GlowSpillOverlay()
{
    // Detaching first clears the visualizer's callbacks, which capture this, before the members
    // go.
    detach();
    strategy.reset();
    spillImage = {};
}

void GlowSpillOverlay::detach()
{
    // componentBeingDeleted nulls visualizer first, so a visualizer being destroyed is not touched
    // here.
    if (visualizer == nullptr)
        return;
    visualizer->removeComponentListener (this);
    visualizer->onContentChanged = nullptr;
    visualizer->onRepaintDispatched = nullptr;
}

void GlowSpillOverlay::setVisualizer (WaveformVisualizer* newVisualizer)
{
    if (newVisualizer == visualizer)
        return;

    detach();
    visualizer = newVisualizer;
    if (visualizer != nullptr)
    {
        visualizer->addComponentListener (this);
        visualizer->onContentChanged = [this] { updateBounds(); };
        visualizer->onRepaintDispatched = [this] { requestSpillRepaint(); };
    }
    // Called even when the new visualizer is null; updateBounds then returns at once, and repaint
    // clears what was drawn.
    updateBounds();
    repaint();
}

void GlowSpillOverlay::updateBounds()
{
    auto* parent = getParentComponent();
    if (parent == nullptr || visualizer == nullptr)
        return;

    const auto content = visualizer->getContentArea();
    // An empty content area collapses the overlay to nothing, which also makes requestSpillRepaint
    // and paint do no work.
    if (content.getWidth() <= 0.0f || content.getHeight() <= 0.0f)
    {
        setBounds (0, 0, 0, 0);
        return;
    }

    const auto& style = visualizer->getStyle();
    // The content area in the parent's coordinates, widened by the spill margins and clamped to
    // the parent. For example, content at x = 20 with a side margin of 30 gives left = 0.
    const auto area = parent->getLocalArea (visualizer, content);
    const auto left = juce::jmax (0.0f, area.getX() - style.spillMarginSide);
    const auto right = juce::jmin ((float) parent->getWidth(), area.getRight() + style.spillMarginSide);
    const auto top = juce::jmax (0.0f, area.getY() - style.spillMarginTop);
    const auto bottom = juce::jmin ((float) parent->getHeight(), area.getBottom() + style.spillMarginBottom);

    // If clamping crosses the edges, the bounds become empty instead of negative.
    const auto spill = (right >= left && bottom >= top) ? juce::Rectangle<float> (left, top, right - left, bottom - top)
                                                        : juce::Rectangle<float>();
    setBounds (spill.getSmallestIntegerContainer());
}

juce::Rectangle<float> GlowSpillOverlay::holeInOverlay() const
{
    // Callers check that visualizer is non-null before calling this.
    return getLocalArea (visualizer, visualizer->getContentArea());
}

void GlowSpillOverlay::requestSpillRepaint()
{
    if (! isVisible() || getWidth() <= 0 || getHeight() <= 0 || visualizer == nullptr)
        return;

    // Calls closer together than repaintIntervalMs are dropped without marking dirty. With a 33 ms
    // interval, calls at 0, 20 and 40 ms repaint at 0 and 40.
    const auto now = millisecondClock();
    if (now - lastRepaintMs < repaintIntervalMs)
        return;
    lastRepaintMs = now;
    dirty = true;
    ++issuedRepaints;

    // The content area is painted by the visualizer, so only the four strips around it are
    // repainted: the full-width top and bottom, then the left and right between them.
    const auto hole = holeInOverlay().getSmallestIntegerContainer().getIntersection (getLocalBounds());
    if (hole.getWidth() > 0 && hole.getHeight() > 0)
    {
        const auto w = getWidth(), h = getHeight();
        repaint (0, 0, w, hole.getY());
        repaint (0, hole.getBottom(), w, h - hole.getBottom());
        repaint (0, hole.getY(), hole.getX(), hole.getHeight());
        repaint (hole.getRight(), hole.getY(), w - hole.getRight(), hole.getHeight());
    }
    else
    {
        repaint();
    }
}

// Moving or resizing shifts where the glow lands in the overlay, so the spill is rendered again.
void GlowSpillOverlay::resized() { needsRender = true; }
void GlowSpillOverlay::moved() { needsRender = true; }

// The visualizer moved or changed size, so the overlay's bounds follow.
void GlowSpillOverlay::componentMovedOrResized (juce::Component&, bool, bool) { updateBounds(); }
void GlowSpillOverlay::componentVisibilityChanged (juce::Component&) { repaint(); }

void GlowSpillOverlay::componentBeingDeleted (juce::Component& component)
{
    if (&component == visualizer)
    {
        // The callbacks are left alone, since the visualizer holding them is going away.
        visualizer->removeComponentListener (this);
        visualizer = nullptr;
    }
}

void GlowSpillOverlay::paint (juce::Graphics& g)
{
    if (visualizer == nullptr || ! visualizer->isVisible())
        return;
    const auto& style = visualizer->getStyle();
    if (! style.glowEnabled)
        return;
    // The spill level is the glow intensity clamped to [0, 1] times spillOpacity. Zero, or an
    // empty trace, draws nothing.
    const auto level = juce::jlimit (0.0f, 1.0f, style.glowIntensity) * style.spillOpacity;
    if (level <= 0.0f || visualizer->getPrimaryTrace().isEmpty())
        return;

    const auto hole = holeInOverlay();
    if (hole.getWidth() > 0.0f && hole.getHeight() > 0.0f)
    {
        // If the clip lies wholly inside the hole, shrunk by the corner radius so the rounded
        // corners still count as outside, nothing here can show.
        if (hole.reduced (style.cornerRadius).contains (g.getClipBounds().toFloat()))
            return;
    }

    juce::Graphics::ScopedSaveState saved (g);

    // The image is at quarter resolution, rounded up, and covers the component. A width of 101
    // gives w = 26, drawn over 104 pixels.
    const auto w = juce::jmax (1, (int) std::ceil ((float) getWidth() * 0.25f));
    const auto h = juce::jmax (1, (int) std::ceil ((float) getHeight() * 0.25f));
    const juce::Rectangle<float> destination (0.0f, 0.0f, 4.0f * (float) w, 4.0f * (float) h);
    if (! spillImage.isValid() || spillImage.getWidth() != w || spillImage.getHeight() != h || destArea != destination)
    {
        spillImage = juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        destArea = destination;
        needsRender = true;
    }

    if (needsRender || dirty)
    {
        // The visualizer's origin in overlay coordinates shifts the glow's coordinates into this
        // component.
        renderSpill (getLocalPoint (visualizer, juce::Point<float>()));
        // The lit blocks are taken from the finished image, so the composite below skips its dark
        // parts.
        spillBlocks.collect (spillImage);
        needsRender = false;
        dirty = false;
    }

    // The spill lights only where the trace comes near the panel's edge:
    // the rest of the band is not composited at all.
    if (! g.reduceClipRegion (spillBlocks.spans (destArea)))
        return;

    // The outer rectangle plus the rounded hole, under the even-odd rule, leaves only the band
    // outside the content area.
    juce::Path outside;
    outside.addRectangle (getLocalBounds().toFloat());
    if (hole.getWidth() > 0.0f && hole.getHeight() > 0.0f)
        outside.addRoundedRectangle (hole, style.cornerRadius);
    outside.setUsingNonZeroWinding (false);
    g.reduceClipRegion (outside);

    if (! g.isClipEmpty())
    {
        g.setOpacity (level);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.drawImageTransformed (spillImage, juce::AffineTransform::scale (destArea.getWidth() / (float) w, destArea.getHeight() / (float) h)
                                                .translated (destArea.getX(), destArea.getY()));
    }
}

// Each quarter-resolution pixel takes the halo's light falling inside it,
// scaled to a line `pen` pixels wide. The toolkit's anti-aliased stroke, which
// drew the spill before, covered about 1.6 times a pen's area at this
// resolution; the spill keeps the weight it had then.
void GlowSpillOverlay::gatherLight (juce::Point<float> offset, float pen)
{
    // The source is the glow's gathered light before its blur: one value per half-resolution pixel
    // of its destination area.
    const auto& glow = visualizer->getPrimaryGlow();
    const auto& light = glow.getLight();
    const auto source = glow.getDestArea();
    const auto sw = glow.getImage().getWidth(), sh = glow.getImage().getHeight();
    const auto w = spillImage.getWidth(), h = spillImage.getHeight();
    // A light buffer that does not match the glow image's size is skipped, leaving the spill
    // cleared.
    if (light.size() != (size_t) sw * (size_t) sh || sw < 1)
        return;

    spillLight.assign ((size_t) w * (size_t) h, 0.0f);
    // Each quarter pixel takes 2×2 half pixels, hence the 4. Light measured against the glow's pen
    // is rescaled to pen. If both pens are equal, the gain is 0.4.
    const auto gain = 1.6f * pen / (4.0f * juce::jmax (glow.getPenWidth(), 0.01f));
    auto quarterOf = [] (float position, float origin) { return (int) std::floor ((position - origin) * 0.25f); };
    std::vector<int> column ((size_t) sw);
    // The centre of half pixel x lies at source.x + 2x + 1. Adding the offset and flooring a
    // quarter of its distance from destArea gives the column. For example, source.x = −10, x = 3,
    // offset 50 and destArea.x = 0 give 47 → 11.
    for (int x = 0; x < sw; ++x)
        column[(size_t) x] = quarterOf (source.getX() + 2.0f * (float) x + 1.0f + offset.x, destArea.getX());
    for (int y = 0; y < sh; ++y)
    {
        const auto qy = quarterOf (source.getY() + 2.0f * (float) y + 1.0f + offset.y, destArea.getY());
        if (qy < 0 || qy >= h)
            continue;
        const auto* values = light.data() + (size_t) y * (size_t) sw;
        auto* out = spillLight.data() + (size_t) qy * (size_t) w;
        for (int x = 0; x < sw; ++x)
        {
            const auto qx = column[(size_t) x];
            // Unlit values and positions outside the spill image are skipped.
            if (values[x] > 0.0f && qx >= 0 && qx < w)
                out[qx] += values[x] * gain;
        }
    }

    juce::Image::BitmapData data (spillImage, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
    {
        auto* pixels = reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (y));
        const auto* values = spillLight.data() + (size_t) y * (size_t) w;
        // Only pixels with light are written, so the rest keep the clear from renderSpill. Alpha
        // is capped at the trace colour's own.
        for (int x = 0; x < w; ++x)
            if (values[x] > 0.0f)
                pixels[x] = visualizer->getStyle().traceColour.withMultipliedAlpha (juce::jmin (1.0f, values[x])).getPixelARGB();
    }
}

void GlowSpillOverlay::renderSpill (juce::Point<float> offset)
{
    const auto& style = visualizer->getStyle();
    // Cleared first, because gatherLight writes only the pixels it lights.
    spillImage.clear (spillImage.getBounds());
    const auto strength = juce::jmax (style.glowIntensity, 0.01f);
    // The pen is never under 4 pixels, which keeps the gain below at most (k + 1).
    const auto pen = juce::jmax (4.0f, (strength * 0.8f + 0.8f) * style.traceThickness);
    gatherLight (offset, pen);
    // The blur radius scales the trace thickness by the blur scale at quarter resolution, clamped
    // to 2..31. Thickness 3 with spillBlurScale 4 gives 6.
    const auto k = juce::jlimit (2, 31, (int) std::floor (style.traceThickness * 2.0f * style.spillBlurScale * 0.25f + 0.001f));
    // The blur strategy is rebuilt only when its radius changes.
    if (strategy == nullptr || k != blurLevel)
    {
        strategy = makeStackBlur (k);
        blurLevel = k;
    }
    strategy->apply (spillImage);

    // The gain restores the brightness the blur spreads out: (k + 1) over a quarter of the pen,
    // clamped to 1..16. For example, k = 6 with pen 4 gives 7.
    const auto gain = juce::jlimit (1.0f, 16.0f, (float) (k + 1) / juce::jmax (pen * 0.25f, 0.5f));
    if (gain > 1.0f)
    {
        // The gain becomes an 8.8 fixed-point factor: a gain of 7 becomes 1792. Products from
        // 65280 (255 × 256) up saturate at 255. The pixels are premultiplied, so scaling all four
        // bytes keeps their colour.
        const auto u = (std::uint32_t) juce::roundToInt (gain * 256.0f);
        forEachPixel (spillImage, [u] (int, int, juce::uint8* p)
                      {
                          for (int c = 0; c < 4; ++c)
                          {
                              const auto v = u * p[c];
                              p[c] = v < 65280u ? (juce::uint8) (v >> 8) : (juce::uint8) 255;
                          }
                      });
    }

    // Fade the outermost pixels so the spill has no visible edge.
    const auto w = spillImage.getWidth(), h = spillImage.getHeight();
    // The fade is spillEdgeFade / 4 pixels wide, at least 1, but at most half the width or height.
    // An image 1 pixel wide therefore gets no fade.
    const auto n = juce::jmin (juce::jmax (1, juce::roundToInt (style.spillEdgeFade * 0.25f)), w / 2, h / 2);
    juce::Image::BitmapData data (spillImage, juce::Image::BitmapData::readWrite);
    auto scale = [] (juce::uint8* p, std::uint32_t m)
    {
        for (int c = 0; c < 4; ++c)
            p[c] = (juce::uint8) ((p[c] * m) >> 8);
    };
    for (int i = 0; i < n; ++i)
    {
        // Ring i uses its centre fraction (i + 0.5) / n; with n = 4 these are 0.125, 0.375, 0.625
        // and 0.875. The factor 1 + floor(255 × smoothStep) is then applied as a
        // multiply-and-shift by 8.
        const auto m = (std::uint32_t) (1 + (int) std::floor (255.0f * smoothStep (((float) i + 0.5f) / (float) n)));
        // The top and bottom rows of ring i. Since n ≤ h / 2, the two rows are always distinct.
        for (const auto row : { i, h - 1 - i })
            for (int x = 0; x < w; ++x)
                scale (data.getPixelPointer (x, row), m);
    }
    // The column pass runs over the full height, so the corners are faded by both passes.
    for (int i = 0; i < n; ++i)
    {
        const auto m = (std::uint32_t) (1 + (int) std::floor (255.0f * smoothStep (((float) i + 0.5f) / (float) n)));
        for (const auto column : { i, w - 1 - i })
            for (int y = 0; y < h; ++y)
                scale (data.getPixelPointer (column, y), m);
    }
}
} // namespace ui_core
