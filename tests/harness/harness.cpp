#include "harness.h"
#include "behaviours.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

#include <fcntl.h>
#include <grp.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace harness {

namespace {

std::string displayName;
pid_t xvfb = -1;
Display* dpy = nullptr;
std::vector<ProbeRecord> probes;

[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error(what);
}

void Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

const std::string& DisplayName();

Display* X()
{
    if (dpy == nullptr) {
        dpy = XOpenDisplay(DisplayName().c_str());
        if (dpy == nullptr)
            Fail("cannot open display " + DisplayName());
    }
    return dpy;
}

// ---- The process's private root ----------------------------------------------------------

// Removes `root` once the write end of `ends` is closed in every process, which happens when
// the test process ends, even by SIGKILL. The watchdog is a grandchild in a session of its
// own, so that neither a kill of the test's process group nor one of its process tree (as
// ctest's timeout does) reaches it. It must be started while the process has one thread.
void StartWatchdog(const std::string& root)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        Fail("pipe");
    const pid_t child = fork();
    if (child < 0)
        Fail("fork");
    if (child == 0) {
        setsid();
        if (fork() != 0)
            _exit(0);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        for (int fd = 3; fd < 1024; fd++)
            if (fd != ends[0])
                close(fd);
        char c;
        while (read(ends[0], &c, 1) != 0 && errno == EINTR) {
        }
        // A program killed with the test may still be writing its last file: try again a few
        // times rather than leave a folder behind.
        for (int attempt = 0; attempt < 5; attempt++) {
            std::error_code e;
            std::filesystem::remove_all(root, e);
            if (!std::filesystem::exists(root, e))
                break;
            Sleep(200);
        }
        _exit(0);
    }
    close(ends[0]);
    waitpid(child, nullptr, 0);
    // ends[1] stays open, and is closed on exec in every program started, until the end.
}

// The root holds every temporary folder of the process and `framegrab.so`, a link to the
// grabber under a plain name: LD_PRELOAD splits on spaces and colons, which a build tree's
// path may hold.
const std::string& Root()
{
    static const std::string root = [] {
        char pattern[] = "/tmp/gx42-test-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            Fail("mkdtemp");
        // Programs run as another user must reach their folders below it.
        chmod(pattern, 0755);
        const std::string r = pattern;
        if (symlink(GX42_FRAMEGRAB, (r + "/framegrab.so").c_str()) != 0)
            Fail("cannot link the frame grabber into " + r);
        // A copy, which a program run as another user reads wherever the sources lie.
        std::error_code copied;
        std::filesystem::copy_file(GX42_LSAN_SUPPRESSIONS, r + "/lsan.supp", copied);
        if (copied)
            Fail("cannot copy " GX42_LSAN_SUPPRESSIONS " into " + r);
        if (std::getenv("GX42_KEEP") != nullptr)
            std::fprintf(stderr, "GX42_KEEP is set: the test folders of this process are kept in %s\n",
                         r.c_str());
        else
            StartWatchdog(r);
        return r;
    }();
    return root;
}

