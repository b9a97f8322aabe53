#pragma once

#include <juce_core/juce_core.h>

// A number with a fixed count of decimals, rounded first, so a value that
// rounds to zero (-0.0001, a delay of -0.0) does not print as "-0.000".
juce::String fixed (double, int decimals);
