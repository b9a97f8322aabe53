#include "dsp/BlockOrientedModel.h"
#include "dsp/ModelDemoDevice.h"
#include "dsp/RealFft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>

namespace
{
constexpr double rate = 48000.0;
const double reference = 1000.0 / rate;

// A resonant pair of poles with two zeros at the Nyquist frequency: a
// second-order low-pass peaking near `hz`.
ZeroPoleFilter resonantLowPass (double hz, double radius)
{
    const auto angle = 2.0 * std::numbers::pi * hz / rate;
    return ZeroPoleFilter { { -1.0, -1.0 }, { std::polar (radius, angle), std::polar (radius, -angle) }, 1.0 }.withUnitGainAt (reference);
}

ZeroPoleFilter firstOrder (double zero, double pole) { return ZeroPoleFilter { { zero }, { pole }, 1.0 }.withUnitGainAt (reference); }

// First-order sections in cascade: as many real zeros and poles as given.
ZeroPoleFilter realRoots (std::vector<std::complex<double>> zeros, std::vector<std::complex<double>> poles)
{
    return ZeroPoleFilter { std::move (zeros), std::move (poles), 1.0 }.withUnitGainAt (reference);
}

// A resonant low-pass with an echo 37 samples on at half strength: the
// comb of a speaker in a box, 39 zeros that no 8 poles and zeros follow.
ZeroPoleFilter speakerLike()
{
    constexpr int delay = 37;
    auto f = resonantLowPass (3000.0, 0.8);
    const auto radius = std::pow (0.5, 1.0 / delay);
    for (int k = 0; 2 * k + 1 < delay; ++k)
    {
        const auto root = std::polar (radius, std::numbers::pi * (2 * k + 1) / delay);
        f.zeros.insert (f.zeros.end(), { root, std::conj (root) });
    }
    f.zeros.push_back (-radius);
    return f.withUnitGainAt (reference);
}

struct Device
{
    const char* name;
    std::optional<ZeroPoleFilter> pre, post;
    ModelStructure expected;
};

double curve (double u) { return std::tanh (1.5 * u) + 0.1 * u * u; }

// The multisine through the device, from rest, with noise at `noiseDb` dBFS RMS on Y.
std::pair<std::vector<double>, std::vector<double>> play (const MultisineLayout& layout, const Device& d, std::optional<double> noiseDb)
{
    auto x = makeMultisineSignal (layout);
    auto u = x;
    if (d.pre)
        d.pre->apply (u);
    for (auto& v : u)
        v = curve (v);
    if (d.post)
        d.post->apply (u);
    if (noiseDb)
    {
        std::mt19937 random (3);
        std::normal_distribution<double> noise (0.0, std::pow (10.0, *noiseDb / 20.0));
        for (auto& v : u)
            v += noise (random);
    }
    return { std::move (x), std::move (u) };
}

// The records of X and Y in memory, aligned.
MultisineRecords recordsOf (const MultisineLayout& layout, const std::vector<double>& x, const std::vector<double>& y)
{
    return periodicRecords (layout, [&x, &y] (size_t first, size_t count, double* xs, double* ys) {
        std::copy_n (x.begin() + (std::ptrdiff_t) first, count, xs);
        std::copy_n (y.begin() + (std::ptrdiff_t) first, count, ys);
    }, 0.0);
}

// Every structure identified from X and Y in memory, aligned.
Identification identify (const MultisineLayout& layout, const std::vector<double>& x, const std::vector<double>& y)
{
    const auto records = recordsOf (layout, x, y);
    return identifyBlockModels (layout, records, estimateBla (layout, records));
}

double largestDbApart (const ModelFilter& a, const ZeroPoleFilter& b, const MultisineLayout& layout)
{
    double worst = 0.0;
    for (auto k = layout.firstBin; k <= layout.lastBin; k += 7)
    {
        const auto f = (double) k / (double) layout.period;
        if (const auto expected = std::abs (b.response (f)); expected > 0.1)
            worst = std::max (worst, std::abs (20.0 * std::log10 (std::abs (a.response (f)) / expected)));
    }
    return worst;
}

// The most the curve found is apart from the truth, over the range the inner signal covered.
double largestCurveError (const SplineCurve& found, const std::function<double (double)>& truth)
{
    double worst = 0.0;
    for (int i = 0; i <= 100; ++i)
    {
        const auto u = found.low + (found.high - found.low) * i / 100.0;
        worst = std::max (worst, std::abs (found (u) - truth (u)));
    }
    return worst;
}

// Noise-free and with a -80 dBFS floor: the structure picked is the
// simplest that explains the device, the filters and the curve between
// them are found, and the held-out realisations are predicted to the noise.
void expectIdentified (const Device& device)
{
    const auto layout = multisineLayout (rate, 0.0);
    for (const auto noiseDb : { std::optional<double> {}, std::optional<double> { -80.0 } })
    {
        const auto label = std::string (device.name) + (noiseDb ? ", noise" : "");
        const auto [x, y] = play (layout, device, noiseDb);
        const auto id = identify (layout, x, y);
        const auto* chosen = simplestAdequate (id);
        ASSERT_NE (chosen, nullptr) << label;
        EXPECT_EQ (structureName (chosen->structure), structureName (device.expected)) << label;
        EXPECT_EQ (chosen->oversampling, 1) << label << ": the curve acts at the rate here";
        EXPECT_LT (chosen->heldOutEsr, 1.0e-4) << label;
        if (device.pre && chosen->structure == device.expected)
            EXPECT_LT (largestDbApart (chosen->pre, *device.pre, layout), 0.1) << label;
        if (device.post && chosen->structure == device.expected)
            EXPECT_LT (largestDbApart (chosen->post, *device.post, layout), 0.1) << label;
        EXPECT_LT (largestCurveError (chosen->curve, curve), 0.005) << label;
    }
}
} // namespace

