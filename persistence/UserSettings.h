#pragma once

#include "ui_core/ThemeSettings.h"

#include <juce_data_structures/juce_data_structures.h>

// Per-user settings files in the company folder. Each call opens the file
// afresh and saves at once after a change: nothing is cached, so every
// instance sees what any other last wrote. Message thread only.
juce::String loadArtistName();
void saveArtistName (const juce::String& name);
bool loadDoNotAskAgain();
void setDoNotAskAgain();

ThemeSettings loadThemeSettings();
void saveThemeSettings (float primaryHue, float secondaryHue, float primarySaturationScale, float secondarySaturationScale,
                        bool glowEnabled, float glowIntensity);

int loadGridStrength();                // 0..2
void saveGridStrength (int strength); // values above 2 are stored as 2

juce::File settingsFile (const juce::String& applicationName);
