#include "ui_core/GlowLayer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ui_core
{

void GlowLayer::configure (juce::Colour newColour, float newThickness, float newIntensity, float newSpread,
                           float newSpreadScale, float newAlphaFactor)
{
    if (! juce::exactlyEqual (newThickness, thickness) || ! juce::exactlyEqual (newSpread, spread)
        || ! juce::exactlyEqual (newSpreadScale, spreadScale))
        framesRemaining = 30;

    changed = changed || newColour != colour || ! juce::exactlyEqual (newThickness, thickness) || ! juce::exactlyEqual (newIntensity, intensity)
              || ! juce::exactlyEqual (newSpread, spread) || ! juce::exactlyEqual (newSpreadScale, spreadScale)
              || ! juce::exactlyEqual (newAlphaFactor, alphaFactor);
    colour = newColour;
    thickness = newThickness;
    intensity = newIntensity;
    spread = newSpread;
    spreadScale = newSpreadScale;
    alphaFactor = newAlphaFactor;
}

float GlowLayer::getPenWidth() const noexcept
{
    const auto strength = juce::jmax (alphaFactor * intensity, 0.01f);
    return (strength * 0.8f + 0.8f) * thickness;
}

void GlowLayer::reset()
{
    litBlocks.reset();
    image = {};
    destArea = {};
    light.clear();
    builtFrom = 0;
    changed = true;
    framesRemaining = 0;
}

void GlowLayer::render (juce::Graphics& g, const BeamLayer& core, juce::Rectangle<float> area)
{
    if (! core.getImage().isValid())
        return;

    juce::Graphics::ScopedSaveState saved (g);

    const auto pad = thickness * (spread * spreadScale + 1.0f);
    const auto w = juce::jmax (1, (int) std::ceil (juce::jmax (0.0f, area.getWidth() + 2.0f * pad) * 0.5f));
    const auto h = juce::jmax (1, (int) std::ceil (juce::jmax (0.0f, area.getHeight() + 2.0f * pad) * 0.5f));
    const juce::Rectangle<float> destination (area.getX() - pad, area.getY() - pad, 2.0f * (float) w, 2.0f * (float) h);

    if (! image.isValid() || image.getWidth() != w || image.getHeight() != h || destArea != destination)
    {
        image = juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        destArea = destination;
        litBlocks.reset();
        changed = true;
    }

    const auto level = juce::jlimit (2, 31, (int) std::floor (thickness + 0.001f));
    if (level != blurLevel)
    {
        if (blurLevel != 0)
            framesRemaining = 30;
        blurLevel = level;
        changed = true;
    }

    if (changed || builtFrom != core.getVersion())
    {
        gather (core);
        blurInto (image);
        builtFrom = core.getVersion();
        changed = false;
    }

    // Most of the halo is transparent; compositing only its lit blocks gives
    // the same pixels for a fraction of the work on a large plot.
    if (g.reduceClipRegion (litBlocks.spans (destArea)))
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImageTransformed (image, juce::AffineTransform::scale (destArea.getWidth() / (float) w, destArea.getHeight() / (float) h)
                                           .translated (destArea.getX(), destArea.getY()));
    }

    if (framesRemaining > 0)
        --framesRemaining;
}

// Each half-resolution pixel gathers the light of the core pixels inside it,
// scaled so that a core line gives as much light as a line of the halo's pen
// width: the halo keeps the weight it had when it was stroked wider. Only a
// brightly lit phosphor blooms: a core pixel under half strength gives light
// in proportion to its strength again, so a haze of faint chords barely
// glows, while a line's anti-aliased edge (its two pixels share at least
// half) loses at most an eighth.
void GlowLayer::gather (const BeamLayer& core)
{
    const auto w = image.getWidth(), h = image.getHeight();
    light.assign ((size_t) w * (size_t) h, 0.0f);
    lightFirst.assign ((size_t) h, w);
    lightLast.assign ((size_t) h, -1);

    const auto& source = core.getImage();
    const auto scale = core.getScale();
    // Strength is measured against the core's own alpha: a core drawn
    // translucent glows as the opaque pen that drew the halo did.
    const auto full = (float) juce::jmax (1, (int) core.getLook().colour.getAlpha());
    const auto gain = getPenWidth() / (juce::jmax (core.getLook().width, 0.01f) * 4.0f * scale * scale * full);
    std::array<float, 256> bloom;
    for (size_t a = 0; a < bloom.size(); ++a)
        bloom[a] = (float) a * gain * juce::jmin (1.0f, 2.0f * (float) a / full);
    auto halfOf = [scale] (int pixel, float origin) { return (int) std::floor ((((float) pixel + 0.5f) / scale - origin) * 0.5f); };

    std::vector<int> halfColumn ((size_t) source.getWidth());
    for (int x = 0; x < source.getWidth(); ++x)
        halfColumn[(size_t) x] = halfOf (x, destArea.getX());

    const juce::Image::BitmapData data (source, juce::Image::BitmapData::readOnly);
    const auto& lit = core.getLitBlocks();
    constexpr auto block = LitBlockMap::block;
    for (int row = 0; row < lit.blockRows(); ++row)
        for (int y = row * block; y < juce::jmin (data.height, (row + 1) * block); ++y)
        {
            const auto hy = halfOf (y, destArea.getY());
            if (hy < 0 || hy >= h)
                continue;
            const auto* pixels = reinterpret_cast<const juce::PixelARGB*> (data.getLinePointer (y));
            auto* out = light.data() + (size_t) hy * (size_t) w;
            auto first = lightFirst[(size_t) hy], last = lightLast[(size_t) hy];
            for (int b = 0; b < lit.blockColumns(); ++b)
            {
                if (! lit.isLit (b, row))
                    continue;
                for (int x = b * block; x < juce::jmin (data.width, (b + 1) * block); ++x)
                {
                    const auto hx = halfColumn[(size_t) x];
                    const auto alpha = pixels[x].getAlpha();
                    if (hx < 0 || hx >= w || alpha == 0)
                        continue;
                    out[hx] += bloom[alpha];
                    first = juce::jmin (first, hx);
                    last = juce::jmax (last, hx);
                }
            }
            lightFirst[(size_t) hy] = first;
            lightLast[(size_t) hy] = last;
        }
}

