/*
 * Renders measurement, model, preset, comparison and parameter-sweep results as raster report
 * pictures, and writes a picture out as PNG. Each public draw function builds a Canvas, cuts it
 * into regions (with layOut or, for sweeps, its own arithmetic), then draws a title, an optional
 * verdict banner, PlotFrame panels, a figures panel and a legend through the helpers in the
 * anonymous namespace. Every size is a multiple of Canvas::unit, so the same layout scales with
 * the requested image size. finish then copies the image, palette and the rounded plot, lower and
 * banner rectangles into the returned ReportPicture. drawMeasurementReport hands non-static models
 * to drawModelReport.
 */
#include "report/ReportPicture.h"

#include "ReleaseNumber.h"
#include "persistence/SafeFileWrite.h"

#include <cmath>
#include <functional>
#include <map>
#include <tuple>

namespace
{
// Drawing state shared by every helper: the image, a Graphics bound to it, the themed palette and
// the scale unit; the Graphics is declared after the image, so it is built once the image exists.
struct Canvas
{
    // Images are at least 320 by 240, and unit is the smaller of height/1000 and width/1600, so a
    // 1600 by 1000 image gives 1.0 and an 800 by 1000 one gives 0.5, keeping every scaled length
    // inside the image.
    Canvas (const PictureOptions& o)
        : image (juce::Image::ARGB, std::max (320, o.width), std::max (240, o.height), true, juce::SoftwareImageType()),
          g (image),
          palette (PicturePalette::forTheme (o.light)),
          unit ((float) std::min (image.getHeight() / 1000.0, image.getWidth() / 1600.0))
    {
        // The image is created cleared, so this fill is what gives the picture an opaque
        // background.
        g.fillAll (palette.background);
    }