// The suite's own X server, started when a test first needs it (a test that skips itself
// needs none) and ended by its PID after the last test.
const std::string& DisplayName()
{
    if (!displayName.empty())
        return displayName;
    int ends[2];
    if (pipe(ends) != 0)
        Fail("pipe");
    const std::string fd = std::to_string(ends[1]);
    xvfb = fork();
    if (xvfb == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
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

class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Root();  // now, while the process has a single thread
        unsetenv("DISPLAY");
    }

    void TearDown() override
    {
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

// ---- The record of a test, for scripts/check ----------------------------------------------

// How one run of a program ended, as the record keeps it.
struct RunRecord {
    std::string program;
    std::string ended;   // exited, signal, hung (killed by the harness), stopped (by the test)
    int code = 0;        // exit status or signal number
    std::string frames;  // "1": drew a frame, "0": none, "-": not watched
    double seconds = 0;
    std::string dir;     // where its stdout and stderr files are
};

struct CallRecord {
    std::string what;
    size_t first = 0;
    std::vector<std::string> expected, observed;
};

std::vector<RunRecord> runs;
std::vector<CallRecord> callRecords;
bool classified = false;

// The folder of scripts/check's report, or "" when no report is asked for.
std::string ReportDir()
{
    const char* d = std::getenv("GX42_REPORT_DIR");
    return d ? d : "";
}

// A test's record folder: its full GoogleTest name, slashes made dashes.
std::string RecordDir(const ::testing::TestInfo& t)
{
    std::string id = std::string(t.test_suite_name()) + "." + t.name();
    std::replace(id.begin(), id.end(), '/', '-');
    return ReportDir() + "/records/" + id;
}

// What a program printed, on one line of a TSV file: \n, \t, \\ and \xNN for other bytes.
std::string Escape(const std::string& s, size_t limit)
{
    std::string r;
    char b[8];
    for (size_t i = 0; i < s.size() && i < limit; i++) {
        const unsigned char c = s[i];
        if (c == '\n')
            r += "\\n";
        else if (c == '\t')
            r += "\\t";
        else if (c == '\\')
            r += "\\\\";
        else if (c < 0x20 || c >= 0x7F) {
            std::snprintf(b, sizeof b, "\\x%02X", c);
            r += b;
        } else
            r += static_cast<char>(c);
    }
    return r;
}

std::string OneField(std::string s)
{
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return s;
}

std::string Rgbs(const std::vector<Rgb>& colours)
{
    std::string r;
    for (const Rgb& c : colours)
        r += (r.empty() ? "" : " ") + std::to_string(c.r) + "," + std::to_string(c.g) + "," +
             std::to_string(c.b);
    return r;
}

void WriteRecord(const ::testing::TestInfo& t)
{
    namespace fs = std::filesystem;
    const std::string dir = RecordDir(t);
    std::error_code e;
    fs::create_directories(dir, e);
    // The frames with a failed probe are copied, for the report to show them.
    std::map<std::string, std::string> copies;
    std::ofstream images(dir + "/images.tsv", std::ios::app);
    for (const ProbeRecord& p : probes) {
        if (p.passed || copies.count(p.image) || copies.size() >= 12)
            continue;
        const std::string name = std::to_string(copies.size() + 1) + "-" + fs::path(p.image).filename().string();
        copies[p.image] = name;
        fs::copy_file(p.image, dir + "/" + name, fs::copy_options::overwrite_existing, e);
        Image im;
        try {
            im = LoadPng(p.image);
        } catch (const std::exception&) {
            continue;
        }
        bool uniform = !im.rgb.empty();
        for (size_t i = 3; uniform && i < im.rgb.size(); i++)
            uniform = im.rgb[i] == im.rgb[i % 3];
        images << name << '\t' << im.w << '\t' << im.h << '\t'
               << (uniform ? Rgbs({{im.rgb[0], im.rgb[1], im.rgb[2]}}) : "-") << '\t' << OneField(p.image) << '\n';
    }
    std::ofstream out(dir + "/probes.tsv", std::ios::app);
    for (const ProbeRecord& p : probes) {
        const auto c = copies.find(p.image);
        std::string expected = Rgbs(p.expected);
        if (p.absent)
            expected = "none of " + expected;
        else if (p.expected.size() > 1)
            expected = "one of " + expected;
        out << (c != copies.end() ? c->second : OneField(fs::path(p.image).filename().string())) << '\t'
            << p.x << '\t' << p.y << '\t' << expected << '\t'
            << (p.observed.r < 0 ? std::string("outside") : Rgbs({p.observed})) << '\t' << p.tolerance << '\t'
            << OneField(p.what) << '\t' << (p.passed ? 1 : 0) << '\t' << p.radius << '\n';
    }
    std::ofstream calls(dir + "/calls.tsv", std::ios::app);
    for (const CallRecord& c : callRecords) {
        calls << "diff\t" << OneField(c.what) << '\t' << c.first << '\t' << c.expected.size() << '\t'
              << c.observed.size() << '\n';
        const size_t from = c.first > 5 ? c.first - 5 : 0, to = c.first + 10;
        for (size_t i = from; i < c.expected.size() && i <= to; i++)
            calls << "e\t" << i << '\t' << Escape(c.expected[i], 400) << '\n';
        for (size_t i = from; i < c.observed.size() && i <= to; i++)
            calls << "o\t" << i << '\t' << Escape(c.observed[i], 400) << '\n';
    }
    std::ofstream r(dir + "/runs.tsv", std::ios::app);
    for (const RunRecord& run : runs) {
        const std::string so = ReadFile(run.dir + "/stdout"), se = ReadFile(run.dir + "/stderr");
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", run.seconds);
        r << run.program << '\t' << run.ended << '\t' << run.code << '\t' << run.frames << '\t' << seconds
          << '\t' << so.size() << '\t' << se.size() << '\t' << Escape(so, 400) << '\t' << Escape(se, 400)
          << '\n';
    }
}

class RecordListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        probes.clear();
        runs.clear();
        callRecords.clear();
        classified = false;
    }
    void OnTestEnd(const ::testing::TestInfo& t) override
    {
        if (!ReportDir().empty() && (classified || !probes.empty() || !runs.empty() || !callRecords.empty()))
            WriteRecord(t);
    }
};

const bool installed = [] {
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    ::testing::UnitTest::GetInstance()->listeners().Append(new RecordListener);
    return true;
}();

// ---- Starting programs -------------------------------------------------------------------

// The files a program runs from. As another user it runs from copies in a folder of the root,
// since the build tree may lie below a folder that user cannot enter.
struct Launch {
    std::string exe, preload;
};

Launch Prepare(const std::string& exe, const Options& o)
{
    Launch l{exe, Root() + "/framegrab.so"};
    if (o.uid != 0 && geteuid() == 0) {
        namespace fs = std::filesystem;
        const std::string dir = MakeTempDir();
        const auto mode = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
        l.exe = dir + "/" + fs::path(exe).filename().string();
        fs::copy_file(exe, l.exe);
        fs::permissions(l.exe, mode);
        if (o.grab) {
            l.preload = dir + "/framegrab.so";
            fs::copy_file(GX42_FRAMEGRAB, l.preload);
            fs::permissions(l.preload, mode);
        }
    }
    return l;
}

