/*
 * A table-driven test that gives `readUpdateReply` a server reply and the running version. For
 * each case it checks the dialog's title and message, whether the reply was read, whether it tells
 * of a release, the change list and the download address. The cases cover an empty reply, text
 * that is not JSON, JSON without a version, a newer, equal or older release, a development build
 * and a download address that is not a web one.
 */
#include "dialogs/UpdateReply.h"

#include <gtest/gtest.h>

TEST (UpdateReply, eachKindOfReplyGivesItsDialog)
{
    // `what` names the case. The remaining fields are the inputs and the dialog expected from
    // them.
    struct Case
    {
        const char* what;
        juce::String reply, current;
        juce::String title, message;
        bool read, tellsOfRelease;
        juce::StringArray changes;
        juce::String downloadUrl;
    };
    // The download address is padded with spaces; the expected address has none, so the reply's
    // address must come back trimmed.
    const juce::String newer = R"({"version": "1.2.0", "changes": ["Faster", "Fixes"], "downloadWindows": " https://downloads.invalid/get "})";
    // "1.10" counts as newer than "1.2.0", so versions are compared part by part as numbers. A
    // file URL still reports the release but leaves the download address empty.
    const Case cases[] = {
        { "no connection", "", "1.1.5", "Update Check", "Unable to check for updates.\nPlease check your internet connection.", false, false, {}, {} },
        { "not JSON", "<html>busy</html>", "1.1.5", "Update Check", "Unable to parse update information from server.", false, false, {}, {} },
        { "no version", R"({"changes": ["a"]})", "1.1.5", "Update Check", "Unable to parse update information from server.", false, false, {}, {} },
        { "a newer release", newer, "1.1.5", "Update Available", "A new version is available: v1.2.0\nYou have: v1.1.5", true, true,
          { "Faster", "Fixes" }, "https://downloads.invalid/get" },
        { "the same release", newer, "1.2.0", "You're Up to Date", "You are running the latest version. (v1.2.0)", true, false,
          { "Faster", "Fixes" }, "https://downloads.invalid/get" },
        { "an older release", newer, "1.10", "You're Up to Date", "You are running the latest version. (v1.10)", true, false,
          { "Faster", "Fixes" }, "https://downloads.invalid/get" },
        { "a development build", newer, "dev-4f2a", "Development Build", "You are running a development build.\n\nLatest release: v1.2.0", true, true,
          { "Faster", "Fixes" }, "https://downloads.invalid/get" },
        { "a download that is no web address", R"({"version": "2.0", "downloadWindows": "file:///bin/sh"})", "1.1.5", "Update Available",
          "A new version is available: v2.0\nYou have: v1.1.5", true, true, {}, {} },
    };
    for (const auto& c : cases)
    {
        // Labels each failure with its case's name.
        SCOPED_TRACE (c.what);
        const auto shown = readUpdateReply (c.reply, c.current);
        EXPECT_EQ (shown.title, c.title);
        EXPECT_EQ (shown.message, c.message);
        EXPECT_EQ (shown.read, c.read);
        EXPECT_EQ (shown.tellsOfRelease, c.tellsOfRelease);
        EXPECT_EQ (shown.changes, c.changes);
        EXPECT_EQ (shown.downloadUrl, c.downloadUrl);
    }
}
