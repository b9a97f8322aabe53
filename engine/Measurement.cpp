#include "engine/Measurement.h"

#include "engine_core/FreezeFit.h"
#include "dsp/HarmonicAnalysis.h"
#include "dsp/ModelDemoDevice.h"
#include "dsp/PairPeaks.h"
#include "dsp/RecordingEstimator.h"
#include "dsp/TransferFunctionEstimator.h"
#include "engine/AlignedPairs.h"
#include "engine_core/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace
{
constexpr size_t minimumPairs = 1024;
// The plug-in's estimators need the pairs whole, with several copies of them
// while they work (about 90 bytes a pair): this keeps them within 160 MB.
constexpr juce::int64 largestPairsInMemory = 1 << 20;

struct Window
{
    juce::int64 start = 0, end = 0;
};

std::unique_ptr<CaptureSource> openCapture (const MeasureOptions& o, juce::String& error, juce::StringArray& notices)
{
    if (o.demo)
        if (const auto device = modelDemoDevice (o.demo->device))
        {
            auto capture = playModelDemo (*device, o.demo->noiseDecibels, (int) std::lround (o.demo->delaySamples), o.demo->seed);
            return CaptureSource::fromMemory (std::move (capture.x), std::move (capture.y), device->sampleRate,
                                              "built-in device \"" + juce::String (device->name) + "\"");
        }
    if (o.demo)
    {
        auto settings = *o.demo;
        if (o.length)
            settings.pairs = std::max (settings.pairs, *o.length + 4096);
        auto capture = playDemoDevice (settings);
        if (capture.x.empty())
        {
            error = "Unknown demo device: " + juce::String (settings.device);
            return {};
        }
        return CaptureSource::fromMemory (std::move (capture.x), std::move (capture.y), settings.sampleRate,
                                          "built-in device \"" + juce::String (settings.device) + "\"");
    }
    if (const auto& r = o.rendered)
    {
        const auto name = r->capture ? "capture: " + r->capture->route : r->format + " plug-in \"" + r->name + "\"";
        auto source = r->files != nullptr ? CaptureSource::fromRawFloats (*r->files, r->sampleRate, name) : CaptureSource::fromMemory (r->x, r->y, r->sampleRate, name);
        if (source == nullptr)
            error = "Cannot read back what the device returned (" + r->files->y.getFullPathName() + ")";
        else if (source->length() == 0)
            error = "The device returned no samples";
        return source == nullptr || source->length() == 0 ? nullptr : std::move (source);
    }
    if (o.xyFile != juce::File())
        return CaptureSource::openStereo (o.xyFile, error, notices);
    return CaptureSource::openFiles (o.xFile, o.yFile, o.channel, error, notices);
}

juce::String seconds (double s) { return juce::String (s, 3) + " s"; }

bool chooseWindow (const MeasureOptions& o, const CaptureSource& source, Window& w, juce::String& error, juce::StringArray& notices)
{
    const auto rate = source.sampleRate();
    w.start = (juce::int64) std::llround (o.start * rate);
    if (w.start >= source.length())
    {
        error = "--start " + seconds (o.start) + " is past the end of the recording (" + seconds ((double) source.length() / rate) + ")";
        return false;
    }
    w.end = source.length();
    if (o.duration)
    {
        const auto wanted = w.start + (juce::int64) std::llround (*o.duration * rate);
        if (wanted > w.end)
            notices.add ("the window asked for (" + seconds (o.start) + " for " + seconds (*o.duration) + ") ends after the recording; measured "
                         + seconds ((double) w.start / rate) + " to its end at " + seconds ((double) w.end / rate));
        w.end = std::min (w.end, wanted);
    }
    return true;
}

// Where X's and Y's material start from silence at the window's start, the
// difference: a tone's delay told from its aliases (Y silent while X plays a
// tone is otherwise as well explained a period on). Peaks from the stretch
// searched; the onsets are looked for within a few seconds of the start.
std::optional<double> onsetDifference (const CaptureSource& source, Window w, const std::vector<double>& x, const std::vector<double>& y, int maximumLag)
{
    const auto length = std::min<juce::int64> (w.end - w.start, (juce::int64) x.size() + maximumLag);
    std::vector<double> xStart ((size_t) length), yStart ((size_t) length);
    source.readX (w.start, (int) length, xStart.data());
    source.readY (w.start, (int) length, yStart.data());
    auto peakOf = [] (const std::vector<double>& v)
    {
        double peak = 0.0;
        for (const auto s : v)
            peak = std::isfinite (s) ? std::max (peak, std::abs (s)) : peak;
        return peak;
    };
    const auto silence = (size_t) std::max (64, maximumLag / 100); // 10 ms at the usual second's search
    const auto xOnset = onsetAfterSilence (xStart, peakOf (x), silence);
    const auto yOnset = onsetAfterSilence (yStart, peakOf (y), silence);
    if (! xOnset || ! yOnset || std::abs ((double) *yOnset - (double) *xOnset) > maximumLag)
        return std::nullopt;
    return (double) *yOnset - (double) *xOnset;
}

// X's energy over each of `stretches`, each `length` long. Where they
// overlap (a take not much longer than one) X is read once, and each
// stretch's energy is the difference of a running sum at its ends.
std::vector<double> energiesOf (const CaptureSource& source, const std::vector<juce::int64>& stretches, juce::int64 length)
{
    auto squareOf = [] (double v) { return std::isfinite (v) ? v * v : 0.0; };
    std::vector<double> energies;
    const auto first = stretches.front(), end = stretches.back() + length;
    if (end - first >= (juce::int64) stretches.size() * length)
    {
        std::vector<double> samples ((size_t) length);
        for (const auto at : stretches)
        {
            source.readX (at, (int) length, samples.data());
            energies.push_back (std::accumulate (samples.begin(), samples.end(), 0.0, [&] (double sum, double v) { return sum + squareOf (v); }));
        }
        return energies;
    }
    std::vector<std::pair<juce::int64, double>> ends; // where, and the running sum there
    for (const auto at : stretches)
        ends.insert (ends.end(), { { at, 0.0 }, { at + length, 0.0 } });
    std::sort (ends.begin(), ends.end());
    constexpr int block = 1 << 16;
    std::vector<double> samples (block);
    double running = 0.0;
    size_t next = 0;
    for (auto at = first; at < end; at += block)
    {
        const auto count = (int) std::min<juce::int64> (block, end - at);
        source.readX (at, count, samples.data());
        for (int i = 0; i < count; ++i)
        {
            for (; next < ends.size() && ends[next].first == at + i; ++next)
                ends[next].second = running;
            running += squareOf (samples[(size_t) i]);
        }
    }
    for (; next < ends.size(); ++next)
        ends[next].second = running;
    auto sumAt = [&ends] (juce::int64 where) { return std::lower_bound (ends.begin(), ends.end(), std::pair { where, -HUGE_VAL })->second; };
    for (const auto at : stretches)
        energies.push_back (sumAt (at + length) - sumAt (at));
    return energies;
}

// The start of the loudest of eight stretches of X evenly placed over the window.
juce::int64 loudestStretchOf (const CaptureSource& source, Window w, juce::int64 length)
{
    constexpr int count = 8;
    const auto span = w.end - w.start;
    if (span <= length)
        return w.start;
    std::vector<juce::int64> stretches;
    for (int c = 0; c < count; ++c)
        stretches.push_back (w.start + (span - length) * c / (count - 1));
    const auto energies = energiesOf (source, stretches, length);
    return stretches[(size_t) (std::max_element (energies.begin(), energies.end()) - energies.begin())];
}

// The loudest of a few stretches of X (a recording may open with silence),
// long enough for every lag up to a second to keep most of its overlap; for
// the command's stimulus, its noise burst, which no period makes ambiguous.
DelayEstimate estimateCaptureDelay (const CaptureSource& source, Window w, const std::optional<StimulusPlacement>& stimulus, std::optional<int> earliest)
{
    const auto maximumLag = (int) std::ceil (source.sampleRate());
    DelaySearch search { maximumLag, earliest, {} };
    if (stimulus)
        if (const auto* noise = stimulus->layout.find ("pink noise"))
        {
            auto range = stimulus->samples (*noise, source.sampleRate());
            // An excerpt of it, however long the stimulus: the middle, clear of its fades.
            const auto excerpt = std::min<juce::int64> (range.getLength(), std::max<juce::int64> (1 << 18, 4 * (juce::int64) maximumLag));
            range = juce::Range<juce::int64>::withStartAndLength (range.getStart() + (range.getLength() - excerpt) / 2, excerpt);
            std::vector<double> x ((size_t) range.getLength()), y ((size_t) range.getLength());
            source.readX (range.getStart(), (int) range.getLength(), x.data());
            source.readY (range.getStart(), (int) range.getLength(), y.data());
            return estimateDelay (std::move (x), std::move (y), search);
        }
    const auto excerpt = std::min<juce::int64> (w.end - w.start, std::max<juce::int64> (1 << 18, 4 * (juce::int64) maximumLag));
    const auto best = loudestStretchOf (source, w, excerpt);
    std::vector<double> x ((size_t) excerpt), y ((size_t) excerpt);
    source.readX (best, (int) excerpt, x.data());
    source.readY (best, (int) excerpt, y.data());
    search.onsetLag = onsetDifference (source, w, x, y, maximumLag);
    return estimateDelay (std::move (x), std::move (y), search);
}

// Why no delay could be found when one signal carries nothing to find it by:
// silent, constant, or not a number throughout. Empty when both vary.
juce::String flatSignal (const CaptureSource& source, Window w)
{
    constexpr int block = 65536;
    std::vector<double> samples (block);
    auto describe = [&] (bool isX) -> juce::String
    {
        double lowest = HUGE_VAL, highest = -HUGE_VAL;
        for (auto at = w.start; at < w.end; at += block)
        {
            const auto count = (int) std::min<juce::int64> (block, w.end - at);
            isX ? source.readX (at, count, samples.data()) : source.readY (at, count, samples.data());
            for (int i = 0; i < count; ++i)
                if (std::isfinite (samples[(size_t) i]))
                {
                    lowest = std::min (lowest, samples[(size_t) i]);
                    highest = std::max (highest, samples[(size_t) i]);
                }
            if (highest > lowest)
                return {};
        }
        const auto name = isX ? "input (X)" : "output (Y)";
        if (lowest > highest)
            return "No usable signal at the device " + juce::String (name) + ": every sample is not a number (NaN or infinite)";
        if (highest == 0.0)
            return "No signal at the device " + juce::String (name) + ": it is silent throughout";
        return "The device " + juce::String (name) + " is constant at " + juce::String (highest) + " throughout: "
               + (isX ? "nothing was played into it" : "its output does not follow its input");
    };
    const auto y = describe (false);
    return y.isNotEmpty() ? y : describe (true);
}

// Why the delay search found nothing: too little to search, nothing to
// align (silent, constant, not a number), or no correlation within reach.
juce::String whyNoDelay (const CaptureSource& source, Window window, const DelayEstimate& estimate, bool pluginRendered)
{
    const auto searched = estimate.maximumLag;
    constexpr int shortestSearch = 16;
    if (searched < shortestSearch)
        return "Could not estimate the latency: the window holds " + juce::String (window.end - window.start)
               + " samples, too few to find a delay in; play a longer signal";
    if (const auto flat = flatSignal (source, window); flat.isNotEmpty())
        return flat;
    const auto within = "Could not estimate the latency: no clear correlation between X and Y within " + juce::String (searched) + " samples either way ("
                        + juce::String ((double) searched / source.sampleRate(), 3) + " s)";
    // A plug-in played offline has no delay to give: its output does not follow its input.
    if (pluginRendered)
        return within + ": the plug-in's output does not follow its input at these settings (check them, or its output for runaway values)";
    return within + "; if Y lags further, give the delay with --delay";
}

// A device played here cannot answer before its input: a plug-in once the
// latency it reports is out (less, if it reports too much), a round trip
// through an interface without a reference. A few samples of lead are allowed
// for filters whose response peaks early.
std::optional<int> earliestDelay (const MeasureOptions& o)
{
    constexpr int causalTolerance = 4;
    if (o.rendered == nullptr || (o.rendered->capture && o.rendered->capture->referenceDelay))
        return std::nullopt;
    return -(o.rendered->capture ? 0 : o.rendered->reportedLatency) - causalTolerance;
}

// The pairs to fit: the newest `length` of the window aligned as a freeze
// aligns them, or every pair of the window, streamed (and gathered into
// memory only for the plug-in's estimators, which need them whole).
struct Pairs
{
    std::vector<double> x, y;
    std::optional<FitResult> frozenFit; // a freeze's, fitted as the plug-in fits it
    std::optional<juce::int64> firstXSample; // known for every pair of a window, not for a freeze's
    double recordedXPeak = std::numeric_limits<double>::infinity();
    std::unique_ptr<AlignedPairs> streamed;
    PairStream stream;
};

bool preparePairs (const MeasureOptions& o, const CaptureSource& source, Window w, SignedDelay delay, Pairs& pairs, juce::String& error)
{
    if (o.length)
    {
        const auto length = *o.length;
        if (w.end - w.start < length)
        {
            error = "Too few pairs: " + juce::String (w.end - w.start) + " recorded, " + juce::String (length) + " needed for this length";
            return false;
        }
        std::vector<double> x ((size_t) length), y ((size_t) length);
        source.readX (w.end - length, length, x.data());
        source.readY (w.end - length, length, y.data());
        auto frozen = fitFreeze (x, y, { length, delay.latencyX(), delay.latencyY(), o.smoothing, o.algorithm });
        pairs.x = std::move (frozen.pairs.x);
        pairs.y = std::move (frozen.pairs.y);
        pairs.frozenFit = std::move (frozen.fit);
    }
    else
    {
        pairs.streamed = std::make_unique<AlignedPairs> (source, w.start, w.end, delay.samples);
        pairs.firstXSample = pairs.streamed->firstXSample();
        pairs.recordedXPeak = pairs.streamed->recordedXPeak();
        const auto& estimator = estimatorEntry (o.algorithm);
        if (! estimator.recordingPath && pairs.streamed->size() > largestPairsInMemory)
        {
            error = "--algorithm " + juce::String (estimator.commandName) + " holds every pair in memory: this window has " + juce::String (pairs.streamed->size())
                    + " pairs, at most " + juce::String (largestPairsInMemory) + " (" + seconds ((double) largestPairsInMemory / source.sampleRate())
                    + ") are taken; use --algorithm auto (any length), a freeze's --length, or a shorter --duration";
            return false;
        }
        if (! estimator.recordingPath)
        {
            pairs.x.reserve ((size_t) pairs.streamed->size());
            pairs.y.reserve ((size_t) pairs.streamed->size());
            pairs.streamed->forEachBlock ([&pairs] (const double* x, const double* y, size_t n)
            {
                pairs.x.insert (pairs.x.end(), x, x + n);
                pairs.y.insert (pairs.y.end(), y, y + n);
            });
            pairs.streamed.reset();
        }
    }
    if (pairs.streamed != nullptr)
    {
        const auto* streamed = pairs.streamed.get();
        pairs.stream = [streamed] (const PairVisitor& visit) { streamed->forEachBlock (visit); };
    }
    else
    {
        pairs.stream = memoryStream (pairs.x, pairs.y);
    }
    return true;
}

// The pairs' peaks, X's only over the pairs within X's recorded peak: a
// fractional delay's shift of broadband X overshoots between the samples
// (to twice the peak on full-band noise), levels the device never saw as
// recorded. Those pairs are counted and left out of the fit.
struct Peaks : PairPeaks
{
    size_t pairs = 0, beyondRecordedX = 0;
};

Peaks findPeaks (const PairStream& stream, double recordedXPeak)
{
    Peaks p;
    stream ([&p, recordedXPeak] (const double* x, const double* y, size_t n)
    {
        p.pairs += n;
        for (size_t i = 0; i < n; ++i)
        {
            if (! std::isfinite (x[i]) || ! std::isfinite (y[i]))
                continue;
            if (std::abs (x[i]) > recordedXPeak)
            {
                ++p.beyondRecordedX;
                continue;
            }
            p.add (x + i, y + i, 1);
        }
    });
    return p;
}

// The plug-in's estimators scale by the peak of what they are given.
void leaveOutBeyond (double xPeak, std::vector<double>& x, std::vector<double>& y)
{
    size_t kept = 0;
    for (size_t i = 0; i < x.size(); ++i)
        if (! (std::abs (x[i]) > xPeak))
        {
            x[kept] = x[i];
            y[kept++] = y[i];
        }
    x.resize (kept);
    y.resize (kept);
}

// The recording estimator, fed a block at a time.
FitResult fitStreamed (const MeasureOptions& o, const PairStream& stream, const Peaks& peaks)
{
    RecordingStatistics statistics;
    const auto xScale = 1.0 / peaks.x, yScale = 1.0 / peaks.y;
    stream ([&] (const double* x, const double* y, size_t n) { statistics.add (x, y, n, xScale, yScale); });
    return fitRecording (statistics, o.smoothing);
}

FitResult fitInMemory (const MeasureOptions& o, const Pairs& pairs, double xPeak)
{
    auto x = pairs.x, y = pairs.y;
    leaveOutBeyond (xPeak, x, y);
    return estimateTransferFunction (x, y, o.smoothing, o.algorithm);
}

// The model check for sine material: Y's harmonics beside those of X played
// through the fitted curve at the measured levels.
std::optional<HarmonicFigures> harmonicFigures (const PairSamples& samples, const TableScales& scales, const FitResult& fit, double rate)
{
    const auto f0 = steadyToneFrequency (samples.excerptX, rate);
    if (! f0)
        return std::nullopt;
    std::vector<double> predicted (samples.excerptX.size());
    for (size_t i = 0; i < predicted.size(); ++i)
        predicted[i] = curveValueAt (fit.smoothedBins, samples.excerptX[i] / scales.xPeak) * scales.outputScale();
    constexpr int harmonics = 9;
    return HarmonicFigures { *f0, relativeToFundamentalDb (harmonicAmplitudes (samples.excerptY, *f0, rate, harmonics)),
                             relativeToFundamentalDb (harmonicAmplitudes (predicted, *f0, rate, harmonics)) };
}

MeasuredLevels measureLevels (const FitResult& fit, const TableScales& scales, const MeasurementReport& report)
{
    MeasuredLevels l;
    l.xPeak = scales.xPeak;
    l.yPeak = scales.yPeak;
    l.outputScale = scales.outputScale();
    const auto& table = fit.smoothedBins;
    auto yAt = [&] (double xn) { return curveValueAt (table, xn) * l.outputScale; };
    // The slope of a line through the curve within 2 % of full scale of X = 0
    // (a few hundred grid points, so noise in single points averages out);
    // only where the capture reached both sides, else it would be extrapolation.
    constexpr double reach = 0.02;
    if (report.xMinimum <= -reach && report.xMaximum >= reach)
    {
        double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0, n = 0.0;
        for (int c = 0; c < grid::size; ++c)
            if (const auto x = grid::xAt (c); std::abs (x) <= reach)
            {
                const auto y = yAt (x);
                sx += x;
                sy += y;
                sxx += x * x;
                sxy += x * y;
                n += 1.0;
            }
        const auto slope = (sxy - sx * sy / n) / (sxx - sx * sx / n);
        l.smallSignalGain = slope / scales.xPeak;
        l.dcOffset = (sy - slope * sx) / n;
    }
    l.yAtXPeak = yAt (1.0);
    if (scales.xPeak >= std::pow (10.0, -0.1 / 20.0))
        l.yAtFullScale = yAt (std::min (1.0, 1.0 / scales.xPeak));
    return l;
}
} // namespace

