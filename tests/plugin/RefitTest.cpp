/*
 * Tests the processor's background refit, in which a snapshot of captured pairs is fitted away
 * from the message thread, the smoothed fit is written to the transfer-function table, and
 * onTransferFunctionChanged is called once afterwards. Each test builds a processor with
 * preparedProcessor, plays audio into it through the test helpers, and starts a refit with
 * snapshotCaptureAndRefit or refitTransferFunction. It then pumps the message loop until
 * isRefitInProgress clears or the publication count moves, because completion only lands while the
 * loop runs. Publications is captured by reference in the callback, so each one is declared
 * before, and outlives, its processor.
 */
#include "dsp/FitResult.h"
#include "dsp/Smoothing.h"
#include "plugin/PluginAudioProcessor.h"
#include "plugin/PluginParameters.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ProcessorHarness.h"
#include "tests/support/TanhDevice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Block size handed to prepareProcessor for every processor these tests build.
constexpr int blockSize = 512;

// Counts calls to onTransferFunctionChanged, the only sign a test gets that a refit published a
// table.
struct Publications
{
    int count = 0;
};

// Installs the counting callback last, after preparation and the capture-length change; tests may
// swap in their own callback later, as the first test does.
std::unique_ptr<PluginAudioProcessor> preparedProcessor (Publications& publications, bool withSidechain = true)
{
    auto p = std::make_unique<PluginAudioProcessor>();
    // Without the sidechain the device input X is all zeros, which the invalid-estimate test
    // relies on.
    test::prepareProcessor (*p, withSidechain ? test::Sidechain::present : test::Sidechain::absent, blockSize);
    test::setParameter (*p, ParameterIds::captureLength, 0.0f); // 16k keeps the tests quick
    // The lambda holds a reference to publications, so the counter must stay alive for as long as
    // the processor can call back.
    p->onTransferFunctionChanged = [&publications] { ++publications.count; };
    return p;
}

// Tests ASSERT on the result, so a refit that never clears isRefitInProgress fails the test
// instead of passing unchecked.
bool settles (PluginAudioProcessor& p)
{
    return test::runMessageLoopUntil ([&] { return ! p.isRefitInProgress(); });
}

// Copies the table one grid point at a time through load, so two tables can be compared whole with
// EXPECT_EQ.
std::vector<double> tableOf (const PluginAudioProcessor& p)
{
    std::vector<double> v (grid::size);
    for (int i = 0; i < grid::size; ++i)
        v[(size_t) i] = p.transferFunction.load (i);
    return v;
}

// How far a table strays from the device's own curve, tanh(3x) at full scale,
// short of the ends, which the smoothing rounds.
double largestErrorFromTanh (const std::vector<double>& table)
{
    // Both sides are normalised by tanh(3), so x = 1 maps to 1; at x = 0.5 the reference is
    // tanh(1.5)/tanh(3) ≈ 0.9051/0.9951 ≈ 0.910.
    double largest = 0.0;
    for (int c = 0; c < grid::size; ++c)
        if (const auto x = grid::xAt (c); std::abs (x) <= 0.95)
            largest = std::max (largest, std::abs (table[(size_t) c] - std::tanh (3.0 * x) / std::tanh (3.0)));
    return largest;
}

// What a refit publishes: its raw fit, smoothed as the smoothing parameter asks.
void expectPublishedIsTheSmoothedFit (const PluginAudioProcessor& p)
{
    // Exact equality means the table came from the current rawBins at smoothing 50; a table left
    // from an older fit or smoothed any other way fails, and the tanh bound then checks the fit
    // itself.
    EXPECT_EQ (tableOf (p), smoothTransferFunction (p.rawBins, 50));
    EXPECT_LT (largestErrorFromTanh (tableOf (p)), 0.01);
}
} // namespace