std::vector<std::string> Environment(const Options& o, const Launch& l)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; e++) {
        const std::string v = *e;
        if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("LD_PRELOAD=", 0) == 0 ||
            v.rfind("GRAB_", 0) == 0)
            continue;
        env.push_back(v);
    }
    if (o.display)
        env.push_back("DISPLAY=" + DisplayName());
    std::string preload = o.grab ? l.preload : "";
    for (const auto& p : o.preload)
        preload += (preload.empty() ? "" : ":") + p;
    if (!preload.empty())
        env.push_back("LD_PRELOAD=" + preload);
    if (o.grab) {
        env.push_back("GRAB_DIR=" + o.dir);
        std::string f;
        for (const auto& n : o.frames)
            f += (f.empty() ? "" : ",") + n;
        if (!f.empty())
            env.push_back("GRAB_FRAMES=" + f);
        if (o.exitAfter)
            env.push_back("GRAB_EXIT=" + std::to_string(o.exitAfter));
        if (o.trace)
            env.push_back("GRAB_TRACE=" + o.dir + "/trace.log");
        if (o.listsBefore)
            env.push_back("GRAB_LISTS_BEFORE=" + std::to_string(o.listsBefore));
        if (o.textures)
            env.push_back("GRAB_TEXDIR=" + o.dir);
    }
    for (const auto& [k, v] : o.env)
        env.push_back(k + "=" + v);
    return env;
}

std::vector<char*> Pointers(const std::vector<std::string>& strings)
{
    std::vector<char*> r;
    for (const auto& s : strings)
        r.push_back(const_cast<char*>(s.c_str()));
    r.push_back(nullptr);
    return r;
}

// Readers that copy a child's pipe into its stdout file, joined once the child has ended.
// A reader told to stop gives up two seconds later: a process that escaped the program's
// group may hold the pipe open, or keep writing to it.
struct Reader {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> stop;
};
std::map<pid_t, Reader> readers;

