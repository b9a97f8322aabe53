#include "tools/capture/CaptureDevice.h"

#include "tools/capture/JackCaptureDevice.h"
#include "tools/capture/JuceCaptureDevice.h"

#include <cstdio>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

namespace
{
// ALSA's and JACK's client libraries print every failed attempt (a missing
// sequencer, a server not running) straight to standard error, before the
// command can say what failed in its own words: quiet while devices are
// looked for and opened. The command's own messages are written after.
class LibraryChatterSilenced
{
public:
    LibraryChatterSilenced()
    {
        std::fflush (stderr);
        saved = dup (STDERR_FILENO);
        if (const auto nowhere = open ("/dev/null", O_WRONLY); nowhere >= 0)
        {
            dup2 (nowhere, STDERR_FILENO);
            close (nowhere);
        }
    }

    ~LibraryChatterSilenced()
    {
        std::fflush (stderr);
        if (saved >= 0)
        {
            dup2 (saved, STDERR_FILENO);
            close (saved);
        }
    }

private:
    int saved = -1;
};

// What a user could pick instead, when the device asked for is not there.
juce::String typesFound()
{
    juce::StringArray found;
    for (auto& t : juceDeviceTypes())
    {
        t->scanForDevices();
        const auto devices = duplexDeviceNames (*t).size();
        found.add (t->getTypeName().toLowerCase() + " (" + juce::String (devices) + " device" + (devices == 1 ? "" : "s") + ")");
    }
    return found.joinIntoString (", ");
}
} // namespace

int channelIndexOf (const juce::String& digits)
{
    constexpr int mostDigits = 9;
    return digits.length() > mostDigits ? std::numeric_limits<int>::max() : digits.getIntValue() - 1;
}

std::unique_ptr<CaptureDevice> openCaptureDevice (const CaptureSettings& settings, juce::String& error)
{
    const LibraryChatterSilenced quiet;
    auto device = settings.type.equalsIgnoreCase ("jack") ? openJackCaptureDevice (settings, error) : openJuceCaptureDevice (settings, error);
    if (device == nullptr && (error.startsWith ("No ") || error.startsWith ("JACK is not")))
        error << "; device types here: jack, " << typesFound() << " (sonderlith capture --list shows them)";
    return device;
}

juce::String listCaptureDevices (const juce::String& jackServer)
{
    const LibraryChatterSilenced quiet;
    return "jack\n" + listJackPorts (jackServer) + listJuceDevices();
}