// The replacement callback records the table at the moment of notification, so equality at the end
// proves the table was written before the callback ran.
TEST (Refit, freezePublishesTheSmoothedFitAndNotifiesAfterTheWrite)
{
    Publications publications;
    auto p = preparedProcessor (publications);
    test::playThroughTanh (*p, 20000);
    ASSERT_TRUE (p->hasFullCapture());

    std::vector<double> seenByCallback;
    p->onTransferFunctionChanged = [&] { ++publications.count; seenByCallback = tableOf (*p); };
    p->snapshotCaptureAndRefit();
    // Still in progress right after the call, so the fit runs asynchronously and is not finished
    // inside snapshotCaptureAndRefit.
    EXPECT_TRUE (p->isRefitInProgress());
    ASSERT_TRUE (settles (*p));
    // Settling and the notification are waited for separately, so the count can then be required
    // to be exactly one.
    test::runMessageLoopUntil ([&] { return publications.count > 0; });

    ASSERT_EQ (publications.count, 1);
    ASSERT_TRUE (p->hasFit);
    ASSERT_EQ (p->rawBins.size(), (size_t) grid::size);
    expectPublishedIsTheSmoothedFit (*p);
    EXPECT_EQ (seenByCallback, tableOf (*p));
}

// Value 0.0 selects the 16k length in preparedProcessor, so 16384 played pairs just fill it; the
// later selection needs more pairs than were played.
TEST (Refit, hasFullCaptureFollowsTheSelectedLength)
{
    Publications publications;
    auto p = preparedProcessor (publications);
    test::playThroughTanh (*p, 16384);
    EXPECT_TRUE (p->hasFullCapture());
    test::setParameter (*p, ParameterIds::captureLength, 3.0f);
    EXPECT_FALSE (p->hasFullCapture());
}

// With nothing snapshotted, refitTransferFunction neither starts work nor publishes, even after
// the loop has had time to deliver a completion.
TEST (Refit, requestsBeforeAnySnapshotDoNothing)
{
    Publications publications;
    auto p = preparedProcessor (publications);
    p->refitTransferFunction();
    EXPECT_FALSE (p->isRefitInProgress());
    test::runMessageLoopFor (50);
    EXPECT_EQ (publications.count, 0);
}

// The first publication, then three requests while a refit runs, must end in exactly three
// publications in all: repeated requests are merged, not each run.
TEST (Refit, twoRequestsDuringARefitStartExactlyOneMore)
{
    Publications publications;
    auto p = preparedProcessor (publications);
    test::playThroughTanh (*p, 20000);

    p->snapshotCaptureAndRefit();
    // Waiting for the first publication rather than for settling keeps the refit still running
    // when the next requests arrive, as the comment below notes.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return publications.count == 1; }));
    const auto first = p->rawBins;
    // The completion needs the message loop, so the refit is still running when asked again.
    p->refitTransferFunction();
    // Changing the algorithm between requests lets the end of the test tell the last refit from
    // the first by its bins.
    test::setParameter (*p, ParameterIds::captureAlgorithm, 0.0f);
    p->refitTransferFunction();
    p->refitTransferFunction();

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return publications.count >= 3 && ! p->isRefitInProgress(); }));
    // Extra loop time after the condition holds, so a stray late refit would raise the count
    // before it is checked.
    test::runMessageLoopFor (300);
    EXPECT_EQ (publications.count, 3);
    EXPECT_FALSE (p->isRefitInProgress());

    // The last refit took the algorithm asked for after the first: ODR, not Mean.
    EXPECT_NE (p->rawBins, first);
    expectPublishedIsTheSmoothedFit (*p);
}

// With X all zeros the fit has nothing valid to work from: no publication, hasFit stays false, and
// the table keeps its earlier contents.
TEST (Refit, invalidEstimateKeepsThePreviousTable)
{
    Publications publications;
    auto p = preparedProcessor (publications, false); // no sidechain: X is all zero
    test::playThroughTanh (*p, 20000, false);
    const auto before = tableOf (*p);

    p->snapshotCaptureAndRefit();
    ASSERT_TRUE (settles (*p));
    // Gives a late publication a chance to arrive before the count of zero is trusted.
    test::runMessageLoopFor (100);

    EXPECT_EQ (publications.count, 0);
    EXPECT_FALSE (p->hasFit);
    EXPECT_EQ (tableOf (*p), before);
}

