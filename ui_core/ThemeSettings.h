#pragma once

// The theme's adjustable part: what the user's settings file keeps and the
// colours are derived from.
struct ThemeSettings
{
    float primaryHue = 0.011f;
    float secondaryHue = 0.086f;
    float primarySaturationScale = 1.0f;
    float secondarySaturationScale = 1.0f;
    bool glowEnabled = true;
    float glowIntensity = 0.716f;
};
