// The suite's own X server, and a program driven on it as a user drives it: real key, pointer
// and window events through XTEST, and the frames it shows on request.

#include "internal.h"

#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace harness::detail {

std::string displayName;
pid_t xvfb = -1;
Display* dpy = nullptr;

Display* X()
{
    if (dpy == nullptr) {
        // The server's start is counted by itself, the connection timed with it.
        const std::string& name = DisplayName();
        Timed timed(Phase::XServer, false);
        dpy = XOpenDisplay(name.c_str());
        if (dpy == nullptr)
            Fail("cannot open display " + DisplayName());
    }
    return dpy;
}

// The suite's own X server, started when a test first needs it (a test that skips itself
// needs none) and ended by its PID after the last test.
const std::string& DisplayName()
{
    if (!displayName.empty())
        return displayName;
    Timed timed(Phase::XServer);
    int ends[2];
    if (pipe(ends) != 0)
        Fail("pipe");
    const std::string fd = std::to_string(ends[1]);
    xvfb = fork();
    if (xvfb == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // What the server allocates for a program (pixmaps, say) is the program's: for someone
        // else's, in the sandbox, it is bounded, and a program that makes it grow past
        // xServerMiB is told (XServerPeakKiB).
        if (InSandbox()) {
            const rlim_t data = static_cast<rlim_t>(2 * xServerMiB) << 20;
            const rlimit r{data, data};
            setrlimit(RLIMIT_DATA, &r);
        }
        close(ends[0]);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[1]);
    std::string number;
    char c;
    // A server that neither starts nor fails would keep the pipe open for ever.
    pollfd ready{ends[0], POLLIN, 0};
    while (poll(&ready, 1, 30000) == 1 && read(ends[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(ends[0]);
    if (number.empty())
        Fail("Xvfb did not start (is the xvfb package installed?)");
    displayName = ":" + number;
    return displayName;
}

long XServerPeakKiB()
{
    if (xvfb <= 0)
        return 0;
    std::istringstream s(ReadFile("/proc/" + std::to_string(xvfb) + "/status"));
    for (std::string line; std::getline(s, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Root();  // now, while the process has a single thread
        unsetenv("DISPLAY");
    }

    void TearDown() override
    {
        Timed timed(Phase::XServerStop, xvfb > 0);
        if (dpy != nullptr)
            XCloseDisplay(dpy);
        dpy = nullptr;
        if (xvfb > 0) {
            // A server stuck in its shutdown must not keep the test from ending.
            kill(xvfb, SIGTERM);
            int t = 0;
            while (waitpid(xvfb, nullptr, WNOHANG) == 0 && t < 5000) {
                Sleep(10);
                t += 10;
            }
            if (t >= 5000) {
                kill(xvfb, SIGKILL);
                waitpid(xvfb, nullptr, 0);
            }
        }
    }
};

// The server's end is timed too, after the last test's record: the environment that ends it
// is set up first, so torn down last, and adds its time to that record once done.
class PhasesEnvironment : public ::testing::Environment {
public:
    void TearDown() override { PhasesAfterLastTest(); }
};

::testing::Environment* NewXvfbEnvironment()
{
    return new XvfbEnvironment;
}

::testing::Environment* NewPhasesEnvironment()
{
    return new PhasesEnvironment;
}

std::string WindowName(Window w)
{
    char* name = nullptr;
    std::string r;
    if (XFetchName(X(), w, &name) && name) {
        r = name;
        XFree(name);
    }
    return r;
}

// The viewable top-level windows whose name ends with `suffix`, bottom of the stack first.
std::vector<Window> WindowsNamed(const std::string& suffix)
{
    std::vector<Window> r;
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    XQueryTree(X(), DefaultRootWindow(X()), &root, &parent, &children, &n);
    for (unsigned int i = 0; i < n; i++) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(X(), children[i], &a) || a.map_state != IsViewable)
            continue;
        const std::string t = WindowName(children[i]);
        if (t.size() >= suffix.size() && t.compare(t.size() - suffix.size(), suffix.size(), suffix) == 0)
            r.push_back(children[i]);
    }
    if (children)
        XFree(children);
    return r;
}

void MovePointer(int x, int y)
{
    Timed timed(Phase::Input);
    XTestFakeMotionEvent(X(), DefaultScreen(X()), x, y, 0);
    XSync(X(), False);
}

}  // namespace harness::detail

namespace harness {

using namespace detail;

// ---- Session -----------------------------------------------------------------------------

Session::Session(const std::string& name, Options o) : options_(std::move(o))
{
    if (options_.dir.empty())
        options_.dir = MakeTempDir();
    options_.frames.push_back("0");
    // The program's window ends with "Exo N", the number of its exercise.
    const std::string exercise = ExerciseOf(name);
    if (exercise.empty())
        Fail("no exercise named " + name);
    const std::string suffix = "Exo " + exercise.substr(3);
    const std::vector<Window> before = WindowsNamed("");
    // Park the pointer outside the window's place, so that the program sees no motion until
    // a test moves it.
    Timed timed(Phase::ProgramStart);
    MovePointer(5, 5);
    name_ = name;
    started_ = std::chrono::steady_clock::now();
    pid_ = Start(Program(name), options_);
    try {
        const std::string first = options_.dir + "/frame-0.png";
        // Polled every 2 ms: a program's first frame takes about 100 ms, and each millisecond
        // of waiting past it is the test's.
        for (int t = 0; !Exists(first); t += 2) {
            Ending e;
            if (Reap(pid_, e)) {
                pid_ = -1;
                RecordSession(name_, options_, started_, e, false, false);
                // What it printed is in the run's record, which the report shows with it.
                Fail(Phrase("session.first.ended", {{"program", name}, {"how", HowItEnded(e)}}));
            }
            if (t > StartTimeout()) {
                KillGroup(pid_, e);
                pid_ = -1;
                RecordSession(name_, options_, started_, e, false, false);
                Fail(Phrase("session.first.hung", {{"program", name}, {"seconds", std::to_string(StartTimeout() / 1000)}}));
            }
            Sleep(2);
        }
        // The program's window is the one that was not there before it started, the top of
        // the stack among several, preferring one of its name; its title is a test's to check,
        // so a window of another name is still the program's. Failing any new one, the newest
        // window of its name.
        const std::vector<Window> found = WindowsNamed("");
        Window named = 0, other = 0;
        for (Window w : found)
            if (std::find(before.begin(), before.end(), w) == before.end()) {
                const std::string t = WindowName(w);
                if (t.size() >= suffix.size() && t.compare(t.size() - suffix.size(), suffix.size(), suffix) == 0)
                    named = w;
                else
                    other = w;
            }
        window_ = named ? named : other;
        if (window_ == 0 && !WindowsNamed(suffix).empty())
            window_ = WindowsNamed(suffix).back();
        if (window_ == 0)
            Fail("no window for " + name);
        // Keys go to the program's window wherever the pointer is, so that typing moves no
        // pointer: a key test does not lean on how the program takes pointer motion.
        XSetInputFocus(X(), window_, RevertToPointerRoot, CurrentTime);
        XSync(X(), False);
    } catch (...) {
        Stop();
        throw;
    }
}

Session::~Session()
{
    Stop();
}

void Session::PointerTo(int x, int y)
{
    Timed timed(Phase::Input);
    int sx, sy;
    Window child;
    XTranslateCoordinates(X(), window_, DefaultRootWindow(X()), x, y, &sx, &sy, &child);
    MovePointer(sx, sy);
}

void Session::Key(const std::string& keysym, int times)
{
    Timed timed(Phase::Input);
    // The window has the keyboard focus (see the constructor): the pointer stays where it is.
    const KeySym sym = XStringToKeysym(keysym.c_str());
    if (sym == NoSymbol)
        Fail("no keysym " + keysym);
    KeyCode code = XKeysymToKeycode(X(), sym);
    if (code == 0) {
        // Bind the keysym to a spare keycode, as a keyboard layout with that key would.
        int min, max, perCode;
        XDisplayKeycodes(X(), &min, &max);
        KeySym* table = XGetKeyboardMapping(X(), min, max - min + 1, &perCode);
        for (int k = max; k >= min && code == 0; k--) {
            bool spare = true;
            for (int i = 0; i < perCode; i++)
                spare = spare && table[(k - min) * perCode + i] == NoSymbol;
            if (spare)
                code = static_cast<KeyCode>(k);
        }
        XFree(table);
        if (code == 0)
            Fail("no spare keycode for " + keysym);
        KeySym s = sym;
        XChangeKeyboardMapping(X(), code, 1, &s, 1);
        XSync(X(), False);
        Sleep(50);
    }
    const bool shift = XkbKeycodeToKeysym(X(), code, 0, 0) != sym &&
                       XkbKeycodeToKeysym(X(), code, 0, 1) == sym;
    const KeyCode shiftKey = XKeysymToKeycode(X(), XK_Shift_L);
    for (int i = 0; i < times; i++) {
        if (shift)
            XTestFakeKeyEvent(X(), shiftKey, True, 0);
        XTestFakeKeyEvent(X(), code, True, 0);
        XTestFakeKeyEvent(X(), code, False, 0);
        if (shift)
            XTestFakeKeyEvent(X(), shiftKey, False, 0);
    }
    XSync(X(), False);
}

void Session::Click(int button)
{
    Timed timed(Phase::Input);
    XTestFakeButtonEvent(X(), button, True, 0);
    XTestFakeButtonEvent(X(), button, False, 0);
    XSync(X(), False);
}

void Session::Press(int button)
{
    Timed timed(Phase::Input);
    XTestFakeButtonEvent(X(), button, True, 0);
    XSync(X(), False);
}

void Session::Release(int button)
{
    Timed timed(Phase::Input);
    XTestFakeButtonEvent(X(), button, False, 0);
    XSync(X(), False);
}

void Session::Resize(int w, int h)
{
    Timed timed(Phase::Input);
    XResizeWindow(X(), window_, w, h);
    XSync(X(), False);
}

Image Session::Grab(long* frame)
{
    Timed timed(Phase::FrameWait);
    XSync(X(), False);
    const int k = ++requests_;
    if (pid_ <= 0)
        Fail("no program to grab request " + std::to_string(k) + " from");
    kill(pid_, SIGUSR1);
    const std::string file = options_.dir + "/request-" + std::to_string(k) + ".png";
    for (int t = 0; !Exists(file); t += 2) {
        Ending e;
        if (Reap(pid_, e)) {
            pid_ = -1;
            RecordSession(name_, options_, started_, e, true, false);
            Fail(Phrase("session.ended", {{"program", name_}, {"k", std::to_string(k)}, {"how", HowItEnded(e)}}));
        }
        if (t > 60000) {
            KillGroup(pid_, e);
            pid_ = -1;
            RecordSession(name_, options_, started_, e, true, false);
            Fail(Phrase("session.hung", {{"program", name_}, {"k", std::to_string(k)}}));
        }
        Sleep(2);
    }
    if (frame)
        *frame = GrabbedFrame(Trace(), k);
    return LoadPng(file);
}

namespace {

// A press or a release of a key the keyboard has, for KeyDown and KeyUp.
void FakeKey(Display* d, const std::string& keysym, bool down)
{
    Timed timed(Phase::Input);
    const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysym.c_str()));
    if (code == 0)
        Fail("no key for " + keysym);
    XTestFakeKeyEvent(d, code, down ? True : False, 0);
    XSync(d, False);
}

}  // namespace

