/*
 * Renders a CurveComparison as plain text or as JSON.
 */
#pragma once

#include "engine_core/CurveComparison.h"

juce::String comparisonAsText (const CurveComparison&);
juce::String comparisonAsJson (const CurveComparison&);
