// The suite's own X server, or one shared by the test processes of a run (GX42_XSERVERS, from
// tools/xservers) and made as a fresh one; a program driven on it as a user drives it: real
// key, pointer and window events through XTEST, and the frames it shows on request.

#include "internal.h"

#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XTest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace harness::detail {

std::string displayName;
pid_t xvfb = -1;          // the server this process started
pid_t sharedServer = -1;  // or the one of the slot it took
Display* dpy = nullptr;
// The spare keycodes Session::Key bound to a keysym, unbound again before a shared server is
// left, so that the next taker finds its keyboard mapping as it was.
std::vector<KeyCode> boundKeys;
int sharedSlot = -1;      // its slot's number, whose lock the process holds on `sharedLock`
int sharedLock = -1;
// The test the server was made fresh for: the tests of one process (scripts/check runs
// several to a process) each get it as a new taker would.
const ::testing::TestInfo* freshFor = nullptr;
std::string ownBaseline;  // the own server's lasting state and memory, noted as it started
long ownKiB = -1;

Display* X()
{
    // A test's first use of the server makes it fresh for that test, or gives it another. A
    // shared server's connection is made as it is taken, the own one's as it starts.
    const std::string& name = DisplayName();
    if (dpy == nullptr) {
        Timed timed(Phase::XServer, false);
        dpy = XOpenDisplay(name.c_str());
    }
    if (dpy == nullptr)
        Fail("cannot open display " + name);
    return dpy;
}

