/*
 * Keeps one byte per 4 x 4 block of a mostly transparent layer and turns those bytes into work.
 * The bytes are filled either by scanning a finished image with collect, or by prepare followed by
 * mark and markPixel while drawing. clear then zeroes only the flagged blocks. bands and spans
 * convert the flags into screen rectangles for a destination area. Both rebuild and return the
 * same member list, so a returned reference holds only until the next call to either.
 */
#include "ui_core/LitBlockMap.h"

#include <algorithm>
#include <cmath>

namespace ui_core
{
void LitBlockMap::collect (const juce::Image& image)
{
    width = image.getWidth();
    height = image.getHeight();
    // mark and markPixel index rows by columns, so collect must set it just as prepare does.
    columns = blockColumns();
    const auto blocksPerRow = (width + block - 1) / block;
    // One byte per block, rounding partial blocks up: a 10 x 6 image gives 3 x 2 = 6 blocks.
    lit.assign ((size_t) (blocksPerRow * ((height + block - 1) / block)), 0);

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < height; ++y)
    {
        const auto* pixels = reinterpret_cast<const juce::uint32*> (data.getLinePointer (y));
        // Four image rows share one block row, so the byte is OR-ed across them rather than
        // overwritten; y = 5 lands in block row 1.
        auto* row = lit.data() + (size_t) (y / block) * (size_t) blocksPerRow;
        for (int b = 0; b < blocksPerRow; ++b)
        {
            // Pixels are read as 32-bit words, so any non-zero bit in any channel lights the
            // block. The last block of a row stops at width: with width 10, block 2 covers only x
            // = 8..9.
            juce::uint32 any = 0;
            for (int x = b * block; x < juce::jmin (width, (b + 1) * block); ++x)
                any |= pixels[x];
            row[b] |= any != 0 ? 1 : 0;
        }
    }
}

// Zeroes the map without reading pixels; the drawing code marks blocks as it writes them.
void LitBlockMap::prepare (int imageWidth, int imageHeight)
{
    width = imageWidth;
    height = imageHeight;
    columns = blockColumns();
    lit.assign ((size_t) (((width + block - 1) / block) * ((height + block - 1) / block)), 0);
}

void LitBlockMap::clear (juce::Image& image) const
{
    const auto blocksPerRow = (image.getWidth() + block - 1) / block;
    // A size mismatch or an empty map cannot say which blocks are dirty, so the whole image is
    // cleared instead.
    if (image.getWidth() != width || image.getHeight() != height || lit.empty())
    {
        image.clear (image.getBounds());
        return;
    }

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        const auto* row = lit.data() + (size_t) (y / block) * (size_t) blocksPerRow;
        auto* line = reinterpret_cast<juce::uint32*> (data.getLinePointer (y));
        for (int b = 0; b < blocksPerRow; ++b)
            if (row[b] != 0)
                std::fill (line + b * block, line + juce::jmin (width, (b + 1) * block), 0u);
    }
}

const juce::RectangleList<int>& LitBlockMap::bands (juce::Rectangle<float> destination)
{
    rectangles.clear();
    if (lit.empty() || width < 1 || height < 1)
        return rectangles;

    const auto blocksPerRow = (width + block - 1) / block;
    const auto blockRows = (height + block - 1) / block;
    // The scale maps image pixels to destination units; coordinates are clamped to the image
    // before scaling, then floored to whole screen pixels.
    const auto sx = destination.getWidth() / (float) width, sy = destination.getHeight() / (float) height;
    auto screenX = [&] (int x) { return (int) std::floor (destination.getX() + (float) juce::jlimit (0, width, x) * sx); };
    auto screenY = [&] (int y) { return (int) std::floor (destination.getY() + (float) juce::jlimit (0, height, y) * sy); };

    for (int band = 0; band < blockRows; band += blockRowsPerBand)
    {
        // first and last only widen: each row searches below the current first and above the
        // current last, so a band spans its outermost lit blocks.
        int first = blocksPerRow, last = -1;
        for (int r = band; r < juce::jmin (blockRows, band + blockRowsPerBand); ++r)
        {
            const auto* blocks = lit.data() + (size_t) r * (size_t) blocksPerRow;
            for (int b = 0; b < first; ++b)
                if (blocks[b] != 0)
                {
                    first = b;
                    break;
                }
            for (int b = blocksPerRow - 1; b > last; --b)
                if (blocks[b] != 0)
                {
                    last = b;
                    break;
                }
        }
        // A band with no lit block adds no rectangle.
        if (last < first)
            continue;
        const auto left = screenX (first * block), right = screenX ((last + 1) * block);
        // The last band's bottom is clamped by screenY, so it ends at the destination's bottom.
        // For example, height 200 gives 50 block rows; the band at row 32 reaches block 64, pixel
        // 256, which is clamped to 200.
        const auto top = screenY (band * block), bottom = screenY ((band + blockRowsPerBand) * block);
        rectangles.addWithoutMerging ({ left, top, right - left, bottom - top });
    }
    return rectangles;
}

const juce::RectangleList<int>& LitBlockMap::spans (juce::Rectangle<float> destination)
{
    rectangles.clear();
    if (lit.empty() || width < 1 || height < 1)
        return rectangles;

    const auto blocksPerRow = (width + block - 1) / block;
    const auto blockRows = (height + block - 1) / block;
    dilatedRow.resize ((size_t) blocksPerRow);

    const auto sx = destination.getWidth() / (float) width, sy = destination.getHeight() / (float) height;
    auto screenX = [&] (int x) { return (int) std::floor (destination.getX() + (float) juce::jmin (x, width) * sx); };
    auto screenY = [&] (int y) { return (int) std::floor (destination.getY() + (float) juce::jmin (y, height) * sy); };

    for (int row = 0; row < blockRows; ++row)
    {
        // Each block row is marked lit if any block in its 3 x 3 neighbourhood is lit. That widens
        // the area by one block on every side for the resampling filter.
        std::fill (dilatedRow.begin(), dilatedRow.end(), (juce::uint8) 0);
        for (int r = juce::jmax (0, row - 1); r <= juce::jmin (blockRows - 1, row + 1); ++r)
        {
            const auto* blocks = lit.data() + (size_t) r * (size_t) blocksPerRow;
            for (int b = 0; b < blocksPerRow; ++b)
                if (blocks[b] != 0)
                    for (int d = juce::jmax (0, b - 1); d <= juce::jmin (blocksPerRow - 1, b + 1); ++d)
                        dilatedRow[(size_t) d] = 1;
        }

        const auto top = screenY (row * block), bottom = screenY ((row + 1) * block);
        // Each run of consecutive marked blocks becomes one rectangle. Rows and runs do not
        // overlap, so the rectangles are disjoint.
        for (int b = 0; b < blocksPerRow;)
        {
            if (dilatedRow[(size_t) b] == 0)
            {
                ++b;
                continue;
            }
            const auto start = b;
            while (b < blocksPerRow && dilatedRow[(size_t) b] != 0)
                ++b;
            const auto left = screenX (start * block), right = screenX (b * block);
            rectangles.addWithoutMerging ({ left, top, right - left, bottom - top });
        }
    }
    return rectangles;
}
} // namespace ui_core
