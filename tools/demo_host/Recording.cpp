#include "tools/demo_host/Recording.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

namespace
{
// Ten minutes at 192 kHz: the host holds the whole loop in memory.
constexpr sf_count_t longestRecording = 192000LL * 600;
// The rates an audio interface runs at: at 1 Hz one block would last minutes.
constexpr int lowestRate = 8000, highestRate = 768000;

struct Channels
{
    std::vector<std::vector<float>> channels; // the first two at most: all the host loops
    double sampleRate = 0.0;
};

// Checked before the reader opens it: a pipe would hold it until something writes.
std::string whyNotARegularFile (const std::string& path)
{
    std::error_code error;
    const auto status = std::filesystem::status (path, error);
    if (error || ! std::filesystem::exists (status))
        return path + ": there is no such file";
    if (! std::filesystem::is_regular_file (status))
        return path + ": not a regular file (a folder, a pipe or a device)";
    return {};
}

// libsndfile plays a file cut short (a copy that stopped, a full disk) up
// to where it ends; its log alone says the header promised more: "data :
// 352800 (should be 176371)".
std::string truncation (SNDFILE* file)
{
    char log[8192] {};
    sf_command (file, SFC_GET_LOG_INFO, log, sizeof (log));
    std::istringstream lines (log);
    for (std::string line; std::getline (lines, line);)
    {
        unsigned long long promised = 0, held = 0;
        if ((line.rfind ("data :", 0) == 0 || line.rfind ("SSND :", 0) == 0)
            && std::sscanf (line.c_str() + 6, "%llu (should be %llu)", &promised, &held) == 2 && promised > held)
            return "truncated: its header promises " + std::to_string (promised) + " bytes of audio, the file holds " + std::to_string (held);
    }
    return {};
}

std::variant<Channels, std::string> readFile (const std::string& path)
{
    if (auto why = whyNotARegularFile (path); ! why.empty())
        return why;
    SF_INFO info {};
    const std::unique_ptr<SNDFILE, int (*) (SNDFILE*)> file (sf_open (path.c_str(), SFM_READ, &info), sf_close);
    if (file == nullptr)
        return path + ": " + sf_strerror (nullptr);
    if (const auto cut = truncation (file.get()); ! cut.empty())
        return path + ": " + cut;
    if (info.frames <= 0 || info.channels <= 0)
        return path + ": holds no audio";
    if (info.samplerate < lowestRate || info.samplerate > highestRate)
        return path + ": at " + std::to_string (info.samplerate) + " Hz, outside the " + std::to_string (lowestRate) + " to "
               + std::to_string (highestRate) + " Hz the demo host plays";
    if (info.frames > longestRecording)
        return path + ": longer than the demo host loops (ten minutes at 192 kHz)";
    // A block at a time, so a file of many channels never needs them all at once.
    const auto kept = std::min (info.channels, 2);
    const auto block = std::max<sf_count_t> (1, (1 << 20) / info.channels);
    std::vector<float> interleaved ((size_t) (block * info.channels));
    Channels c;
    c.sampleRate = info.samplerate;
    c.channels.assign ((size_t) kept, {});
    for (auto& channel : c.channels)
        channel.reserve ((size_t) info.frames);
    sf_count_t total = 0;
    while (total < info.frames)
    {
        const auto read = sf_readf_float (file.get(), interleaved.data(), std::min (block, info.frames - total));
        if (read <= 0)
            break;
        for (sf_count_t i = 0; i < read; ++i)
            for (int ch = 0; ch < kept; ++ch)
                c.channels[(size_t) ch].push_back (interleaved[(size_t) (i * info.channels + ch)]);
        total += read;
    }
    if (total < info.frames)
        return path + ": truncated: its header promises " + std::to_string (info.frames) + " frames, the file holds " + std::to_string (total);
    return c;
}

// X and Y loop together, so the longer is cut to the shorter.
Recording pairUp (std::vector<float> x, std::vector<float> y, double sampleRate)
{
    const auto n = std::min (x.size(), y.size());
    x.resize (n);
    y.resize (n);
    return { std::move (x), std::move (y), sampleRate };
}
} // namespace

std::variant<Recording, std::string> loadRecording (const std::string& xPath, const std::string& yPath)
{
    auto x = readFile (xPath);
    if (auto* reason = std::get_if<std::string> (&x))
        return *reason;
    auto y = readFile (yPath);
    if (auto* reason = std::get_if<std::string> (&y))
        return *reason;
    auto& xs = std::get<Channels> (x);
    auto& ys = std::get<Channels> (y);
    if (xs.sampleRate != ys.sampleRate)
        return "X is at " + std::to_string ((int) xs.sampleRate) + " Hz, Y at " + std::to_string ((int) ys.sampleRate) + " Hz: the pairs would not meet";
    return pairUp (std::move (xs.channels[0]), std::move (ys.channels[0]), xs.sampleRate);
}

std::variant<Recording, std::string> loadStereoRecording (const std::string& path)
{
    auto file = readFile (path);
    if (auto* reason = std::get_if<std::string> (&file))
        return *reason;
    auto& c = std::get<Channels> (file);
    if (c.channels.size() < 2)
        return path + ": has one channel; --xy takes X left and Y right";
    return pairUp (std::move (c.channels[0]), std::move (c.channels[1]), c.sampleRate);
}