TEST (BlockOrientedModel, findsTheCurveBetweenKnownFilters)
{
    const std::vector<Device> devices {
        { "resonant low-pass, curve, low-pass", resonantLowPass (3000.0, 0.8), firstOrder (-1.0, 0.6), ModelStructure::wienerHammerstein },
        { "curve, low-pass", std::nullopt, firstOrder (-1.0, 0.7), ModelStructure::hammerstein },
        { "high-pass, curve", firstOrder (1.0, 0.95), std::nullopt, ModelStructure::wiener },
        { "curve alone", std::nullopt, std::nullopt, ModelStructure::staticCurve },
    };
    for (const auto& device : devices)
        expectIdentified (device);
}

// An analog circuit keeps its curve's harmonics beyond the band out of it;
// a plain digital curve folds them back. A cubic's harmonics reach three
// times X's band, so worked out at three times the rate, a steady period at
// a time, it folds nothing: the truth for a band-limited curve. Each way the
// model must follow, with the curve and filters it was made of.
TEST (BlockOrientedModel, aCurveThatFoldsNothingIsFittedOversampled)
{
    const auto layout = multisineLayout (rate, 0.0);
    const auto cubic = [] (double u) { return u + 0.1 * u * u - 0.25 * u * u * u; };
    const std::vector<Device> devices {
        { "cubic, low-pass", std::nullopt, firstOrder (-1.0, 0.6), ModelStructure::hammerstein },
        { "resonant low-pass, cubic, low-pass", resonantLowPass (3000.0, 0.8), firstOrder (-1.0, 0.6), ModelStructure::wienerHammerstein },
    };
    for (const auto& device : devices)
        for (const auto bandLimited : { false, true })
        {
            const auto x = makeMultisineSignal (layout);
            auto u = x;
            if (device.pre)
                device.pre->apply (u);
            auto y = u;
            for (auto& v : y)
                v = cubic (v);
            if (bandLimited)
            {
                constexpr size_t factor = 3;
                RealFft atRate (layout.period), above (factor * layout.period);
                for (int level = 0; level < (int) layout.levelsDb.size(); ++level)
                    for (int r = 0; r < layout.realisations; ++r)
                    {
                        // The first period is the filter's transient; the second is steady.
                        const auto start = layout.blockStart (level, r), steady = start + layout.period;
                        auto spectrum = atRate.forward ({ u.begin() + (std::ptrdiff_t) steady, u.begin() + (std::ptrdiff_t) (steady + layout.period) });
                        spectrum.back() *= 0.5;
                        spectrum.resize (above.size() / 2 + 1);
                        auto fine = above.inverse (spectrum);
                        for (auto& v : fine)
                            v = cubic (v / (double) layout.period);
                        auto band = above.forward (fine);
                        band.resize (layout.period / 2 + 1);
                        const auto period = atRate.inverse (band);
                        for (int p = 0; p < layout.periodsEach; ++p)
                            for (size_t i = 0; i < layout.period; ++i)
                                y[start + (size_t) p * layout.period + i] = period[i] / (double) (factor * layout.period);
                    }
            }
            device.post->apply (y);
            const auto label = std::string (device.name) + (bandLimited ? ", folding nothing" : ", folding");
            const auto id = identify (layout, x, y);
            const auto* chosen = simplestAdequate (id);
            ASSERT_NE (chosen, nullptr) << label;
            EXPECT_EQ (structureName (chosen->structure), structureName (device.expected)) << label;
            EXPECT_EQ (chosen->oversampling, bandLimited ? 4 : 1) << label;
            EXPECT_LT (chosen->heldOutEsr, 1.0e-4) << label;
            if (device.pre)
                EXPECT_LT (largestDbApart (chosen->pre, *device.pre, layout), 0.1) << label;
            EXPECT_LT (largestDbApart (chosen->post, *device.post, layout), 0.1) << label;
            EXPECT_LT (largestCurveError (chosen->curve, cubic), 0.005) << label;
        }
}

