/*
 * Draws a rounded plot panel in three layers: a cached background of fill and grid, one or two
 * beam traces with optional glow, and an always-on-top bezel child that adds the inner shadow and
 * the corner mask. Content arrives either as XY points (setPoints) or as two sample streams drawn
 * against time (setScopeSignals). Each change bumps `generation`, so the next paint rebuilds the
 * screen-space paths once and the beam layers are handed the new value. Paints are scheduled
 * through a vblank attachment and throttled by how long the last paint took. Resizing and style
 * changes only mark the background and bezel images stale; they are rebuilt lazily at the
 * display's physical scale.
 */
#include "ui_core/WaveformVisualizer.h"

#include "ui_core/DesignTokens.h"
#include "ui_core/LayerBlit.h"
#include "ui_core/ThemeColours.h"

#include <cmath>

namespace ui_core
{
namespace
{
float physicalScale (juce::Graphics& g)
{
    // Clamped to at least 1, so cached layers never hold fewer pixels than the component has
    // logical units.
    return juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
}

// Allocates a cleared, software-backed ARGB image at the physical size; a 300x200 component at
// scale 1.5 gets a 450x300 image.
juce::Image makeLayerImage (int width, int height, float scale)
{
    return juce::Image (juce::Image::ARGB, juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale), true,
                        juce::SoftwareImageType());
}
} // namespace

WaveformVisualizer::BezelOverlay::BezelOverlay (WaveformVisualizer& o) : owner (o) {}
WaveformVisualizer::BezelOverlay::~BezelOverlay() = default;
// Being an always-on-top child, the overlay paints after the visualizer's own paint, so the shadow
// and mask cover the trace.
void WaveformVisualizer::BezelOverlay::paint (juce::Graphics& g) { owner.paintBezel (g); }

WaveformVisualizer::WaveformVisualizer()
    : primaryGlow (std::make_unique<GlowLayer>()), secondaryGlow (std::make_unique<GlowLayer>())
{
    // The bezel ignores clicks so every pointer event reaches the visualizer and its forwarding
    // handlers below.
    bezel.setAlwaysOnTop (true);
    bezel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (bezel);
    layout();
}

WaveformVisualizer::~WaveformVisualizer() = default;

// Passes each pointer event, tagged with its kind, to onMouseEvent when one is set; the visualizer
// handles no pointer input itself.
void WaveformVisualizer::forward (const juce::MouseEvent& e, const char* kind)
{
    if (onMouseEvent)
        onMouseEvent (e, kind);
}

void WaveformVisualizer::mouseMove (const juce::MouseEvent& e) { forward (e, "mouseMove"); }
void WaveformVisualizer::mouseExit (const juce::MouseEvent& e) { forward (e, "mouseExit"); }
void WaveformVisualizer::mouseDown (const juce::MouseEvent& e) { forward (e, "mouseDown"); }
void WaveformVisualizer::mouseDrag (const juce::MouseEvent& e) { forward (e, "mouseDrag"); }
void WaveformVisualizer::mouseUp (const juce::MouseEvent& e) { forward (e, "mouseUp"); }
void WaveformVisualizer::mouseDoubleClick (const juce::MouseEvent& e) { forward (e, "mouseDoubleClick"); }

// contentArea is the component minus the margins; plotArea is inset from it by the corner radius,
// capped at half the smaller side so it cannot invert. A 200x100 component with margins 8/8/0/0
// and radius 6 gives content 8,0,184,100, inset min(50,6)=6 and plot 14,6,172,88.
void WaveformVisualizer::layout()
{
    contentArea = { style.marginLeft, style.marginTop, (float) getWidth() - style.marginLeft - style.marginRight,
                    (float) getHeight() - style.marginTop - style.marginBottom };
    const auto inset = juce::jmin (juce::jmin (contentArea.getWidth(), contentArea.getHeight()) * 0.5f, juce::jmax (style.cornerRadius, 0.0f));
    plotArea = { contentArea.getX() + inset, contentArea.getY() + inset, juce::jmax (0.0f, contentArea.getWidth() - 2.0f * inset),
                 juce::jmax (0.0f, contentArea.getHeight() - 2.0f * inset) };
}

// Only flags the caches; the images are rebuilt on the next paint that needs them.
void WaveformVisualizer::invalidateCaches()
{
    backgroundValid = false;
    bezelValid = false;
}

