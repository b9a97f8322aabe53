/*
 * Checks the stack blur and the glow layer built on it by rendering small software images and
 * comparing pixels. makeStackBlur's fast path must match stackBlurDirect exactly, for random,
 * sparse and saturated images of awkward sizes. GlowLayer is checked two ways: the light it
 * gathers from a traced BeamLayer must equal a pen-wide stroke blurred the same way, and drawing
 * only its lit spans must composite like a blit of its whole image. The tests also follow its
 * frame counter: configure sets it, each render spends one frame, and reset empties it.
 */
#include "tests/support/ImageOutput.h"
#include "ui_core/GlowLayer.h"
#include "ui_core/PhosphorBlur.h"
#include "ui_core/RoundStroke.h"

#include <gtest/gtest.h>

#include <random>

using namespace ui_core;
using test::rawPixel;
using test::samePixels;

namespace
{
// Passing true clears the image, so every pixel starts fully transparent.
juce::Image blank (int w, int h) { return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType()); }

// Splits each raw 32-bit pixel into four 8-bit channels with shifts of 0, 8, 16 and 24 and returns
// the largest absolute difference seen. Only a's size is walked, so b must be at least as large.
int largestChannelDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            for (int shift = 0; shift < 32; shift += 8)
                largest = std::max (largest, std::abs ((int) ((rawPixel (a, x, y) >> shift) & 0xff) - (int) ((rawPixel (b, x, y) >> shift) & 0xff)));
    return largest;
}

// A fixed seed gives the same image on every run, so a failing case can be reproduced from its
// seed.
juce::Image randomPremultiplied (int w, int h, unsigned seed)
{
    auto image = blank (w, h);
    std::mt19937 rng (seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) rng(), (juce::uint8) rng(), (juce::uint8) rng(), (juce::uint8) rng()));
    return image;
}
} // namespace

TEST (PhosphorBlur, singlePixelWithRadiusOne)
{
    auto image = blank (9, 9);
    image.setPixelAt (4, 4, juce::Colours::white);
    // The expected values fit a 1-2-1 kernel over 4 in each pass, truncated after each pass: the
    // centre gives 255*2/4 = 127, then 127*2/4 = 63; an edge neighbour gives 255/4 = 63, then
    // 63*2/4 = 31; a diagonal gives 63/4 = 15.
    makeStackBlur (1)->apply (image);

    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
        {
            const auto dx = std::abs (x - 4), dy = std::abs (y - 4);
            const int expected = dx == 0 && dy == 0 ? 63 : (dx + dy == 1 ? 31 : (dx == 1 && dy == 1 ? 15 : 0));
            ASSERT_EQ ((int) (rawPixel (image, x, y) >> 24), expected) << x << "," << y;
            // Alpha sits in the top byte and the lowest byte is a colour channel; the white source
            // makes both follow the same kernel.
            ASSERT_EQ ((int) (rawPixel (image, x, y) & 0xff), expected) << x << "," << y;
        }
}

TEST (PhosphorBlur, uniformImagesAndRadiusClamping)
{
    auto uniform = blank (37, 23);
    uniform.clear (uniform.getBounds(), juce::Colour (0x80402010));
    const auto before = uniform.createCopy();
    // A constant image must come out unchanged, including at the borders, even with a radius of 7
    // on a 37 x 23 image.
    makeStackBlur (7)->apply (uniform);
    EXPECT_TRUE (samePixels (uniform, before));

    const auto source = randomPremultiplied (20, 20, 3);
    struct Case
    {
        int radius, sameAs;
    };
    // Radii are clamped into 1..31: 0 and -5 must blur like 1, and 40 like 31.
    for (const auto& c : { Case { 0, 1 }, Case { -5, 1 }, Case { 40, 31 } })
    {
        auto a = source.createCopy(), b = source.createCopy();
        makeStackBlur (c.radius)->apply (a);
        makeStackBlur (c.sameAs)->apply (b);
        EXPECT_TRUE (samePixels (a, b)) << "radius " << c.radius;
    }
}

