#pragma once

#include "ui_core/LitBlockMap.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace ui_core
{
// Strokes a path of straight segments with round joins and round caps (the
// union of one round-capped capsule per segment), anti-aliased, into a
// premultiplied ARGB image. Each pixel keeps the strongest coverage any
// segment gives it, so a curve retraced a hundred times looks as if drawn
// once, and the cost is the pixels the capsules touch: there is no per-row
// edge list to sort, which is what makes a live trace expensive for the
// toolkit's path filler.
// When `touched` is given, the pixels written are marked in it as well.
// Segments are cut to the image first and non-finite ones skipped. Returns the
// number of pixels visited.
std::int64_t strokeRoundCapped (juce::Image& image, const juce::Path& path, const juce::AffineTransform& toImage, float width, juce::Colour colour,
                        LitBlockMap* touched = nullptr);

// The same strokes drawn as a beam draws them. A beam dwells on each sample
// and sweeps to the next in the same time, so the further it jumps the less
// light it leaves on the way, and a phosphor answers weak excitation less
// than in proportion. How far it jumps is measured along x, the input's own
// step from one sample to the next: a steep stretch of curve is still curve,
// while broadband material jumps across the whole range. A segment whose x
// changes by up to `fullStep` pixels is drawn at full strength, one that
// jumps further at the square of fullStep / jump, and the samples it joins
// (each end of a dimmed segment) as dots at full strength. A sine well below
// the sampling rate looks as strokeRoundCapped draws it; noise leaves bright
// samples joined by faint chords.
std::int64_t traceBeam (juce::Image& image, const juce::Path& path, const juce::AffineTransform& toImage, float width, juce::Colour colour,
                        float fullStep, LitBlockMap* touched = nullptr);
} // namespace ui_core
