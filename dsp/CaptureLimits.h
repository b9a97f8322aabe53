#pragma once

#include <array>

// What the plug-in, the engine and the command agree on about a capture.

// The latency parameters reach this many samples (from 0); the command's
// --latency-x and --latency-y take the same range.
inline constexpr double largestLatency = 512.0;

// A freeze's lengths: the plug-in's "Capture Length" choices and the
// command's --length, shortest first. The capture ring holds the longest.
struct CaptureLength
{
    const char* name;
    int pairs;
};
inline constexpr std::array<CaptureLength, 4> captureLengths { { { "16k", 16384 }, { "32k", 32768 }, { "64k", 65536 }, { "128k", 131072 } } };
inline constexpr int longestCapture = captureLengths.back().pairs;