TEST (PhosphorBlur, fourLinePathEqualsTheDirectPath)
{
    unsigned seed = 1;
    // The sizes include 1-pixel and odd dimensions and widths that are not multiples of 4, and
    // radius 31 exceeds every dimension here, so the edge handling of both paths is compared.
    for (int w : { 1, 3, 4, 5, 8, 17, 64, 131 })
        for (int h : { 1, 2, 4, 7, 9, 33 })
            for (int r : { 1, 2, 5, 31 })
            {
                // The seed rises by one per case, so each size and radius gets its own
                // reproducible image.
                const auto source = randomPremultiplied (w, h, seed++);
                auto fast = source.createCopy(), direct = source.createCopy();
                makeStackBlur (r)->apply (fast);
                stackBlurDirect (direct, r);
                ASSERT_TRUE (samePixels (fast, direct)) << w << "x" << h << " r" << r;
            }

    // Mostly transparent images, like a halo: the fast path blurs only the
    // spans that can change, which must not show.
    for (int w : { 4, 9, 40, 130 })
        for (int h : { 4, 11, 37 })
            for (int r : { 1, 2, 7 })
            {
                auto sparse = blank (w, h);
                // The seed is built from the size and radius, so each sparse case is reproducible.
                std::mt19937 rng ((unsigned) (w * 1000 + h * 10 + r));
                // About one pixel in fifty is lit, and always at least one, each with a random
                // 32-bit colour.
                for (int k = 0; k < (w * h) / 50 + 1; ++k)
                    sparse.setPixelAt ((int) (rng() % (unsigned) w), (int) (rng() % (unsigned) h), juce::Colour ((juce::uint32) rng()));
                auto fast = sparse.createCopy(), direct = sparse.createCopy();
                makeStackBlur (r)->apply (fast);
                stackBlurDirect (direct, r);
                ASSERT_TRUE (samePixels (fast, direct)) << "sparse " << w << "x" << h << " r" << r;
            }

    // The largest sums: all channels at 255 everywhere but one pixel.
    auto bright = blank (16, 16);
    bright.clear (bright.getBounds(), juce::Colours::white);
    bright.setPixelAt (3, 3, juce::Colours::transparentBlack);
    auto direct = bright.createCopy();
    // With radius 31 every pixel but one is at 255, so the fast path's sums reach the largest
    // values any image can produce.
    makeStackBlur (31)->apply (bright);
    stackBlurDirect (direct, 31);
    EXPECT_TRUE (samePixels (bright, direct));
}

namespace
{
// The core line of a path in a 700 x 400 layer, traced anew on every call.
const BeamLayer& traced (BeamLayer& beam, const juce::Path& path)
{
    // The counter is static, so each call, from any test, passes a generation not used before.
    static std::uint64_t generation = 0;
    beam.trace (path, ++generation, { 0, 0, 700, 400 }, 1.0f, { 1.0f, juce::Colours::white, 40.0f });
    return beam;
}
} // namespace

// The halo is gathered from the core line's light, not stroked with a wider
// pen: it must carry as much light as the pen-wide stroke blurred the same way
// did, wherever the line sits within a pixel, for a thin opaque core and for
// a wider translucent one (the scope's second trace).
TEST (GlowLayer, aCoreLineGlowsAsMuchAsThePenItStandsFor)
{
    struct Case
    {
        float coreWidth, coreAlpha, x;
    };
    const juce::Rectangle<float> area (14, 6, 588, 288);
    for (const auto& c : { Case { 1.0f, 1.0f, 100.0f }, Case { 1.0f, 1.0f, 100.5f }, Case { 1.0f, 1.0f, 101.0f },
                           Case { 1.75f, 0.7f, 100.25f }, Case { 1.0f, 1.0f, 100.75f } })
    {
        SCOPED_TRACE (juce::String (c.coreWidth) + " wide at x " + juce::String (c.x));
        // Each of the 100 steps moves 0.01 px right and 2 px down, so the near-vertical line runs
        // from y 40 to y 240 and drifts one pixel across while doing so.
        juce::Path line;
        line.startNewSubPath (c.x, 40.0f);
        for (int i = 1; i <= 100; ++i)
            line.lineTo (c.x + 0.01f * (float) i, 40.0f + 2.0f * (float) i);

        BeamLayer core;
        core.trace (line, 1, { 0, 0, 700, 400 }, 1.0f, { c.coreWidth, juce::Colours::red.withAlpha (c.coreAlpha), 40.0f });
        GlowLayer glow;
        // The last argument passes the core's own alpha, so a translucent core is expected to glow
        // as a translucent pen would.
        glow.configure (juce::Colours::red, 2.0f, 0.716f, 24.0f, 1.0f, c.coreAlpha);
        auto canvas = blank (700, 400);
        {
            juce::Graphics g (canvas);
            glow.render (g, core, area);
        }

        // The glow image is stored at half the scale of its destination area (344 x 194 for 688 x
        // 388 below), so the reference pen is shifted by the area's origin, scaled by 0.5 and
        // drawn at half the pen width.
        auto pen = blank (glow.getImage().getWidth(), glow.getImage().getHeight());
        const auto d = glow.getDestArea();
        strokeRoundCapped (pen, line, juce::AffineTransform::translation (-d.getX(), -d.getY()).scaled (0.5f), glow.getPenWidth() * 0.5f,
                           juce::Colours::red);
        makeStackBlur (glow.getBlurLevel())->apply (pen);

        auto total = [] (const juce::Image& image)
        {
            double sum = 0.0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    sum += image.getPixelAt (x, y).getAlpha();
            return sum;
        };
        // The two images are measured by total alpha, which must agree within 10%, whatever the
        // sub-pixel x of the line.
        EXPECT_NEAR (total (glow.getImage()) / total (pen), 1.0, 0.1);
    }
}