void WaveformVisualizer::resized()
{
    layout();
    // A new size moves plotArea, so the paths must be rebuilt in screen space before the next
    // draw.
    ++generation;
    // The bezel overlay always covers the whole component, margins included.
    bezel.setBounds (0, 0, getWidth(), getHeight());
    invalidateCaches();
}

// Maps [-1,1] on both axes onto plotArea with y pointing up. With plot 14,6,172,88, (0, 0.5) gives
// ux 0.5 → x 100 and uy 0.75 → y 6 + 0.25*88 = 28.
juce::Point<float> WaveformVisualizer::toScreen (double x, double y) const noexcept
{
    const auto ux = (x + 1.0) * 0.5, uy = (y + 1.0) * 0.5;
    return { (float) (plotArea.getX() + ux * plotArea.getWidth()), (float) (plotArea.getY() + (1.0 - uy) * plotArea.getHeight()) };
}

void WaveformVisualizer::giveGlowFrames()
{
    // Each glow layer gets 30 frames; paint keeps scheduling frames while either count is
    // positive.
    primaryGlow->framesRemaining = 30;
    secondaryGlow->framesRemaining = 30;
}

int WaveformVisualizer::glowFramesRemaining() const noexcept
{
    return juce::jmax (primaryGlow->framesRemaining, secondaryGlow->framesRemaining);
}

// The common path for any change in data, style or mode: invalidates the paths, restarts the glow
// frames, schedules a throttled paint and notifies the listener.
void WaveformVisualizer::contentChanged()
{
    ++generation;
    giveGlowFrames();
    requestPaint();
    if (onContentChanged)
        onContentChanged();
}

void WaveformVisualizer::setStyle (const Style& newStyle)
{
    if (newStyle == style)
        return;
    style = newStyle;
    // The background fills the panel and the corner mask everything around
    // it: the editor need not paint what lies beneath.
    setOpaque (style.cornerMaskEnabled && style.cornerMaskColour.isOpaque() && style.backgroundColour.isOpaque());
    // Margins and corner radius may have changed, which moves both areas and stales both cached
    // images.
    layout();
    invalidateCaches();
    contentChanged();
}

void WaveformVisualizer::setPoints (std::vector<std::pair<double, double>> newPoints)
{
    // hasPoints is never reset, so these points are drawn again after clearScopeSignals returns to
    // XY mode.
    points = std::move (newPoints);
    hasPoints = true;
    scopeMode = false;
    contentChanged();
}

void WaveformVisualizer::setScopeSignals (std::vector<float> x, std::vector<float> y)
{
    // Lengths are not checked here; paintScope draws nothing unless both streams hold the same
    // number of samples, at least two.
    scopeX = std::move (x);
    scopeY = std::move (y);
    scopeMode = true;
    contentChanged();
}

void WaveformVisualizer::clearScopeSignals()
{
    scopeX.clear();
    scopeY.clear();
    scopeMode = false;
    // The traces are cleared as well, so nothing from the scope is drawn before the XY path is
    // rebuilt.
    primaryTrace.clear();
    secondaryTrace.clear();
    contentChanged();
}

void WaveformVisualizer::setGridStrength (float multiplier)
{
    if (juce::exactlyEqual (multiplier, gridStrength))
        return;
    // Grid strength only scales the grid's alpha in the background cache, so the paths are kept
    // and repaint is called directly, bypassing the vblank throttle.
    gridStrength = multiplier;
    backgroundValid = false;
    repaint();
}

void WaveformVisualizer::setScatterMode (bool shouldScatter)
{
    if (shouldScatter == scatterMode)
        return;
    scatterMode = shouldScatter;
    // Both glow layers are reset, and contentChanged bumps generation so the trace is rebuilt as
    // separate dots or as one polyline.
    primaryGlow->reset();
    secondaryGlow->reset();
    contentChanged();
}

void WaveformVisualizer::requestPaint()
{
    repaintRequested = true;
    // The attachment is created on the first request and kept; it then fires on every display
    // refresh, and displayRefreshed returns at once unless a paint is pending.
    if (vblank == nullptr)
        vblank = std::make_unique<juce::VBlankAttachment> (this, [this] { displayRefreshed(); });
}

