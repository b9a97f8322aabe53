#pragma once

#include <juce_core/juce_core.h>

// What the update dialog shows for the server's reply to the version check:
// an empty reply is no connection, a reply without a "version" one that
// cannot be read. Only a web address is kept for the download button: a reply
// could name a local program or any other scheme the system would hand on.
struct UpdateReply
{
    juce::String title, message;
    bool read = false;         // the reply named a version
    bool tellsOfRelease = false; // a newer release, or any for a development build: its changes are shown
    juce::StringArray changes;
    juce::String downloadUrl;
};

UpdateReply readUpdateReply (const juce::String& reply, const juce::String& currentVersion);