namespace {

// ---- A shared server ---------------------------------------------------------------------
//
// GX42_XSERVERS names a folder of tools/xservers: slots, slot-K ("DISPLAY PID"), slot-K.lock,
// and slot-K.baseline, the state of server K as it was fresh, written by its first taker. A
// test process takes a slot by holding an flock on its lock file until it ends (the kernel
// drops it even on a crash), then makes its server look fresh and checks that it does; when
// anything is amiss it lets the slot go and starts a server of its own.

// A file of ours in the folder, read without following a link and no more than `limit`.
bool ReadSlotFile(int dir, const std::string& name, std::string& text, size_t limit = 4096)
{
    const int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
              static_cast<size_t>(st.st_size) <= limit;
    text.clear();
    char buffer[4096];
    for (ssize_t n; ok && (n = read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<size_t>(n));
        ok = text.size() <= limit;
    }
    close(fd);
    return ok;
}

bool WriteSlotFile(int dir, const std::string& name, const std::string& text)
{
    const std::string partial = name + ".new";
    unlinkat(dir, partial.c_str(), 0);
    const int fd = openat(dir, partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written && renameat(dir, partial.c_str(), dir, name.c_str()) == 0;
}

// A line of /proc/PID/status, in kB.
long StatusKiB(pid_t pid, const char* field)
{
    std::istringstream s(ReadFile("/proc/" + std::to_string(pid) + "/status", 16384));
    const size_t n = std::strlen(field);
    for (std::string line; std::getline(s, line);)
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::atol(line.c_str() + n + 1);
    return -1;
}

int xErrors = 0;
int CountError(Display*, XErrorEvent* e)
{
    // A client that ended on its own between the query of the windows and the kill (a program
    // of the last test, killed with its test process) is gone, as the kill wanted: the windows
    // are counted again after.
    if (e->request_code == X_KillClient && e->error_code == BadValue)
        return 0;
    xErrors++;
    return 0;
}

// What a program may change in the server for good, and no fresh server differs in: the
// screen, the keyboard and modifier mapping, the pointer's mapping and control, the keyboard's
// control (autorepeat, its delay and rate), the screen saver, the font path, who may connect,
// and the root window's properties.
std::string LastingState(Display* d)
{
    std::ostringstream o;
    const int screen = DefaultScreen(d);
    o << "screen " << DisplayWidth(d, screen) << "x" << DisplayHeight(d, screen) << "\n";
    int min = 0, max = 0, perCode = 0;
    XDisplayKeycodes(d, &min, &max);
    if (KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(min), max - min + 1, &perCode)) {
        o << "keyboard " << min << " " << max << " " << perCode << "\n";
        for (int k = 0; k <= max - min; k++) {
            o << k + min;
            for (int i = 0; i < perCode; i++)
                o << " " << map[k * perCode + i];
            o << "\n";
        }
        XFree(map);
    }
    if (XModifierKeymap* m = XGetModifierMapping(d)) {
        o << "modifiers " << m->max_keypermod;
        for (int i = 0; i < 8 * m->max_keypermod; i++)
            o << " " << static_cast<int>(m->modifiermap[i]);
        o << "\n";
        XFreeModifiermap(m);
    }
    unsigned char buttons[256];
    const int count = XGetPointerMapping(d, buttons, sizeof buttons);
    o << "buttons";
    for (int i = 0; i < count; i++)
        o << " " << static_cast<int>(buttons[i]);
    o << "\n";
    int num = 0, denom = 0, threshold = 0;
    XGetPointerControl(d, &num, &denom, &threshold);
    o << "pointer " << num << " " << denom << " " << threshold << "\n";
    XKeyboardState k;
    XGetKeyboardControl(d, &k);
    o << "keyboard-control " << k.key_click_percent << " " << k.bell_percent << " " << k.bell_pitch << " "
      << k.bell_duration << " " << k.led_mask << " " << k.global_auto_repeat;
    for (char r : k.auto_repeats)
        o << " " << static_cast<int>(static_cast<unsigned char>(r));
    o << "\n";
    if (XkbDescPtr x = XkbGetMap(d, 0, XkbUseCoreKbd)) {
        if (XkbGetControls(d, XkbAllControlsMask, x) == Success && x->ctrls)
            o << "xkb-controls " << x->ctrls->enabled_ctrls << " " << x->ctrls->repeat_delay << " "
              << x->ctrls->repeat_interval << " " << x->ctrls->slow_keys_delay << " " << x->ctrls->debounce_delay
              << " " << x->ctrls->ax_options << "\n";
        XkbFreeKeyboard(x, 0, True);
    }
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    XGetScreenSaver(d, &timeout, &interval, &blanking, &exposures);
    o << "screen-saver " << timeout << " " << interval << " " << blanking << " " << exposures << "\n";
    int paths = 0;
    if (char** fonts = XGetFontPath(d, &paths)) {
        o << "fonts";
        for (int i = 0; i < paths; i++)
            o << " " << fonts[i];
        o << "\n";
        XFreeFontPath(fonts);
    }
    int hosts = 0;
    Bool enabled = False;
    if (XHostAddress* h = XListHosts(d, &hosts, &enabled))
        XFree(h);
    o << "access " << hosts << " " << enabled << "\n";
    const Window root = DefaultRootWindow(d);
    int properties = 0;
    if (Atom* atoms = XListProperties(d, root, &properties)) {
        std::vector<std::string> lines;
        for (int i = 0; i < properties; i++) {
            std::ostringstream line;
            char* name = XGetAtomName(d, atoms[i]);
            line << "property " << (name ? name : "?");
            if (name)
                XFree(name);
            Atom type;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(d, root, atoms[i], 0, 4096, False, AnyPropertyType, &type, &format, &items,
                                   &after, &data) == Success) {
                line << " " << type << " " << format << " " << items << " " << after;
                const size_t bytes = items * (format == 32 ? sizeof(long) : format / 8);
                for (size_t b = 0; data && b < bytes; b++)
                    line << " " << static_cast<int>(data[b]);
                if (data)
                    XFree(data);
            }
            lines.push_back(line.str());
        }
        XFree(atoms);
        std::sort(lines.begin(), lines.end());
        for (const std::string& l : lines)
            o << l << "\n";
    }
    return o.str();
}