void WaveformVisualizer::displayRefreshed()
{
    if (! repaintRequested)
        return;
    // A frame that takes longer to draw than the display's period (a cloud of
    // 128k noise pairs, drawn in software) waits as long again before the
    // next: the message thread stays free half the time for keys, pointer and
    // menus, which otherwise queue behind frame after frame.
    const auto now = millisecondClock();
    // The gap is the larger of 16 ms and twice the last paint time: a 5 ms paint waits 16 ms, a 20
    // ms paint waits 40 ms from the previous dispatch.
    if (now - lastRepaintMs < juce::jmax (16.0, 2.0 * lastPaintMs))
        return;
    lastRepaintMs = now;
    // The request is cleared only when a repaint is actually dispatched, so a throttled request is
    // retried on a later refresh.
    repaintRequested = false;
    repaint();
    if (onRepaintDispatched)
        onRepaintDispatched();
}

void WaveformVisualizer::paint (juce::Graphics& g)
{
    const auto started = millisecondClock();
    paintBackground (g);
    if (scopeMode)
        paintScope (g);
    else
        paintTrace (g);
    // Only the background and trace are timed; this duration feeds the throttle in
    // displayRefreshed.
    lastPaintMs = millisecondClock() - started;

    // While glow is on and either layer still has frames, another paint is scheduled, so the plot
    // keeps repainting after the content stops changing.
    if (style.glowEnabled && (primaryGlow->framesRemaining > 0 || secondaryGlow->framesRemaining > 0))
        requestPaint();
}

void WaveformVisualizer::paintBackground (juce::Graphics& g)
{
    const auto scale = physicalScale (g);
    // Rebuilt when invalidated or when the scale moves by 0.01 or more, as when the window moves
    // to a display of different density.
    if (! backgroundValid || std::abs (backgroundScale - scale) >= 0.01f)
    {
        if (getWidth() < 1 || getHeight() < 1)
        {
            // An empty component leaves no image, yet is marked valid so it is not retried until
            // the caches are invalidated again.
            backgroundImage = {};
        }
        else
        {
            backgroundImage = makeLayerImage (getWidth(), getHeight(), scale);
            juce::Graphics ig (backgroundImage);
            ig.addTransform (juce::AffineTransform::scale (scale));
            drawBackgroundInto (ig);
            backgroundScale = scale;
        }
        backgroundValid = true;
    }

    if (backgroundImage.isValid() && ! g.isClipEmpty())
        drawCachedBackground (g);
}

// Setting this false makes every paint blit the whole cached background instead of filling its
// middle.
bool WaveformVisualizer::fastBackground = true;

// The cached image inside the rounded panel, clear of its antialiased edge, is
// the opaque background colour with the grid lines blended over it. Filling
// that middle with the colour, blending the same lines over it in the same
// order and blitting the image only over the border gives the same pixels as
// blitting it all, for far less work.
void WaveformVisualizer::drawCachedBackground (juce::Graphics& g)
{
    // Shrinking by radius plus one and rounding inward to whole pixels keeps the middle clear of
    // the rounded corners and their antialiased edge. Content 8,0,184,100 with radius 6 gives a
    // middle from 15,7 to 185,93.
    const auto inner = contentArea.reduced (juce::jmax (style.cornerRadius, 0.0f) + 1.0f);
    const juce::Rectangle<int> middle = juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (inner.getX()), (int) std::ceil (inner.getY()),
                                                                                   (int) std::floor (inner.getRight()), (int) std::floor (inner.getBottom()));
    const auto wholeImage = juce::AffineTransform::scale (1.0f / backgroundScale);
    // Falls back to the whole image when the image pixels do not map one to one onto the
    // component's, when there is no middle, or when a translucent background would not match the
    // blend stored in the cache.
    if (! fastBackground || ! juce::exactlyEqual (backgroundScale, 1.0f) || middle.isEmpty() || ! style.backgroundColour.isOpaque())
    {
        g.drawImageTransformed (backgroundImage, wholeImage);
        return;
    }

    g.setColour (style.backgroundColour);
    g.fillRect (middle);

    // gridLines holds the lines drawGrid drew, in drawing order with their final colours, so
    // redrawing them clipped to the middle reproduces the cached pixels.
    for (const auto& line : gridLines)
    {
        g.setColour (line.colour);
        g.fillRect (line.area.getIntersection (middle).toFloat());
    }

    // The border is the component minus the middle; only that region is copied from the cache.
    juce::RectangleList<int> border (getLocalBounds());
    border.subtract (middle);
    blitRegion (g, backgroundImage, border);
}