// A triangle of radius r, along the rows and then down the columns, one
// output row at a time from the 2r + 1 row-blurred rows around it, kept in a
// small ring: the buffers stay in the cache whatever the plot's size, and the
// loops over a row carry no sum, so they run several pixels at a time. Each
// row is blurred only across the reach of its light (a curve crosses most
// rows in one short stretch), and rows with no light near them cost a fill.
void GlowLayer::blurInto (juce::Image& target)
{
    const auto w = target.getWidth(), h = target.getHeight();
    const auto r = blurLevel, taps = 2 * r + 1;
    padded.assign ((size_t) (w + 2 * r), 0.0f);
    ring.assign ((size_t) taps * (size_t) w, 0.0f);
    ringFirst.assign ((size_t) taps, 0);
    ringLast.assign ((size_t) taps, -1);
    column.resize ((size_t) w);
    auto slot = [taps] (int y) { return (size_t) (((y % taps) + taps) % taps); };
    auto blurRow = [&] (int y)
    {
        const auto s = slot (y);
        ringLast[s] = -1;
        if (y < 0 || y >= h || lightLast[(size_t) y] < 0)
            return;
        const auto first = juce::jmax (0, lightFirst[(size_t) y] - r), last = juce::jmin (w - 1, lightLast[(size_t) y] + r);
        ringFirst[s] = first;
        ringLast[s] = last;
        // The light reaching [first, last]; beyond the image the padding stays zero.
        const auto* in = light.data() + (size_t) y * (size_t) w;
        const auto from = juce::jmax (0, first - r), to = juce::jmin (w - 1, last + r);
        std::copy (in + from, in + to + 1, padded.begin() + from + r);
        auto* out = ring.data() + s * (size_t) w;
        std::fill (out + first, out + last + 1, 0.0f);
        for (int k = -r; k <= r; ++k)
        {
            const auto weight = (float) (r + 1 - std::abs (k));
            const auto* shifted = padded.data() + r + k;
            for (int x = first; x <= last; ++x)
                out[x] += weight * shifted[x];
        }
    };
    for (int y = -r; y < r; ++y)
        blurRow (y);

    // The last step or two above nothing cannot be seen, but would make the
    // whole faint haze around broadband material count as lit, to be
    // composited pixel by pixel.
    std::array<juce::PixelARGB, 256> shade;
    for (size_t a = 0; a < shade.size(); ++a)
        shade[a] = colour.withAlpha ((juce::uint8) (a < 3 ? 0 : a)).getPixelARGB();
    const auto norm = 255.0f / (float) ((r + 1) * (r + 1) * (r + 1) * (r + 1));

    // The lit blocks are marked as the rows are written, sparing a scan.
    litBlocks.prepare (w, h);
    juce::Image::BitmapData data (target, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
    {
        blurRow (y + r);
        auto* pixels = reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (y));
        auto first = w, last = -1;
        for (int k = -r; k <= r; ++k)
        {
            const auto s = slot (y + k);
            first = juce::jmin (first, ringLast[s] < 0 ? w : ringFirst[s]);
            last = juce::jmax (last, ringLast[s]);
        }
        std::fill (pixels, pixels + w, shade[0]);
        if (last < first)
            continue;
        std::fill (column.begin() + first, column.begin() + last + 1, 0.0f);
        for (int k = -r; k <= r; ++k)
        {
            const auto s = slot (y + k);
            if (ringLast[s] < 0)
                continue;
            const auto weight = (float) (r + 1 - std::abs (k));
            const auto* row = ring.data() + s * (size_t) w;
            for (int x = ringFirst[s]; x <= ringLast[s]; ++x)
                column[(size_t) x] += weight * row[x];
        }
        int runStart = -1;
        for (int x = first; x <= last; ++x)
        {
            const auto level = (size_t) juce::jlimit (0, 255, (int) (column[(size_t) x] * norm + 0.5f));
            pixels[x] = shade[level];
            const auto shows = shade[level].getNativeARGB() != 0;
            if (shows && runStart < 0)
                runStart = x;
            else if (! shows && runStart >= 0)
            {
                litBlocks.mark (y, runStart, x - 1);
                runStart = -1;
            }
        }
        if (runStart >= 0)
            litBlocks.mark (y, runStart, last);
    }
}
} // namespace ui_core