// A filter no few poles and zeros follow is taken as measured.
TEST (BlockOrientedModel, findsFiltersBeyondAFewPolesAndZeros)
{
    const std::vector<Device> devices {
        { "curve, speaker", std::nullopt, speakerLike(), ModelStructure::hammerstein },
        { "speaker, curve", speakerLike(), std::nullopt, ModelStructure::wiener },
    };
    for (const auto& device : devices)
        expectIdentified (device);
}

// Twelve real roots, more than sharings worth trying: the structures with
// one filter are still fitted. A BLA this exact (as from a very long take)
// keeps its fit from settling for fewer roots.
TEST (BlockOrientedModel, manyRootsStillGiveTheStructuresWithOneFilter)
{
    const auto layout = multisineLayout (rate, 0.0);
    const Device device { "six real zeros and poles, curve", realRoots ({ -0.9, -0.6, -0.2, 0.3, 0.6, 0.85 }, { -0.7, -0.3, 0.1, 0.5, 0.75, 0.95 }),
                          std::nullopt, ModelStructure::wiener };
    const auto [x, y] = play (layout, device, std::nullopt);
    const auto records = recordsOf (layout, x, y);
    auto bla = estimateBla (layout, records);
    for (auto& level : bla.levels)
    {
        const auto gain = level.response[0] / device.pre->response (bla.frequencies[0]);
        for (size_t k = 0; k < bla.frequencies.size(); ++k)
        {
            level.response[k] = gain * device.pre->response (bla.frequencies[k]);
            level.totalVariance[k] = level.noiseVariance[k] = 1.0e-20;
        }
    }
    const auto id = identifyBlockModels (layout, records, bla);
    ASSERT_TRUE (id.linearPart);
    EXPECT_EQ (id.linearPart->poles.size(), 6u);
    const auto* wiener = id.find (ModelStructure::wiener);
    ASSERT_NE (wiener, nullptr);
    EXPECT_EQ (wiener->pre.zeroPole.poles.size(), 6u);
    EXPECT_LT (wiener->heldOutEsr, 1.0e-4);
    EXPECT_EQ (structureName (simplestAdequate (id)->structure), "wiener");
}

// A low resonance the BLA's fit returns as a pair of poles barely off the
// real axis, near the unit circle: parted into two real poles, one would
// lie outside it.
TEST (BlockOrientedModel, aNearlyRealPairPartsIntoStableFilters)
{
    const auto layout = multisineLayout (rate, 0.0);
    const auto pair = std::polar (0.98, 0.03);
    const Device device { "low resonance, curve", ZeroPoleFilter { { 1.0, -1.0 }, { pair, std::conj (pair) }, 1.0 }.withUnitGainAt (reference),
                          std::nullopt, ModelStructure::wiener };
    const auto [x, y] = play (layout, device, std::nullopt);
    for (const auto& m : identify (layout, x, y).models)
    {
        EXPECT_TRUE (m.pre.isStable()) << structureName (m.structure);
        EXPECT_TRUE (m.post.isStable()) << structureName (m.structure);
    }
}

