/*
 * Implements CaptureDevice on a JACK server through the functions that JackLibrary::load provides.
 * openJackCaptureDevice opens a client that never starts a server. prepare then checks the rate,
 * changes the period if asked, registers the out, in and optional ref ports, and resolves each
 * option to a peer port. start registers the callbacks, activates the client, makes the
 * connections and only then arms the take that the process callback feeds. Blocking server
 * requests go through answeredInTime, so a hung server produces a message instead of a hang, and
 * after one timeout ask refuses every later request.
 */
#include "tools/capture/JackCaptureDevice.h"

#include "tools/capture/JackLibrary.h"

#include <atomic>
#include <functional>
#include <optional>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
constexpr const char* clientName = "sonderlith";

// The server a client reaches when none is named: JACK's default, or the
// one its environment names.
juce::String serverReached (const juce::String& server)
{
    // This only names the server for messages and describe. openClient still opens with no server
    // name when this is empty.
    return server.isNotEmpty() ? server : juce::SystemStats::getEnvironmentVariable ("JACK_DEFAULT_SERVER", "default");
}

juce::String serverLabel (const juce::String& server) { return "the JACK server \"" + serverReached (server) + "\""; }

juce::String capitalised (const juce::String& s) { return s.substring (0, 1).toUpperCase() + s.substring (1); }

// Every request to the server waits for its answer, and a server that is
// stopped (suspended, or its driver hung) never gives one: each is made on a
// thread of its own and waited for this long. What it touches is copied in,
// so a late answer lands nowhere once the command has moved on.
constexpr double serverAnswerSeconds = 10.0;

// The Answer is shared between the waiter and the detached thread, so a thread that answers after
// the timeout still writes into live memory. The request is moved into the thread, so what it
// captured by value outlives the caller. The result is nullopt on timeout, and any later answer is
// discarded.
template <typename Result>
std::optional<Result> answeredInTime (std::function<Result()> request)
{
    struct Answer
    {
        std::mutex mutex;
        std::condition_variable ready;
        std::optional<Result> result;
    };
    auto answer = std::make_shared<Answer>();
    std::thread ([answer, request = std::move (request)]
    {
        auto result = request();
        const std::lock_guard lock (answer->mutex);
        answer->result = result;
        answer->ready.notify_all();
    }).detach();
    std::unique_lock lock (answer->mutex);
    // The predicate covers a notify sent before the wait begins and also spurious wakeups. The
    // result is read under the same lock the thread writes it under.
    answer->ready.wait_for (lock, std::chrono::duration<double> (serverAnswerSeconds), [&] { return answer->result.has_value(); });
    return answer->result;
}

juce::String noAnswerFrom (const juce::String& server)
{
    return capitalised (serverLabel (server)) + " does not answer (nothing for " + juce::String (serverAnswerSeconds, 0)
           + " s): it is stopped or hung; restart it";
}

jack_client_t* openClient (const JackLibrary& jack, const juce::String& server, juce::String& error)
{
    jack_status_t status {};
    const auto serverName = server.toStdString();
    // JackNoStartServer makes a missing server a failure rather than something the library starts.
    // A named server adds JackServerName and passes the name as the extra argument.
    const auto opened = answeredInTime<std::pair<jack_client_t*, jack_status_t>> ([&jack, serverName]
    {
        jack_status_t s {};
        auto* c = serverName.empty() ? jack.jack_client_open (clientName, JackNoStartServer, &s)
                                     : jack.jack_client_open (clientName, (jack_options_t) (JackNoStartServer | JackServerName), &s, serverName.c_str());
        return std::pair { c, s };
    });
    if (! opened)
    {
        error = noAnswerFrom (server);
        return nullptr;
    }
    auto* client = opened->first;
    status = opened->second;
    // A failed or erroring server yields a message starting with "No ", which openCaptureDevice
    // recognises and extends with the device types found. Any other failure reports the raw status
    // bits.
    if (client == nullptr)
        error = (status & JackServerFailed) != 0 || (status & JackServerError) != 0 ? "No JACK server is running (" + serverLabel (server) + ")"
                                                                                    : "Cannot become a client of " + serverLabel (server) + " (JACK status "
                                                                                          + juce::String (static_cast<int> (status)) + ")";
    return client;
}

// Holds the null-terminated array that jack_get_ports returns and frees it with jack_free. all
// copies the names out so they outlive the list, and a null array gives an empty list.
struct PortList
{
    const char** names = nullptr;
    const JackLibrary& jack;
    PortList (const JackLibrary& j, jack_client_t* client, unsigned long flags) : jack (j)
    {
        names = jack.jack_get_ports (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags);
    }
    ~PortList()
    {
        if (names != nullptr)
            jack.jack_free (names);
    }
    juce::StringArray all() const
    {
        juce::StringArray list;
        for (auto** n = names; n != nullptr && *n != nullptr; ++n)
            list.add (juce::String::fromUTF8 (*n));
        return list;
    }
};