pid_t Start(const std::string& exe, const Options& o)
{
    const Launch l = Prepare(exe, o);
    // Everything the child needs is made before fork: a reader thread may hold malloc's lock.
    const std::vector<std::string> env = Environment(o, l);
    std::vector<std::string> args = o.wrapper;
    args.push_back(l.exe);
    std::vector<char*> envp = Pointers(env), argv = Pointers(args);
    const std::string out = o.dir + "/stdout", err = o.dir + "/stderr";
    const bool switchUser = o.uid != 0 && geteuid() == 0;
    const pid_t parent = getpid();
    int ends[2] = {-1, -1};
    if (o.pipe && pipe(ends) != 0)
        Fail("pipe");
    pid_t pid = fork();
    if (pid == 0) {
        // A group of its own, so that what the program starts (a script's children) ends
        // with it.
        setpgid(0, 0);
        if (chdir(o.dir.c_str()) != 0)
            _exit(126);
        int fo = o.pipe ? ends[1] : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int fe = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(fo, 1);
        dup2(fe, 2);
        if (switchUser) {
            if (setgroups(0, nullptr) != 0 || setgid(o.uid) != 0 || setuid(o.uid) != 0)
                _exit(125);
        }
        // After the change of user, which clears the parent-death signal.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(124);
        if (o.pipe) {
            close(ends[0]);
            close(ends[1]);
        }
        if (o.wrapper.empty())
            execve(argv[0], argv.data(), envp.data());
        else
            execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (pid < 0)
        Fail("fork");
    if (o.pipe) {
        close(ends[1]);
        const int input = ends[0];
        auto stop = std::make_shared<std::atomic<bool>>(false);
        readers[pid] = {std::thread([input, out, stop] {
                            FILE* f = std::fopen(out.c_str(), "wb");
                            char buffer[4096];
                            std::chrono::steady_clock::time_point deadline{};
                            for (;;) {
                                if (*stop) {
                                    const auto now = std::chrono::steady_clock::now();
                                    if (deadline == std::chrono::steady_clock::time_point{})
                                        deadline = now + std::chrono::seconds(2);
                                    else if (now > deadline)
                                        break;
                                }
                                pollfd p{input, POLLIN, 0};
                                const int k = poll(&p, 1, 100);
                                if (k > 0) {
                                    const ssize_t n = read(input, buffer, sizeof buffer);
                                    if (n <= 0)
                                        break;
                                    if (f)
                                        std::fwrite(buffer, 1, n, f);
                                } else if (k < 0 && errno != EINTR) {
                                    break;
                                }
                            }
                            if (f)
                                std::fclose(f);
                            close(input);
                        }),
                        stop};
    }
    return pid;
}

void JoinReader(pid_t pid)
{
    auto i = readers.find(pid);
    if (i != readers.end()) {
        *i->second.stop = true;
        i->second.thread.join();
        readers.erase(i);
    }
}

// How a program ended.
struct Ending {
    bool signalled = false;
    int code = 0;        // exit status or signal number
    bool hung = false;   // killed by the harness for taking too long
    bool frame = false;  // its first frame appeared (when watched)
    double seconds = 0;
    long peakKiB = 0;    // its largest resident size
    int ExitStatus() const { return signalled ? 128 + code : code; }
};

// Reaps an ended child, and first ends what is left of its group while the group's name
// cannot yet be reused.
bool Reap(pid_t pid, Ending& e)
{
    siginfo_t info;
    info.si_pid = 0;
    if (waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != pid)
        return false;
    kill(-pid, SIGKILL);
    int s = 0;
    struct rusage usage;
    if (wait4(pid, &s, 0, &usage) == pid)
        e.peakKiB = usage.ru_maxrss;
    JoinReader(pid);
    e.signalled = WIFSIGNALED(s);
    e.code = e.signalled ? WTERMSIG(s) : WEXITSTATUS(s);
    return true;
}

void KillGroup(pid_t pid, Ending& e)
{
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    while (!Reap(pid, e))
        Sleep(5);
    e.hung = true;
}

int StartTimeout()
{
    const char* t = std::getenv("GX42_START_TIMEOUT");
    const int s = t ? std::atoi(t) : 0;
    return (s > 0 ? s : 30) * 1000;
}

// Waits up to `ms` for the child, killing it when time runs out. When `firstFrame` is given,
// a program that has not saved it within the start-up time is killed then.
Ending Await(pid_t pid, int ms, const std::string& firstFrame = "")
{
    Ending e;
    const auto start = std::chrono::steady_clock::now();
    const int startMs = StartTimeout();
    for (int t = 0;; t += 5) {
        if (Reap(pid, e))
            break;
        if (!firstFrame.empty() && !e.frame && t % 50 == 0) {
            e.frame = Exists(firstFrame);
            if (!e.frame && t > startMs) {
                KillGroup(pid, e);
                break;
            }
        }
        if (t >= ms) {
            KillGroup(pid, e);
            break;
        }
        Sleep(5);
    }
    if (!firstFrame.empty())
        e.frame = e.frame || Exists(firstFrame);
    e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return e;
}

void RecordRun(const std::string& program, const Options& o, const Ending& e, bool watched, bool stopped = false)
{
    RunRecord r;
    r.program = program;
    r.ended = e.hung ? "hung" : stopped ? "stopped" : e.signalled ? "signal" : "exited";
    r.code = e.code;
    r.frames = watched ? (e.frame ? "1" : "0") : "-";
    r.seconds = e.seconds;
    r.dir = o.dir;
    runs.push_back(r);
}

// A session's run lasts from its start to its end.
void RecordSession(const std::string& program, const Options& o, std::chrono::steady_clock::time_point start,
                   Ending e, bool frame, bool stopped)
{
    e.frame = frame;
    e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RecordRun(program, o, e, true, stopped);
}

std::string HowItEnded(const Ending& e)
{
    if (e.hung)
        return "killed after " + std::to_string(static_cast<int>(e.seconds + 0.5)) + " s";
    if (e.signalled)
        return std::string("killed by signal ") + std::to_string(e.code) + " (" + strsignal(e.code) + ")";
    return "exit status " + std::to_string(e.code);
}

// What a program printed, for a failure message.
std::string Printed(const std::string& dir)
{
    const std::string out = ReadFile(dir + "/stdout"), err = ReadFile(dir + "/stderr");
    if (out.empty() && err.empty())
        return "it printed nothing";
    std::string r = "it printed";
    if (!out.empty())
        r += " on standard output \"" + Escape(out, 200) + "\"";
    if (!err.empty())
        r += std::string(out.empty() ? "" : ",") + " on standard error \"" + Escape(err, 200) + "\"";
    return r;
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
    XTestFakeMotionEvent(X(), DefaultScreen(X()), x, y, 0);
    XSync(X(), False);
}

// The frame whose trace line is "grab K".
long GrabbedFrame(const std::vector<Call>& trace, int k)
{
    for (const auto& c : trace)
        if (c.name == "grab" && c.args.size() == 1 && std::stoi(c.args[0]) == k)
            return c.frame;
    return -1;
}

std::string PictureDir()
{
    return GX42_SAMPLE_DIR;
}

// ---- Probes ------------------------------------------------------------------------------

// How far c is from the nearest of `colours`, as the largest channel difference.
int Distance(Rgb c, const std::vector<Rgb>& colours)
{
    int best = INT_MAX;
    for (const Rgb& e : colours)
        best = std::min(best, std::max({std::abs(c.r - e.r), std::abs(c.g - e.g), std::abs(c.b - e.b)}));
    return best;
}

// The pixel within `radius` of p closest to one of `colours` (outside the image: far away).
Rgb Closest(const Image& im, Pixel p, int radius, const std::vector<Rgb>& colours)
{
    Rgb best = im.At(p.x, p.y);
    for (int dy = -radius; dy <= radius; dy++)
        for (int dx = -radius; dx <= radius; dx++) {
            const Rgb c = im.At(p.x + dx, p.y + dy);
            if (Distance(c, colours) < Distance(best, colours))
                best = c;
        }
    return best;
}

std::string List(const std::vector<Rgb>& colours)
{
    std::string r;
    for (const Rgb& c : colours)
        r += (r.empty() ? "" : ", ") + Str(c);
    return r;
}

::testing::AssertionResult Probe(const Image& im, Pixel p, int radius, const std::vector<Rgb>& colours,
                                 bool absent, int tolerance, const std::string& what)
{
    ProbeRecord r;
    r.image = im.path;
    r.x = p.x;
    r.y = p.y;
    r.radius = radius;
    r.expected = colours;
    r.absent = absent;
    r.observed = Closest(im, p, radius, colours);
    r.tolerance = tolerance;
    r.what = what;
    r.passed = (Distance(r.observed, colours) <= tolerance) != absent;
    return RecordProbe(std::move(r));
}

}  // namespace