// Destroying the processor mid-refit must not leave a completion queued; publications outlives the
// processor, so a completion that did run would show up in the count.
TEST (Refit, destroyingTheProcessorDuringARefitWaitsAndRunsNoCompletion)
{
    Publications publications;
    auto p = preparedProcessor (publications);
    test::setParameter (*p, ParameterIds::captureAlgorithm, 0.0f); // ODR: long enough to be mid-flight
    test::playThroughTanh (*p, 20000);
    p->snapshotCaptureAndRefit();
    // Guarantees the destruction below really happens while a refit is running.
    ASSERT_TRUE (p->isRefitInProgress());

    p.reset();
    // Any completion posted before destruction would be delivered during this loop run.
    test::runMessageLoopFor (300);
    EXPECT_EQ (publications.count, 0);
}

// A resmooth while a refit runs takes effect at once from the old rawBins, and the refit's own
// table then replaces it.
TEST (Refit, resmoothingDuringARefitIsReplacedByTheRefitsTable)
{
    Publications publications;
    auto p = preparedProcessor (publications);
    test::playThroughTanh (*p, 20000);
    p->snapshotCaptureAndRefit();
    ASSERT_TRUE (settles (*p));
    const auto firstBins = p->rawBins;

    test::setParameter (*p, ParameterIds::captureAlgorithm, 0.0f);
    p->refitTransferFunction();
    ASSERT_TRUE (p->isRefitInProgress());
    // rawBins still holds the first fit at this point, so the table becomes that fit smoothed with
    // 7.
    p->writeSmoothedBinsToTransferFunction (smoothTransferFunction (p->rawBins, 7));
    EXPECT_EQ (tableOf (*p), smoothTransferFunction (firstBins, 7));

    // After settling, the new fit at smoothing 50 has overwritten the smoothing-7 table.
    ASSERT_TRUE (settles (*p));
    EXPECT_NE (p->rawBins, firstBins);
    expectPublishedIsTheSmoothedFit (*p);
}

// A device whose output comes 10 samples late: only X delayed by those 10
// samples meets each output with its own input and gives the device's curve.
TEST (Refit, latenciesAlignTheSnapshot)
{
    constexpr int late = 10;
    std::vector<double> x (20480), y (x.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        // At 48000 Hz a 997 Hz tone does not repeat on whole samples, so successive cycles sample
        // the curve at many different levels.
        x[i] = std::sin (2.0 * 3.14159265358979 * 997.0 * (double) i / 48000.0);
        // The first 10 outputs are zeros, written before any input could have reached the output.
        y[i] = i >= late ? std::tanh (3.0 * x[i - late]) / std::tanh (3.0) : 0.0;
    }
    // Without latency each output meets an input taken 10 samples later, so the fit must be poor;
    // with latency 10 it must match tanh.
    for (const auto latency : { 0.0f, (float) late })
    {
        SCOPED_TRACE (latency);
        Publications publications;
        auto p = preparedProcessor (publications);
        test::playPairs (*p, x, y);
        // Set after the pairs are played and before the snapshot, so the alignment is applied when
        // the snapshot is taken.
        test::setParameter (*p, ParameterIds::latencyX, latency);
        p->snapshotCaptureAndRefit();
        ASSERT_TRUE (settles (*p));
        test::runMessageLoopUntil ([&] { return publications.count > 0; });

        if (latency == 0.0f)
            EXPECT_GT (p->fitVerdict.report.normalisedResidual, 0.05);
        else
        {
            // Aligning by 10 samples leaves 10 fewer pairs than grid::size to fit.
            EXPECT_EQ (p->fitVerdict.report.pairsUsed, grid::size - late);
            EXPECT_LT (largestErrorFromTanh (tableOf (*p)), 0.01);
        }
    }
}
