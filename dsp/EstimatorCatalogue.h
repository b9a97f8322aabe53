#pragma once

#include "dsp/FitResult.h"
#include "dsp/MeanEstimator.h"
#include "dsp/OdrEstimator.h"
#include "dsp/RecordingEstimator.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The curve's estimators, in the order of the plug-in's "Capture Algorithm"
// choices: a host stores a choice's index, so an estimator is only ever
// added at the end.
enum class CaptureAlgorithm
{
    ODR,
    Mean,
    Auto
};

// An estimator on raw pairs of equal length, non-finite ones among them.
using Estimate = FitResult (*) (const std::vector<double>& x, const std::vector<double>& y, int smoothing);

struct EstimatorEntry
{
    CaptureAlgorithm algorithm;
    Estimate estimate;
    const char* commandName; // --algorithm's value and the report's "algorithm"
    const char* label;       // the plug-in's choice
    const char* does;        // what it does, after its name, in help and tooltip
    bool recordingPath;      // fits through the recording statistics: any material, any length, streamed
    int commandOrder;        // its place in the command's lists, the default first
};

inline constexpr std::array<EstimatorEntry, 3> estimatorCatalogue { {
    { CaptureAlgorithm::ODR, estimateOdr, "odr", "ODR", "fits a sine sweep closely", false, 2 },
    { CaptureAlgorithm::Mean, estimateMean, "mean", "Mean", "averages Y at each X", false, 1 },
    { CaptureAlgorithm::Auto, estimateRecording, "auto", "Auto", "fits any material (noise, music, drums) by windows chosen from the data", true, 0 },
} };

inline constexpr auto commandDefaultAlgorithm = CaptureAlgorithm::Auto;
inline constexpr auto pluginDefaultAlgorithm = CaptureAlgorithm::Mean;

const EstimatorEntry& estimatorEntry (CaptureAlgorithm);
std::optional<CaptureAlgorithm> estimatorNamed (std::string_view commandName);

// The command's names in its order.
std::vector<std::string> estimatorCommandNames();

// The entries' sentences joined for the plug-in's tooltip ("ODR fits ..., Mean
// averages ....") and the command's help ("odr fits ...; auto (default) fits ...").
std::string estimatorTooltip();
std::string estimatorHelp();