    juce::Image image;
    juce::Graphics g;
    PicturePalette palette;
    // Scale factor applied to every length, margin and font size.
    float unit;
};

// Regions of the canvas; any region not used by a picture stays an empty rectangle.
struct Layout
{
    juce::Rectangle<float> title, banner, plot, strip, lower, side;
};

// Title across the top, an optional banner under it, the figures on the
// right, the plot with a panel below on the left.
Layout layOut (const Canvas& c, bool withBanner, bool withStrip)
{
    // Worked at unit 1 on 1600 by 1000 with banner and strip: a 1544 by 944 area, the title takes
    // 70, the banner 46, the side 380 of the width, then 110 left and 60 bottom leave 1054 by 768;
    // the upper 68% is 522, the plot 422 tall, and the lower panel about 246.
    const auto u = c.unit;
    auto area = c.image.getBounds().toFloat().reduced (28.0f * u);
    Layout l;
    l.title = area.removeFromTop (70.0f * u);
    if (withBanner)
        l.banner = area.removeFromTop (46.0f * u).withTrimmedBottom (8.0f * u);
    // The side column is cut before the left margin, so the 110-unit margin only shifts the plot
    // and lower panels, leaving room for their axis labels.
    l.side = area.removeFromRight (380.0f * u).withTrimmedLeft (24.0f * u);
    area.removeFromLeft (110.0f * u);
    area.removeFromBottom (60.0f * u);
    const auto upper = area.removeFromTop (area.getHeight() * 0.68f);
    // With a strip, 100 units are trimmed under the plot: the strip sits 74 units below the plot
    // and is 12 tall, so it stays inside that gap.
    l.plot = upper.withTrimmedBottom ((withStrip ? 100.0f : 70.0f) * u);
    if (withStrip)
        l.strip = upper.withTop (l.plot.getBottom() + 74.0f * u).withHeight (12.0f * u);
    // Whatever remains below the upper 68% becomes the lower panel.
    l.lower = area;
    // Whole pixels, so the frames fall on pixel rows and columns.
    for (auto* r : { &l.plot, &l.strip, &l.lower })
        *r = r->toNearestInt().toFloat();
    // Title, banner and side are returned unrounded; only the framed panels are snapped.
    return l;
}

// The title takes the top 38 units in a large font; the subtitle gets whatever height is left in a
// smaller, fainter one.
void drawTitle (Canvas& c, juce::Rectangle<float> area, const juce::String& title, const juce::String& subtitle)
{
    c.g.setColour (c.palette.text);
    drawFittedText (c.g, title, area.removeFromTop (38.0f * c.unit), juce::Justification::centredLeft, 30.0f * c.unit, true);
    c.g.setColour (c.palette.faintText);
    drawFittedText (c.g, subtitle, area, juce::Justification::centredLeft, 16.0f * c.unit);
}

// A rounded bar in the verdict colour with white text inset 14 units from each side.
void drawBanner (Canvas& c, juce::Rectangle<float> area, juce::Colour colour, const juce::String& text)
{
    c.g.setColour (colour);
    c.g.fillRoundedRectangle (area, 6.0f * c.unit);
    c.g.setColour (juce::Colours::white);
    drawFittedText (c.g, text, area.reduced (14.0f * c.unit, 0.0f), juce::Justification::centredLeft, 18.0f * c.unit, true);
}

// One line of a figures panel.
struct Row
{
    juce::String name, value;
};

// The figures in a panel, name left and value right; returns what is left below.
juce::Rectangle<float> drawFigures (Canvas& c, juce::Rectangle<float> area, const juce::String& heading, const std::vector<Row>& rows)
{
    // The box grows by 27 units a row plus 46 for the heading and padding, but never beyond the
    // given area; for 8 rows that is 262 units.
    const auto u = c.unit, line = 27.0f * u;
    auto box = area.withHeight (std::min (area.getHeight(), 46.0f * u + line * (float) rows.size()));
    c.g.setColour (c.palette.panel);
    c.g.fillRoundedRectangle (box, 8.0f * u);
    auto inner = box.reduced (16.0f * u, 12.0f * u);
    c.g.setColour (c.palette.text);
    drawFittedText (c.g, heading, inner.removeFromTop (26.0f * u), juce::Justification::centredLeft, 18.0f * u, true);
    // When the box is capped, removeFromTop clamps to what remains, so late rows receive
    // zero-height rectangles.
    for (const auto& row : rows)
    {
        auto r = inner.removeFromTop (line);
        c.g.setColour (c.palette.faintText);
        // Names get the left 42% of the row, values the rest, right-aligned.
        drawFittedText (c.g, row.name, r.removeFromLeft (r.getWidth() * 0.42f), juce::Justification::centredLeft, 15.0f * u);
        c.g.setColour (c.palette.text);
        drawFittedText (c.g, row.value, r, juce::Justification::centredRight, 15.0f * u, true);
    }
    // The returned area starts 16 units below the box, which callers pass to drawLegend.
    return area.withTrimmedTop (box.getHeight() + 16.0f * u);
}

struct LegendEntry
{
    juce::Colour colour;
    juce::String text;
    bool block = false; // a filled swatch (density) rather than a line
};

// Entries stack 26 units apart from the top of the area; nothing stops them running past its
// bottom.
void drawLegend (Canvas& c, juce::Rectangle<float> area, const std::vector<LegendEntry>& entries)
{
    const auto u = c.unit, line = 26.0f * u;
    for (const auto& e : entries)
    {
        auto r = area.removeFromTop (line);
        // The swatch is 28 units wide, 14 tall for a block and 4 tall for a line sample.
        auto swatch = r.removeFromLeft (34.0f * u).withSizeKeepingCentre (28.0f * u, e.block ? 14.0f * u : 4.0f * u);
        c.g.setColour (e.colour);
        c.g.fillRect (swatch);
        c.g.setColour (c.palette.text);
        drawFittedText (c.g, e.text, r.withTrimmedLeft (8.0f * u), juce::Justification::centredLeft, 15.0f * u);
    }
}

// Fraction to percent, e.g. 0.1234 gives "12.3 %".
juce::String percent (double v, int decimals = 1) { return juce::String (v * 100.0, decimals) + " %"; }

// Amplitude ratio to dB, e.g. 0.5 gives "-6.02 dB"; zero or negative values, whose logarithm is
// undefined, read "-inf dB".
juce::String decibels (double v) { return v > 0.0 ? juce::String (20.0 * std::log10 (v), 2) + " dB" : juce::String ("-inf dB"); }

// Joins each source's file name, or its format when it has no path, with arrows in capture order.
juce::String captureName (const MeasureOutcome& outcome)
{
    juce::StringArray names;
    for (const auto& s : outcome.sources)
        names.add (s.path.isEmpty() ? s.format : juce::File (s.path).getFileName());
    return names.joinIntoString (" → ");
}

// Turns a curve table into plot points: the index's curve position scaled by xScale against the
// entry scaled by yScale.
std::vector<std::pair<double, double>> curveInUnits (const std::vector<double>& table, double xScale, double yScale)
{
    std::vector<std::pair<double, double>> points;
    points.reserve (table.size());
    for (int c = 0; c < (int) table.size(); ++c)
        points.emplace_back (curvePositionOf (c) * xScale, table[(size_t) c] * yScale);
    return points;
}

// The pairs as a density: each cell's shade grows with the logarithm of its
// count, so a few stray pairs and millions in one place both show.
void drawDensity (Canvas& c, const PlotFrame& frame, const DensityGrid& d, double xScale, double yScale)
{
    // The largest count sets the top of the logarithmic shading; with no positive count nothing is
    // drawn.
    double most = 0.0;
    for (const auto v : d.counts)
        most = std::max (most, v);
    if (most <= 0.0)
        return;
    // The state save restores the clip region on return, so later drawing is not confined to the
    // frame.
    juce::Graphics::ScopedSaveState state (c.g);
    c.g.reduceClipRegion (frame.area().toNearestInt());
    for (int row = 0; row < d.rows; ++row)
        for (int column = 0; column < d.columns; ++column)
        {
            const auto n = d.at (column, row);
            if (n <= 0.0)
                continue;
            // Columns and rows split -1..1 evenly, then x is scaled by xScale and y by the grid's
            // yRange and yScale; with 4 columns, column 1 spans -0.5..0 times xScale.
            const auto x0 = (2.0 * column / d.columns - 1.0) * xScale, x1 = (2.0 * (column + 1) / d.columns - 1.0) * xScale;
            const auto y0 = (2.0 * row / d.rows - 1.0) * d.yRange * yScale, y1 = (2.0 * (row + 1) / d.rows - 1.0) * d.yRange * yScale;
            // The shade runs from 0.25 to 1.0: a cell at the maximum gets 1.0, while a single pair
            // among a million peak gets about 0.25 + 0.75 × 0.693 / 13.8 ≈ 0.29, so lone pairs
            // stay visible.
            const auto shade = 0.25f + 0.75f * (float) (std::log1p (n) / std::log1p (most));
            c.g.setColour (c.palette.density.withAlpha (shade));
            // The half-pixel added on the right and bottom overlaps neighbouring cells so no
            // hairline gaps show between them.
            c.g.fillRect (juce::Rectangle<float>::leftTopRightBottom (frame.toScreen (x0, y1).x, frame.toScreen (x0, y1).y, frame.toScreen (x1, y0).x + 0.5f,
                                                                       frame.toScreen (x1, y0).y + 0.5f));
        }
}

void drawIdentity (Canvas& c, const PlotFrame& frame)
{
    // Taking the smallest of the four half-extents keeps both ends of the dashed diagonal inside
    // the two ranges; with x at ±1.05 and y at ±2 the line runs from -1.05 to 1.05.
    const auto reach = std::min ({ -frame.xRange().getStart(), frame.xRange().getEnd(), -frame.yRange().getStart(), frame.yRange().getEnd() });
    juce::Graphics::ScopedSaveState state (c.g);
    c.g.reduceClipRegion (frame.area().toNearestInt());
    c.g.setColour (c.palette.identity.withAlpha (0.7f));
    const float dashes[] = { 8.0f * c.unit, 6.0f * c.unit };
    // The line width never drops below one pixel on small images.
    c.g.drawDashedLine (juce::Line<float> (frame.toScreen (-reach, -reach), frame.toScreen (reach, reach)), dashes, 2, std::max (1.0f, 1.5f * c.unit));
}

// Y minus the curve against X: the extremes faint, mean plus and minus RMS
// stronger, the mean as a line.
void drawResiduals (Canvas& c, const PlotFrame& frame, const ResidualProfile& r, double xScale, double yScale)
{
    juce::Graphics::ScopedSaveState state (c.g);
    c.g.reduceClipRegion (frame.area().toNearestInt());
    std::vector<std::pair<double, double>> mean;
    // Bins with no count are skipped entirely, so they add no bands and no point to the mean line.
    for (int b = 0; b < ResidualProfile::bins; ++b)
    {
        if (r.count[(size_t) b] <= 0.0)
            continue;
        const auto x0 = (2.0 * b / ResidualProfile::bins - 1.0) * xScale, x1 = (2.0 * (b + 1) / ResidualProfile::bins - 1.0) * xScale;
        const auto m = r.sum[(size_t) b] / r.count[(size_t) b];
        // The spread is the standard deviation around the mean, clamped at zero against rounding;
        // e.g. count 4, sum 2, squares 6 gives mean 0.5 and sqrt(1.5 - 0.25) ≈ 1.12.
        const auto rms = std::sqrt (std::max (0.0, r.squares[(size_t) b] / r.count[(size_t) b] - m * m));
        // Fills the bin's column between two residual values given in curve units, scaled to the
        // plot by yScale.
        auto band = [&] (double lo, double hi, float alpha)
        {
            c.g.setColour (c.palette.density.withAlpha (alpha));
            c.g.fillRect (juce::Rectangle<float>::leftTopRightBottom (frame.toScreen (x0, hi * yScale).x, frame.toScreen (x0, hi * yScale).y,
                                                                       frame.toScreen (x1, lo * yScale).x + 0.5f, frame.toScreen (x1, lo * yScale).y + 1.0f));
        };
        // The extremes are drawn first and faintly, so the stronger mean ± spread band lies over
        // them.
        band (r.minimum[(size_t) b], r.maximum[(size_t) b], 0.25f);
        band (m - rms, m + rms, 0.6f);
        // Each mean point sits at the centre of its bin.
        mean.emplace_back (0.5 * (x0 + x1), m * yScale);
    }
    // The mean line is drawn after every band so it stays on top.
    frame.drawCurve (c.g, mean, c.palette.curve, std::max (1.0f, 1.5f * c.unit), false);
}

void drawCoverage (Canvas& c, juce::Rectangle<float> strip, const PlotFrame& frame, const std::vector<bool>& hasData, double xScale)
{
    // No strip (a layout without one) or no grid means nothing is drawn.
    if (strip.isEmpty() || hasData.empty())
        return;
    c.g.setColour (c.palette.grid);
    c.g.fillRect (strip);
    c.g.setColour (c.palette.density);
    // Walks the grid as runs of consecutive cells with data; e.g. [no, yes, yes, no, yes] yields
    // runs 1..2 and 4..4.
    for (int i = 0; i < (int) hasData.size();)
    {
        if (! hasData[(size_t) i])
        {
            ++i;
            continue;
        }
        const auto start = i;
        while (i < (int) hasData.size() && hasData[(size_t) i])
            ++i;
        // A run spans from its first cell's x to its last cell's x on the plot's own scale, so the
        // strip lines up with the plot above.
        const auto left = frame.toScreen (grid::xAt (start) * xScale, 0.0).x, right = frame.toScreen (grid::xAt (i - 1) * xScale, 0.0).x;
        // A run of one cell has equal ends, so it is widened to at least one pixel.
        c.g.fillRect (juce::Rectangle<float>::leftTopRightBottom (left, strip.getY(), std::max (left + 1.0f, right), strip.getBottom()));
    }
    c.g.setColour (c.palette.faintText);
    // The label sits in the 110-unit left margin that layOut keeps beside the strip.
    drawFittedText (c.g, "X with data", strip.withX (strip.getX() - 110.0f * c.unit).withWidth (100.0f * c.unit).expanded (0.0f, 6.0f * c.unit),
                    juce::Justification::centredRight, 12.0f * c.unit);
}

juce::Colour verdictColour (const PicturePalette& p, Verdict v)
{
    // Anything that is neither good nor doubtful is shown in the failed colour.
    return v == Verdict::good ? p.good : v == Verdict::doubtful ? p.doubtful : p.failed;
}

// Collects the picture and the rectangles that callers may overlay or crop to; the banner
// rectangle is only set when a banner was drawn.
ReportPicture finish (Canvas& c, const Layout& l, bool withBanner)
{
    ReportPicture out;
    out.plotArea = l.plot.toNearestInt();
    out.lowerArea = l.lower.toNearestInt();
    if (withBanner)
        out.banner = l.banner.toNearestInt();
    out.palette = c.palette;
    out.image = c.image;
    return out;
}
juce::Colour rampColour (const PicturePalette& p, double t)
{
    // Hue runs from 0.62 at t = 0 to 0.04 at t = 1, with a darker value on light backgrounds
    // (brightness above 0.5) so lines keep their contrast.
    return juce::Colour::fromHSV ((float) (0.62 - 0.58 * t), 0.78f, p.background.getBrightness() > 0.5f ? 0.72f : 0.98f, 1.0f);
}

juce::Range<double> paddedRange (double low, double high)
{
    // An empty, inverted or NaN span falls back to one unit either side of low, so frames never
    // get a zero-width range.
    if (! (high > low))
        return { low - 1.0, low + 1.0 };
    // Pads by 6% of the span on each side; 0..10 becomes -0.6..10.6.
    const auto pad = 0.06 * (high - low);
    return { low - pad, high + pad };
}

// Frequencies a share of the rate apart on a log scale, as log10 (Hz).
std::vector<double> logFrequencies (double lowestHz, double highestHz, int count)
{
    std::vector<double> f;
    // Needs count of at least 2, since it divides by count - 1; e.g. 20 to 20000 Hz with count 4
    // gives 1.301, 2.301, 3.301 and 4.301.
    for (int i = 0; i < count; ++i)
        f.push_back (std::log10 (lowestHz) + (std::log10 (highestHz) - std::log10 (lowestHz)) * i / (count - 1));
    return f;
}

juce::Range<double> decibelRange (const std::vector<std::vector<std::pair<double, double>>>& lines, double floorBelowTop)
{
    // Only finite values count, so the -inf of a zero magnitude cannot stretch the range.
    double low = 1.0e300, high = -1.0e300;
    for (const auto& line : lines)
        for (const auto& [x, y] : line)
            if (std::isfinite (y))
                low = std::min (low, y), high = std::max (high, y);
    // The bottom is held to floorBelowTop below the highest value; a top of 0 dB and a low of -200
    // dB with a floor of 60 give -60..0, padded to -63.6..3.6.
    return paddedRange (std::max (low, high - floorBelowTop), high);
}

// A device with memory: the curve between its filters above, the filters'
// magnitudes and the BLA per level (with its noise and distortion) below.
ReportPicture drawModelReport (const MeasureOutcome& outcome, const PictureOptions& options)
{
    Canvas c (options);
    // Callers only get here when the outcome holds a model whose structure is not a static curve.
    const auto& m = *outcome.model;
    const auto& model = m.model();
    const auto verdict = outcome.judgement.verdict;
    // A banner appears only for doubtful or failed verdicts, and its text reads reasons[0], so
    // those verdicts need at least one reason.
    const auto withBanner = verdict != Verdict::good;
    const auto l = layOut (c, withBanner, false);
    const auto u = c.unit;
    const auto rate = outcome.sampleRate;
    // The reference frequency is a fraction of the sample rate, turned into Hz here for the axis
    // label.
    const auto referenceHz = m.identification.referenceFrequency * rate;

    drawTitle (c, l.title, "Curve between filters of " + captureName (outcome),
               "measured " + outcome.date.toString (true, true, false, true) + " by sonderlith " + currentReleaseVersion + ", "
                   + juce::String (structureName (model.structure)) + " model from the model stimulus at " + juce::String (rate, 0) + " Hz");
    if (withBanner)
        drawBanner (c, l.banner, verdictColour (c.palette, verdict),
                    juce::String (verdict == Verdict::failed ? "FAILED: " : "DOUBTFUL: ") + outcome.judgement.reasons[0]);

    const auto yExtent = m.outputScale * 1.05;
    // The x axis reaches 5% past the largest inner signal and the y axis 5% past the output scale,
    // both symmetric about zero.
    const PlotFrame plot (l.plot, { -m.xPeak * 1.05, m.xPeak * 1.05 }, { -yExtent, yExtent });
    plot.drawAxes (c.g, c.palette, u, "Inner signal (X's units at " + juce::String (referenceHz, 0) + " Hz)", "Curve output (Y's units)", false, false);
    drawIdentity (c, plot);
    // The curve is scaled by the same peak and output scale as the frame, with glow only on the
    // dark theme.
    plot.drawCurve (c.g, curveInUnits (m.table.smoothedBins, m.xPeak, m.outputScale), c.palette.curve, 2.6f * u, ! options.light);

    // The BLA's first and last frequencies fix the log span that both lower panels share.
    const auto lowestHz = m.bla.frequencies.front() * rate, highestHz = m.bla.frequencies.back() * rate;
    const auto xs = logFrequencies (lowestHz, highestHz, 240);
    // Evaluates a filter at each log frequency, converted back to a fraction of the rate, as
    // 20·log10 of its magnitude.
    auto magnitudeLine = [&] (const ModelFilter& f)
    {
        std::vector<std::pair<double, double>> line;
        for (const auto x : xs)
            line.emplace_back (x, 20.0 * std::log10 (std::abs (f.response (std::pow (10.0, x) / rate))));
        return line;
    };
    const auto gap = 120.0f * u; // room for the right plot's axis title
    auto lower = l.lower;
    // The lower area is split into two equal panels with the gap between; with a width of 1054
    // units and a 120 gap, each is about 467 wide.
    const auto filterArea = lower.removeFromLeft ((lower.getWidth() - gap) * 0.5f).toNearestInt().toFloat();
    const auto blaArea = lower.withTrimmedLeft (gap).toNearestInt().toFloat();
    const std::vector<std::vector<std::pair<double, double>>> filters { magnitudeLine (model.pre), magnitudeLine (model.post) };
    // Filter magnitudes are shown down to 60 dB below their peak.
    const PlotFrame filterFrame (filterArea, { xs.front(), xs.back() }, decibelRange (filters, 60.0));
    filterFrame.drawAxes (c.g, c.palette, u, "Frequency (log10 Hz)", "Filters (dB)", false, false);
    const auto filterColour = [&c] (size_t i) { return c.palette.series[(i + 1) % c.palette.series.size()]; }; // the first is the curve's
    for (size_t i = 0; i < filters.size(); ++i)
        filterFrame.drawCurve (c.g, filters[i], filterColour (i), 2.0f * u, false);

    std::vector<std::vector<std::pair<double, double>>> magnitudes, distortions;
    for (const auto& level : m.bla.levels)
    {
        std::vector<std::pair<double, double>> magnitude, distortion;
        // Long spectra are thinned with an integer step of size/600; 3000 bins give every 5th bin
        // (600 points), while fewer than 1200 bins keep every bin.
        for (size_t k = 0; k < m.bla.frequencies.size(); k += std::max<size_t> (1, m.bla.frequencies.size() / 600))
        {
            const auto x = std::log10 (m.bla.frequencies[k] * rate);
            // std::norm is the squared magnitude, so 10·log10 gives the same dB as 20·log10 of the
            // magnitude.
            magnitude.emplace_back (x, 10.0 * std::log10 (std::norm (level.response[k])));
            // Distortion is total variance minus noise variance, floored at 1e-30 (-300 dB), so a
            // zero or negative difference gives a finite value that the 90 dB floor then keeps off
            // the plot.
            distortion.emplace_back (x, 10.0 * std::log10 (std::max (level.totalVariance[k] - level.noiseVariance[k], 1.0e-30)));
        }
        magnitudes.push_back (std::move (magnitude));
        distortions.push_back (std::move (distortion));
    }
    auto all = magnitudes;
    all.insert (all.end(), distortions.begin(), distortions.end());
    // Magnitudes and distortions share one range so their levels compare directly.
    const PlotFrame blaFrame (blaArea, { xs.front(), xs.back() }, decibelRange (all, 90.0));
    blaFrame.drawAxes (c.g, c.palette, u, "Frequency (log10 Hz)", "BLA and its distortion (dB)", false, false);
    for (size_t i = 0; i < magnitudes.size(); ++i)
    {
        // Levels are coloured from cool to warm in order; a single level gets t = 0, which also
        // avoids dividing by zero.
        const auto colour = rampColour (c.palette, magnitudes.size() > 1 ? (double) i / (double) (magnitudes.size() - 1) : 0.0);
        // Each level's distortion is drawn first and faint, then its magnitude over it in the same
        // colour.
        blaFrame.drawCurve (c.g, distortions[i], colour.withAlpha (0.45f), 1.2f * u, false);
        blaFrame.drawCurve (c.g, magnitudes[i], colour, 2.0f * u, false);
    }

    std::vector<Row> rows { { "Verdict", verdictName (verdict) },
                            { "Structure", juce::String (structureName (model.structure)) },
                            { "Held-out ESR", juce::String (model.heldOutEsr, 6) } };
    // The other identified structures are listed indented with their held-out ESR; an entry is
    // skipped only when its address is that of the chosen model.
    for (const auto& other : m.identification.models)
        if (&other != &model)
            rows.push_back ({ "  " + juce::String (structureName (other.structure)), juce::String (other.heldOutEsr, 6) });
    rows.push_back ({ "Input filter", filterSummary (model.pre, rate) });
    rows.push_back ({ "Output filter", filterSummary (model.post, rate) });
    // An oversampling factor of 1 is reported as the curve acting at the sample rate.
    rows.push_back ({ "Curve acts", model.oversampling == 1 ? juce::String ("at the rate, folding") : juce::String (model.oversampling) + "x oversampled" });
    rows.push_back ({ "Delay", juce::String (m.delay, 2) + " samples" });
    rows.push_back ({ "Realisations", juce::String (m.layout.realisations) + " a level, 1 held out" });
    auto side = drawFigures (c, l.side, "Model", rows);
    // A thin stripe in the verdict colour goes across the top of the side column, drawn after the
    // figures so it lies over the panel's top edge.
    c.g.setColour (verdictColour (c.palette, verdict));
    c.g.fillRoundedRectangle (l.side.withHeight (6.0f * u), 3.0f * u);
    std::vector<LegendEntry> legend { { c.palette.curve, "the curve" }, { filterColour (0), "input filter" }, { filterColour (1), "output filter" } };
    // Legend colours use the same ramp as the BLA lines, and levels are given as 20·log10 of their
    // RMS, floored at 1e-12 (-240 dBFS).
    for (size_t i = 0; i < m.bla.levels.size(); ++i)
        legend.push_back ({ rampColour (c.palette, m.bla.levels.size() > 1 ? (double) i / (double) (m.bla.levels.size() - 1) : 0.0),
                            "BLA at " + juce::String (20.0 * std::log10 (std::max (m.bla.levels[i].rms, 1.0e-12)), 1) + " dBFS RMS, faint: its distortion" });
    drawLegend (c, side, legend);
    // No strip was laid out for this picture, so only plot, lower and banner are returned.
    return finish (c, l, withBanner);
}

} // namespace

