/*
 * Compares strokeRoundCapped, which draws a path as round-capped pieces, with the toolkit's own
 * rounded stroke on a 200 x 120 image. The tests check its coverage and colour, that a retraced
 * curve looks drawn once, and that traceBeam fades long jumps between samples. They also check
 * that every pixel a stroke writes is marked in a LitBlockMap, and that non-finite or far points
 * cost only their visible pixels and bounded work.
 */
#include "tests/support/ImageOutput.h"
#include "ui_core/LitBlockMap.h"
#include "ui_core/RoundStroke.h"

#include <gtest/gtest.h>

#include <cmath>

using ui_core::strokeRoundCapped;

namespace
{
juce::Image blank() { return juce::Image (juce::Image::ARGB, 200, 120, true, juce::SoftwareImageType()); }

// The reference stroke uses curved joints and rounded end caps, the shape that capsules are meant
// to match.
juce::Image byToolkit (const juce::Path& path, float width, juce::Colour colour)
{
    auto image = blank();
    juce::Graphics g (image);
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}

juce::Image byCapsules (const juce::Path& path, float width, juce::Colour colour)
{
    auto image = blank();
    // The empty transform leaves the path at its own coordinates.
    strokeRoundCapped (image, path, {}, width, colour);
    return image;
}

// Summing alpha over every pixel gives a measure of total ink that does not depend on where the
// anti-aliasing falls.
double totalAlpha (const juce::Image& image)
{
    double sum = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            sum += image.getPixelAt (x, y).getAlpha();
    return sum;
}

// x swings 100 +/- 90 while y is a fixed function of x, so with one or more cycles the path runs
// back over the same curve.
juce::Path tanhSweep (int points, double cycles)
{
    juce::Path path;
    for (int i = 0; i < points; ++i)
    {
        const auto x = std::sin (2.0 * M_PI * cycles * i / points);
        const juce::Point<float> p ((float) (100 + 90 * x), (float) (60 - 50 * std::tanh (3.0 * x) / std::tanh (3.0)));
        if (i == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }
    return path;
}
} // namespace

TEST (RoundStroke, coversWhatTheToolkitsRoundStrokeCovers)
{
    juce::Path line, zigzag, dots;
    line.startNewSubPath (10.3f, 20.7f);
    line.lineTo (180.0f, 100.2f);
    zigzag.startNewSubPath (10, 100);
    for (int i = 1; i < 12; ++i)
        zigzag.lineTo (10.0f + 15.0f * (float) i, i % 2 == 0 ? 100.0f : 20.0f);
    for (int i = 0; i < 10; ++i)
    {
        dots.startNewSubPath (20.0f + 15.0f * (float) i, 60.0f);
        // Each dot is a 0.01 px segment, so its round caps make it a disc.
        dots.lineTo (20.01f + 15.0f * (float) i, 60.0f);
    }

    struct Case
    {
        const char* name;
        const juce::Path* path;
        float width;
    };
    for (const auto& c : { Case { "line", &line, 1.0f }, Case { "line", &line, 2.75f }, Case { "zigzag", &zigzag, 2.0f },
                           Case { "zigzag", &zigzag, 1.0f }, Case { "dots", &dots, 3.0f }, Case { "line, wide", &line, 9.0f } })
    {
        const auto reference = byToolkit (*c.path, c.width, juce::Colours::orange);
        const auto ours = byCapsules (*c.path, c.width, juce::Colours::orange);
        // Total coverage must be within 6% of the toolkit's.
        EXPECT_NEAR (totalAlpha (ours) / totalAlpha (reference), 1.0, 0.06) << c.name << " " << c.width;
        int stray = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 200; ++x)
                stray += std::abs ((int) ours.getPixelAt (x, y).getAlpha() - (int) reference.getPixelAt (x, y).getAlpha()) > 140 ? 1 : 0;
        EXPECT_EQ (stray, 0) << c.name << " " << c.width << ": only the anti-aliased edge may differ";
        // Colour must agree where the stroke covers (100, 60); where it does not, both read zero.
        EXPECT_EQ (ours.getPixelAt (100, 60).getRed(), reference.getPixelAt (100, 60).getRed()) << c.name;
    }
}