// Gives the server the state of a fresh one, as far as a test can tell: no other client's
// window, no key or button down, no lock on, the pointer at the screen's centre, the focus
// PointerRoot. False when it cannot be made so.
bool MakeFresh(Display* d)
{
    const Window root = DefaultRootWindow(d);
    const int screen = DefaultScreen(d);
    // With no window manager, the root's children are the top-level windows, all another's.
    XKillClient(d, AllTemporary);
    Window r, parent, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d, root, &r, &parent, &children, &n) && children) {
        for (unsigned int i = 0; i < n; i++)
            XKillClient(d, children[i]);
        XFree(children);
    }
    XSync(d, False);
    char keys[32];
    XQueryKeymap(d, keys);
    for (int k = 0; k < 256; k++)
        if (keys[k / 8] & (1 << (k % 8)))
            XTestFakeKeyEvent(d, static_cast<unsigned int>(k), False, 0);
    int x, y, wx, wy;
    unsigned int mask = 0;
    Window child;
    XQueryPointer(d, root, &r, &child, &x, &y, &wx, &wy, &mask);
    for (unsigned int b = 1; b <= 5; b++)
        if (mask & (Button1Mask << (b - 1)))
            XTestFakeButtonEvent(d, b, False, 0);
    XkbLockModifiers(d, XkbUseCoreKbd, 0xff, 0);
    XkbLockGroup(d, XkbUseCoreKbd, 0);
    const int cx = DisplayWidth(d, screen) / 2, cy = DisplayHeight(d, screen) / 2;
    XTestFakeMotionEvent(d, screen, cx, cy, 0);
    XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
    XForceScreenSaver(d, ScreenSaverReset);
    XSync(d, False);

    // And now it is so.
    children = nullptr;
    n = 0;
    if (!XQueryTree(d, root, &r, &parent, &children, &n))
        return false;
    if (children)
        XFree(children);
    XQueryKeymap(d, keys);
    bool up = true;
    for (char k : keys)
        up = up && k == 0;
    mask = ~0u;
    XQueryPointer(d, root, &r, &child, &x, &y, &wx, &wy, &mask);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    XkbStateRec state{};
    XkbGetState(d, XkbUseCoreKbd, &state);
    return n == 0 && up && x == cx && y == cy && (mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask |
                                                          Button5Mask | LockMask)) == 0 &&
           focus == PointerRoot && state.locked_mods == 0 && state.locked_group == 0 && state.mods == 0;
}

bool Freshen(int dir, int k, Display* d, pid_t pid);

// MakeFresh with no X error, and the lasting state it leaves in `state`.
bool MadeFresh(Display* d, std::string& state)
{
    xErrors = 0;
    auto* before = XSetErrorHandler(CountError);
    const bool fresh = MakeFresh(d);
    state = LastingState(d);
    XSync(d, False);
    XSetErrorHandler(before);
    return fresh && xErrors == 0;
}

// The peak of server `pid`'s memory made its present size. The server may free memory between
// the reset and the reading (a client of the last test closing), which leaves the peak above
// the size: then it is reset again.
bool ResetPeak(pid_t pid)
{
    const int fd = open(("/proc/" + std::to_string(pid) + "/clear_refs").c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool reset = false;
    for (int i = 0; i < 5 && !reset; i++)
        reset = write(fd, "5", 1) == 1 && StatusKiB(pid, "VmHWM") <= StatusKiB(pid, "VmRSS") + 1024;
    close(fd);
    return reset;
}

// The server of slot `k`, taken: made fresh, its lasting state the one it had fresh, its
// memory's peak reset and, for someone else's programs, its memory bounded as an own server's.
// The connection, when it succeeds, is left in `d`.
bool Prepare(int dir, int k, Display*& d, std::string& display, pid_t& pid)
{
    std::string text;
    if (!ReadSlotFile(dir, "slot-" + std::to_string(k), text))
        return false;
    std::istringstream slot(text);
    long number = -1, server = -1;
    if (!(slot >> number >> server) || number < 0 || server <= 1)
        return false;
    pid = static_cast<pid_t>(server);
    display = ":" + std::to_string(number);
    // A live Xvfb of ours...
    struct stat st;
    const std::string proc = "/proc/" + std::to_string(pid);
    if (stat(proc.c_str(), &st) != 0 || st.st_uid != geteuid() || ReadFile(proc + "/comm", 64) != "Xvfb\n")
        return false;
    // ...and the one at the other end of the connection, not another that took its display.
    d = XOpenDisplay(display.c_str());
    if (d == nullptr)
        return false;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(ConnectionNumber(d), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid != pid)
        return false;
    int event, error, major, minor;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor))
        return false;
    return Freshen(dir, k, d, pid);
}

