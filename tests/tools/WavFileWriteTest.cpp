#include "tests/tools/CommandFixture.h"

#include "tools/sonderlith/WavFileWrite.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

using namespace test;

namespace
{
// Files of this process may grow to `bytes` and no further while it lives: a
// full disk without filling one. Writes past it fail (EFBIG) instead of
// raising SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &before);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limit { bytes, before.rlim_max };
        setrlimit (RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &before);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit before {};
    void (*previousHandler) (int) = nullptr;
};

juce::int64 filesIn (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*")
           + folder.getNumberOfChildFiles (juce::File::findFiles, ".*");
}
} // namespace

// A write that fails anywhere, its last buffered block and its header
// included, is reported and leaves the old file whole, with no part file.
TEST_F (Files, aWavWriteThatRunsOutOfRoomKeepsTheOldFile)
{
    const auto file = folder.getChildFile ("stimulus.wav");
    ASSERT_EQ (sonderlith ({ "stimulus", file.getFullPathName(), "--seconds", "10" }).code, 0);
    const auto whole = file.getSize();
    juce::MemoryBlock good;
    ASSERT_TRUE (file.loadFileAsData (good));

    struct Case
    {
        const char* name;
        juce::int64 room;
    };
    for (const auto& c : { Case { "half way", whole / 2 }, Case { "in the last buffered block", whole - 1000 }, Case { "the last byte", whole - 1 } })
    {
        CommandRun run;
        {
            const FileSizeLimit limit ((rlim_t) c.room);
            run = sonderlith ({ "stimulus", file.getFullPathName(), "--seconds", "10" });
        }
        EXPECT_EQ (run.code, 1) << c.name << ": " << run.out;
        EXPECT_TRUE (run.err.contains ("Cannot write") && run.err.contains ("too large")) << c.name << ": " << run.err;
        EXPECT_FALSE (run.out.contains ("wrote")) << c.name;
        juce::MemoryBlock after;
        ASSERT_TRUE (file.loadFileAsData (after));
        EXPECT_TRUE (after == good) << c.name << ": the old file was replaced";
        EXPECT_EQ (filesIn (folder), 1) << c.name << ": a part file was left behind";
    }

    // Appended block by block, as a long signal is written.
    const std::vector<float> block (48000, 0.25f);
    WavFileWrite wav (folder.getChildFile ("blocks.wav"), 48000.0, 2, true);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (wav.append ({ block.data(), block.data() }, block.size()));
    ASSERT_TRUE (wav.finish().wasOk());
    const auto reader = openAudio (folder.getChildFile ("blocks.wav"));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 3 * 48000);
    EXPECT_EQ (reader->numChannels, 2u);

    EXPECT_EQ (writeWavSafely (folder.getChildFile ("no/such/folder.wav"), 48000.0, { block.data() }, block.size(), false).getErrorMessage(),
               "its folder does not exist");
    EXPECT_EQ (writeWavSafely (folder, 48000.0, { block.data() }, block.size(), false).getErrorMessage(), "it is a folder");
}