void WaveformVisualizer::drawBackgroundInto (juce::Graphics& g)
{
    // Cleared here too so that with the grid disabled no stale lines are drawn by the fast path.
    gridLines.clear();
    g.setColour (style.backgroundColour);
    if (style.cornerRadius > 0.0f)
        g.fillRoundedRectangle (contentArea, style.cornerRadius);
    else
        g.fillRect (contentArea);

    if (style.gridEnabled)
        drawGrid (g);
}

void WaveformVisualizer::drawGrid (juce::Graphics& g)
{
    gridLines.clear();
    if (gridStep <= 0.0)
        return;

    juce::Graphics::ScopedSaveState saved (g);
    if (style.cornerRadius > 0.0f)
    {
        juce::Path clip;
        clip.addRoundedRectangle (contentArea, style.cornerRadius);
        // Clipped to the rounded panel so lines do not cross the corners.
        g.reduceClipRegion (clip);
    }

    auto lineColour = [this] (double c, int i)
    {
        if (std::abs (c - 0.5) < 0.001)
            return withAlphaLevel (style.gridCentreColour, juce::jmin (style.gridCentreLevel * gridStrength, 1.0f));
        if (style.gridMajorEvery > 0 && i != 0 && std::abs (i) % style.gridMajorEvery == 0)
            return withAlphaLevel (style.gridMajorColour, juce::jmin (style.gridMajorLevel * gridStrength, 1.0f));
        return withAlphaLevel (style.gridMinorColour, juce::jmin (style.gridMinorLevel * gridStrength, 1.0f));
    };

    for (const bool vertical : { true, false })
    {
        double c = 0.0;
        auto i = -(int) std::lround ((0.5 - c) / gridStep);
        for (int drawn = 0; c <= 1.0 && drawn < 100; c += gridStep, ++i)
        {
            if (c < 0.0 || std::abs (c) < 0.001 || std::abs (c - 1.0) < 0.001)
                continue;
            const auto colour = lineColour (c, i);
            g.setColour (colour);
            if (vertical)
            {
                // Truncated to a whole pixel column; the line spans the content height, margins of
                // the plot included.
                const auto x = (int) (plotArea.getX() + c * plotArea.getWidth());
                const juce::Rectangle<float> line ((float) x, contentArea.getY(), 1.0f, contentArea.getHeight());
                if (contentArea.getHeight() > 0.0f)
                    g.fillRect (line);
                gridLines.add ({ line.getSmallestIntegerContainer(), colour });
            }
            else
            {
                // c is flipped so it grows upward, matching toScreen.
                const auto y = (int) (plotArea.getY() + (1.0 - c) * plotArea.getHeight());
                const juce::Rectangle<float> line (contentArea.getX(), (float) y, contentArea.getWidth(), 1.0f);
                if (contentArea.getWidth() > 0.0f)
                    g.fillRect (line);
                gridLines.add ({ line.getSmallestIntegerContainer(), colour });
            }
            ++drawn;
        }
    }
}

void WaveformVisualizer::drawBeam (juce::Graphics& g, BeamLayer& beam, GlowLayer& glow, const juce::Path& path, const BeamLayer::Look& look)
{
    // The beam is given the generation, the component bounds and the physical scale along with the
    // path and look.
    beam.trace (path, generation, getLocalBounds(), physicalScale (g), look);
    // The glow is drawn before the beam is composited, so the sharp core sits on top of its halo.
    if (style.glowEnabled)
        glow.render (g, beam, plotArea);
    beam.composite (g);
}

