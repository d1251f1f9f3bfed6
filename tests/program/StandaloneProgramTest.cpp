#include "OutsideDisplayClient.h"
#include "SpawnedProcess.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
    using Clock = std::chrono::steady_clock;

    bool waitFor (const std::function<bool()>& condition, std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;

        while (! condition())
        {
            if (Clock::now() > deadline)
                return condition();

            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }

        return true;
    }

    std::string readFile (const fs::path& file)
    {
        std::ifstream in (file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    /** The built program, run with a configuration folder of its own. */
    class RunningProgram
    {
    public:
        explicit RunningProgram (const fs::path& configHome)
            : process ({ ZOTUNE_STANDALONE_PROGRAM }, zotune::test::SpawnedProcess::Output::ignored,
                       { "XDG_CONFIG_HOME=" + configHome.string() })
        {
        }

        bool started() const noexcept    { return process.started(); }
        pid_t getPid() const noexcept    { return process.getPid(); }

        void signal (int sig) const      { process.signal (sig); }

        /** The exit status once the program has ended within the timeout. */
        std::optional<int> waitForExit (std::chrono::milliseconds timeout)
        {
            return process.waitUntil (Clock::now() + timeout);
        }

    private:
        zotune::test::SpawnedProcess process;
    };

    /** The test display, reached directly through Xlib. */
    class TestDisplay
    {
    public:
        TestDisplay() : display (XOpenDisplay (nullptr))
        {
            // The program opens and closes windows of its own (tooltips, menus) while the
            // tree is searched: a window gone between two requests is simply not it.
            XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
        }
        ~TestDisplay()      { if (display != nullptr) XCloseDisplay (display); }

        /** A display on which a window can be shown: it has the atoms a window manager
            makes (setup.sh creates them on the test display). */
        bool isUsable() const
        {
            if (display == nullptr)
                return false;

            for (auto* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_STATE", "_NET_WM_STATE" })
                if (XInternAtom (display, name, True) == 0)
                    return false;

            return true;
        }

        /** The viewable top-level window of this process named name, or 0. */
        Window findWindow (pid_t pid, const std::string& name)
        {
            return search (DefaultRootWindow (display), pid, name);
        }

        /** What the title bar's close button of a window manager sends. */
        void requestClose (Window window)
        {
            zotune::test::sendCloseRequest (display, window);
        }

        /** Keeps what the window shows when another window covers it (tests running
            beside this one open windows of their own), so that captures show only the
            window's own drawing. */
        void keepContentsWhenCovered (Window window)
        {
            XSetWindowAttributes attributes {};
            attributes.backing_store = Always;
            XChangeWindowAttributes (display, window, CWBackingStore, &attributes);
            XSync (display, False);
        }

        /** The size of the screen the program's windows open on. */
        std::pair<int, int> screenSize() const
        {
            return { DisplayWidth (display, DefaultScreen (display)), DisplayHeight (display, DefaultScreen (display)) };
        }

        XWindowAttributes attributesOf (Window window)
        {
            XWindowAttributes attributes {};
            XGetWindowAttributes (display, window, &attributes);
            return attributes;
        }

        /** The pixels of an area of the window, row after row. */
        std::vector<char> capture (Window window, int x, int y, int width, int height)
        {
            std::vector<char> pixels;

            if (auto* image = XGetImage (display, window, x, y, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap))
            {
                pixels.assign (image->data, image->data + image->bytes_per_line * image->height);
                XDestroyImage (image);
            }

            return pixels;
        }

        /** A key pressed and released on the real keyboard, with the window focused.
            Other tests share the display and show windows that take the focus: the
            server is held meanwhile, so that no other client's request comes between
            the focus and the key, which would send the key to another window. */
        void pressKey (Window window, KeySym key)
        {
            XGrabServer (display);
            XSetInputFocus (display, window, RevertToPointerRoot, CurrentTime);
            const auto code = XKeysymToKeycode (display, key);
            XTestFakeKeyEvent (display, code, True, 0);
            XTestFakeKeyEvent (display, code, False, 0);
            XUngrabServer (display);
            XSync (display, False);
        }

    private:
        ::Display* display;

        Window search (Window window, pid_t pid, const std::string& name)
        {
            if (belongsTo (window, pid) && titleOf (window) == name && isViewable (window))
                return window;

            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;

            if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
                return 0;

            Window found = 0;

            for (unsigned int i = 0; i < count && found == 0; ++i)
                found = search (children[i], pid, name);

            if (children != nullptr)
                XFree (children);

            return found;
        }

        bool belongsTo (Window window, pid_t pid)
        {
            const auto atom = XInternAtom (display, "_NET_WM_PID", True);
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;

            if (atom == 0 || XGetWindowProperty (display, window, atom, 0, 1, False, XA_CARDINAL,
                                                 &type, &format, &items, &after, &data) != Success || data == nullptr)
                return false;

            const auto owner = items == 1 ? (pid_t) *reinterpret_cast<unsigned long*> (data) : -1;
            XFree (data);
            return owner == pid;
        }

        std::string titleOf (Window window)
        {
            XTextProperty text {};

            if (XGetWMName (display, window, &text) == 0 || text.value == nullptr)
                return {};

            std::string title (reinterpret_cast<const char*> (text.value), text.nitems);
            XFree (text.value);
            return title;
        }

        bool isViewable (Window window)
        {
            XWindowAttributes attributes {};
            return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
        }
    };

    /** Each run gets a fresh configuration folder holding a state file from an earlier
        run, with an editor size the program does not choose by itself. */
    class StandaloneProgramTest : public ::testing::Test
    {
    public:
        fs::path configHome, stateFile;
        TestDisplay display;

        void SetUp() override
        {
            if (! display.isUsable())
                GTEST_SKIP() << "needs an X display with a window manager's atoms";

            char pattern[] = "/tmp/zotune-program-XXXXXX";
            ASSERT_NE (mkdtemp (pattern), nullptr);
            configHome = pattern;
            stateFile = configHome / "Kobaltone" / "Zotune" / "state.xml";
            fs::create_directories (stateFile.parent_path());
            std::ofstream (stateFile) << "<KobaltoneZotune_StandaloneState editor-width=\"900\" editor-height=\"675\"/>";
        }

        void TearDown() override
        {
            if (! configHome.empty())
                fs::remove_all (configHome);
        }

        void expectStateWrittenBack()
        {
            const auto text = readFile (stateFile);
            EXPECT_NE (text.find ("<KobaltoneZotune_StandaloneState editor-width=\"900\" editor-height=\"675\">"), std::string::npos) << text;
            EXPECT_NE (text.find ("</KobaltoneZotune_StandaloneState>"), std::string::npos) << text;

            // Written through a temporary file that does not stay behind; the lock that keeps
            // copies apart as they write presets.xml is held on the folder, with no file.
            std::vector<std::string> names;
            for (auto& entry : fs::directory_iterator (stateFile.parent_path()))
                names.push_back (entry.path().filename().string());
            std::sort (names.begin(), names.end());
            EXPECT_EQ (names, (std::vector<std::string> { "presets.xml", "state.xml" }));
        }
    };
}

TEST_F (StandaloneProgramTest, ShowsItsWindowAndQuitsCleanlyOnEveryKindOfQuitRequest)
{
    struct Case { const char* name; std::function<void (RunningProgram&, TestDisplay&, Window)> request; };

    const Case cases[] =
    {
        { "SIGTERM",       [] (RunningProgram& p, TestDisplay&, Window) { p.signal (SIGTERM); } },
        { "SIGINT",        [] (RunningProgram& p, TestDisplay&, Window) { p.signal (SIGINT); } },
        { "close request", [] (RunningProgram&, TestDisplay& d, Window w) { d.requestClose (w); } },
        { "two SIGTERMs",  [] (RunningProgram& p, TestDisplay&, Window)
                           {
                               p.signal (SIGTERM);
                               std::this_thread::sleep_for (std::chrono::milliseconds (5));
                               p.signal (SIGTERM);
                           } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        fs::remove (stateFile);
        std::ofstream (stateFile) << "<KobaltoneZotune_StandaloneState editor-width=\"900\" editor-height=\"675\"/>";

        RunningProgram program (configHome);
        ASSERT_TRUE (program.started());

        Window window = 0;
        ASSERT_TRUE (waitFor ([&] { return (window = display.findWindow (program.getPid(), "Zotune")) != 0; },
                              std::chrono::seconds (30)));

        // Without a sound card the program keeps running.
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        ASSERT_FALSE (program.waitForExit (std::chrono::milliseconds (0)).has_value());

        fs::remove (stateFile);
        c.request (program, display, window);

        const auto status = program.waitForExit (std::chrono::seconds (30));
        ASSERT_TRUE (status.has_value());
        EXPECT_TRUE (WIFEXITED (*status)) << "ended by signal " << (WIFSIGNALED (*status) ? WTERMSIG (*status) : 0);
        EXPECT_EQ (WIFEXITED (*status) ? WEXITSTATUS (*status) : -1, 0);

        expectStateWrittenBack();
    }
}

/** On a machine without a sound card, as these are, Play must set the transport going
    and the play column must cross the grid, as a user sees it. */
TEST_F (StandaloneProgramTest, WithoutASoundCardPlayMovesThePlayColumnAcrossTheGrid)
{
    RunningProgram program (configHome);
    ASSERT_TRUE (program.started());

    Window window = 0;
    ASSERT_TRUE (waitFor ([&] { return (window = display.findWindow (program.getPid(), "Zotune")) != 0; },
                          std::chrono::seconds (30)));
    display.keepContentsWhenCovered (window);

    // The editor (900 x 675, from the state file) fills the window below its title bar,
    // with a border of equal width on the other sides. The band from 40 % to 80 % of its
    // height lies inside the step grid.
    const auto attributes = display.attributesOf (window);
    const int border = (attributes.width - 900) / 2;
    ASSERT_GE (border, 0);
    const int editorTop = attributes.height - border - 675;
    const auto captureGrid = [&] { return display.capture (window, border, editorTop + 270, 900, 270); };

    const auto isDrawn = [] (const std::vector<char>& pixels)
    {
        return pixels.size() > 8 && std::any_of (pixels.begin(), pixels.end(), [&] (char c) { return c != pixels[0]; });
    };

    const auto changesWithin = [&] (std::chrono::milliseconds span)
    {
        const auto before = captureGrid();
        std::this_thread::sleep_for (span);
        return captureGrid() != before;
    };

    // Stopped, the grid is drawn and stands still.
    ASSERT_TRUE (waitFor ([&] { return isDrawn (captureGrid()) && ! changesWithin (std::chrono::milliseconds (300)); },
                          std::chrono::seconds (30)));

    // The space bar is Play's shortcut. At 120 BPM the column moves on every 125 ms.
    display.pressKey (window, XK_space);
    EXPECT_TRUE (waitFor ([&] { return changesWithin (std::chrono::milliseconds (300)); }, std::chrono::seconds (10)));

    program.signal (SIGTERM);
    const auto status = program.waitForExit (std::chrono::seconds (30));
    ASSERT_TRUE (status.has_value());
    EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0);
}

/** A state file from a larger screen (or edited by hand) asks for an editor larger than
    this screen: the window opens on it whole, its title bar and close button included,
    and the size it opened at is the one kept. */
TEST_F (StandaloneProgramTest, AStoredSizeLargerThanTheScreenOpensAWindowWithinIt)
{
    std::ofstream (stateFile, std::ios::trunc) << "<KobaltoneZotune_StandaloneState editor-width=\"5000\" editor-height=\"100\"/>";

    RunningProgram program (configHome);
    ASSERT_TRUE (program.started());

    Window window = 0;
    ASSERT_TRUE (waitFor ([&] { return (window = display.findWindow (program.getPid(), "Zotune")) != 0; },
                          std::chrono::seconds (30)));

    // The editor's size arrives a moment after the window shows: the window must not
    // grow past the screen then.
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    const auto [screenWidth, screenHeight] = display.screenSize();
    const auto attributes = display.attributesOf (window);

    EXPECT_GE (attributes.x, 0);
    EXPECT_GE (attributes.y, 0);
    EXPECT_LE (attributes.x + attributes.width, screenWidth);
    EXPECT_LE (attributes.y + attributes.height, screenHeight);

    program.signal (SIGTERM);
    const auto status = program.waitForExit (std::chrono::seconds (30));
    ASSERT_TRUE (status.has_value());
    EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0);

    // The editor filled the window less its border of 1 and title bar.
    const auto text = readFile (stateFile);
    EXPECT_NE (text.find ("editor-width=\"" + std::to_string (attributes.width - 2) + "\""), std::string::npos) << text;
}
