// Starts the built standalone program under the test's X display with ALSA's null device as its
// output, photographs its window and asks it to quit in each way a user or the system can.

#include "support/ComponentImage.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

/** The program as a child process with a home of its own; killed if a test leaves it running. */
class Program
{
public:
    /** Runs command (the standalone program unless told otherwise) with HOME set to home and
        the given extra variables; its output and errors go to home/<name>.stderr.txt. */
    explicit Program (const juce::File& home, const std::vector<std::string>& extraEnv = {}, std::vector<std::string> command = { DRIFTWAVE_STANDALONE_PROGRAM })
    {
        // Everything the child needs is built before fork: only system calls run after it.
        std::vector<std::string> env { "HOME=" + home.getFullPathName().toStdString() };
        env.insert (env.end(), extraEnv.begin(), extraEnv.end());

        for (auto** e = environ; *e != nullptr; ++e)
            if (std::strncmp (*e, "HOME=", 5) != 0)
                env.emplace_back (*e);

        const auto errorLog = home.getChildFile (juce::File (command[0]).getFileName() + ".stderr.txt").getFullPathName().toStdString();

        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back (e.data());
        envp.push_back (nullptr);

        std::vector<char*> argv;
        for (auto& a : command)
            argv.push_back (a.data());
        argv.push_back (nullptr);

        pid = fork();

        if (pid == 0)
        {
            // The child goes with the test, whatever ends it, and keeps none of its pipes.
            prctl (PR_SET_PDEATHSIG, SIGKILL);
            const auto fd = open (errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

            if (fd >= 0)
            {
                dup2 (fd, STDOUT_FILENO);
                dup2 (fd, STDERR_FILENO);
            }

            execve (argv[0], argv.data(), envp.data());
            _exit (127);
        }
    }

    ~Program()
    {
        if (pid > 0 && ! exited)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    /** The wait status once the program has ended within timeout, else nothing. */
    std::optional<int> waitForExit (std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;

        while (Clock::now() < deadline)
        {
            int status = 0;

            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                exited = true;
                return status;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        return {};
    }

    pid_t pid = -1;

private:
    bool exited = false;
};

/** A connection of our own to the test's X display. */
class XDisplay
{
public:
    XDisplay()
        : display (XOpenDisplay (nullptr))
    {
    }

    ~XDisplay()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    /** The top-level window that pid put on the screen, once it is mapped. */
    Window findMappedWindowOf (pid_t pid) const
    {
        const auto pidAtom = XInternAtom (display, "_NET_WM_PID", True);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;

        if (pidAtom == None || XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
            return 0;

        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;

            if (XGetWindowProperty (display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success && data != nullptr)
            {
                XWindowAttributes attributes {};

                if (items == 1 && (pid_t) * reinterpret_cast<unsigned long*> (data) == pid
                    && XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                    found = children[i];

                XFree (data);
            }
        }

        if (children != nullptr)
            XFree (children);

        return found;
    }

    juce::Image capture (Window window) const
    {
        XRaiseWindow (display, window);
        XSync (display, False);

        XWindowAttributes attributes {};
        XGetWindowAttributes (display, window, &attributes);
        auto* ximage = XGetImage (display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap);

        if (ximage == nullptr)
            return {};

        juce::Image image (juce::Image::RGB, attributes.width, attributes.height, false);

        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
            {
                const auto p = XGetPixel (ximage, x, y);
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((p >> 16) & 0xFF), (juce::uint8) ((p >> 8) & 0xFF), (juce::uint8) (p & 0xFF)));
            }

        XDestroyImage (ximage);
        return image;
    }

    void sendClose (Window window) const
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, window, False, NoEventMask, &event);
        XFlush (display);
    }

    Display* const display;
};

/** Polls until pred holds or the timeout passes. */
bool within (std::chrono::milliseconds timeout, const std::function<bool()>& pred)
{
    const auto deadline = Clock::now() + timeout;

    while (! pred())
    {
        if (Clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    return true;
}

class StandaloneProgram : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (x.display, nullptr) << "the standalone tests need an X display (run them under xvfb-run)";

        // ALSA's null device: it opens everywhere and swallows what it is given.
        home.getChild (".asoundrc").replaceWithText ("pcm.!default {\n    type null\n}\n");
    }

    test::TemporaryFolder home;
    XDisplay x;
};
} // namespace