void WaveformVisualizer::buildTracePath()
{
    primaryTrace.clear();
    // Fewer than two points leave the path empty, and paintTrace then draws nothing.
    if (! hasPoints || points.size() < 2)
        return;

    // Reserves room for about 6 path entries per point in scatter mode and 3 otherwise.
    primaryTrace.preallocateSpace ((int) points.size() * (scatterMode ? 6 : 3));
    bool first = true;
    for (const auto& [x, y] : points)
    {
        // Non-finite points are skipped; in polyline mode the line joins the finite points on
        // either side of a gap.
        if (! (std::isfinite (x) && std::isfinite (y)))
            continue;
        const auto p = toScreen (x, y);
        if (scatterMode)
        {
            primaryTrace.startNewSubPath (p);
            // Each point becomes its own 0.01 px subpath, which a round-capped stroke draws as a
            // dot.
            primaryTrace.lineTo (p.x + 0.01f, p.y);
        }
        else if (first)
        {
            primaryTrace.startNewSubPath (p);
        }
        else
        {
            primaryTrace.lineTo (p);
        }
        first = false;
    }
}

void WaveformVisualizer::paintTrace (juce::Graphics& g)
{
    // The scope's layer is idle here; frames it was given would otherwise keep
    // the plot repainting at the display rate forever.
    secondaryGlow->framesRemaining = 0;
    if (pathsGeneration != generation)
    {
        buildTracePath();
        pathsGeneration = generation;
    }
    if (primaryTrace.isEmpty())
        return;

    // Without glow the beam draws at the trace's thickness and colour; with glow, the glow layer
    // takes those and the beam draws the thinner core.
    if (! style.glowEnabled)
    {
        drawBeam (g, primaryBeam, *primaryGlow, primaryTrace, { style.traceThickness, style.traceColour, getBeamFullStep() });
        return;
    }

    primaryGlow->configure (style.traceColour, style.traceThickness, style.glowIntensity, style.glowSpread, style.glowSpreadScale, 1.0f);
    drawBeam (g, primaryBeam, *primaryGlow, primaryTrace, { style.coreThickness, style.coreColour, getBeamFullStep() });
}

// Decimates to about four samples per pixel of plot width: stride e = n / columns, at least 1.
// With 48000 samples over a 600 px plot, columns is 2400 and e is 20, giving indices 0..47980;
// since 47999 % 20 is 19, a final segment reaches the right edge at the last sample. Samples are
// clamped to [-1,1], with 0 at mid-height.
void WaveformVisualizer::buildScopePath (juce::Path& path, const std::vector<float>& samples) const
{
    path.clear();
    const auto n = (int) samples.size();
    const auto columns = (int) (plotArea.getWidth() * 4.0f);
    const auto d = columns >= 3 ? columns : 2;
    auto e = n / d;
    if (e < 2)
        e = 1;

    auto yOf = [this] (float sample)
    {
        return plotArea.getY() + plotArea.getHeight() / 2.0f - juce::jlimit (-1.0f, 1.0f, sample) * plotArea.getHeight() / 2.0f;
    };

    path.preallocateSpace ((n / e + 2) * 3);
    for (int index = 0; index < n; index += e)
    {
        const juce::Point<float> p (plotArea.getX() + (float) index / (float) (n - 1) * plotArea.getWidth(), yOf (samples[(size_t) index]));
        if (index == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }
    if ((n - 1) % e != 0)
        path.lineTo (plotArea.getRight(), yOf (samples[(size_t) n - 1]));
}

void WaveformVisualizer::paintScope (juce::Graphics& g)
{
    // Unequal or too-short streams clear both paths and draw nothing.
    if (scopeX.size() < 2 || scopeY.size() != scopeX.size())
    {
        primaryTrace.clear();
        secondaryTrace.clear();
        return;
    }
    if (pathsGeneration != generation)
    {
        // Y is built into the secondary trace and drawn first, so the primary (X) trace lies over
        // it.
        buildScopePath (secondaryTrace, scopeY);
        buildScopePath (primaryTrace, scopeX);
        pathsGeneration = generation;
    }

    if (! style.glowEnabled)
    {
        drawBeam (g, secondaryBeam, *secondaryGlow, secondaryTrace,
                  { style.secondaryThickness, withAlphaLevel (style.secondaryColour, style.secondaryAlpha) });
        drawBeam (g, primaryBeam, *primaryGlow, primaryTrace, { style.traceThickness, style.traceColour });
        return;
    }

    secondaryGlow->configure (style.secondaryColour, style.secondaryThickness, style.glowIntensity, style.glowSpread,
                              style.glowSpreadScale, style.secondaryAlpha);
    drawBeam (g, secondaryBeam, *secondaryGlow, secondaryTrace,
              { style.secondaryThickness, withAlphaLevel (style.secondaryCoreColour, style.secondaryAlpha) });

    primaryGlow->configure (style.traceColour, style.traceThickness, style.glowIntensity, style.glowSpread, style.glowSpreadScale, 1.0f);
    drawBeam (g, primaryBeam, *primaryGlow, primaryTrace, { style.coreThickness, style.coreColour });
}

void WaveformVisualizer::paintBezel (juce::Graphics& g)
{
    if (! style.innerShadowEnabled && ! style.cornerMaskEnabled)
        return;

    const auto scale = physicalScale (g);
    // Rebuilt under the same conditions as the background cache, with the shadow drawn before the
    // mask so the mask covers it.
    if (! bezelValid || std::abs (bezelScale - scale) >= 0.01f)
    {
        if (getWidth() < 1 || getHeight() < 1)
        {
            bezelImage = {};
        }
        else
        {
            bezelImage = makeLayerImage (getWidth(), getHeight(), scale);
            juce::Graphics ig (bezelImage);
            ig.addTransform (juce::AffineTransform::scale (scale));
            if (style.innerShadowEnabled)
                drawInnerShadow (ig);
            if (style.cornerMaskEnabled)
                drawCornerMask (ig);
            bezelScale = scale;
        }
        bezelValid = true;
    }

    if (! bezelImage.isValid() || g.isClipEmpty())
        return;

    // Inside the panel, clear of the shadow and the rounded corners, the bezel
    // image is fully transparent: compositing it there would only cost time.
    const auto clearance = juce::jmax (style.innerShadowEnabled ? style.innerShadowDepth : 0.0f, style.cornerRadius) + 1.0f;
    // Example: depth 6 and radius 6 give clearance 7, so content 8,0,184,100 becomes 15,7,170,86,
    // then 16,8,168,84 after the extra one-pixel shrink.
    const auto clear = contentArea.reduced (clearance).getSmallestIntegerContainer().reduced (1);
    // At a non-unit scale the whole image is drawn with the clear rectangle excluded from the
    // clip; at scale 1 only the shaded region is blitted.
    if (! juce::exactlyEqual (bezelScale, 1.0f))
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.excludeClipRegion (clear);
        if (! g.isClipEmpty())
            g.drawImageTransformed (bezelImage, juce::AffineTransform::scale (1.0f / bezelScale));
        return;
    }

    juce::RectangleList<int> shaded (getLocalBounds());
    shaded.subtract (clear);
    blitRegion (g, bezelImage, shaded);
}

