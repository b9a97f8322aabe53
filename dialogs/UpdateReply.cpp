/*
 * Turns the raw text of the version-check reply into the dialog's title, message, list of changes
 * and download address. An empty reply, or JSON that lacks a non-empty "version", goes through
 * unread and is left with read false. Otherwise read is set, and the current version picks the
 * development-build, newer-release or up-to-date wording.
 */
#include "dialogs/UpdateReply.h"

#include "dialogs/ReleaseVersion.h"

namespace
{
UpdateReply unread (const juce::String& message)
{
    UpdateReply shown;
    shown.title = "Update Check";
    shown.message = message;
    return shown;
}
} // namespace

UpdateReply readUpdateReply (const juce::String& reply, const juce::String& currentVersion)
{
    if (reply.isEmpty())
        return unread ("Unable to check for updates.\nPlease check your internet connection.");

    const auto parsed = juce::JSON::parse (reply);
    // A reply that parses to anything but an object, such as an array or plain text, leaves latest
    // empty.
    const auto latest = parsed.isObject() ? parsed.getProperty ("version", {}).toString() : juce::String();
    if (latest.isEmpty())
        return unread ("Unable to parse update information from server.");

    UpdateReply shown;
    shown.read = true;
    shown.downloadUrl = parsed.getProperty ("downloadWindows", {}).toString().trim();
    // If the downloadWindows entry fails isWebAddress, the address stays empty instead of keeping
    // that entry.
    if (! isWebAddress (shown.downloadUrl))
        shown.downloadUrl = {};
    if (const auto* listed = parsed.getProperty ("changes", {}).getArray())
        for (const auto& change : *listed)
            shown.changes.add (change.toString());

    // The dev- prefix is checked first, so a development build such as dev-abc is never passed to
    // isNewerVersion.
    if (currentVersion.startsWith ("dev-"))
    {
        shown.title = "Development Build";
        shown.message = "You are running a development build.\n\nLatest release: v" + latest;
        shown.tellsOfRelease = true;
    }
    else if (isNewerVersion (latest, currentVersion))
    {
        shown.title = "Update Available";
        shown.message = "A new version is available: v" + latest + "\nYou have: v" + currentVersion;
        shown.tellsOfRelease = true;
    }
    else
    {
        shown.title = "You're Up to Date";
        shown.message = "You are running the latest version. (v" + currentVersion + ")";
    }
    return shown;
}
