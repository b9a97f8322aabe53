/*
 * Rounds first; adding 0.0 turns a rounded -0.0 into +0.0.
 */
#include "engine_core/NumberText.h"

#include <cmath>

juce::String fixed (double v, int decimals)
{
    const auto scale = std::pow (10.0, decimals);
    return juce::String (std::round (v * scale) / scale + 0.0, decimals);
}
