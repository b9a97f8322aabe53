/*
 * Opens a JUCE audio device of a named type for a capture take, using one output and one or two
 * inputs chosen by channel numbers that start at 1. openJuceCaptureDevice picks a device that both
 * plays and records, then prepare checks the channel options and opens the device. start hands a
 * CaptureTake to the audio callback through an atomic pointer, and stop withdraws it and turns the
 * xruns counted in between into dropouts. The callback silences every output, then passes the
 * chosen input, reference and output buffers and a host-clock frame count to the take.
 * listJuceDevices prints the same duplex devices with their numbered channels.
 */
#include "tools/capture/JuceCaptureDevice.h"

#include <atomic>

namespace
{
// Numbers the names from 1, the way the channel options take them: {"L","R"} gives "1 L, 2 R". An
// empty list gives "none".
juce::String numbered (const juce::StringArray& names)
{
    juce::StringArray list;
    for (int i = 0; i < names.size(); ++i)
        list.add (juce::String (i + 1) + " " + names[i]);
    return list.isEmpty() ? juce::String ("none") : list.joinIntoString (", ");
}

// The position of channel `index` among the active ones, which is how the
// callback's arrays are ordered.
int activePosition (const juce::BigInteger& active, int index)
{
    // Counts the active bits below `index`. For example, with active bits {0, 2, 3} and index 3,
    // bits 0 and 2 count, so the position is 2. The bit of `index` itself is not checked.
    int position = 0;
    for (int i = 0; i < index; ++i)
        position += active[i] ? 1 : 0;
    return position;
}

class JuceCaptureDevice final : public CaptureDevice, private juce::AudioIODeviceCallback
{
public:
    JuceCaptureDevice (std::unique_ptr<juce::AudioIODeviceType> t, std::unique_ptr<juce::AudioIODevice> d) : type (std::move (t)), device (std::move (d)) {}

    ~JuceCaptureDevice() override
    {
        // Stopping first withdraws the take and settles its dropouts before the device is closed.
        stop();
        device->close();
    }

    juce::String prepare (const CaptureSettings& s)
    {
        juce::String error;
        // Each lookup runs only while `error` is still empty, so only the first bad option is
        // reported. A lookup that is skipped leaves its index at -1, and an empty --ref means
        // there is no reference.
        outIndex = channelIndex ("--out", s.out, device->getOutputChannelNames(), error);
        inIndex = error.isEmpty() ? channelIndex ("--in", s.in, device->getInputChannelNames(), error) : -1;
        refIndex = error.isEmpty() && s.ref.isNotEmpty() ? channelIndex ("--ref", s.ref, device->getInputChannelNames(), error) : -1;
        if (error.isNotEmpty())
            return error;
        if (refIndex == inIndex)
            return "--in and --ref are both input " + s.in + ": the reference is the output's loopback, on an input of its own";
        juce::BigInteger ins, outs;
        ins.setBit (inIndex);
        if (refIndex >= 0)
            ins.setBit (refIndex);
        outs.setBit (outIndex);
        // The rate is the one asked for if given. Otherwise it is 48000 if the device lists that
        // rate, and otherwise 0.
        const auto rate = s.sampleRate > 0.0 ? s.sampleRate : device->getAvailableSampleRates().contains (48000.0) ? 48000.0 : 0.0;
        if (const auto failed = device->open (ins, outs, rate, s.bufferSize); failed.isNotEmpty())
            return "Cannot open " + device->getName() + ": " + failed;
        // Only an explicitly requested rate is checked. The 48000 fallback may be replaced by the
        // device without an error.
        if (s.sampleRate > 0.0 && ! juce::approximatelyEqual (device->getCurrentSampleRate(), s.sampleRate))
            return device->getName() + " runs at " + juce::String (device->getCurrentSampleRate(), 0) + " Hz, not the " + juce::String (s.sampleRate, 0) + " Hz asked for";
        // These are the channels the device actually enabled. The callback maps channel numbers to
        // its array slots through them.
        inputs = device->getActiveInputChannels();
        outputs = device->getActiveOutputChannels();
        return {};
    }

    double sampleRate() const override { return device->getCurrentSampleRate(); }
    int bufferSize() const override { return device->getCurrentBufferSizeSamples(); }

    juce::String describe() const override
    {
        auto text = type->getTypeName() + " device \"" + device->getName() + "\", " + juce::String (sampleRate(), 0) + " Hz, buffer " + juce::String (bufferSize())
                    + "; plays to output " + juce::String (outIndex + 1) + ", returns from input " + juce::String (inIndex + 1);
        if (refIndex >= 0)
            text << ", reference from input " << refIndex + 1;
        return text;
    }