// Lines of one pixel or thinner take the thin-line path, wider ones capsules.
TEST (RoundStroke, aRetracedCurveLooksAsIfDrawnOnce)
{
    const auto once = tanhSweep (200, 1.0);
    auto many = once;
    // The copy is added 20 more times, and the colour is translucent, so any pixel drawn twice
    // would come out brighter. Exact equality means a pixel is written once however often the
    // curve passes over it.
    for (int i = 0; i < 20; ++i)
        many.addPath (once);
    const auto colour = juce::Colours::red.withAlpha (0.7f);
    for (const auto width : { 1.0f, 0.5f, 2.0f })
        EXPECT_TRUE (test::samePixels (byCapsules (once, width, colour), byCapsules (many, width, colour))) << width;
}

// A beam's light over a step between samples falls with how far x jumps:
// steps up to the full jump look as strokes do however steep, a further jump
// fades with the square of full / jump, its samples stay at full strength,
// and a jump fainter than a fifth leaves only its samples.
TEST (RoundStroke, aBeamFadesLongJumpsAndKeepsItsSamples)
{
    struct Case
    {
        float dx, dy, middleAlpha;
    };
    // With full = 20, the expected middle alpha follows the rule above. dx 12 stays at 255 even
    // with dy 50. dx 40 gives 255 * (20/40)^2 = 63.75. dx 44 gives 255 * (20/44)^2, about 52.7. dx
    // 46 gives (20/46)^2, about 0.19, below a fifth, so 0, as does 150.
    const auto full = 20.0f;
    for (const auto& c : { Case { 12.0f, 0.0f, 255.0f }, Case { 12.0f, 50.0f, 255.0f }, Case { 40.0f, 0.0f, 255.0f / 4.0f },
                           Case { 44.0f, 0.0f, 255.0f * (20.0f / 44.0f) * (20.0f / 44.0f) }, Case { 46.0f, 0.0f, 0.0f },
                           Case { 150.0f, 0.0f, 0.0f } })
    {
        SCOPED_TRACE (juce::String (c.dx) + ", " + juce::String (c.dy));
        // Both ends lie on pixel centres, so their own pixels are expected near full alpha.
        const juce::Point<float> from (40.5f, 30.5f), to (40.5f + c.dx, 30.5f + c.dy);
        juce::Path step;
        step.startNewSubPath (from);
        step.lineTo (to);
        auto beam = blank();
        ui_core::traceBeam (beam, step, {}, 1.0f, juce::Colours::white, full);

        const auto middle = (from + to) / 2.0f;
        // The larger of two neighbouring columns is read, because the midpoint can land on either
        // side of a pixel edge.
        EXPECT_NEAR (std::max (beam.getPixelAt ((int) middle.x, (int) middle.y).getAlpha(), beam.getPixelAt ((int) middle.x + 1, (int) middle.y).getAlpha()),
                     c.middleAlpha, 1.5);
        for (const auto sample : { from, to })
            EXPECT_GT (beam.getPixelAt ((int) sample.x, (int) sample.y).getAlpha(), 200) << "a sample at " << sample.toString();
        if (c.dx <= full)
            EXPECT_TRUE (test::samePixels (beam, byCapsules (step, 1.0f, juce::Colours::white))) << "a short step is a stroke";
    }
}

TEST (RoundStroke, marksEveryPixelItWritesAndNothingElse)
{
  // Width 1 takes the thin-line path and width 2 the capsule path, so both must mark what they
  // write.
  for (const auto width : { 1.0f, 2.0f })
  {
    SCOPED_TRACE (width);
    auto image = blank();
    ui_core::LitBlockMap marked;
    // The map is prepared at the image's size before the stroke is given it to mark.
    marked.prepare (200, 120);
    strokeRoundCapped (image, tanhSweep (300, 2.0), {}, width, juce::Colours::white, &marked);

    ui_core::LitBlockMap scanned;
    scanned.collect (image);
    const auto fromMarks = marked.spans (image.getBounds().toFloat());
    const auto fromPixels = scanned.spans (image.getBounds().toFloat());
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                ASSERT_TRUE (fromMarks.containsPoint ({ x, y })) << x << "," << y;
    EXPECT_LT (fromMarks.getBounds().getWidth() * fromMarks.getBounds().getHeight(), 200 * 120 + 1);
    // The bounds found by scanning the pixels must lie wholly inside the marked bounds.
    EXPECT_TRUE (fromPixels.getBounds().getIntersection (fromMarks.getBounds()) == fromPixels.getBounds());

    // Clearing the marked blocks leaves a clean image for the next frame.
    marked.clear (image);
    // Clearing only the marked blocks must erase every inked pixel.
    EXPECT_EQ (test::inkedPixels (image), 0);
  }
}