DelayEstimate estimateDelayBetween (std::vector<double> x, std::vector<double> y, double sampleRate)
{
    const auto source = CaptureSource::fromMemory (std::move (x), std::move (y), sampleRate, {});
    const Window whole { 0, source->length() };
    return estimateCaptureDelay (*source, whole, locateStimulus (*source, whole.start, whole.end), std::nullopt);
}

PublishedCurve publishedCurve (const MeasureOutcome& outcome)
{
    if (outcome.model && outcome.model->model().structure != ModelStructure::staticCurve)
        return { outcome.model->table.smoothedBins, outcome.model->xPeak, outcome.model->outputScale };
    return { outcome.fit.smoothedBins, outcome.levels.xPeak, outcome.levels.outputScale };
}

namespace
{
// The capture opened and its window chosen; what the report says of both.
std::unique_ptr<CaptureSource> openWindow (const MeasureOptions& o, MeasureOutcome& outcome, Window& window)
{
    auto source = openCapture (o, outcome.error, outcome.notices);
    if (source == nullptr)
        return nullptr;
    outcome.sampleRate = source->sampleRate();
    outcome.sources = source->sources();
    if (! chooseWindow (o, *source, window, outcome.error, outcome.notices))
        return nullptr;
    // A freeze's length takes the newest pairs of the window: that is what is measured.
    const auto used = o.length ? std::min<juce::int64> (*o.length, window.end - window.start) : window.end - window.start;
    outcome.windowStart = (double) (window.end - used) / outcome.sampleRate;
    outcome.windowDuration = (double) used / outcome.sampleRate;
    return source;
}

// The delay taken out, Y behind X in samples: the one asked for, or the one found.
std::optional<SignedDelay> delayToTakeOut (const MeasureOptions& o, const CaptureSource& source, Window window,
                                      const std::optional<StimulusPlacement>& stimulus, MeasureOutcome& outcome, const MeasureProgress& stage)
{
    if (! o.autoLatency)
        return SignedDelay { o.delay.value_or (0.0) + o.latencyX - o.latencyY };
    stage ("estimating the latency");
    outcome.estimatedDelay = estimateCaptureDelay (source, window, stimulus, earliestDelay (o));
    if (! outcome.estimatedDelay->found)
    {
        outcome.error = whyNoDelay (source, window, *outcome.estimatedDelay, o.rendered && ! o.rendered->capture);
        return std::nullopt;
    }
    return SignedDelay { outcome.estimatedDelay->samples };
}

// Whether the aligned pairs can be fitted at all, and what the report should
// say of the pairs left out and of levels beyond full scale.
bool levelsAllowAFit (const Peaks& peaks, SignedDelay delay, MeasureOutcome& outcome)
{
    if (peaks.pairs == 0)
    {
        outcome.error = "No pairs: with Y " + fixed (delay.samples, 3) + " samples behind X (" + seconds (delay.samples / outcome.sampleRate)
                        + "), X and Y do not overlap in the window of " + seconds (outcome.windowDuration);
        return false;
    }
    if (peaks.finitePairs == 0)
    {
        outcome.error = "No usable pairs: every pair holds a sample that is not a number (NaN or infinite)";
        return false;
    }
    if (peaks.finitePairs < minimumPairs)
    {
        outcome.error = "Too few pairs: " + juce::String ((juce::int64) peaks.finitePairs) + " after alignment, at least "
                        + juce::String ((juce::int64) minimumPairs) + " needed";
        return false;
    }
    if (const auto beyond = peaks.beyondRecordedX; (double) beyond > 1.0e-3 * (double) peaks.pairs)
        outcome.notices.add (juce::String ((juce::int64) beyond) + " of " + juce::String ((juce::int64) peaks.pairs)
                             + " pairs were left out: with the fractional delay, X between its samples lies beyond the peak X was recorded with");
    if (const auto dropped = peaks.pairs - peaks.finitePairs - peaks.beyondRecordedX; dropped > 0)
        outcome.notices.add (juce::String ((juce::int64) dropped) + " of " + juce::String ((juce::int64) peaks.pairs)
                             + " pairs hold a sample that is not a number (NaN or infinite) and were left out");
    for (const auto& [name, peak] : { std::pair { "X", peaks.x }, std::pair { "Y", peaks.y } })
        if (peak > 1.0)
            outcome.notices.add (juce::String (name) + " peaks at +" + juce::String (20.0 * std::log10 (peak), 1)
                                 + " dBFS, beyond full scale: check the levels; the figures are in these units");
    // A peak so small its reciprocal overflows is silence in any recording.
    if (! std::isfinite (1.0 / peaks.x))
    {
        outcome.error = "No signal at the device input (X is silent)";
        return false;
    }
    if (! std::isfinite (1.0 / peaks.y))
    {
        outcome.error = "No signal at the device output (Y is silent)";
        return false;
    }
    return true;
}

// The pairs described against the fitted curve: the report's figures, the
// picture's samples, the model check, the levels and the stimulus's parts.
void describeFit (const Pairs& pairs, const Peaks& peaks, const std::optional<StimulusPlacement>& stimulus, MeasureOutcome& outcome,
                  const MeasureProgress& stage)
{
    const TableScales scales { peaks.x, peaks.y, tableFactorOf (outcome.fit) };
    PairSamples samples;
    outcome.report = describePairs (pairs.stream, peaks.finitePairs, scales, outcome.fit, samples);
    outcome.density = std::move (samples.density);
    outcome.residuals = std::move (samples.residuals);
    outcome.harmonics = harmonicFigures (samples, scales, outcome.fit, outcome.sampleRate);
    outcome.levels = measureLevels (outcome.fit, scales, outcome.report);
    if (stimulus && pairs.firstXSample)
    {
        stage ("comparing the stimulus's parts");
        outcome.stimulus = stimulusSpread (*stimulus, pairs.stream, *pairs.firstXSample, outcome.sampleRate, peaks.x, peaks.y, outcome.fit);
    }
}

Judgement judgeFit (const MeasureOptions& o, const CaptureSource& source, Window window, const std::optional<StimulusPlacement>& stimulus,
                    const Peaks& peaks, const MeasureOutcome& outcome, const MeasureProgress& stage)
{
    VerdictContext context;
    context.estimatedDelay = outcome.estimatedDelay;
    context.stimulusSpread = outcome.stimulus ? std::optional<double> (outcome.stimulus->spread) : std::nullopt;
    context.pluginEstimator = ! estimatorEntry (o.algorithm).recordingPath;
    context.outputPeak = peaks.y;
    if (o.rendered && ! o.rendered->capture)
        context.reportedLatency = o.rendered->reportedLatency;
    if (o.rendered)
        context.capture = o.rendered->capture;
    if (! o.autoLatency && outcome.report.normalisedResidual > verdictLimits::doubtfulResidual)
    {
        stage ("looking for a misalignment");
        context.misalignmentProbe = estimateCaptureDelay (source, window, stimulus, earliestDelay (o));
    }
    return judgeMeasurement (outcome.report, context);
}

// The model asked for, identified from the whole window. A static device
// keeps the curve a static measurement gives, and its verdict unless the
// model (which then found nothing better) fares as badly or worse: then why
// no structure fits is said too.
bool identifyModelAskedFor (const MeasureOptions& o, const CaptureSource& source, Window window, MeasureOutcome& outcome)
{
    outcome.model = identifyModel (source, window.start, window.end, o.autoLatency ? std::nullopt : o.delay, o.model, outcome.error);
    if (! outcome.model)
        return false;
    const auto judged = judgeModel (*outcome.model);
    if (outcome.model->model().structure != ModelStructure::staticCurve)
        outcome.judgement = judged;
    else if (judged.verdict != Verdict::good && judged.verdict >= outcome.judgement.verdict)
    {
        outcome.judgement.verdict = judged.verdict;
        outcome.judgement.reasons.addArray (judged.reasons);
        outcome.judgement.briefs.addArray (judged.briefs);
    }
    return true;
}
} // namespace

