#include "editor/PluginProcessorEditor.h"
#include "plugin/PluginAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// A processor whose ring holds a full second of a 0 dB sine through tanh(3x),
// with the sidechain connected, and its editor.
struct LiveEditor
{
    LiveEditor()
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor.setBusesLayout (layout);
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> buffer (4, 512);
        juce::MidiBuffer midi;
        for (int block = 0; block < 300; ++block)
        {
            for (int i = 0; i < 512; ++i)
            {
                const auto x = (float) std::sin (2.0 * M_PI * 997.0 / 48000.0 * (block * 512 + i));
                buffer.setSample (0, i, std::tanh (3.0f * x));
                buffer.setSample (1, i, std::tanh (3.0f * x));
                buffer.setSample (2, i, x);
                buffer.setSample (3, i, x);
            }
            processor.processBlock (buffer, midi);
        }
        editor.reset (static_cast<PluginProcessorEditor*> (processor.createEditor()));
        editor->stopTimer(); // the benchmark drives the ticks
        editor->setVisible (true);
    }

    PluginAudioProcessor processor;
    std::unique_ptr<PluginProcessorEditor> editor;
};

void editorTickWhileLive (benchmark::State& state)
{
    LiveEditor live;
    for (auto _ : state)
        live.editor->timerCallback();
}

void editorPaint700x550 (benchmark::State& state)
{
    LiveEditor live;
    live.editor->timerCallback();
    juce::Image image (juce::Image::ARGB, 700, 550, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    live.editor->paintEntireComponent (g, false);
    for (auto _ : state)
    {
        state.PauseTiming();
        live.editor->timerCallback(); // fresh points and glow frames, as live
        state.ResumeTiming();
        live.editor->paintEntireComponent (g, false);
    }
}
} // namespace

// A whole frame as a window at the display's rate paints it: a frame's worth
// of new audio (33 ms, the audio thread's work, not timed), the editor's tick
// and the whole editor painted, the glow spill included (its 33 ms throttle
// stepped past each frame). A real window repaints only what changed, so
// this is the most a frame costs. Material: a 0 dB 997 Hz sine or white
// noise, through tanh (3x).
void liveFrame (benchmark::State& state)
{
    const auto noise = state.range (0) == 1;
    LiveEditor live;
    live.editor->setSize ((int) state.range (1), (int) state.range (2));
    double now = 0.0;
    live.editor->setMillisecondClock ([&now] { return now; });
    juce::Image image (juce::Image::ARGB, live.editor->getWidth(), live.editor->getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    juce::AudioBuffer<float> buffer (4, 400);
    juce::MidiBuffer midi;
    juce::Random random (7);
    long long sample = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int block = 0; block < 4; ++block)
        {
            for (int i = 0; i < 400; ++i, ++sample)
            {
                const auto x = noise ? 2.0f * random.nextFloat() - 1.0f : (float) std::sin (2.0 * M_PI * 997.0 / 48000.0 * (double) sample);
                for (const auto channel : { 0, 1 })
                {
                    buffer.setSample (channel, i, std::tanh (3.0f * x));
                    buffer.setSample (channel + 2, i, x);
                }
            }
            live.processor.processBlock (buffer, midi);
        }
        now += 34.0;
        state.ResumeTiming();
        live.editor->timerCallback();
        live.editor->paintEntireComponent (g, false);
    }
}

// The plain C++ reference the live frame is weighed against: white noise
// through tanh (3x), 131072 points splatted into a 700 x 550 float image,
// blurred by a 5-tap box along rows and down columns.
void densityImageReference (benchmark::State& state)
{
    constexpr int w = 700, h = 550, points = 131072;
    juce::Random random (7);
    std::vector<std::pair<int, int>> at (points);
    for (auto& [x, y] : at)
    {
        const auto v = 2.0f * random.nextFloat() - 1.0f;
        x = juce::jlimit (0, w - 1, (int) ((v + 1.0f) * 0.5f * w));
        y = juce::jlimit (0, h - 1, (int) ((1.0f - std::tanh (3.0f * v) / std::tanh (3.0f)) * 0.5f * h));
    }
    std::vector<float> image ((size_t) (w * h)), blurred ((size_t) (w * h));
    for (auto _ : state)
    {
        std::fill (image.begin(), image.end(), 0.0f);
        for (const auto& [x, y] : at)
            image[(size_t) (y * w + x)] += 1.0f;
        for (int y = 0; y < h; ++y)
            for (int x = 2; x < w - 2; ++x)
            {
                const auto* p = image.data() + y * w + x;
                blurred[(size_t) (y * w + x)] = p[-2] + p[-1] + p[0] + p[1] + p[2];
            }
        for (int y = 2; y < h - 2; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto* p = blurred.data() + y * w + x;
                image[(size_t) (y * w + x)] = p[-2 * w] + p[-w] + p[0] + p[w] + p[2 * w];
            }
        benchmark::DoNotOptimize (image.data());
    }
}

BENCHMARK (densityImageReference)->Unit (benchmark::kMillisecond);
BENCHMARK (editorTickWhileLive)->Unit (benchmark::kMillisecond);
BENCHMARK (liveFrame)->ArgNames ({ "noise", "w", "h" })->Args ({ 0, 700, 550 })->Args ({ 1, 700, 550 })->Args ({ 1, 1600, 2000 })->Args ({ 0, 1600, 2000 })->Unit (benchmark::kMillisecond);
BENCHMARK (editorPaint700x550)->Unit (benchmark::kMillisecond);