// Static-curve results, and outcomes without a model, take the transfer-function layout below:
// pairs as density, the fitted curve, a coverage strip and a residual panel.
ReportPicture drawMeasurementReport (const MeasureOptions& o, const MeasureOutcome& outcome, const PictureOptions& options)
{
    if (outcome.model && outcome.model->model().structure != ModelStructure::staticCurve)
        return drawModelReport (outcome, options);
    Canvas c (options);
    const auto& r = outcome.report;
    const auto& levels = outcome.levels;
    const auto verdict = outcome.judgement.verdict;
    const auto withBanner = verdict != Verdict::good;
    const auto l = layOut (c, withBanner, true);
    const auto u = c.unit;

    drawTitle (c, l.title, "Transfer function of " + captureName (outcome),
               "measured " + outcome.date.toString (true, true, false, true) + " by sonderlith " + currentReleaseVersion + ", " + estimatorEntry (o.algorithm).commandName
                   + " algorithm, " + juce::String (r.pairsUsed) + " pairs at " + juce::String (outcome.sampleRate, 0) + " Hz");
    if (withBanner)
        drawBanner (c, l.banner, verdictColour (c.palette, verdict),
                    juce::String (verdict == Verdict::failed ? "FAILED: " : "DOUBTFUL: ") + outcome.judgement.reasons[0]);

    // A non-positive X peak falls back to 1 so the axes never collapse; Y uses the output scale.
    const auto xScale = levels.xPeak > 0.0 ? levels.xPeak : 1.0, yScale = levels.outputScale;
    // The y extent covers both the measured Y peak and the curve's scale, 5% beyond the larger.
    const auto yExtent = std::max (levels.yPeak, yScale) * 1.05;
    const PlotFrame plot (l.plot, { -xScale * 1.05, xScale * 1.05 }, { -yExtent, yExtent });
    plot.drawAxes (c.g, c.palette, u, "Input (full scale)", "Output (full scale)", true, true);
    drawIdentity (c, plot);
    // Order matters: the identity line, then the density, then the curve, each drawn over the one
    // before.
    drawDensity (c, plot, outcome.density, xScale, yScale);
    // A failed fit is no model of the device: drawn faint and thin, without glow.
    const auto failed = verdict == Verdict::failed;
    const auto curveColour = failed ? c.palette.curve.withAlpha (0.45f) : c.palette.curve;
    plot.drawCurve (c.g, curveInUnits (outcome.fit.smoothedBins, xScale, yScale), curveColour, (failed ? 1.6f : 2.6f) * u, ! options.light && ! failed);
    // The strip reuses the plot's frame, so its runs line up with the plot's x positions.
    drawCoverage (c, l.strip, plot, r.gridHasData, xScale);

    // The residual range is the largest absolute extreme of any filled bin, in output units with
    // 10% margin, but never under 1e-4 of the Y peak; e.g. an extreme of 0.02 at scale 0.8 gives
    // 0.0176.
    double reach = 0.0;
    for (int b = 0; b < ResidualProfile::bins; ++b)
        if (outcome.residuals.count[(size_t) b] > 0.0)
            reach = std::max ({ reach, std::abs (outcome.residuals.minimum[(size_t) b]), std::abs (outcome.residuals.maximum[(size_t) b]) });
    reach = std::max (reach * yScale * 1.1, 1.0e-4 * std::max (levels.yPeak, 1.0e-9));
    // The residual panel shares the plot's x range so its bins sit under the matching inputs.
    const PlotFrame lower (l.lower, plot.xRange(), { -reach, reach });
    lower.drawAxes (c.g, c.palette, u, "Input (full scale)", "Residual: Y - curve", false, false);
    drawResiduals (c, lower, outcome.residuals, xScale, yScale);

    std::vector<Row> rows { { "Verdict", verdictName (verdict) },
                            { "Pairs", juce::String (r.pairsUsed) },
                            { "X range covered", percent (r.rangeCoverage) },
                            { "Residual", percent (r.normalisedResidual, 2) + " of Y" },
                            { "ESR", juce::String (r.esr, 6) },
                            { "Hysteresis", juce::String (r.hysteresisWidth, 4) },
                            { "Repeatability", juce::String (r.repeatability, 4) },
                            { "X / Y peak", decibels (levels.xPeak) + " / " + decibels (levels.yPeak) } };
    if (levels.smallSignalGain)
        rows.push_back ({ "Small-signal gain", decibels (std::abs (*levels.smallSignalGain)) });
    // measuredDb[1] and [2] are shown as H2 and H3, so at least three entries are required.
    if (outcome.harmonics && outcome.harmonics->measuredDb.size() >= 3)
        rows.push_back ({ "H2 / H3", juce::String (outcome.harmonics->measuredDb[1], 1) + " / " + juce::String (outcome.harmonics->measuredDb[2], 1) + " dB" });
    if (outcome.stimulus)
        rows.push_back ({ "Stimulus parts differ", juce::String (outcome.stimulus->spread, 4) });
    rows.push_back ({ "Delay taken out", juce::String (outcome.delayTakenOut.samples, 2) + " samples" });
    // Capture figures appear only when the options carry a rendered take with a capture.
    if (const auto& take = o.rendered ? o.rendered->capture : std::nullopt)
    {
        rows.push_back ({ "Send / return peak", juce::String (take->sendPeakDbfs, 1) + " / " + juce::String (take->returnPeakDbfs, 1) + " dBFS" });
        // A noise floor at or below -200 dBFS is left out.
        if (take->noiseFloorDbfs && *take->noiseFloorDbfs > -200.0)
            rows.push_back ({ "Noise floor", juce::String (*take->noiseFloorDbfs, 1) + " dBFS" });
        rows.push_back ({ "Dropouts", juce::String (take->dropouts) });
    }
    auto side = drawFigures (c, l.side, "Measurement", rows);
    c.g.setColour (verdictColour (c.palette, verdict));
    c.g.fillRoundedRectangle (l.side.withHeight (6.0f * u), 3.0f * u);
    // The legend repeats the curve colour, so a failed fit's faint curve is matched in its swatch.
    drawLegend (c, side, { { c.palette.density, "pairs (density)", true }, { curveColour, failed ? "fitted curve (failed: no model)" : "fitted curve" },
                           { c.palette.identity, "y = x" } });
    return finish (c, l, withBanner);
}