class JackCaptureDevice final : public CaptureDevice
{
public:
    JackCaptureDevice (const JackLibrary& library, jack_client_t* c, juce::String server) : jack (library), client (c), serverName (std::move (server)) {}

    // stop runs first, so the take is disarmed and the connections removed before the period is
    // restored and the client closed. The period is restored only if prepare changed it, the
    // server is still up and it is not already back.
    ~JackCaptureDevice() override
    {
        stop();
        // The period is the whole server's: given back as it was found.
        if (periodFound > 0 && ! serverGone.load() && bufferSize() != periodFound)
            ask ([&jack = jack, c = client, p = periodFound] { return jack.jack_set_buffer_size (c, (jack_nframes_t) p); });
        // A server that stopped answering keeps the client: closing it would wait for ever.
        ask ([&jack = jack, c = client] { return jack.jack_client_close (c); });
    }

    // Checks the server's rate without ever setting it, then changes the period, registers the
    // ports and resolves the three options, in that order. It returns empty on success or else the
    // first error, which makes openJackCaptureDevice fail.
    juce::String prepare (const CaptureSettings& s)
    {
        const auto rate = sampleRate();
        if (s.sampleRate > 0.0 && ! juce::approximatelyEqual (s.sampleRate, rate))
            return capitalised (serverLabel (serverName)) + " runs at " + juce::String (rate, 0)
                   + " Hz: start it at " + juce::String (s.sampleRate, 0) + " Hz, or leave out --rate";
        if (s.bufferSize > 0 && s.bufferSize != bufferSize())
        {
            // This is recorded before the request, so the destructor puts the old period back
            // whenever the current one differs, even if this change was refused.
            periodFound = bufferSize();
            const auto set = ask ([&jack = jack, c = client, b = s.bufferSize] { return jack.jack_set_buffer_size (c, (jack_nframes_t) b); });
            if (! set)
                return noAnswerFrom (serverName);
            if (*set != 0)
                return "The JACK server refused a period of " + juce::String (s.bufferSize) + " frames (--buffer); it runs at " + juce::String (bufferSize());
        }
        outPort = jack.jack_port_register (client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        inPort = jack.jack_port_register (client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        refPort = s.ref.isEmpty() ? nullptr : jack.jack_port_register (client, "ref", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (outPort == nullptr || inPort == nullptr || (s.ref.isNotEmpty() && refPort == nullptr))
            return "The JACK server refused to give the command its ports";

        // Each resolve runs only while no earlier one has failed, so error keeps the first failing
        // option's message.
        juce::String error;
        const auto destination = resolve ("--out", s.out, JackPortIsInput, error);
        const auto source = error.isEmpty() ? resolve ("--in", s.in, JackPortIsOutput, error) : juce::String();
        const auto reference = error.isEmpty() && s.ref.isNotEmpty() ? resolve ("--ref", s.ref, JackPortIsOutput, error) : juce::String();
        if (error.isNotEmpty())
            return error;
        // Pairs are source then destination, in a fixed order: index 0 plays out, 1 returns in,
        // and 2 is the reference if there is one. describe reads them by these positions.
        connections = { { ownName (outPort), destination }, { source, ownName (inPort) } };
        if (refPort != nullptr)
            connections.push_back ({ reference, ownName (refPort) });
        return {};
    }

    double sampleRate() const override { return (double) jack.jack_get_sample_rate (client); }
    int bufferSize() const override { return (int) jack.jack_get_buffer_size (client); }

    juce::String describe() const override
    {
        juce::String text = "JACK (server \"" + serverReached (serverName) + "\"), "
                            + juce::String (sampleRate(), 0) + " Hz, period " + juce::String (bufferSize()) + "; plays to " + connections[0].second
                            + ", returns from " + connections[1].first;
        if (connections.size() > 2)
            text << ", reference from " + connections[2].first;
        return text;
    }

    // The callbacks are registered before activation. Until the take is armed, the process
    // callback writes silence.
    juce::String start (CaptureTake& t) override
    {
        jack.jack_set_process_callback (client, processCallback, this);
        jack.jack_set_xrun_callback (client, xrunCallback, this);
        jack.jack_on_shutdown (client, shutdownCallback, this);
        jack.jack_set_port_connect_callback (client, connectionCallback, this);
        const auto activated = ask ([&jack = jack, c = client] { return jack.jack_activate (c); });
        if (! activated)
            return noAnswerFrom (serverName);
        if (*activated != 0)
            return "The JACK server did not start the command's client";
        // This is set before connecting, so the stop called after a failed connect still
        // disconnects and deactivates the client.
        active = true;
        for (const auto& [from, to] : connections)
        {
            const auto connected = ask ([&jack = jack, c = client, a = from.toStdString(), b = to.toStdString()] { return jack.jack_connect (c, a.c_str(), b.c_str()); });
            if (! connected || *connected != 0)
            {
                stop();
                return connected ? "Cannot connect " + from + " to " + to : noAnswerFrom (serverName);
            }
        }
        // Armed once connected, so the take's pre-roll hears the return, not
        // a port with nothing on it yet.
        take.store (&t, std::memory_order_release);
        return {};
    }

    // Disarming comes first so the callbacks stop feeding the take. The active flag makes a second
    // stop, such as the destructor's after a caller's stop, do nothing more. Once the server has
    // shut down no request is sent.
    void stop() override
    {
        take.store (nullptr, std::memory_order_release);
        if (! active)
            return;
        active = false;
        if (serverGone.load())
            return;
        for (const auto& [from, to] : connections)
            ask ([&jack = jack, c = client, a = from.toStdString(), b = to.toStdString()] { return jack.jack_disconnect (c, a.c_str(), b.c_str()); });
        ask ([&jack = jack, c = client] { return jack.jack_deactivate (c); });
    }

    // Reasons are checked in priority order: server shutdown, then an unanswered request, then a
    // lost port.
    juce::String lostReason() const override
    {
        if (serverGone.load())
            return capitalised (serverLabel (serverName)) + " stopped";
        if (unanswered)
            return noAnswerFrom (serverName);
        if (const auto* port = portLost.load(); port != nullptr)
            return "A port of the route went away (" + juce::String::fromUTF8 (jack.jack_port_name (port)) + "'s client quit, or was disconnected)";
        return {};
    }

private:
    // A request to the server, unless it has already left one unanswered.
    std::optional<int> ask (std::function<int()> request)
    {
        // After one timeout every later request is skipped, including the destructor's restore and
        // close. A hung server therefore costs at most one 10 s wait here rather than one per
        // call.
        if (unanswered)
            return std::nullopt;
        const auto answer = answeredInTime<int> (std::move (request));
        unanswered = ! answer.has_value();
        return answer;
    }

    juce::String ownName (jack_port_t* port) const { return juce::String::fromUTF8 (jack.jack_port_name (port)); }

    // Ports to suggest: not the command's own, which may still be named
    // (its output as a software loopback for --ref).
    juce::StringArray others (juce::StringArray ports) const
    {
        // Own ports carry the client's name followed by a colon. The name is read back from the
        // server, not taken from clientName.
        const auto own = juce::String::fromUTF8 (jack.jack_get_client_name (client)) + ":";
        juce::StringArray kept;
        for (const auto& p : ports)
            if (! p.startsWith (own))
                kept.add (p);
        return kept;
    }

    // A channel number counts the server's physical ports (the interface's
    // channels); anything else names a port.
    juce::String resolve (const char* option, const juce::String& channel, unsigned long direction, juce::String& error) const
    {
        // Digits are a 1-based index into the physical ports of the requested direction: --out 2
        // is the second physical playback port. "0" gives index -1, and over 9 digits gives
        // INT_MAX, so both fail the bounds check. Names are matched against every port, the
        // command's own included, but suggestions leave those out. JackPortIsInput selects ports
        // that receive audio, which is where --out plays to.
        const auto physical = PortList (jack, client, direction | JackPortIsPhysical).all();
        const auto any = PortList (jack, client, direction).all();
        const auto suggested = others (any);
        const auto kind = direction == JackPortIsInput ? juce::String ("playback") : juce::String ("capture");
        if (channel.containsOnly ("0123456789"))
        {
            const auto index = channelIndexOf (channel);
            if (juce::isPositiveAndBelow (index, physical.size()))
                return physical[index];
            error = juce::String (option) + " " + channel + ": " + serverLabel (serverName) + " has " + juce::String (physical.size()) + " " + kind
                    + " channel" + (physical.size() == 1 ? "" : "s") + (physical.isEmpty() ? juce::String() : " (" + physical.joinIntoString (", ") + ")")
                    + "; a port may be named instead: " + suggested.joinIntoString (", ");
            return {};
        }
        if (any.contains (channel))
            return channel;
        error = juce::String (option) + " " + channel + ": no such " + (direction == JackPortIsInput ? "input" : "output") + " port; "
                + serverLabel (serverName) + " has " + (suggested.isEmpty() ? juce::String ("none") : suggested.joinIntoString (", "));
        return {};
    }

    // The acquire load pairs with the release store in start, so an armed take is seen fully.
    // While nothing is armed the output buffer is zeroed. ref is null when no reference port
    // exists, and the frame time at the cycle's start is passed as the take's clock. Returning 0
    // keeps the client running.
    static int processCallback (jack_nframes_t frames, void* arg)
    {
        auto& self = *static_cast<JackCaptureDevice*> (arg);
        const auto& jack = self.jack;
        auto* out = static_cast<float*> (jack.jack_port_get_buffer (self.outPort, frames));
        const auto* in = static_cast<const float*> (jack.jack_port_get_buffer (self.inPort, frames));
        const auto* ref = self.refPort != nullptr ? static_cast<const float*> (jack.jack_port_get_buffer (self.refPort, frames)) : nullptr;
        if (auto* t = self.take.load (std::memory_order_acquire))
            t->process (in, ref, out, (int) frames, (std::int64_t) jack.jack_last_frame_time (self.client));
        else
            std::fill (out, out + frames, 0.0f);
        return 0;
    }

    // Dropouts are reported only while a take is armed.
    static int xrunCallback (void* arg)
    {
        if (auto* t = static_cast<JackCaptureDevice*> (arg)->take.load (std::memory_order_acquire))
            t->noteDropout();
        return 0;
    }

    // Only sets a flag: lostReason reports it, and stop and the destructor then send no more
    // requests.
    static void shutdownCallback (void* arg) { static_cast<JackCaptureDevice*> (arg)->serverGone.store (true); }

    // A device's client that quits mid-take takes its ports and their
    // connections to ours with it; our own stop disconnects only once the take is disarmed.
    static void connectionCallback (jack_port_id_t a, jack_port_id_t b, int connected, void* arg)
    {
        // Only disconnections while a take is armed count, and the last of the command's ports
        // seen is the one kept.
        auto& self = *static_cast<JackCaptureDevice*> (arg);
        if (connected != 0 || self.take.load (std::memory_order_acquire) == nullptr)
            return;
        for (auto* port : { self.jack.jack_port_by_id (self.client, a), self.jack.jack_port_by_id (self.client, b) })
            if (port != nullptr && (port == self.outPort || port == self.inPort || port == self.refPort))
                self.portLost.store (port);
    }

    // Refers to JackLibrary's functions without owning them, so that library must outlive the
    // device. client is closed in the destructor.
    const JackLibrary& jack;
    jack_client_t* client;
    juce::String serverName;
    jack_port_t* outPort = nullptr;
    jack_port_t* inPort = nullptr;
    jack_port_t* refPort = nullptr;
    std::vector<std::pair<juce::String, juce::String>> connections; // source, destination
    // Set by start and cleared by stop. It is the only route from the JACK callbacks to the take.
    std::atomic<CaptureTake*> take { nullptr };
    std::atomic<bool> serverGone { false };
    std::atomic<jack_port_t*> portLost { nullptr }; // one of ours, disconnected while a take ran
    bool unanswered = false;
    bool active = false;
    int periodFound = 0; // before --buffer changed it
};
} // namespace

// A device whose prepare fails is destroyed here. Its destructor closes the client and restores
// any period it changed.
std::unique_ptr<CaptureDevice> openJackCaptureDevice (const CaptureSettings& settings, juce::String& error)
{
    const auto* jack = JackLibrary::load (error);
    if (jack == nullptr)
        return nullptr;
    auto* client = openClient (*jack, settings.device, error);
    if (client == nullptr)
        return nullptr;
    auto device = std::make_unique<JackCaptureDevice> (*jack, client, settings.device);
    error = device->prepare (settings);
    return error.isEmpty() ? std::move (device) : nullptr;
}

// Failures come back as indented text instead of an error, so the rest of the listing still
// prints. Physical ports are numbered from 1, padded to two places, matching the channel numbers
// resolve accepts. The other ports follow, unnumbered and indented further.
juce::String listJackPorts (const juce::String& serverName)
{
    juce::String error;
    const auto* jack = JackLibrary::load (error);
    if (jack == nullptr)
        return "  " + error + "\n";
    auto* client = openClient (*jack, serverName, error);
    if (client == nullptr)
        return "  " + error + "\n";
    juce::String text;
    text << "  " << serverLabel (serverName) << ": " << (int) jack->jack_get_sample_rate (client) << " Hz, period " << (int) jack->jack_get_buffer_size (client) << "\n";
    auto section = [&] (const char* title, unsigned long flags)
    {
        const auto physical = PortList (*jack, client, flags | JackPortIsPhysical).all();
        text << "    " << title << "\n";
        for (int i = 0; i < physical.size(); ++i)
            text << "      " << juce::String (i + 1).paddedLeft (' ', 2) << "  " << physical[i] << "\n";
        for (const auto& port : PortList (*jack, client, flags).all())
            if (! physical.contains (port))
                text << "          " << port << "\n";
    };
    section ("inputs (for --out: numbered are the interface's playback channels; any may be named)", JackPortIsInput);
    section ("outputs (for --in and --ref: numbered are the interface's capture channels; any may be named)", JackPortIsOutput);
    jack->jack_client_close (client);
    return text;
}