// Shades inward from the panel edge with the background colour, strongest at the edge and eased by
// smoothStep to nothing at depth. Four linear bands run between corner squares of size m, and each
// corner square takes a radial gradient centred bigR in from its corner. Depth is capped at half
// the smaller side, and a depth under 1 px or a non-positive strength draws nothing.
void WaveformVisualizer::drawInnerShadow (juce::Graphics& g)
{
    const auto x = contentArea.getX(), y = contentArea.getY(), w = contentArea.getWidth(), h = contentArea.getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;
    const auto half = juce::jmin (w, h) * 0.5f;
    const auto depth = juce::jmin (half, style.innerShadowDepth);
    const auto strength = style.innerShadowStrength;
    if (depth < 1.0f || strength <= 0.0f)
        return;

    const auto r = juce::jmax (0.0f, juce::jmin (half, style.cornerRadius));
    const auto m = juce::jmax (depth, r);
    // With square corners the radial centre lies m in from each corner, so the corner gradient
    // meets the bands.
    const auto bigR = r > 0.0f ? r : m;

    juce::Graphics::ScopedSaveState saved (g);
    if (r > 0.0f)
    {
        juce::Path clip;
        clip.addRoundedRectangle (contentArea, r);
        // The clip keeps the shadow inside the rounded outline.
        g.reduceClipRegion (clip);
    }

    auto shade = [&] (float t) { return withAlphaLevel (style.backgroundColour, (1.0f - smoothStep (t)) * strength); };

    auto band = [&] (juce::Rectangle<float> area, juce::Point<float> from, juce::Point<float> to)
    {
        if (area.isEmpty())
            return;
        juce::ColourGradient gradient (shade (0.0f), from, shade (1.0f), to, false);
        for (int i = 1; i <= 7; ++i)
            gradient.addColour (i / 8.0, shade ((float) i / 8.0f));
        g.setGradientFill (gradient);
        g.fillRect (area);
    };

    band ({ x + m, y, w - 2 * m, depth }, { 0, y }, { 0, y + depth });
    band ({ x + m, y + h - depth, w - 2 * m, depth }, { 0, y + h }, { 0, y + h - depth });
    band ({ x, y + m, depth, h - 2 * m }, { x, 0 }, { x + depth, 0 });
    band ({ x + w - depth, y + m, depth, h - 2 * m }, { x + w, 0 }, { x + w - depth, 0 });

    auto corner = [&] (juce::Rectangle<float> square, juce::Point<float> centre)
    {
        juce::ColourGradient gradient (withAlphaLevel (style.backgroundColour, 0.0f), centre, withAlphaLevel (style.backgroundColour, strength),
                                       centre.translated (bigR, 0.0f), true);
        // When the radius exceeds the depth, the inner part of the radial gradient stays
        // transparent out to (bigR - depth) / bigR.
        if (bigR > depth)
            gradient.addColour ((bigR - depth) / bigR, withAlphaLevel (style.backgroundColour, 0.0f));
        for (int i = 1; i <= 7; ++i)
        {
            // Stops are spread over the outer depth of the radius; with depth equal to bigR they
            // fall at i/8 and mirror the linear bands.
            const auto position = juce::jlimit (0.001f, 0.999f, 1.0f - (1.0f - (float) i / 8.0f) * depth / bigR);
            gradient.addColour (position, shade (1.0f - (float) i / 8.0f));
        }
        g.setGradientFill (gradient);
        g.fillRect (square);
    };

    corner ({ x, y, m, m }, { x + bigR, y + bigR });
    corner ({ x + w - m, y, m, m }, { x + w - bigR, y + bigR });
    corner ({ x, y + h - m, m, m }, { x + bigR, y + h - bigR });
    corner ({ x + w - m, y + h - m, m, m }, { x + w - bigR, y + h - bigR });
}

