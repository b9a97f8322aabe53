#pragma once

#include <juce_core/juce_core.h>

// The plug-ins an LV2 bundle's manifest declares: every subject typed
// lv2:Plugin, in the order they stand. Enough Turtle for manifests as people
// write them: prefixes (@prefix and PREFIX), a statement over several lines,
// predicate lists (;), object lists (,), comments and strings.
juce::StringArray lv2PluginUris (const juce::String& turtle);