// A gated fuzz can answer a whole level with silence: that level has no
// spread and no response, and must neither stand as the one the others are
// compared with nor carry a response that is no number into the fits.
TEST (BlockOrientedModel, aLevelAnsweredWithSilenceLeavesTheFitsWhole)
{
    const auto layout = multisineLayout (rate, 0.0);
    const Device device { "low-pass, curve", resonantLowPass (2000.0, 0.9), std::nullopt, ModelStructure::wiener };
    auto [x, y] = play (layout, device, std::nullopt);
    for (int r = 0; r < layout.realisations; ++r)
        std::fill_n (y.begin() + (std::ptrdiff_t) layout.blockStart (1, r), layout.blockLength(), 0.0);
    const auto records = recordsOf (layout, x, y);
    const auto bla = estimateBla (layout, records);
    EXPECT_NE (&surestLevel (bla), &bla.levels[1]);
    const auto id = identifyBlockModels (layout, records, bla);
    ASSERT_FALSE (id.models.empty());
    for (const auto& m : id.models)
        EXPECT_TRUE (std::isfinite (m.heldOutEsr) && m.heldOutEsr <= 1.0) << structureName (m.structure) << ": " << m.heldOutEsr;
}

// The built-in devices with memory, noise-free and with a -80 dBFS floor:
// the structure each is made of is the one picked, the held-out realisations
// are predicted to an ESR of 1e-4 and within twice the noise floor's, and
// (the benchmark circuit apart) its filters are found within 0.1 dB wherever
// they pass more than a tenth and its curve within 0.005 over the range the
// inner signal covered.
TEST (BlockOrientedModel, identifiesTheBuiltInDevicesWithMemory)
{
    for (const auto& name : modelDemoNames())
        for (const auto noiseDb : { std::optional<double> {}, std::optional<double> { -80.0 } })
        {
            const auto label = name + (noiseDb ? ", noise" : "");
            const auto device = *modelDemoDevice (name);
            const auto layout = multisineLayout (device.sampleRate, 0.0);
            const auto capture = playModelDemo (device, noiseDb, 0, 5);
            const auto id = identify (layout, capture.x, capture.y);
            const auto* chosen = simplestAdequate (id);
            ASSERT_NE (chosen, nullptr) << label;
            EXPECT_EQ (structureName (chosen->structure), structureName (device.structure)) << label;
            EXPECT_EQ (chosen->oversampling, 1) << label << ": the built-in curves act at the rate";
            EXPECT_LT (chosen->heldOutEsr, 1.0e-4) << label;
            if (noiseDb)
            {
                // The noise left in the mean of the steady periods, over Y's power.
                double power = 0.0;
                for (const auto v : capture.y)
                    power += v * v / (double) capture.y.size();
                const auto floor = std::pow (10.0, *noiseDb / 10.0) / (layout.periodsEach - 1) / power;
                EXPECT_LT (chosen->heldOutEsr, 2.0 * floor) << label << ": the noise floor's ESR is " << floor;
            }
            // The benchmark circuit's BLA is fitted as closely with its
            // output filter's real pole traded for zeros near the Nyquist
            // frequency, where the BLA lies under the distortion; the split
            // of that fit (both real poles before the curve) explains the
            // held-out realisations to an ESR of 2e-9: it is judged as a
            // whole only.
            if (chosen->structure != device.structure || name == "wh-benchmark")
                continue;
            for (const auto& [found, truth] : { std::pair { &chosen->pre, device.pre }, std::pair { &chosen->post, device.post } })
                if (truth)
                {
                    double worst = 0.0;
                    for (auto k = layout.firstBin; k <= layout.lastBin; k += 7)
                    {
                        const auto f = (double) k / (double) layout.period;
                        if (const auto expected = std::abs (truth->response (f)); expected > 0.1)
                            worst = std::max (worst, std::abs (20.0 * std::log10 (std::abs (found->response (f)) / expected)));
                    }
                    EXPECT_LT (worst, 0.1) << label << (found == &chosen->pre ? ": input filter" : ": output filter");
                }
            EXPECT_LT (largestCurveError (chosen->curve, device.curve), 0.005) << label << ": the curve";
        }
}

