#include "tools/sonderlith/StimulusFile.h"

#include "dsp/Stimulus.h"
#include "tools/sonderlith/WavFileWrite.h"

juce::Result writeStimulusFile (const juce::File& file, double rate, double seconds, bool floatingPoint)
{
    if (file.isDirectory())
        return juce::Result::fail ("it is a folder");
    // A block at a time: ten minutes at 384 kHz never held whole.
    StimulusStream stimulus (rate, seconds);
    WavFileWrite wav (file, rate, 1, floatingPoint);
    constexpr size_t block = 1 << 16;
    std::vector<double> samples (block);
    std::vector<float> toWrite (block);
    while (const auto count = stimulus.next (samples.data(), block))
    {
        std::copy (samples.begin(), samples.begin() + (std::ptrdiff_t) count, toWrite.begin());
        if (! wav.append ({ toWrite.data() }, count))
            break;
    }
    return wav.finish();
}