TEST_F (StandaloneProgram, ShowsItsWindowAndQuitsCleanlyOnEveryRequest)
{
    struct Request
    {
        const char* name;
        std::function<void (const XDisplay&, pid_t, Window)> send;
    };

    const Request requests[] = {
        { "SIGTERM", [] (const XDisplay&, pid_t pid, Window)
          { kill (pid, SIGTERM); } },
        { "SIGINT", [] (const XDisplay&, pid_t pid, Window)
          { kill (pid, SIGINT); } },
        { "close button", [] (const XDisplay& display, pid_t, Window window)
          { display.sendClose (window); } },
    };

    bool photographed = false;

    for (const auto& request : requests)
    {
        Program program (home.get());
        ASSERT_GT (program.pid, 0);

        Window window = 0;
        ASSERT_TRUE (within (std::chrono::seconds (30), [&]
                             { return (window = x.findMappedWindowOf (program.pid)) != 0; }))
            << request.name << ": no window appeared";

        // Every request comes once the editor has painted, as a user's would: the bottom panel's
        // place lies just above the window's lower edge, dimmed when a popup shows (a first
        // start in an empty home cannot load its first preset).
        juce::Image shot;
        EXPECT_TRUE (within (std::chrono::seconds (20), [&]
                             {
            shot = x.capture (window);

            if (! shot.isValid())
                return false;

            // The middle of the third snapshot key, a white key of the raised fill, dimmed alike.
            const auto px = shot.getWidth() * 33 / 56;
            const auto py = shot.getHeight() - 40;
            return test::pixelIs (shot, px, py, juce::Colour (0xFF3F424E), 4) || test::pixelIs (shot, px, py, juce::Colour (0xFF2C2E37), 4); }))
            << request.name << ": the editor never showed in the window; see "
            << (shot.isValid() ? test::saveLook (shot, "standalone_window_unpainted").getFullPathName() : juce::String ("no picture"));

        if (! photographed)
        {
            ASSERT_TRUE (shot.isValid());
            EXPECT_GE (shot.getWidth(), 1066);
            EXPECT_GE (shot.getHeight(), 800);
            EXPECT_TRUE (test::saveLook (shot, "standalone_window").existsAsFile());
            photographed = true;
        }

        request.send (x, program.pid, window);

        // Generous for a loaded machine: this catches a program that never quits, not a slow one.
        const auto status = program.waitForExit (std::chrono::seconds (30));
        ASSERT_TRUE (status.has_value()) << request.name << ": still running 30 s after the request";
        EXPECT_TRUE (WIFEXITED (*status)) << request.name << ": ended by signal " << WTERMSIG (*status);
        EXPECT_EQ (WEXITSTATUS (*status), 0) << request.name;
        EXPECT_FALSE (home.getChild ("Driftwave.stderr.txt").loadFileAsString().contains ("No audio output device"))
            << request.name << ": the null device should have opened";
    }
}

TEST_F (StandaloneProgram, TwoCopiesRunSideBySide)
{
    Program first (home.get()), second (home.get());
    ASSERT_GT (first.pid, 0);
    ASSERT_GT (second.pid, 0);

    Window firstWindow = 0, secondWindow = 0;
    ASSERT_TRUE (within (std::chrono::seconds (30), [&]
                         {
        firstWindow = x.findMappedWindowOf (first.pid);
        secondWindow = x.findMappedWindowOf (second.pid);
        return firstWindow != 0 && secondWindow != 0; }));
    EXPECT_NE (firstWindow, secondWindow);

    for (auto* program : { &first, &second })
    {
        kill (program->pid, SIGTERM);
        const auto status = program->waitForExit (std::chrono::seconds (5));
        ASSERT_TRUE (status.has_value());
        EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0);
    }
}

TEST_F (StandaloneProgram, WithoutAnAudioDeviceShowsItsWindowAndSaysWhy)
{
    // An ALSA set-up whose only device is a card that does not exist.
    const auto config = home.getChild ("no-device.conf");
    config.replaceWithText ("pcm.!default {\n    type hw\n    card 99\n}\n");

    Program program (home.get(), { "ALSA_CONFIG_PATH=" + config.getFullPathName().toStdString() });
    ASSERT_GT (program.pid, 0);

    Window window = 0;
    ASSERT_TRUE (within (std::chrono::seconds (30), [&]
                         { return (window = x.findMappedWindowOf (program.pid)) != 0; }));

    kill (program.pid, SIGTERM);
    const auto status = program.waitForExit (std::chrono::seconds (5));
    ASSERT_TRUE (status.has_value());
    EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0);
    EXPECT_TRUE (home.getChild ("Driftwave.stderr.txt").loadFileAsString().contains ("No audio output device could be opened"));
}

TEST_F (StandaloneProgram, PlaysThroughJackWhenAServerRuns)
{
    if (! juce::File ("/usr/bin/jackd").existsAsFile())
        GTEST_SKIP() << "jackd2 is not installed (scripts/setup installs it)";

    // A private server with the dummy driver: no sound card, no other client.
    const auto server = "driftwave-test-" + std::to_string (getpid());
    const std::vector<std::string> env { "JACK_DEFAULT_SERVER=" + server };
    Program jack (home.get(), env, { "/usr/bin/jackd", "--no-realtime", "-d", "dummy", "-r", "44100", "-p", "512" });

    // The listing never starts a server of its own and never holds the test up.
    setenv ("JACK_NO_START_SERVER", "1", 1);
    const auto connections = [&server]
    {
        juce::ChildProcess lsp;

        if (! lsp.start (juce::StringArray { "jack_lsp", "-s", server.c_str(), "-c" }))
            return juce::String();

        if (! lsp.waitForProcessToFinish (5000))
        {
            lsp.kill();
            return juce::String();
        }

        return lsp.readAllProcessOutput();
    };

    ASSERT_TRUE (within (std::chrono::seconds (20), [&]
                         { return connections().contains ("system:playback_1"); }))
        << "the JACK server did not start";

    Program program (home.get(), env);
    EXPECT_TRUE (within (std::chrono::seconds (30), [&]
                         {
        const auto listing = connections();
        return listing.contains ("\nDriftwave:out_1\n   system:playback_1") && listing.contains ("\nDriftwave:out_2\n   system:playback_2"); }))
        << "the program's outputs never reached the server's playback ports:\n"
        << connections() << home.getChild ("Driftwave.stderr.txt").loadFileAsString();

    kill (program.pid, SIGTERM);
    const auto status = program.waitForExit (std::chrono::seconds (5));
    ASSERT_TRUE (status.has_value());
    EXPECT_TRUE (WIFEXITED (*status)) << "ended by signal " << WTERMSIG (*status);
    EXPECT_EQ (WEXITSTATUS (*status), 0) << home.getChild ("Driftwave.stderr.txt").loadFileAsString();

    kill (jack.pid, SIGTERM);
    EXPECT_TRUE (jack.waitForExit (std::chrono::seconds (10)).has_value());
}
