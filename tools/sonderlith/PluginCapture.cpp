#include "tools/sonderlith/PluginCapture.h"

#include "tools/sonderlith/PluginHostClient.h"

#include <limits>

namespace
{
// Silence before the signal, so what a reset leaves settles first, and after
// it, so the latency the plug-in reports can be taken out of a whole take.
constexpr double prerollSeconds = 0.5, tailSeconds = 1.0;
} // namespace

namespace
{
// Why the latency a plug-in reports cannot be taken out of a take with `tail` samples after the signal.
juce::String whyNotTheLatency (int latency, size_t tail)
{
    // The toolkit reads an LV2 latency that is not a number as the least int.
    if (latency == std::numeric_limits<int>::min())
        return "The plug-in reports a latency that is not a number";
    if (latency < 0)
        return "The plug-in reports a latency of " + juce::String (latency) + " samples: no device answers before it is played to";
    if ((size_t) latency > tail)
        return "The plug-in reports a latency of " + juce::String (latency) + " samples, more than the " + juce::String (tailSeconds, 0)
               + " s this measurement allows";
    return {};
}
} // namespace

// The signal and what came back stay in files of floats, read by the
// measurement a block at a time: a take of any length and rate takes the
// memory of a few blocks.
PluginCapture playThroughPlugin (const PluginPlay& play)
{
    PluginCapture capture;
    auto files = std::make_shared<RawFloatFiles>();
    files->x = juce::File::createTempFile (".f32");
    files->y = juce::File::createTempFile (".f32");
    size_t length = 0;
    const auto signal = writePlayedSignal (play.signal, files->x, tailSeconds, length);
    if (signal.error.isNotEmpty())
    {
        capture.error = signal.error;
        return capture;
    }
    const auto tail = (size_t) std::lround (tailSeconds * signal.sampleRate);
    pluginhost::RenderRequest request;
    request.id = play.id;
    request.in = files->x;
    request.out = files->y;
    request.sampleRate = signal.sampleRate;
    request.blockSize = play.blockSize;
    request.outputChannel = play.outputChannel;
    request.prerollSamples = (int) std::lround (prerollSeconds * signal.sampleRate);
    request.parameters = play.parameters;
    request.normalised = play.normalised;
    request.timeoutSeconds = play.timeoutSeconds;

    const auto rendered = pluginhost::render (request);
    capture.notices.addArray (rendered.skipped);
    if (rendered.error.isNotEmpty())
    {
        capture.error = rendered.error;
        return capture;
    }
    if (rendered.nonFinite == (juce::int64) (length + tail))
    {
        capture.error = "The plug-in's output is not a number (NaN or infinite) in every sample";
        return capture;
    }
    if (capture.error = whyNotTheLatency (rendered.latency, tail); capture.error.isNotEmpty())
        return capture;
    files->yOffset = rendered.latency;
    files->length = (juce::int64) length;
    auto device = std::make_shared<RenderedDevice>();
    device->files = std::move (files);
    device->sampleRate = signal.sampleRate;
    device->name = rendered.plugin.name;
    device->format = rendered.plugin.format;
    device->identifier = rendered.plugin.identifier;
    device->reportedLatency = rendered.latency;
    device->parameters = rendered.settings;
    device->signal = signal.description;
    device->levelDbfs = play.signal.levelDbfs;
    device->nonFiniteOutput = rendered.nonFinite;
    capture.device = std::move (device);
    return capture;
}
