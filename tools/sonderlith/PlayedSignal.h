#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// What `measure --plugin` (and later `capture`) plays into a device: the
// command's stimulus, a sine, white noise or a recording, at a peak level.
struct SignalSettings
{
    juce::String kind = "stimulus"; // "stimulus", "model", "sine", "noise" or a file's path
    double levelDbfs = 0.0;         // the signal's peak
    double sampleRate = 48000.0;    // a file plays at its own rate
    bool rateGiven = false;         // the user asked for sampleRate: a file at another rate is refused
    double seconds = 30.0;          // a file plays whole
};

struct PlayedSignal
{
    juce::String error;
    std::vector<double> samples; // exactly representable in single precision, as a device receives them
    double sampleRate = 0.0;
    juce::String description;    // "stimulus", "model stimulus", "sine 997 Hz", "white noise" or the file's name
};

inline constexpr double longestPlayedSeconds = 600.0;
inline constexpr double quietestLevelDbfs = -120.0, loudestLevelDbfs = 24.0; // the signal's peak

// The whole signal in memory (a take through an interface plays from it).
PlayedSignal makePlayedSignal (const SignalSettings&);

// The same samples written a block at a time to `file` as 32-bit floats,
// followed by that many seconds of silence, for a signal of any length;
// `samples` of the result stays empty and `length` says how long the signal is.
PlayedSignal writePlayedSignal (const SignalSettings&, const juce::File& file, double silenceAfterSeconds, size_t& length);

// A --signal that is none of "stimulus", "model", "sine" and "noise" names a file.
bool namesAFile (const juce::String& signal);

// The rate the signal plays at: a file's own, else the one asked for.
double playedSampleRate (const SignalSettings&);

// --seconds as a command offers it, and why the length given cannot be
// played as `signal` ("stimulus", "model", "sine", "noise" or a file) at the
// rate; empty when it can.
std::string playedSecondsHelp();
juce::String whyNotPlayedFor (const juce::String& signal, bool secondsGiven, double seconds, double sampleRate);