// Draws a bare curve table on normalised axes with its size, range and monotonicity; the table
// must be non-empty, as the range row dereferences the result of minmax_element.
ReportPicture drawPresetPicture (const juce::String& title, const juce::String& subtitle, const std::vector<double>& table,
                                 const PictureOptions& options)
{
    Canvas c (options);
    const auto l = layOut (c, false, false);
    const auto u = c.unit;
    drawTitle (c, l.title, title, subtitle);
    // The table alone fills the space the residual panel takes in a measurement.
    const PlotFrame plot (l.plot.getUnion (l.lower), { -1.05, 1.05 }, { -1.05, 1.05 });
    plot.drawAxes (c.g, c.palette, u, "Input (normalised)", "Output (normalised)", false, false);
    drawIdentity (c, plot);
    plot.drawCurve (c.g, curveInUnits (table, 1.0, 1.0), c.palette.curve, 2.6f * u, ! options.light);
    const auto [lowest, highest] = std::minmax_element (table.begin(), table.end());
    auto side = drawFigures (c, l.side, "Preset",
                             { { "Table size", juce::String ((int) table.size()) },
                               { "Range", juce::String (*lowest, 4) + " .. " + juce::String (*highest, 4) },
                               { "Monotonic", std::is_sorted (table.begin(), table.end()) ? "yes" : "no" } });
    drawLegend (c, side, { { c.palette.curve, "curve" }, { c.palette.identity, "y = x" } });
    auto out = finish (c, l, false);
    // plotArea is reset to the merged frame and lowerArea emptied, because no lower panel was
    // drawn.
    out.plotArea = plot.area().toNearestInt();
    out.lowerArea = {};
    return out;
}