    juce::String start (CaptureTake& t) override
    {
        // Xruns are counted from here, so the dropouts added by stop belong to this take only.
        xrunsAtStart = device->getXRunCount();
        // This release store pairs with the callback's acquire load, so the callback sees the take
        // fully set up. It comes before device->start so that audioDeviceAboutToStart can set the
        // take's clock tolerance.
        take.store (&t, std::memory_order_release);
        device->start (this);
        return device->isPlaying() ? juce::String() : "The device did not start: " + device->getLastError();
    }

    void stop() override
    {
        // The exchange makes a second stop, such as the destructor's after an explicit stop, add
        // no dropouts. Each xrun since start becomes one noteDropout.
        if (auto* t = take.exchange (nullptr))
            for (auto more = device->getXRunCount() - xrunsAtStart; more > 0; --more)
                t->noteDropout();
        device->stop();
    }

    // `lost` is set only by audioDeviceError.
    juce::String lostReason() const override { return lost.load() ? device->getName() + " stopped (unplugged, or taken by another program?)" : juce::String(); }

private:
    static int channelIndex (const char* option, const juce::String& channel, const juce::StringArray& names, juce::String& error)
    {
        // Only a non-empty string of digits is accepted here, so port names are rejected.
        if (! channel.containsOnly ("0123456789") || channel.isEmpty())
        {
            error = juce::String (option) + " " + channel + ": channels of this device are numbers from 1 (" + numbered (names)
                    + "); ports are named only with --type jack";
            return -1;
        }
        const auto index = channelIndexOf (channel);
        // An index out of range sets the error but is still returned. Callers go by `error`, not
        // by the index.
        if (! juce::isPositiveAndBelow (index, names.size()))
            error = juce::String (option) + " " + channel + ": the device has " + juce::String (names.size()) + " " + (juce::String (option) == "--out" ? "outputs" : "inputs")
                    + " (" + numbered (names) + ")";
        return index;
    }

    void audioDeviceIOCallbackWithContext (const float* const* in, int numIn, float* const* out, int numOut, int frames,
                                           const juce::AudioIODeviceCallbackContext& context) override
    {
        // Outputs are cleared first, so any channel the take does not write plays silence, and all
        // of them do while no take is set.
        for (int c = 0; c < numOut; ++c)
            if (out[c] != nullptr)
                std::fill (out[c], out[c] + frames, 0.0f);
        auto* t = take.load (std::memory_order_acquire);
        if (t == nullptr)
            return;
        auto input = [&] (int index) -> const float* {
            // Maps a channel index to its slot among the active inputs. An index of -1 (no
            // reference) or a slot outside numIn gives null.
            const auto at = index >= 0 ? activePosition (inputs, index) : -1;
            return juce::isPositiveAndBelow (at, numIn) ? in[at] : nullptr;
        };
        const auto outAt = activePosition (outputs, outIndex);
        // Converts nanoseconds of host time to frames at the current rate. For example, 2e9 ns at
        // 48000 Hz is 96000 frames. The value is -1 when the device gives no host time.
        const auto clock = context.hostTimeNs != nullptr ? (std::int64_t) ((double) *context.hostTimeNs * sampleRateNow / 1.0e9) : (std::int64_t) -1;
        t->process (input (inIndex), input (refIndex), juce::isPositiveAndBelow (outAt, numOut) ? out[outAt] : nullptr, frames, clock);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice* d) override
    {
        // The rate is cached here for the callback's clock conversion. The tolerance is 0.9 of a
        // buffer, so a 512-frame buffer gives 460 frames.
        sampleRateNow = d->getCurrentSampleRate();
        if (auto* t = take.load())
            t->setClockTolerance ((std::int64_t) (0.9 * d->getCurrentBufferSizeSamples()));
    }
    void audioDeviceStopped() override {}
    void audioDeviceError (const juce::String&) override { lost.store (true); }