// ---- What a test checks ------------------------------------------------------------------

std::string Classify(Level level, const std::string& behaviour, const std::vector<std::string>& programs,
                     bool ownCode)
{
    std::string exercise = programs.empty() ? "" : programs[0].substr(0, 4);
    if (exercise.size() != 4 || exercise.rfind("exo", 0) != 0 || exercise[3] < '1' || exercise[3] > '9')
        exercise = "?";
    const std::string levelName = level == Level::Seen ? "seen" : "drawn";
    if (!behaviours::Known(behaviour))
        ADD_FAILURE() << "\"" << behaviour << "\" is not one of the behaviours of tests/harness/behaviours.h";
    ::testing::Test::RecordProperty("exercise", exercise);
    ::testing::Test::RecordProperty("level", levelName);
    ::testing::Test::RecordProperty("behaviour", behaviour);
    classified = true;
    if (const char* only = std::getenv("GX42_ONLY"); only != nullptr && *only != 0) {
        std::istringstream list(only);
        bool selected = false;
        for (std::string e; std::getline(list, e, ',');)
            selected = selected || e == exercise;
        if (!selected) {
            classified = false;  // nothing to record
            return "not selected: " + exercise;
        }
    }
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!ReportDir().empty() && t != nullptr) {
        // Written now, so that a test stopped by its time limit is still known.
        const std::string dir = RecordDir(*t);
        std::error_code e;
        std::filesystem::create_directories(dir, e);
        std::string needs;
        for (const std::string& p : programs)
            needs += (needs.empty() ? "" : " ") + p;
        std::ofstream(dir + "/test.tsv") << "exercise\t" << exercise << "\nlevel\t" << levelName
                                         << "\nbehaviour\t" << OneField(behaviour) << "\nprograms\t" << needs
                                         << "\nown\t" << (ownCode ? 1 : 0) << "\n";
    }

    const char* dir = std::getenv("GX42_PROGRAMS");
    if (dir == nullptr)
        return "";
    if (ownCode)
        return "needs the project's own sources: it tests their routines directly";
    for (const std::string& p : programs)
        if (p.find("_sanitized") != std::string::npos)
            return "needs the project's own build: " + p + " is made from the project's sources";
    for (const std::string& p : programs) {
        const std::string path = Program(p);
        struct stat st;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0)
            return "missing program: " + p + " is not in " + dir;
    }
    return "";
}

// ---- Files and programs ------------------------------------------------------------------

std::string Program(const std::string& name)
{
    const bool exo = name.size() == 4 && name.rfind("exo", 0) == 0 && name[3] >= '1' && name[3] <= '9';
    if (exo) {
        if (const char* dir = std::getenv("GX42_PROGRAMS")) {
            // A build tree keeps each program in a folder of its name.
            const std::string flat = std::string(dir) + "/" + name, nested = flat + "/" + name;
            return std::filesystem::is_directory(flat) && Exists(nested) ? nested : flat;
        }
        return std::string(GX42_BUILD_DIR) + "/" + name + "/" + name;
    }
    const std::string suffix = "_sanitized";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return std::string(GX42_SANITIZED_DIR) + "/" + name;
    Fail("no program named " + name);
}

std::string ExoName(int exo)
{
    return "exo" + std::to_string(exo);
}

std::string WindowTitle(int exo)
{
    return "GX42 TP2 - Introduction \xE0 OpenGL - Exo " + std::to_string(exo);
}