// Overlays curves labelled A, B, C... by position, plots each one's difference from A below, and
// always shows a tolerance banner.
ReportPicture drawComparisonPicture (const CurveComparison& comparison, const PictureOptions& options)
{
    Canvas c (options);
    const auto within = comparison.allWithinTolerance();
    const auto l = layOut (c, true, false);
    const auto u = c.unit;
    // Letters count up from 'A' by index.
    auto letter = [] (size_t i) { return juce::String::charToString ((juce::juce_wchar) ('A' + i)); };
    juce::StringArray names;
    for (size_t i = 0; i < comparison.curves.size(); ++i)
        names.add (letter (i) + " " + comparison.curves[i].file.getFileName());
    drawTitle (c, l.title, "Curves compared: " + names.joinIntoString (", "),
               juce::String (comparison.matchGain ? "gain matched, " : "") + "tolerance " + juce::String (comparison.tolerance) + " of full scale, by sonderlith "
                   + currentReleaseVersion);
    // The banner reports the largest maximum difference over all pairs, not only pairs against A.
    double largest = 0.0;
    for (const auto& d : comparison.pairs)
        largest = std::max (largest, d.maxDifference);
    drawBanner (c, l.banner, within ? c.palette.good : c.palette.failed,
                within ? "WITHIN TOLERANCE: largest difference " + juce::String (largest, 6)
                       : "BEYOND TOLERANCE: largest difference " + juce::String (largest, 6) + " > " + juce::String (comparison.tolerance));

    const PlotFrame plot (l.plot, { -1.05, 1.05 }, { -1.05, 1.05 });
    plot.drawAxes (c.g, c.palette, u, "Input (normalised)", "Output (normalised)", false, false);
    drawIdentity (c, plot);
    std::vector<LegendEntry> legend;
    for (size_t i = 0; i < comparison.curves.size(); ++i)
    {
        const auto colour = c.palette.series[i % c.palette.series.size()];
        // A curve is scaled by the gain of its pair against A; without such a pair, A included, it
        // keeps gain 1.
        auto gain = 1.0;
        for (const auto& d : comparison.pairs)
            if (d.first == 0 && d.second == (int) i)
                gain = d.gain;
        plot.drawCurve (c.g, curveInUnits (comparison.curves[i].table, 1.0, gain), colour, 2.4f * u, false);
        legend.push_back ({ colour, names[(int) i] });
    }

    // The difference axis reaches 15% beyond the largest difference from A and never below 1e-4,
    // so identical curves still get a usable frame.
    double reach = 1.0e-4;
    for (const auto& d : comparison.pairs)
        if (d.first == 0)
            reach = std::max (reach, d.maxDifference * 1.15);
    const PlotFrame lower (l.lower, plot.xRange(), { -reach, reach });
    lower.drawAxes (c.g, c.palette, u, "Input (normalised)", "Difference from A", false, false);
    // Each difference uses the colour of its second curve, matching that curve above.
    for (const auto& d : comparison.pairs)
        if (d.first == 0)
            lower.drawCurve (c.g, curveInUnits (d.difference, 1.0, 1.0), c.palette.series[(size_t) d.second % c.palette.series.size()], 1.8f * u, false);

    std::vector<Row> rows;
    // Every pair contributes two rows, its maximum and its RMS difference.
    for (const auto& d : comparison.pairs)
    {
        rows.push_back ({ letter ((size_t) d.first) + " vs " + letter ((size_t) d.second) + " max", juce::String (d.maxDifference, 6) });
        rows.push_back ({ letter ((size_t) d.first) + " vs " + letter ((size_t) d.second) + " rms", juce::String (d.rmsDifference, 6) });
    }
    rows.push_back ({ "Result", within ? "within tolerance" : "beyond tolerance" });
    // The legend is placed in the space drawFigures leaves below the differences box.
    drawLegend (c, drawFigures (c, l.side, "Differences", rows), legend);
    return finish (c, l, true);
}