    std::unique_ptr<juce::AudioIODeviceType> type;
    std::unique_ptr<juce::AudioIODevice> device;
    int outIndex = -1, inIndex = -1, refIndex = -1;
    juce::BigInteger inputs, outputs;
    double sampleRateNow = 48000.0;
    int xrunsAtStart = 0;
    std::atomic<CaptureTake*> take { nullptr };
    std::atomic<bool> lost { false };
};

// The devices of a scanned type that both play and record, each with its
// channels: what ALSA lists also holds converters and mixers with none.
struct DuplexDevice
{
    juce::String name;
    juce::StringArray outputs, inputs;
};

// A name must appear in both the output and input lists, and the device created for it must report
// at least one channel each way. Devices that cannot be created are skipped, and each one is
// destroyed at the end of its iteration.
std::vector<DuplexDevice> duplexDevices (juce::AudioIODeviceType& type)
{
    std::vector<DuplexDevice> found;
    const auto inputNames = type.getDeviceNames (true);
    for (const auto& name : type.getDeviceNames (false))
        if (inputNames.contains (name))
            if (std::unique_ptr<juce::AudioIODevice> device (type.createDevice (name, name)); device != nullptr)
                if (const auto outs = device->getOutputChannelNames(), ins = device->getInputChannelNames(); ! outs.isEmpty() && ! ins.isEmpty())
                    found.push_back ({ name, outs, ins });
    return found;
}
} // namespace

juce::StringArray duplexDeviceNames (juce::AudioIODeviceType& type)
{
    juce::StringArray names;
    for (const auto& d : duplexDevices (type))
        names.add (d.name);
    return names;
}

std::vector<std::unique_ptr<juce::AudioIODeviceType>> juceDeviceTypes()
{
    // The temporary AudioDeviceManager only creates the types. removeAndReturn releases each type
    // from `owned` into a unique_ptr, taking them from the front.
    juce::OwnedArray<juce::AudioIODeviceType> owned;
    juce::AudioDeviceManager().createAudioDeviceTypes (owned);
    std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
    while (! owned.isEmpty())
        types.emplace_back (owned.removeAndReturn (0));
    return types;
}

std::unique_ptr<CaptureDevice> openJuceCaptureDevice (const CaptureSettings& s, juce::String& error)
{
    auto types = juceDeviceTypes();
    juce::StringArray typeNames;
    for (auto& t : types)
    {
        typeNames.add (t->getTypeName());
        // Type names match case-insensitively. Every type's name is collected for the error
        // message below.
        if (! t->getTypeName().equalsIgnoreCase (s.type))
            continue;
        t->scanForDevices();
        const auto names = duplexDeviceNames (*t);
        // The name is --device if given, else the type's default output device if it is duplex,
        // else the first duplex device. An out-of-range index into a StringArray gives an empty
        // string, so the name is empty when no device is duplex.
        const auto name = s.device.isNotEmpty() ? s.device : names.contains (t->getDeviceNames (false)[t->getDefaultDeviceIndex (false)]) ? t->getDeviceNames (false)[t->getDefaultDeviceIndex (false)] : names[0];
        if (! names.contains (name))
        {
            error = name.isEmpty() ? "No " + t->getTypeName() + " device plays and records here"
                                   : "No " + t->getTypeName() + " device \"" + name + "\" that plays and records";
            error << "; the devices that do: " << (names.isEmpty() ? juce::String ("none") : names.joinIntoString (", "));
            return nullptr;
        }
        std::unique_ptr<juce::AudioIODevice> device (t->createDevice (name, name));
        if (device == nullptr)
        {
            error = "Cannot open " + t->getTypeName() + " device \"" + name + "\"";
            return nullptr;
        }
        // The type moves into the capture device, leaving `t` null, but the function returns right
        // after.
        auto capture = std::make_unique<JuceCaptureDevice> (std::move (t), std::move (device));
        error = capture->prepare (s);
        // If prepare fails, the capture device is destroyed, and its destructor stops and closes
        // the device.
        return error.isEmpty() ? std::move (capture) : nullptr;
    }
    // jack is always listed ahead of the scanned types, and the names are lowercased to match how
    // --type is typed.
    error = "No audio device type \"" + s.type + "\" here; the types: jack" + (typeNames.isEmpty() ? juce::String() : ", " + typeNames.joinIntoString (", ").toLowerCase());
    return nullptr;
}

juce::String listJuceDevices()
{
    juce::String text;
    for (auto& t : juceDeviceTypes())
    {
        // Devices must be scanned before duplexDevices can read their names.
        t->scanForDevices();
        text << t->getTypeName().toLowerCase() << "\n";
        const auto devices = duplexDevices (*t);
        if (devices.empty())
            text << "  no device that plays and records\n";
        for (const auto& d : devices)
        {
            text << "  " << d.name << "\n";
            text << "    outputs (--out): " << numbered (d.outputs) << "\n";
            text << "    inputs (--in, --ref): " << numbered (d.inputs) << "\n";
        }
    }
    return text;
}