std::string MakeTempDir()
{
    std::string pattern = Root() + "/dir-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        Fail("mkdtemp");
    chmod(pattern.c_str(), 0777);  // for programs run as another user
    return pattern;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

void CopyPictures(const std::string& dir)
{
    for (const char* name : {"texture.jpg", "face1.jpg", "face2.jpg", "face3.jpg", "face4.jpg",
                             "face5.jpg", "face6.jpg"})
        WriteFile(dir + "/" + name, ReadFile(PictureDir() + "/" + name));
}

Options WithPictures()
{
    Options o;
    o.dir = MakeTempDir();
    CopyPictures(o.dir);
    return o;
}

Result RunProgram(const std::string& name, const Options& given, int seconds)
{
    // Frame 0 is saved too: its file tells that the program opened its window and drew.
    Options o = given;
    const bool watched = o.grab && o.display;
    if (watched && std::find(o.frames.begin(), o.frames.end(), "0") == o.frames.end())
        o.frames.push_back("0");
    Result r;
    pid_t pid = Start(Program(name), o);
    const Ending e = Await(pid, seconds * 1000, watched ? o.dir + "/frame-0.png" : "");
    RecordRun(name, o, e, watched);
    r.status = e.ExitStatus();
    r.out = ReadFile(o.dir + "/stdout");
    r.err = ReadFile(o.dir + "/stderr");
    r.seconds = e.seconds;
    r.peakKiB = e.peakKiB;
    return r;
}

Options WithSanitizers(Options o)
{
    // ASan checks at start that its runtime comes first in the list of libraries, so that no
    // library ahead of it replaces a function it intercepts (malloc, free, memcpy, the str*
    // functions...). The preloaded libraries come first but define none of those: the grabber
    // defines GL, GLX and GLUT entry points, Mesa's driver its driver entry points, the
    // loader tests' afteropen fopen (which ASan then intercepts behind it). ASan itself is
    // initialised from the executable's preinit array, before any library's constructor. So
    // the check is turned off, rather than preloading ASan's runtime ahead of the grabber,
    // which would tie the tests to one compiler's runtime file.
    o.env["ASAN_OPTIONS"] = "verify_asan_link_order=0:detect_leaks=1:exitcode=99";
    // LeakSanitizer reports about 1.2 MB that Mesa's driver allocates and never frees in every
    // run of a GLUT program. The suppressions name the library that allocates, so a leak
    // allocated by the programs' own code still shows (a planted one did). The driver is
    // preloaded so that it stays mapped until the leak check at exit: dlclose'd when freeglut
    // closes the display, its frames would read "<unknown module>", which no suppression can
    // match, and detect_leaks=0 would have been the only way out.
    o.env["LSAN_OPTIONS"] = "suppressions=" + Root() + "/lsan.supp:print_suppressions=0";
    o.env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1:exitcode=98";
    o.preload.insert(o.preload.begin(), GX42_MESA_DRIVER);
    return o;
}

std::string HelpText(int exo)
{
    std::string t = WindowTitle(exo) + "\n"
                    "\n"
                    "CONTR\xD4LE POINT DE VUE\n"
                    "---------------------\n"
                    "Rotation : souris\n"
                    "Se d\xE9placer : Z,Q,S,D\n"
                    "Monter/descendre : +,-\n"
                    "\n"
                    "CONTR\xD4LE CUBE\n"
                    "---------------------\n"
                    "Tourner : home,end\n"
                    "D\xE9placer : fl\xE8" "ches dir.\n"
                    "Monter/descendre : pgup,pgdown\n"
                    "\n";
    if (exo >= 6)
        t += "VRAC\n---------------------\nLumi\xE8res : l\n";
    if (exo >= 7)
        t += "Textures : t\n";
    return t;
}

// ---- Images ------------------------------------------------------------------------------

Rgb Image::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= w || y >= h)
        return {-1000, -1000, -1000};
    const unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    return {p[0], p[1], p[2]};
}

Image LoadPng(const std::string& path)
{
    Image im;
    im.path = path;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        Fail("cannot read " + path);
    png.format = PNG_FORMAT_RGB;
    im.w = static_cast<int>(png.width);
    im.h = static_cast<int>(png.height);
    im.rgb.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, im.rgb.data(), 0, nullptr)) {
        png_image_free(&png);
        Fail("cannot decode " + path);
    }
    return im;
}

Image LoadFrame(const std::string& dir, long n)
{
    return LoadPng(dir + "/frame-" + std::to_string(n) + ".png");
}

bool Near(Rgb a, Rgb b, int tolerance)
{
    return Distance(a, {b}) <= tolerance;
}

