#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace ui_core
{
// Which 4 x 4 blocks of a mostly transparent layer hold anything: the layer
// is composited only over those (widened by a block for a resampling filter)
// and only those are cleared before the next frame is drawn into it.
class LitBlockMap
{
public:
    static constexpr int block = 4;

    // One pixel known to lie inside the image.
    void markPixel (int x, int y) noexcept { lit[(size_t) (y / block) * (size_t) columns + (size_t) (x / block)] = 1; }

    // Records the blocks of the image holding a non-zero pixel.
    void collect (const juce::Image& image);

    // Starts an empty map for an image of this size, for marking as drawn.
    void prepare (int imageWidth, int imageHeight);
    void mark (int y, int firstX, int lastX) noexcept // pixels firstX..lastX of row y
    {
        if (y < 0 || y >= height || lastX < firstX)
            return;
        auto* row = lit.data() + (size_t) (y / block) * (size_t) columns;
        for (int b = juce::jmax (0, firstX) / block; b <= juce::jmin (width - 1, lastX) / block; ++b)
            row[b] = 1;
    }

    // Zeroes the recorded blocks (the whole image when nothing matching its
    // size was recorded), ready for the next frame.
    void clear (juce::Image& image) const;

    // Disjoint screen rectangles covering every recorded block widened by one
    // block, for the image drawn stretched onto `destination`.
    const juce::RectangleList<int>& spans (juce::Rectangle<float> destination);

    // For a layer drawn one to one, with nothing to widen for: one rectangle
    // per band of rows from its first to its last lit block. Fewer, larger
    // rectangles: the renderer clips an unscaled image far faster so.
    const juce::RectangleList<int>& bands (juce::Rectangle<float> destination);
    static constexpr int blockRowsPerBand = 32;

    void reset() { lit.clear(); }

    // Whether the block in this column and row of blocks holds anything.
    bool isLit (int column, int row) const noexcept
    {
        return ! lit.empty() && lit[(size_t) row * (size_t) blockColumns() + (size_t) column] != 0;
    }
    int blockColumns() const noexcept { return (width + block - 1) / block; }
    int blockRows() const noexcept { return (height + block - 1) / block; }

private:
    int width = 0, height = 0, columns = 0;
    std::vector<juce::uint8> lit, dilatedRow;
    juce::RectangleList<int> rectangles;
};
} // namespace ui_core