// Makes server `pid` of slot `k` (of folder `dir`), connected on `d`, fresh: see Prepare.
bool Freshen(int dir, int k, Display* d, pid_t pid)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    std::string state;
    if (!MadeFresh(d, state))
        return false;
    // The first taker finds a server no program has used, and notes how it is.
    const std::string baseline = "slot-" + std::to_string(k) + ".baseline";
    const long rss = StatusKiB(pid, "VmRSS");
    std::string noted;
    if (faccessat(dir, baseline.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) != 0) {
        if (!WriteSlotFile(dir, baseline, "rss " + std::to_string(rss) + "\n" + state))
            return false;
    } else {
        if (!ReadSlotFile(dir, baseline, noted, 1 << 20))
            return false;
        const size_t line = noted.find('\n');
        if (line == std::string::npos || noted.compare(line + 1, std::string::npos, state) != 0)
            return false;
        // What programs made it hold and it has kept counts against the next: a server grown by
        // more than an eighth of a program's share is left.
        const long fresh = std::atol(noted.c_str() + 4);
        if (rss < 0 || rss > fresh + xServerMiB * 1024 / 8)
            return false;
    }
    // Its peak, read by XServerPeakKiB, is the next program's from here on.
    if (!ResetPeak(pid))
        return false;
    if (InSandbox()) {
        const rlim_t data = static_cast<rlim_t>(2 * xServerMiB) << 20;
        const rlimit want{data, data};
        rlimit now{};
        if (prlimit(pid, RLIMIT_DATA, &want, nullptr) != 0 || prlimit(pid, RLIMIT_DATA, nullptr, &now) != 0 ||
            now.rlim_cur != data || now.rlim_max != data)
            return false;
    }
    return true;
}

