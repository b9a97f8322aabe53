/*
 * Checks and reads input files, and makes outside text safe to show in a terminal. whyUnreadable
 * checks the path's filesystem status before any stream opens it, so a pipe is refused rather than
 * waited on. readSmallFile calls it first, then refuses by size. printable escapes control
 * characters as \xNN.
 */
#include "engine/InputFile.h"

#include <filesystem>

juce::String whyUnreadable (const juce::File& file)
{
    std::error_code error;
    // The error_code overload does not throw; a failed lookup leaves a status that exists()
    // reports as missing.
    const auto status = std::filesystem::status (file.getFullPathName().toStdString(), error);
    if (! std::filesystem::exists (status))
        return "there is no such file";
    if (std::filesystem::is_directory (status))
        return "it is a folder, not a file";
    if (! std::filesystem::is_regular_file (status))
        return "it is not a regular file (a pipe or a device); save the recording to a file first";
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return in.getStatus().getErrorMessage().toLowerCase();
    return {};
}

bool readSmallFile (const juce::File& file, juce::int64 limit, const juce::String& kind, juce::MemoryBlock& bytes, juce::String& error)
{
    auto refuse = [&] (const juce::String& why)
    {
        error = "Cannot read " + file.getFullPathName() + ": " + why;
        return false;
    };
    if (const auto why = whyUnreadable (file); why.isNotEmpty())
        return refuse (why);
    if (file.getSize() > limit)
        return refuse ("it is " + juce::File::descriptionOfSizeInBytes (file.getSize()) + ", larger than " + kind + " can be ("
                       + juce::File::descriptionOfSizeInBytes (limit) + " at most)");
    juce::FileInputStream in (file);
    bytes.reset();
    // Reading up to limit + 1 bytes catches a file that grew after the size check: with a limit of
    // 1000, reading 1001 bytes means it is too large.
    if (in.readIntoMemoryBlock (bytes, (ssize_t) limit + 1) > (size_t) limit)
        return refuse ("it is larger than " + kind + " can be");
    return true;
}

juce::String printable (const juce::String& text, Layout layout)
{
    // The toolkit's JSON ends its lines with "\r\n": a carriage return is layout only there.
    const auto kept = [layout] (juce::juce_wchar c, juce::juce_wchar next)
    { return layout == Layout::kept && (c == '\n' || c == '\t' || (c == '\r' && next == '\n')); };
    juce::String out;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const auto next = *p;
        // Escapes C0 controls, DEL and the C1 range 0x80–0x9F; for example, ESC (0x1b) becomes
        // \x1b.
        if ((c < 0x20 && ! kept (c, next)) || c == 0x7f || (c >= 0x80 && c < 0xa0))
            out << "\\x" << juce::String::toHexString ((int) c).paddedLeft ('0', 2);
        else
            out << juce::String::charToString (c);
    }
    return out;
}
