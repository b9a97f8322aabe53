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

BENCHMARK (editorTickWhileLive)->Unit (benchmark::kMillisecond);
BENCHMARK (liveFrame)->ArgNames ({ "noise", "w", "h" })->Args ({ 0, 700, 550 })->Args ({ 1, 700, 550 })->Args ({ 1, 1600, 2000 })->Args ({ 0, 1600, 2000 })->Unit (benchmark::kMillisecond);
BENCHMARK (editorPaint700x550)->Unit (benchmark::kMillisecond);