void Session::KeyDown(const std::string& keysym)
{
    FakeKey(X(), keysym, true);
}

void Session::KeyUp(const std::string& keysym)
{
    FakeKey(X(), keysym, false);
}

bool Session::Running()
{
    Ending e;
    if (pid_ > 0 && Reap(pid_, e)) {
        pid_ = -1;
        RecordSession(name_, options_, started_, e, true, false);
    }
    return pid_ > 0;
}

int Session::Close()
{
    if (pid_ <= 0)
        Fail("no program to close");
    Timed timed(Phase::ProgramEnd);
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = window_;
    e.xclient.message_type = XInternAtom(X(), "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(X(), "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(X(), window_, False, NoEventMask, &e);
    XSync(X(), False);
    const Ending end = Await(pid_, 60000);
    pid_ = -1;
    RecordSession(name_, options_, started_, end, true, false);
    return end.ExitStatus();
}

void Session::Stop()
{
    if (pid_ <= 0)
        return;
    Timed timed(Phase::ProgramEnd);
    Ending e;
    const bool before = Reap(pid_, e);  // it ended on its own, unnoticed
    if (!before) {
        kill(pid_, SIGTERM);
        e = Await(pid_, 10000);
    }
    pid_ = -1;
    RecordSession(name_, options_, started_, e, true, !before && !e.hung);
}

std::vector<Call> Session::Trace() const
{
    return ReadTrace(options_.dir + "/trace.log");
}

std::string Session::Title() const
{
    return WindowName(window_);
}

Session::Box Session::Geometry() const
{
    XWindowAttributes a;
    XGetWindowAttributes(X(), window_, &a);
    int x, y;
    Window child;
    XTranslateCoordinates(X(), window_, DefaultRootWindow(X()), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

std::string Session::Out() const
{
    return ReadFile(RunFile(options_.dir, "stdout"));
}

std::string Session::Err() const
{
    return ReadFile(RunFile(options_.dir, "stderr"));
}

}  // namespace harness