TEST (GlowLayer, imageGeometryFramesAndNoAccumulation)
{
    GlowLayer layer;
    BeamLayer beam;
    layer.configure (juce::Colours::red, 2.0f, 0.716f, 24.0f, 1.0f, 1.0f);
    // configure starts a count of 30 frames.
    EXPECT_EQ (layer.framesRemaining, 30);

    juce::Path path;
    path.startNewSubPath (20, 20);
    path.lineTo (300, 200);
    const juce::Rectangle<float> area (14, 6, 588, 288);

    auto canvas = blank (700, 400);
    {
        juce::Graphics g (canvas);
        layer.render (g, traced (beam, path), area);
    }
    EXPECT_EQ (layer.getImage().getWidth(), 344);
    EXPECT_EQ (layer.getImage().getHeight(), 194);
    // The destination is the plot area grown by 50 px on every side: 14 - 50 = -36, 6 - 50 = -44,
    // 588 + 100 = 688, 288 + 100 = 388. The image is half that size.
    EXPECT_EQ (layer.getDestArea(), juce::Rectangle<float> (-36, -44, 688, 388));
    EXPECT_EQ (layer.framesRemaining, 29);
    EXPECT_EQ (layer.getBlurLevel(), 2);
    const auto first = layer.getImage().createCopy();

    {
        juce::Graphics g (canvas);
        layer.render (g, traced (beam, path), area);
    }
    // The same path traced again must give the identical image, so each render rebuilds its image
    // from scratch.
    EXPECT_TRUE (samePixels (first, layer.getImage())) << "nothing accumulates between renders";

    // Compositing only the lit spans gives what compositing it all gives (the
    // toolkit's resampler steps from each span's start, so a channel may round
    // one step apart): a line, a curve that retraces itself, scattered dots and a path
    // running off the image's edges.
    juce::Path curve, dots, beyond;
    // Four sine cycles over 2048 points run back and forth over the same tanh curve. Every 37th
    // point also becomes a 0.01 px dash, and beyond crosses the plot from outside one edge to
    // outside the other.
    for (int i = 0; i < 2048; ++i)
    {
        const auto x = std::sin (2.0 * M_PI * 4.0 * i / 2048.0);
        const juce::Point<float> p ((float) (308 + 294 * x), (float) (150 - 144 * std::tanh (3.0 * x) / std::tanh (3.0)));
        if (i == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
        if (i % 37 == 0)
        {
            dots.startNewSubPath (p);
            dots.lineTo (p.x + 0.01f, p.y);
        }
    }
    beyond.startNewSubPath (-80, 310);
    beyond.lineTo (780, -40);

    const std::vector<const juce::Path*> shapes { &path, &curve, &dots, &beyond };
    for (size_t i = 0; i < shapes.size(); ++i)
    {
        const auto* shape = shapes[i];
        // Both canvases start opaque dark grey, so the composite is compared over a solid
        // background.
        auto clipped = blank (700, 400), whole = blank (700, 400);
        clipped.clear (clipped.getBounds(), juce::Colours::darkgrey);
        whole.clear (whole.getBounds(), juce::Colours::darkgrey);
        {
            juce::Graphics g (clipped);
            layer.render (g, traced (beam, *shape), area);
        }
        {
            juce::Graphics g (whole);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            const auto dest = layer.getDestArea();
            // The reference draws the whole glow image, scaled from 344 x 194 up to the
            // destination area and moved to its origin, at high resampling quality.
            g.drawImageTransformed (layer.getImage(), juce::AffineTransform::scale (dest.getWidth() / 344.0f, dest.getHeight() / 194.0f)
                                                          .translated (dest.getX(), dest.getY()));
        }
        EXPECT_LE (largestChannelDifference (clipped, whole), 1) << "shape " << i;
    }

    // Changing the second argument from 2 to 3 restarts the count at 30 and raises the blur level
    // to 3.
    layer.configure (juce::Colours::red, 3.0f, 0.716f, 24.0f, 1.0f, 1.0f);
    EXPECT_EQ (layer.framesRemaining, 30);
    {
        juce::Graphics g (canvas);
        layer.render (g, traced (beam, path), area);
    }
    EXPECT_EQ (layer.getBlurLevel(), 3);
    EXPECT_EQ (layer.framesRemaining, 29);

    layer.configure (juce::Colours::blue, 3.0f, 0.2f, 24.0f, 1.0f, 0.5f);
    EXPECT_EQ (layer.framesRemaining, 29) << "colour, intensity and alpha alone keep the counter";

    // reset drops the image and empties the count.
    layer.reset();
    EXPECT_FALSE (layer.getImage().isValid());
    EXPECT_EQ (layer.framesRemaining, 0);
}