MeasureOutcome measure (const MeasureOptions& o, const MeasureProgress& progress)
{
    const MeasureProgress stage = [&progress] (const juce::String& name)
    {
        if (progress)
            progress (name);
    };
    MeasureOutcome outcome;
    outcome.date = juce::Time::getCurrentTime();
    stage ("reading the capture");
    Window window;
    const auto source = openWindow (o, outcome, window);
    if (source == nullptr)
        return outcome;

    // The command's own stimulus is analysed part by part when every pair is used.
    const auto stimulus = o.length ? std::nullopt : locateStimulus (*source, window.start, window.end);
    const auto delay = delayToTakeOut (o, *source, window, stimulus, outcome, stage);
    if (! delay)
        return outcome;
    outcome.delayTakenOut = *delay;

    Pairs pairs;
    if (! preparePairs (o, *source, window, *delay, pairs, outcome.error))
        return outcome;
    stage ("finding the levels");
    const auto peaks = findPeaks (pairs.stream, pairs.recordedXPeak);
    if (! levelsAllowAFit (peaks, *delay, outcome))
        return outcome;

    stage ("fitting the curve");
    if (pairs.frozenFit)
        outcome.fit = std::move (*pairs.frozenFit);
    else
        outcome.fit = estimatorEntry (o.algorithm).recordingPath ? fitStreamed (o, pairs.stream, peaks) : fitInMemory (o, pairs, peaks.x);
    if (! outcome.fit.valid)
    {
        outcome.error = "The capture could not be fitted (too few usable pairs)";
        return outcome;
    }
    stage ("checking the fit");
    describeFit (pairs, peaks, stimulus, outcome, stage);
    outcome.judgement = judgeFit (o, *source, window, stimulus, peaks, outcome, stage);
    if (o.model != ModelChoice::staticCurve)
    {
        stage ("identifying the model");
        if (! identifyModelAskedFor (o, *source, window, outcome))
            return outcome;
    }
    outcome.ok = true;
    return outcome;
}