std::string Str(Rgb c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

int Count(const Image& im, Rgb c, int tolerance)
{
    int n = 0;
    for (int y = 0; y < im.h; y++)
        for (int x = 0; x < im.w; x++)
            n += Near(im.At(x, y), c, tolerance);
    return n;
}

int CountOther(const Image& im, const std::vector<Swatch>& swatches)
{
    int n = 0;
    for (int y = 0; y < im.h; y++)
        for (int x = 0; x < im.w; x++) {
            const Rgb c = im.At(x, y);
            n += std::none_of(swatches.begin(), swatches.end(),
                              [&](const Swatch& s) { return Near(c, s.colour, s.tolerance); });
        }
    return n;
}

// ---- Probes ------------------------------------------------------------------------------

::testing::AssertionResult ProbePixel(const Image& im, Pixel p, Rgb expected, int tolerance,
                                      const std::string& what)
{
    return Probe(im, p, 0, {expected}, false, tolerance, what);
}

::testing::AssertionResult ProbePixelOneOf(const Image& im, Pixel p, const std::vector<Rgb>& expected,
                                           int tolerance, const std::string& what)
{
    return Probe(im, p, 0, expected, false, tolerance, what);
}

::testing::AssertionResult ProbePixelNoneOf(const Image& im, Pixel p, const std::vector<Rgb>& colours,
                                            int tolerance, const std::string& what)
{
    return Probe(im, p, 0, colours, true, tolerance, what);
}

::testing::AssertionResult ProbeNeighbourhood(const Image& im, Pixel p, int radius, Rgb expected,
                                              int tolerance, const std::string& what)
{
    return Probe(im, p, radius, {expected}, false, tolerance, what);
}

::testing::AssertionResult ProbeNeighbourhoodNoneOf(const Image& im, Pixel p, int radius,
                                                    const std::vector<Rgb>& colours, int tolerance,
                                                    const std::string& what)
{
    return Probe(im, p, radius, colours, true, tolerance, what);
}

::testing::AssertionResult RecordProbe(ProbeRecord r)
{
    std::ostringstream m;
    m << r.what << ": ";
    if (r.radius > 0)
        m << "around pixel (" << r.x << ", " << r.y << ") within " << r.radius;
    else
        m << "pixel (" << r.x << ", " << r.y << ")";
    m << " of " << r.image << " expected " << (r.absent ? "none of " : r.expected.size() > 1 ? "one of " : "")
      << List(r.expected) << " +/- " << r.tolerance << ", ";
    if (r.observed.r < 0)
        m << "but it lies outside the frame";
    else
        m << (r.radius > 0 ? "closest seen " : "seen ") << Str(r.observed);
    const bool passed = r.passed;
    probes.push_back(std::move(r));
    return (passed ? ::testing::AssertionSuccess() : ::testing::AssertionFailure()) << m.str();
}

const std::vector<ProbeRecord>& Probes()
{
    return probes;
}

bool NearAround(const Image& im, Pixel p, int radius, Rgb c, int tolerance)
{
    return Near(Closest(im, p, radius, {c}), c, tolerance);
}

// ---- Geometry ----------------------------------------------------------------------------

Mat Identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Mat Mul(const Mat& a, const Mat& b)
{
    Mat r{};
    for (int c = 0; c < 4; c++)
        for (int l = 0; l < 4; l++) {
            double s = 0;
            for (int k = 0; k < 4; k++)
                s += a[k * 4 + l] * b[c * 4 + k];
            r[c * 4 + l] = s;
        }
    return r;
}

namespace {

Mat Perspective(double fovy, double aspect, double zNear, double zFar)
{
    const double f = 1 / std::tan(fovy * M_PI / 360);
    Mat m{};
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (zFar + zNear) / (zNear - zFar);
    m[11] = -1;
    m[14] = 2 * zFar * zNear / (zNear - zFar);
    return m;
}

Vec Normalise(Vec v)
{
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / n, v.y / n, v.z / n};
}

Vec Cross(Vec a, Vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

Mat LookAt(Vec eye, Vec centre, Vec up)
{
    const Vec f = Normalise({centre.x - eye.x, centre.y - eye.y, centre.z - eye.z});
    const Vec s = Normalise(Cross(f, up));
    const Vec u = Cross(s, f);
    Mat m = Identity();
    m[0] = s.x, m[4] = s.y, m[8] = s.z;
    m[1] = u.x, m[5] = u.y, m[9] = u.z;
    m[2] = -f.x, m[6] = -f.y, m[10] = -f.z;
    return Mul(m, Translate({-eye.x, -eye.y, -eye.z}));
}

Mat Rotate(double deg, Vec axis)
{
    const Vec a = Normalise(axis);
    const double c = std::cos(deg * M_PI / 180), s = std::sin(deg * M_PI / 180), t = 1 - c;
    Mat m = Identity();
    m[0] = t * a.x * a.x + c, m[4] = t * a.x * a.y - s * a.z, m[8] = t * a.x * a.z + s * a.y;
    m[1] = t * a.x * a.y + s * a.z, m[5] = t * a.y * a.y + c, m[9] = t * a.y * a.z - s * a.x;
    m[2] = t * a.x * a.z - s * a.y, m[6] = t * a.y * a.z + s * a.x, m[10] = t * a.z * a.z + c;
    return m;
}

Mat Translate(Vec t)
{
    Mat m = Identity();
    m[12] = t.x, m[13] = t.y, m[14] = t.z;
    return m;
}

Vec Apply(const Mat& m, Vec p)
{
    const double x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const double y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const double z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    const double w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    return {x / w, y / w, z / w};
}

Pixel Project(const Mat& mv, Vec p, int w, int h)
{
    const Vec n = Apply(Mul(Perspective(45, static_cast<double>(w) / h, 1, 500), mv), p);
    const double fx = (n.x + 1) / 2 * w, fy = (n.y + 1) / 2 * h;
    return {static_cast<int>(std::floor(fx)), h - 1 - static_cast<int>(std::floor(fy))};
}

Mat FixedEye()
{
    return LookAt({2, 2, -5}, {0, 0, 0}, {0, 1, 0});
}

// ---- Traces ------------------------------------------------------------------------------

double Call::Arg(size_t i) const
{
    return i < args.size() ? std::strtod(args[i].c_str(), nullptr) : NAN;
}

std::vector<Call> ReadTrace(const std::string& path)
{
    std::vector<Call> r;
    std::istringstream in(ReadFile(path));
    std::string line;
    long frame = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Call c;
        words >> c.name;
        for (std::string a; words >> a;)
            c.args.push_back(a);
        c.frame = frame;
        if (c.name == "swap")
            frame++;
        r.push_back(c);
    }
    return r;
}

std::vector<Call> Frame(const std::vector<Call>& trace, long n)
{
    std::vector<Call> r;
    for (const auto& c : trace)
        if (c.frame == n)
            r.push_back(c);
    return r;
}

std::vector<Call> Select(const std::vector<Call>& calls, const std::string& name)
{
    std::vector<Call> r;
    for (const auto& c : calls)
        if (c.name == name)
            r.push_back(c);
    return r;
}

std::map<unsigned, std::vector<Call>> ListContents(const std::vector<Call>& trace)
{
    std::map<unsigned, std::vector<Call>> lists;
    std::vector<Call>* open = nullptr;
    for (const Call& c : trace) {
        if (c.name == "glNewList" && !c.args.empty())
            open = &lists[std::stoul(c.args[0])];
        else if (c.name == "glEndList")
            open = nullptr;
        else if (open)
            open->push_back(c);
    }
    return lists;
}

::testing::AssertionResult SameCalls(const std::vector<std::string>& expected,
                                     const std::vector<std::string>& observed, const std::string& what)
{
    size_t i = 0;
    while (i < expected.size() && i < observed.size() && expected[i] == observed[i])
        i++;
    if (i == expected.size() && i == observed.size())
        return ::testing::AssertionSuccess();
    callRecords.push_back({what, i, expected, observed});
    auto At = [](const std::vector<std::string>& v, size_t k) {
        return k < v.size() ? "\"" + v[k] + "\"" : std::string("nothing (the list ends)");
    };
    return ::testing::AssertionFailure() << what << ": first difference at call " << i << " of "
                                         << expected.size() << " expected and " << observed.size()
                                         << " observed: expected " << At(expected, i) << ", observed "
                                         << At(observed, i);
}

FrameRun RunFrames(const std::string& name, std::vector<std::string> frames, unsigned long exitAfter,
                   int listsBefore)
{
    FrameRun f;
    Options o = WithPictures();
    f.dir = o.dir;
    o.frames = std::move(frames);
    o.exitAfter = exitAfter;
    o.trace = true;
    o.listsBefore = listsBefore;
    f.result = RunProgram(name, o, 120);
    f.trace = ReadTrace(o.dir + "/trace.log");
    return f;
}

// ---- Session -----------------------------------------------------------------------------

Session::Session(const std::string& name, Options o) : options_(std::move(o))
{
    if (options_.dir.empty())
        options_.dir = MakeTempDir();
    options_.frames.push_back("0");
    // The program's window ends with "Exo N", the digit of its name.
    const size_t digit = name.find_first_of("123456789");
    if (name.rfind("exo", 0) != 0 || digit != 3)
        Fail("no exercise named " + name);
    const std::string suffix = "Exo " + name.substr(3, 1);
    const std::vector<Window> before = WindowsNamed("");
    // Park the pointer outside the window's place, so that the program sees no motion until
    // a test moves it.
    MovePointer(5, 5);
    name_ = name;
    started_ = std::chrono::steady_clock::now();
    pid_ = Start(Program(name), options_);
    try {
        const std::string first = options_.dir + "/frame-0.png";
        for (int t = 0; !Exists(first); t += 10) {
            Ending e;
            if (Reap(pid_, e)) {
                pid_ = -1;
                RecordSession(name_, options_, started_, e, false, false);
                Fail(name + " ended before its first frame (" + HowItEnded(e) + "); " + Printed(options_.dir));
            }
            if (t > StartTimeout()) {
                KillGroup(pid_, e);
                pid_ = -1;
                RecordSession(name_, options_, started_, e, false, false);
                Fail(name + " showed no frame within " + std::to_string(StartTimeout() / 1000) +
                     " s (it opened no window, or it hung), so it was killed; " + Printed(options_.dir));
            }
            Sleep(10);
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
    int sx, sy;
    Window child;
    XTranslateCoordinates(X(), window_, DefaultRootWindow(X()), x, y, &sx, &sy, &child);
    MovePointer(sx, sy);
}

void Session::Key(const std::string& keysym, int times)
{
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
    XTestFakeButtonEvent(X(), button, True, 0);
    XTestFakeButtonEvent(X(), button, False, 0);
    XSync(X(), False);
}

void Session::Press(int button)
{
    XTestFakeButtonEvent(X(), button, True, 0);
    XSync(X(), False);
}

void Session::Release(int button)
{
    XTestFakeButtonEvent(X(), button, False, 0);
    XSync(X(), False);
}

void Session::Resize(int w, int h)
{
    XResizeWindow(X(), window_, w, h);
    XSync(X(), False);
}

Image Session::Grab(long* frame)
{
    XSync(X(), False);
    const int k = ++requests_;
    if (pid_ <= 0)
        Fail("no program to grab request " + std::to_string(k) + " from");
    kill(pid_, SIGUSR1);
    const std::string file = options_.dir + "/request-" + std::to_string(k) + ".png";
    for (int t = 0; !Exists(file); t += 5) {
        Ending e;
        if (Reap(pid_, e)) {
            pid_ = -1;
            RecordSession(name_, options_, started_, e, true, false);
            Fail(name_ + " ended before the frame of request " + std::to_string(k) + " (" + HowItEnded(e) +
                 "); " + Printed(options_.dir));
        }
        if (t > 60000) {
            KillGroup(pid_, e);
            pid_ = -1;
            RecordSession(name_, options_, started_, e, true, false);
            Fail(name_ + " showed no frame for request " + std::to_string(k) +
                 " within 60 s (it hung), so it was killed; " + Printed(options_.dir));
        }
        Sleep(5);
    }
    if (frame)
        *frame = GrabbedFrame(Trace(), k);
    return LoadPng(file);
}

namespace {

// A press or a release of a key the keyboard has, for KeyDown and KeyUp.
void FakeKey(Display* d, const std::string& keysym, bool down)
{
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
    return ReadFile(options_.dir + "/stdout");
}

std::string Session::Err() const
{
    return ReadFile(options_.dir + "/stderr");
}

}  // namespace harness