// A NaN from a host or a huge value from a damaged preset must neither stall
// the message thread nor change what the finite part of the trace looks like.
TEST (RoundStroke, farAndNonFinitePointsCostTheirVisiblePixelsOnly)
{
    using P = juce::Point<float>;
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const P a (10.0f, 100.0f), b (20.0f, 30.0f), c (150.0f, 90.0f), d (190.0f, 20.0f);
    const P far (1.0e7f, 5.0e6f);
    // This point lies 600 px from b toward far, off the image, so b-to-far and b-to-beyondImage
    // light the same pixels.
    const auto beyondImage = b + (far - b) / far.getDistanceFrom (b) * 600.0f; // same line, just off the image

    struct Case
    {
        const char* name;
        std::vector<P> trace;
        std::vector<std::vector<P>> visibleParts;
    };
    // A NaN or infinite point splits the trace: the segments that touch it are dropped, and the
    // points on each side stay as separate sub-paths. 1e300 is infinite once cast to float. A
    // finite but far point keeps its visible part.
    const std::vector<Case> cases {
        { "NaN", { a, b, { nan, 50.0f }, c, d }, { { a, b }, { c, d } } },
        { "+Inf", { a, b, { inf, 40.0f }, c, d }, { { a, b }, { c, d } } },
        { "-Inf and NaN", { a, b, { -inf, -inf }, { nan, nan }, c, d }, { { a, b }, { c, d } } },
        { "1e300 (infinite as float)", { a, b, { (float) 1.0e300, 10.0f }, c, d }, { { a, b }, { c, d } } },
        { "1e7", { a, b, far }, { { a, b, beyondImage } } },
        { "1e7 on both ends", { { -1.0e7f, 60.0f }, { 1.0e7f, 60.0f } }, { { { -10.0f, 60.0f }, { 210.0f, 60.0f } } } },
    };
    // Each inner vector becomes its own sub-path.
    auto pathOf = [] (const std::vector<std::vector<P>>& parts)
    {
        juce::Path path;
        for (const auto& part : parts)
            for (size_t i = 0; i < part.size(); ++i)
                i == 0 ? path.startNewSubPath (part[i]) : path.lineTo (part[i]);
        return path;
    };
    for (const auto width : { 1.0f, 3.0f })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.name << ", width " << width);
            auto drawn = blank(), expected = blank();
            // The returned value counts the steps the stroke took, which bounds its work below.
            const auto steps = strokeRoundCapped (drawn, pathOf ({ c.trace }), {}, width, juce::Colours::white);
            strokeRoundCapped (expected, pathOf (c.visibleParts), {}, width, juce::Colours::white);

            int worst = 0;
            for (int y = 0; y < drawn.getHeight(); ++y)
                for (int x = 0; x < drawn.getWidth(); ++x)
                    worst = std::max (worst, std::abs ((int) drawn.getPixelAt (x, y).getAlpha() - (int) expected.getPixelAt (x, y).getAlpha()));
            // An alpha difference of at most 1 is allowed between the damaged trace and its
            // visible parts drawn alone.
            EXPECT_LE (worst, 1);
            // Requiring over 100 inked pixels keeps the comparison from passing on two blank
            // images.
            EXPECT_GT (test::inkedPixels (drawn), 100);
            // Bounded work: a few passes over the image's pixels at most.
            EXPECT_LT (steps, 4 * drawn.getWidth() * drawn.getHeight());
        }
}