namespace
{
// Cool to warm, as the swept value rises.
// One figure of each measured point against the first swept value, a line
// joining the points that share the other values.
void drawFigureAgainstValue (Canvas& c, juce::Rectangle<float> area, const Sweep& sweep, const juce::String& title,
                             const std::function<std::optional<double> (const MeasureOutcome&)>& figure)
{
    std::vector<std::tuple<double, double, juce::String, juce::Colour>> points; // value, figure, others, colour
    // Colours follow each point's index in the sweep, failed ones included, so they match the
    // family plot's colours.
    const auto count = std::max<size_t> (1, sweep.points.size() - 1);
    for (size_t i = 0; i < sweep.points.size(); ++i)
        if (const auto& p = sweep.points[i]; p.outcome)
            if (const auto f = figure (*p.outcome); f && std::isfinite (*f))
            {
                juce::String others;
                // The values after the first, joined with ";", form the key that groups points
                // sharing the other swept values.
                for (size_t k = 1; k < p.values.size(); ++k)
                    others << p.values[k].second << ";";
                points.emplace_back (p.values.front().second, *f, others, rampColour (c.palette, (double) i / (double) count));
            }
    double xLow = 1.0e300, xHigh = -1.0e300, yLow = 1.0e300, yHigh = -1.0e300;
    for (const auto& [x, y, others, colour] : points)
    {
        xLow = std::min (xLow, x), xHigh = std::max (xHigh, x);
        yLow = std::min (yLow, y), yHigh = std::max (yHigh, y);
    }
    // With no points the ranges collapse to zero, which paddedRange widens to -1..1.
    if (points.empty())
        xLow = xHigh = yLow = yHigh = 0.0;
    const PlotFrame frame (area.toNearestInt().toFloat(), paddedRange (xLow, xHigh), paddedRange (yLow, yHigh));
    frame.drawAxes (c.g, c.palette, c.unit, sweep.names.front(), title, false, false);
    std::map<juce::String, std::vector<std::pair<double, double>>> lines;
    for (const auto& [x, y, others, colour] : points)
        lines[others].emplace_back (x, y);
    // Each group's points are sorted by swept value before being joined, so lines run left to
    // right.
    for (auto& [others, line] : lines)
    {
        std::sort (line.begin(), line.end());
        frame.drawCurve (c.g, line, c.palette.faintText, 1.4f * c.unit, false);
    }
    // The dots are drawn after every line so they sit on top.
    for (const auto& [x, y, others, colour] : points)
    {
        c.g.setColour (colour);
        c.g.fillEllipse (juce::Rectangle<float> (9.0f * c.unit, 9.0f * c.unit).withCentre (frame.toScreen (x, y)));
    }
}
} // namespace

