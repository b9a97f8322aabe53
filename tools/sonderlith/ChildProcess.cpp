/*
 * Runs another program with posix_spawn in a process group of its own, with standard input from
 * /dev/null, standard output and standard error sent to files, and TMPDIR set to a fresh folder,
 * then polls it until it exits or its time limit passes. A table of atomic slots holds each
 * running child's pid. RunningChild fills a slot and frees it again, and the signal handler kills
 * the group of every pid it finds there. The first stop signal stays in stopSignal, which runChild
 * checks before spawning and again after registering, so no new child starts once the command is
 * told to stop. On other systems runChild only reports that it cannot start.
 */
#include "tools/sonderlith/ChildProcess.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <atomic>
 #include <cerrno>
 #include <csignal>
 #include <cstring>
 #include <fcntl.h>
 #include <mutex>
 #include <spawn.h>
 #include <sys/wait.h>
 #include <unistd.h>

// The process's own environment, copied into the child's with TMPDIR replaced.
extern char** environ;

namespace
{
// Children running now. Each has a process group of its own, which the
// terminal's Ctrl+C does not reach, so the command stops them itself.
constexpr int mostChildren = 64;
// A slot of 0 is free. A filled slot holds a child's pid, which is also its process group id
// because each child leads its own group. The slots are atomic so the handler can read them while
// runChild writes them. When all 64 are taken, a further child gets no slot and the handler does
// not reach it.
std::atomic<pid_t> running[mostChildren] {};
// Set by the handler and never reset to 0 in this code.
std::atomic<int> stopSignal { 0 };

// Handles SIGINT, SIGTERM and SIGHUP by killing the whole group of each registered child, which is
// what the negative pid means. runChild's waitpid then sees the child end and returns as usual.
extern "C" void stopChildren (int signal)
{
    stopSignal.store (signal);
    auto any = false;
    for (auto& child : running)
        if (const auto pid = child.load(); pid > 0)
        {
            kill (-pid, SIGKILL);
            any = true;
        }
    if (! any) // nothing to clean up after: stop as the signal would
    {
        std::signal (signal, SIG_DFL);
        raise (signal);
    }
}

// Installs the handler once per process, on the first runChild from any thread.
void stopChildrenOnSignals()
{
    static std::once_flag once;
    std::call_once (once, []
                    {
                        // A signal inherited as ignored is put back to ignored, so the handler
                        // only takes signals the process was taking.
                        for (const auto s : { SIGINT, SIGTERM, SIGHUP })
                            if (auto previous = std::signal (s, stopChildren); previous == SIG_IGN)
                                std::signal (s, SIG_IGN); // nohup's choice stands
                    });
}

// Holds a child's pid in a free slot for as long as this object lives. compare_exchange claims a
// slot only while it is still 0, so two threads never take the same one. Copying is deleted
// because two copies would free one slot twice.
class RunningChild
{
public:
    explicit RunningChild (pid_t pid)
    {
        for (auto& child : running)
            if (pid_t empty = 0; child.compare_exchange_strong (empty, pid))
            {
                slot = &child;
                break;
            }
    }
    ~RunningChild()
    {
        if (slot != nullptr)
            slot->store (0);
    }
    RunningChild (const RunningChild&) = delete;
    RunningChild& operator= (const RunningChild&) = delete;

private:
    // Null when every slot was taken, and then the destructor frees nothing.
    std::atomic<pid_t>* slot = nullptr;
};

// The environment with TMPDIR set to the child's own folder.
std::vector<std::string> environmentWith (const juce::File& temporary)
{
    std::vector<std::string> entries;
    // Every inherited TMPDIR entry is dropped, so the child sees only the appended one.
    for (auto** e = environ; *e != nullptr; ++e)
        if (std::strncmp (*e, "TMPDIR=", 7) != 0)
            entries.emplace_back (*e);
    entries.push_back ("TMPDIR=" + temporary.getFullPathName().toStdString());
    return entries;
}

// Reads at most 1 << 20 bytes (1048576) of the file and decodes them as UTF-8. The file is deleted
// whether or not it opened, and one that cannot be opened gives an empty string.
juce::String readAndRemove (const juce::File& f)
{
    // Bounded: a plug-in that prints without end is not read whole.
    constexpr juce::int64 largest = 1 << 20;
    juce::MemoryBlock bytes;
    if (juce::FileInputStream in (f); in.openedOk())
        in.readIntoMemoryBlock (bytes, largest);
    f.deleteFile();
    return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
}
} // namespace