// Adds the whole component and the panel shape to one path and fills it even-odd, so only the
// margins and the areas outside the rounded corners are painted.
void WaveformVisualizer::drawCornerMask (juce::Graphics& g)
{
    juce::Path mask;
    mask.addRectangle (getLocalBounds().toFloat());
    if (style.cornerRadius > 0.0f)
        mask.addRoundedRectangle (contentArea, style.cornerRadius);
    else
        mask.addRectangle (contentArea);
    mask.setUsingNonZeroWinding (false);
    if (! mask.isEmpty())
    {
        g.setColour (style.cornerMaskColour);
        g.fillPath (mask);
    }
}

// Reads the theme when called, so a style built earlier keeps its colours and glow settings after
// the theme changes; the shadow depth follows the corner radius.
WaveformVisualizer::Style defaultVisualizerStyle()
{
    WaveformVisualizer::Style s;
    s.backgroundColour = neutralColour (0);
    s.traceColour = primaryColour (6);
    s.traceThickness = 2.0f;
    s.glowEnabled = getTheme().glowEnabled;
    s.glowIntensity = getTheme().glowIntensity;
    s.glowSpreadScale = 1.0f;
    s.glowSpread = 24.0f;
    s.coreColour = primaryColour (10);
    s.coreThickness = 1.0f;
    s.secondaryColour = secondaryColour (7);
    s.secondaryCoreColour = secondaryColour (10);
    s.secondaryThickness = 1.75f;
    s.secondaryAlpha = 0.7f;
    s.marginLeft = 8.0f;
    s.marginRight = 8.0f;
    s.marginTop = 0.0f;
    s.marginBottom = 0.0f;
    s.gridEnabled = true;
    s.gridMinorColour = neutralColour (4);
    s.gridMinorLevel = 0.05f;
    s.gridMajorEvery = 2;
    s.gridMajorColour = neutralColour (4);
    s.gridMajorLevel = 0.1f;
    s.gridCentreColour = neutralColour (4);
    s.gridCentreLevel = 0.15f;
    s.cornerRadius = 6.0f;
    s.cornerMaskEnabled = true;
    s.cornerMaskColour = palette()[1];
    s.innerShadowEnabled = true;
    s.innerShadowDepth = s.cornerRadius;
    s.innerShadowStrength = 1.0f;
    return s;
}
} // namespace ui_core