// Lays out its own regions: title, a figures column taking 34% of the width on the right, a
// 300-unit legend column beside it, and the curves plot filling the rest.
ReportPicture drawFamilyPicture (const Sweep& sweep, const PictureOptions& options)
{
    Canvas c (options);
    const auto u = c.unit;
    auto area = c.image.getBounds().toFloat().reduced (28.0f * u);
    Layout l;
    l.title = area.removeFromTop (70.0f * u);
    juce::StringArray swept;
    for (const auto& n : sweep.names)
        swept.add (n);
    size_t measured = 0;
    for (const auto& p : sweep.points)
        measured += p.outcome ? 1 : 0;
    drawTitle (c, l.title, "Curves of " + sweep.plugin + " across " + swept.joinIntoString (" and "),
               juce::String ((int) measured) + " of " + juce::String ((int) sweep.points.size()) + " points measured, by sonderlith " + currentReleaseVersion);
    // The figures column is cut first, so the legend column comes from what remains.
    auto figures = area.removeFromRight (area.getWidth() * 0.34f).withTrimmedLeft (90.0f * u);
    l.side = area.removeFromRight (300.0f * u).withTrimmedLeft (24.0f * u);
    area.removeFromLeft (110.0f * u);
    l.plot = area.withTrimmedBottom (60.0f * u).toNearestInt().toFloat();

    // y bounds start at zero, so the range always includes 0; reach is the largest X peak over
    // measured points.
    double reach = 0.0, yLow = 0.0, yHigh = 0.0;
    for (const auto& p : sweep.points)
        if (p.outcome)
        {
            reach = std::max (reach, p.outcome->levels.xPeak);
            for (const auto v : p.outcome->fit.smoothedBins)
                yLow = std::min (yLow, v * p.outcome->levels.outputScale), yHigh = std::max (yHigh, v * p.outcome->levels.outputScale);
        }
    // The x range is symmetric and at least ±1e-6 before padding, so an all-failed sweep still
    // gets a frame.
    const PlotFrame plot (l.plot, paddedRange (-std::max (reach, 1.0e-6), std::max (reach, 1.0e-6)), paddedRange (yLow, yHigh));
    plot.drawAxes (c.g, c.palette, u, "Input (full scale)", "Output (full scale)", true, true);
    std::vector<LegendEntry> legend;
    const auto count = std::max<size_t> (1, sweep.points.size() - 1);
    for (size_t i = 0; i < sweep.points.size(); ++i)
    {
        const auto& p = sweep.points[i];
        const auto colour = rampColour (c.palette, (double) i / (double) count);
        // Failed points draw no curve, but keep a legend entry in the failed colour.
        if (p.outcome)
            plot.drawCurve (c.g, curveInUnits (p.outcome->fit.smoothedBins, p.outcome->levels.xPeak, p.outcome->levels.outputScale), colour, 2.2f * u, false);
        legend.push_back ({ p.outcome ? colour : c.palette.failed, describeValues (p) + (p.outcome ? juce::String() : " (failed)") });
    }
    // As many entries as fit, the first and the last always among them.
    const auto fitting = (size_t) std::max (2.0f, l.side.getHeight() / (26.0f * u)) - 1;
    if (legend.size() > fitting)
    {
        std::vector<LegendEntry> shown (legend.begin(), legend.begin() + (std::ptrdiff_t) fitting - 1);
        shown.push_back ({ c.palette.faintText, "... " + juce::String ((int) (legend.size() - fitting)) + " more" });
        shown.push_back (legend.back());
        legend = std::move (shown);
    }
    drawLegend (c, l.side, legend);

    // Three equal panels share the column's height after 60 units and two gaps; next() hands out
    // one panel and skips the gap after it.
    const auto gap = 70.0f * u, panel = (figures.getHeight() - 60.0f * u - 2.0f * gap) / 3.0f;
    auto next = [&] { auto r = figures.removeFromTop (panel); figures.removeFromTop (gap); return r; };
    drawFigureAgainstValue (c, next(), sweep, "Small-signal gain (dB)", [] (const MeasureOutcome& o) -> std::optional<double>
                            { return o.levels.smallSignalGain && *o.levels.smallSignalGain != 0.0 ? std::optional (20.0 * std::log10 (std::abs (*o.levels.smallSignalGain))) : std::nullopt; });
    drawFigureAgainstValue (c, next(), sweep, "H3 (dB re H1)", [] (const MeasureOutcome& o) -> std::optional<double>
                            { return o.harmonics && o.harmonics->measuredDb.size() > 2 ? std::optional (o.harmonics->measuredDb[2]) : std::nullopt; });
    drawFigureAgainstValue (c, next(), sweep, "ESR (dB)", [] (const MeasureOutcome& o) -> std::optional<double>
                            { return 10.0 * std::log10 (std::max (o.report.esr, 1.0e-20)); });
    // Only the title, side and plot regions are set here; lower and banner stay empty.
    return finish (c, l, false);
}

juce::Result writePicture (const ReportPicture& picture, const juce::File& file)
{
    juce::MemoryOutputStream png;
    // Encoding happens in memory first, so a failed encode returns before the file is touched.
    if (! juce::PNGImageFormat().writeImageToStream (picture.image, png))
        return juce::Result::fail ("the picture could not be encoded");
    // The encoded bytes and their size go to replaceFileSafely, whose result is returned as it
    // stands.
    return replaceFileSafely (file, png.getData(), png.getDataSize());
}