// Returns with started false and startError set when the command is already stopping, when the
// folder cannot be made or when the spawn fails. Otherwise timedOut, exitCode or signal tells how
// the child ended. argv[0] must be a path, because posix_spawn does not search PATH.
ChildOutcome runChild (const juce::StringArray& arguments, double timeoutSeconds)
{
    ChildOutcome outcome;
    // Runs before any child exists, so a signal that arrives later finds the handler in place.
    stopChildrenOnSignals();
    if (stopSignal.load() != 0)
    {
        outcome.startError = "the command was told to stop";
        outcome.stopped = true;
        return outcome;
    }
    // A fresh UUID names the folder for each run. The guard removes the folder and its contents on
    // every return below, the early ones included.
    const auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sonderlith-child-" + juce::Uuid().toString());
    const juce::ScopeGuard removal { [&temporary] { temporary.deleteRecursively(); } };
    if (! temporary.createDirectory())
    {
        outcome.startError = "cannot make a temporary folder " + temporary.getFullPathName();
        return outcome;
    }
    // The file actions open these paths in the child, creating or truncating them with mode 0600.
    const auto outFile = juce::File::createTempFile (".out"), errFile = juce::File::createTempFile (".err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // A child that reads input gets end of file instead of waiting on the terminal.
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    // Its own process group, so whatever it starts is stopped with it.
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP);
    // A group of 0 makes the child's pid its group id, which is why -pid below names the whole
    // group.
    posix_spawnattr_setpgroup (&attributes, 0);

    // The argv pointers point into words, so words must outlive posix_spawn. argv ends with the
    // null entry that exec needs.
    std::vector<std::string> words;
    for (const auto& a : arguments)
        words.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back (w.data());
    argv.push_back (nullptr);

    // The envp pointers likewise point into environment, which stays alive until the spawn.
    auto environment = environmentWith (temporary);
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    pid_t pid = 0;
    // posix_spawn returns an error number rather than setting errno, hence strerror (status).
    const auto status = posix_spawn (&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    // The actions and attributes are only needed by the spawn, so both are released on either
    // outcome.
    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);
    if (status != 0)
    {
        outcome.startError = juce::String (std::strerror (status));
        outFile.deleteFile();
        errFile.deleteFile();
        return outcome;
    }
    outcome.started = true;
    // A signal that came between the spawn and this registration found no slot, and the check
    // below covers that window.
    const RunningChild registered (pid);
    if (stopSignal.load() != 0) // told to stop as it started
        kill (-pid, SIGKILL);
    // The deadline is in milliseconds: a timeout of 2.5 s gives now plus 2500.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutSeconds * 1000.0;
    int childStatus = 0;
    for (;;)
    {
        // WNOHANG polls without blocking, and done is 0 while the child runs. EINTR, as a handled
        // signal causes, retries. Any other error leaves the loop.
        const auto done = waitpid (pid, &childStatus, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            break;
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
        {
            // The whole group is killed and reaped by a blocking waitpid, so the child is not left
            // as a zombie. exitCode stays -1.
            kill (-pid, SIGKILL);
            waitpid (pid, &childStatus, 0);
            outcome.timedOut = true;
            break;
        }
        // Polling every 5 ms notices an ended child within about that time.
        juce::Thread::sleep (5);
    }
    if (! outcome.timedOut)
    {
        if (WIFEXITED (childStatus))
            outcome.exitCode = WEXITSTATUS (childStatus);
        else if (WIFSIGNALED (childStatus))
            outcome.signal = WTERMSIG (childStatus);
    }
    // Whatever it left running in its group goes with it.
    kill (-pid, SIGKILL);
    // A child killed by the handler ends by signal, so its exitCode stays -1 and it counts as
    // stopped. One that exited with 0 despite the signal does not.
    outcome.stopped = stopSignal.load() != 0 && ! outcome.timedOut && outcome.exitCode != 0;
    outcome.out = readAndRemove (outFile);
    outcome.err = readAndRemove (errFile);
    return outcome;
}

int stoppingSignal() { return stopSignal.load(); }

// The name in parentheses is added only when strsignal gives one.
juce::String describeSignal (int signal)
{
    const auto* name = strsignal (signal);
    return "signal " + juce::String (signal) + (name != nullptr ? " (" + juce::String (name) + ")" : juce::String());
}
#else
// No child is ever started here: started stays false and every caller gets startError.
ChildOutcome runChild (const juce::StringArray&, double)
{
    ChildOutcome outcome;
    outcome.startError = "running another program is not supported on this system yet";
    return outcome;
}

int stoppingSignal() { return 0; }

juce::String describeSignal (int signal) { return "signal " + juce::String (signal); }
#endif