// GX42_XSERVERS's folder, opened, and its number of slots; -1 when it is not a private folder
// of ours (what another account wrote is never taken) or is none.
int OpenSlots(int& slots)
{
    slots = 0;
    const char* folder = std::getenv("GX42_XSERVERS");
    if (folder == nullptr || *folder == 0)
        return -1;
    struct stat named, opened;
    if (lstat(folder, &named) != 0 || !S_ISDIR(named.st_mode) || named.st_uid != geteuid() ||
        (named.st_mode & 07777) != 0700)
        return -1;
    const int dir = open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return -1;
    std::string text;
    slots = fstat(dir, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
                    ReadSlotFile(dir, "slots", text, 16)
                ? std::atoi(text.c_str())
                : 0;
    return dir;
}

// Takes a free slot of GX42_XSERVERS's folder, starting at one of its own so that processes
// started together spread over them. False, with nothing held, when there is none to take.
bool TakeSharedServer()
{
    int slots = 0;
    const int dir = OpenSlots(slots);
    if (dir < 0)
        return false;
    bool taken = false;
    for (int i = 0; i < slots && slots <= 64 && !taken; i++) {
        const int k = static_cast<int>((getpid() + i) % slots);
        const int lock = openat(dir, ("slot-" + std::to_string(k) + ".lock").c_str(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (lock < 0)
            continue;
        struct stat st;
        if (fstat(lock, &st) != 0 || !S_ISREG(st.st_mode) || flock(lock, LOCK_EX | LOCK_NB) != 0) {
            close(lock);
            continue;
        }
        Display* d = nullptr;
        std::string display;
        pid_t pid = -1;
        if (Prepare(dir, k, d, display, pid)) {
            // Held until the process ends, or until the server cannot be made fresh for a
            // later test of the process.
            dpy = d;
            displayName = display;
            sharedServer = pid;
            sharedSlot = k;
            sharedLock = lock;
            taken = true;
        } else {
            if (d != nullptr)
                XCloseDisplay(d);
            close(lock);
        }
    }
    close(dir);
    return taken;
}

// The keys Session::Key bound, unbound: a shared server is left, or made fresh for the next
// test, with its keyboard mapping as it was.
void UnbindKeys()
{
    if (dpy == nullptr || boundKeys.empty())
        return;
    KeySym none = NoSymbol;
    for (KeyCode code : boundKeys)
        XChangeKeyboardMapping(dpy, code, 1, &none, 1);
    boundKeys.clear();
    XSync(dpy, False);
}

// The server an earlier test of the process had, made fresh for this one as for a new taker:
// what that test's programs left in it (windows, keys, its state, its memory's peak) is not this
// test's. False when it cannot be.
bool FreshAgain()
{
    if (dpy == nullptr)
        return false;
    UnbindKeys();
    if (sharedServer > 0) {
        int slots = 0;
        const int dir = OpenSlots(slots);
        const bool fresh = dir >= 0 && Freshen(dir, sharedSlot, dpy, sharedServer);
        if (dir >= 0)
            close(dir);
        return fresh;
    }
    // The own server: as a shared one against its first taker's notes, against its own.
    std::string state;
    const bool fresh = MadeFresh(dpy, state);
    const long rss = StatusKiB(xvfb, "VmRSS");
    return fresh && ResetPeak(xvfb) && state == ownBaseline && rss >= 0 && rss <= ownKiB + xServerMiB * 1024 / 8;
}

// The server left: a shared one as it was taken, for the next test process; the own one ended.
void LeaveServer()
{
    if (dpy != nullptr) {
        if (sharedServer > 0)
            UnbindKeys();
        XCloseDisplay(dpy);
    }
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
    if (sharedLock >= 0)
        close(sharedLock);
    xvfb = sharedServer = -1;
    sharedSlot = sharedLock = -1;
    displayName.clear();
    ownBaseline.clear();
    ownKiB = -1;
}

}  // namespace

// The suite's own X server, started when a test first needs it (a test that skips itself
// needs none) and ended by its PID after the last test; or a shared one (above), taken then
// and left running. Each test of the process gets it made fresh; one that cannot be is left
// (a shared one for another, an own one started again).
const std::string& DisplayName()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!displayName.empty() && test != freshFor) {
        Timed timed(Phase::XServer);
        freshFor = test;
        if (!FreshAgain())
            LeaveServer();
    }
    if (!displayName.empty())
        return displayName;
    Timed timed(Phase::XServer);
    freshFor = test;
    if (TakeSharedServer())
        return displayName;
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
    // Noted as a first taker notes a shared one, for the process's later tests.
    dpy = XOpenDisplay(displayName.c_str());
    if (dpy != nullptr && MakeFresh(dpy)) {
        ownBaseline = LastingState(dpy);
        ownKiB = StatusKiB(xvfb, "VmRSS");
    }
    return displayName;
}

long XServerPeakKiB()
{
    const pid_t server = xvfb > 0 ? xvfb : sharedServer;
    if (server <= 0)
        return 0;
    return std::max(0L, StatusKiB(server, "VmHWM"));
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
        LeaveServer();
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
        boundKeys.push_back(code);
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
