/*
 * Reads one take through two CaptureSource readers, one over raw float files and one over memory,
 * and checks each sample that readX and readY return against the take, with zero expected outside
 * it.
 */
#include "engine/CaptureSource.h"

#include <gtest/gtest.h>

#include <cmath>

// Reads from memory and from raw float files give the take's samples and
// silence outside it, for stretches that start before it, end after it and
// run over many of the file reader's chunks at once.
TEST (CaptureSource, memoryAndRawFilesReadTheSameSamples)
{
    // The take starts 7 floats into each file, so a reader that ignored the offsets would return
    // file[n] instead of take[n].
    constexpr juce::int64 length = 200003, offset = 7;
    std::vector<float> file ((size_t) (length + offset));
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = (float) std::sin (0.001 * (double) i * (double) i);
    RawFloatFiles files;
    files.x = juce::File::createTempFile ("x.f32");
    files.y = juce::File::createTempFile ("y.f32");
    for (const auto& f : { files.x, files.y })
        ASSERT_TRUE (f.replaceWithData (file.data(), file.size() * sizeof (float)));
    files.xOffset = files.yOffset = offset;
    files.length = length;
    // Widening float to double is exact, which is why the comparisons below can use exact
    // equality.
    std::vector<double> take (file.begin() + offset, file.end());
    const auto fromFiles = CaptureSource::fromRawFloats (files, 48000.0, "files");
    const auto fromMemory = CaptureSource::fromMemory (take, take, 48000.0, "memory");
    ASSERT_NE (fromFiles, nullptr);

    struct Read
    {
        juce::int64 start;
        int count;
    };
    // For example, Read {-100, length + 200} spans n = -100 to 200102: 100 zeros, the whole take,
    // then 100 zeros.
    for (const auto r : { Read { 0, 10 }, Read { -5, 200 }, Read { 65530, 70000 }, Read { -100, (int) length + 200 }, Read { length - 3, 10 },
                          Read { length + 5, 4 } })
        for (const auto* source : { fromFiles.get(), fromMemory.get() })
        {
            // Filled with -1.0 so that a sample the reader leaves unwritten fails instead of
            // passing as silence.
            std::vector<double> x ((size_t) r.count, -1.0), y ((size_t) r.count, -1.0);
            source->readX (r.start, r.count, x.data());
            source->readY (r.start, r.count, y.data());
            for (int i = 0; i < r.count; ++i)
            {
                const auto n = r.start + i;
                const auto expected = n >= 0 && n < length ? take[(size_t) n] : 0.0;
                ASSERT_EQ (x[(size_t) i], expected) << source->sources().front().format << " from " << r.start << ", sample " << i;
                ASSERT_EQ (y[(size_t) i], expected);
            }
        }
}
