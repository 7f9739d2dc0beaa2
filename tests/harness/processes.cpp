// Starting the programs and seeing them end: the process's private root of temporary folders
// and its watchdog, the environment a program runs in, reading its output, waiting for its
// end or its first frame, and the files and program paths the tests name.

#include "internal.h"
#include "lab.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace harness::detail {

[[noreturn]] void Fail(const std::string& what)
{
    Throwing(what);
    throw std::runtime_error(what);
}

void Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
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
    // llvmpipe starts a rasterising thread per core in every program, and the suite runs more
    // than a program per core. With none, the program's own thread draws the same pixels for
    // less: most frames are drawn into one pixel, where handing each frame to the threads and
    // waiting for them costs more than drawing it.
    if (std::getenv("LP_NUM_THREADS") == nullptr)
        env.push_back("LP_NUM_THREADS=0");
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
        if (!o.everyFrame)
            env.push_back("GRAB_ONLY_SAVED=1");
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

// When scripts/check checks someone else's programs it names its sandbox in GX42_SANDBOX:
// each program then sees its own folder, its working folder and the preloaded libraries,
// and no more (see tools/sandbox). A limit it breaks is written to the working folder.
std::string VerdictFile(const Options& o)
{
    return RunFile(o.dir, "sandbox-verdict");
}

bool InSandbox()
{
    const char* sandbox = std::getenv("GX42_SANDBOX");
    return sandbox != nullptr && *sandbox != 0;
}

std::vector<std::string> Sandboxed(const std::vector<std::string>& command, const Options& o, const Launch& l,
                                   std::vector<std::string>& env)
{
    const char* sandbox = std::getenv("GX42_SANDBOX");
    if (sandbox == nullptr || *sandbox == 0)
        return command;
    std::remove(VerdictFile(o).c_str());
    // The preloaded libraries are for the program, not for the sandbox's own processes.
    for (std::string& v : env)
        if (v.rfind("LD_PRELOAD=", 0) == 0)
            v = "GX42_SANDBOX_PRELOAD=" + v.substr(11);
    std::vector<std::string> s = {sandbox, "--rw", o.dir, "--chdir", o.dir, "--verdict", VerdictFile(o),
                                  "--ro", std::filesystem::path(l.exe).parent_path().string()};
    // The sandbox passes on only the environment a program needs; what a test adds is named.
    for (const auto& [k, v] : o.env)
        s.insert(s.end(), {"--setenv", k, v});
    if (const char* programs = std::getenv("GX42_PROGRAMS"))
        s.insert(s.end(), {"--ro", programs});
    // The renderer's compiled shaders, kept by scripts/check for the programs of one check
    // alone: without them every program's start compiles its shaders again, about half of it.
    // A run as a user of its own could not write there, and Mesa would say so on its stderr.
    if (const char* shaders = std::getenv("GX42_SHADER_CACHE"); shaders != nullptr && *shaders != 0 && o.uid == 0)
        s.insert(s.end(), {"--rw", shaders, "--setenv", "MESA_SHADER_CACHE_DIR", shaders});
    if (o.grab)
        s.insert(s.end(), {"--ro", l.preload});
    for (const auto& p : o.preload)
        s.insert(s.end(), {"--ro", p});
    const char* given = std::getenv("GX42_SANDBOX_UID");
    const uid_t uid = o.uid != 0 ? o.uid : given != nullptr && std::atoi(given) > 0 ? std::atoi(given) : 65534;
    s.insert(s.end(), {"--uid", std::to_string(uid)});
    // The working folder is the program's: it may change the files the test put there. A file
    // that cannot be given stays the test's, which the program may still read.
    std::error_code e;
    for (const auto& f : std::filesystem::recursive_directory_iterator(o.dir, e))
        if (lchown(f.path().c_str(), uid, uid) != 0)
            continue;
    s.push_back("--");
    s.insert(s.end(), command.begin(), command.end());
    return s;
}

// The child's half of Start: its own group and folder, its output into `out` (or the pipe's
// end `piped`) and `err`, its user, then the program.
[[noreturn]] void Exec(const Options& o, const std::string& out, const std::string& err, int piped, int unused,
                       bool switchUser, pid_t parent, char** argv, char** envp)
{
    // A group of its own, so that what the program starts (a script's children) ends
    // with it.
    setpgid(0, 0);
    if (chdir(o.dir.c_str()) != 0)
        _exit(126);
    int fo = o.pipe ? piped : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666);
    int fe = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666);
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
        close(unused);
        close(piped);
    }
    if (o.wrapper.empty())
        execve(argv[0], argv, envp);
    else
        execvpe(argv[0], argv, envp);
    _exit(127);
}

// Copies what the program writes on `input` into file `out` as it comes, until the pipe ends
// or, once `stop` is set, two seconds more.
void CopyOutput(int input, const std::string& out, std::shared_ptr<std::atomic<bool>> stop)
{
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
            // Flushed at once: a test reads the file while the program runs, as a user reads
            // the pipe.
            if (f) {
                std::fwrite(buffer, 1, n, f);
                std::fflush(f);
            }
        } else if (k < 0 && errno != EINTR) {
            break;
        }
    }
    if (f)
        std::fclose(f);
    close(input);
}

pid_t Start(const std::string& exe, const Options& o)
{
    const Launch l = Prepare(exe, o);
    // Everything the child needs is made before fork: a reader thread may hold malloc's lock.
    std::vector<std::string> env = Environment(o, l);
    std::vector<std::string> args = o.wrapper;
    args.push_back(l.exe);
    const size_t plain = args.size();
    args = Sandboxed(args, o, l, env);
    std::vector<char*> envp = Pointers(env), argv = Pointers(args);
    const std::string out = RunFile(o.dir, "stdout"), err = RunFile(o.dir, "stderr");
    // In the sandbox, the sandbox runs the program as its user.
    const bool switchUser = o.uid != 0 && geteuid() == 0 && args.size() == plain;
    const pid_t parent = getpid();
    int ends[2] = {-1, -1};
    if (o.pipe && pipe(ends) != 0)
        Fail("pipe");
    pid_t pid = fork();
    if (pid == 0)
        Exec(o, out, err, ends[1], ends[0], switchUser, parent, argv.data(), envp.data());
    if (pid < 0)
        Fail("fork");
    if (o.pipe) {
        close(ends[1]);
        auto stop = std::make_shared<std::atomic<bool>>(false);
        readers[pid] = {std::thread(CopyOutput, ends[0], out, stop), stop};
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

namespace {

Ending Wait(pid_t pid, int ms, const std::string& firstFrame, bool* running)
{
    Ending e;
    if (running)
        *running = false;
    // Watched, a program starts until its first frame, then runs; ended, it ends.
    Timed timed(!firstFrame.empty()                       ? Phase::ProgramStart
                : CurrentPhase() == Phase::ProgramEnd ? Phase::ProgramEnd
                                                          : Phase::ProgramRun);
    const auto start = std::chrono::steady_clock::now();
    const int startMs = StartTimeout();
    const bool sandboxed = InSandbox();
    for (int t = 0;; t += 5) {
        if (Reap(pid, e))
            break;
        // The X server's memory is the program's too: a program that makes it grow past its
        // share is stopped, as the sandbox stops one that grows itself.
        if (sandboxed && t % 100 == 0 && XServerPeakKiB() > xServerMiB * 1024) {
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            while (!Reap(pid, e))
                Sleep(5);
            e.xServer = true;
            break;
        }
        if (!firstFrame.empty() && !e.frame && t % 50 == 0) {
            e.frame = Exists(firstFrame);
            if (e.frame && running) {
                *running = true;
                e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                return e;
            }
            if (e.frame)
                timed.Switch(Phase::ProgramRun);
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

}  // namespace

// Waits up to `ms` for the child, killing it when time runs out. When `firstFrame` is given,
// a program that has not saved it within the start-up time is killed then.
Ending Await(pid_t pid, int ms, const std::string& firstFrame)
{
    return Wait(pid, ms, firstFrame, nullptr);
}

Ending AwaitFirstFrame(pid_t pid, int ms, const std::string& firstFrame, bool* running)
{
    return Wait(pid, ms, firstFrame, running);
}

namespace {

// What a program that the harness stopped for the X server's memory did, in a verdict's words.
std::string XServerVerdict()
{
    return "made the X server hold more than " + std::to_string(xServerMiB) + " MB of memory";
}

}  // namespace

// The supervisor's verdict ("used more than 1 GiB of memory") as a phrase of the table.
std::string SandboxLimit(const std::string& verdict)
{
    const std::string limit = verdict.substr(0, verdict.find('\n'));
    static const std::pair<const char*, const char*> limits[] = {
        {"used more than (.+) s of processor time", "limit.cpu"},
        {"used more than (.+) of memory", "limit.memory"},
        {"started more than (.+) processes and threads", "limit.processes"},
        {"wrote more than (.+) to standard output", "limit.stdout"},
        {"wrote more than (.+) to standard error", "limit.stderr"},
        {"wrote more than (.+) of files", "limit.disk"},
        {"wrote a file larger than (.+)", "limit.file"},
        {"ran for more than (.+) s", "limit.time"},
        {"made the X server hold more than (.+) of memory", "limit.xserver"},
        {"stopped the sandbox's watch of its processes", "limit.watch"},
    };
    std::string said = limit;
    for (const auto& [pattern, id] : limits) {
        std::smatch m;
        if (std::regex_match(limit, m, std::regex(pattern))) {
            said = Phrase(id, {{"n", m[1]}});
            break;
        }
    }
    return said;
}

void RecordRun(const std::string& program, const Options& o, const Ending& e, bool watched, bool stopped)
{
    RunOf run;
    record::RunRow& r = run.row;
    r.program = program;
    r.ended = e.hung ? "hung" : stopped ? "stopped" : e.signalled ? "signal" : "exited";
    r.code = e.code;
    r.frames = watched ? (e.frame ? "1" : "0") : "-";
    r.seconds = e.seconds;
    run.dir = o.dir;
    runs.push_back(run);
    const std::string verdict = ReadFile(VerdictFile(o));
    if (!verdict.empty()) {
        std::remove(VerdictFile(o).c_str());
        GX42_ADD_FAILURE() << Say("run.sandbox", {{"program", program}, {"limit", SandboxLimit(verdict)}});
    }
    // The X server's memory, which the sandbox cannot see, counts as the program's: said once
    // a test, the server's peak staying where the program left it.
    static bool xServerSaid = false;
    if (InSandbox() && !xServerSaid && (e.xServer || XServerPeakKiB() > xServerMiB * 1024)) {
        xServerSaid = true;
        GX42_ADD_FAILURE() << Say("run.sandbox", {{"program", program}, {"limit", SandboxLimit(XServerVerdict())}});
    }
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
        return Phrase("how.stopped", {{"seconds", std::to_string(static_cast<int>(e.seconds + 0.5))}});
    if (e.signalled)
        return Phrase("how.signal", {{"code", std::to_string(e.code)}, {"signal", strsignal(e.code)}});
    return Phrase("how.exit", {{"code", std::to_string(e.code)}});
}

// What a program printed, for a failure message.
std::string Printed(const std::string& dir)
{
    const std::string out = ReadFile(RunFile(dir, "stdout")), err = ReadFile(RunFile(dir, "stderr"));
    if (out.empty() && err.empty())
        return "it printed nothing";
    std::string r = "it printed";
    if (!out.empty())
        r += " on standard output \"" + Escape(out, 200) + "\"";
    if (!err.empty())
        r += std::string(out.empty() ? "" : ",") + " on standard error \"" + Escape(err, 200) + "\"";
    return r;
}

std::string PictureDir()
{
    return GX42_SAMPLE_DIR;
}

std::string FileStamp(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return "";
    std::ostringstream s;
    s << path << ' ' << st.st_dev << ' ' << st.st_ino << ' ' << st.st_size << ' ' << st.st_mtim.tv_sec << '.'
      << st.st_mtim.tv_nsec;
    return s.str();
}

std::string Hex(size_t h)
{
    char s[17];
    std::snprintf(s, sizeof s, "%016zx", h);
    return s;
}

std::string RunDir(const std::string& dir)
{
    const std::string own = dir + ".run";
    if (mkdir(own.c_str(), 0755) != 0 && errno != EEXIST)
        Fail("cannot make " + own);
    return own;
}

// ---- Whether a program starts at all ---------------------------------------------------

namespace {

// The folder where the test processes leave what they found out about a program's start, so
// that it is found out once for all of them: GX42_STATE_DIR, or the build tree's.
std::string StartStateDir()
{
    const char* d = std::getenv("GX42_STATE_DIR");
    return std::string(d != nullptr && *d != 0 ? d : GX42_BUILD_DIR "/test-state") + "/start";
}

// Why a run that showed no first frame showed none.
std::string WhyNoFrame(const std::string& name, const Options& o, const Ending& e)
{
    // What it printed is the start test's to show.
    const std::string why =
        e.hung        ? Phrase("start.hung", {{"program", name}, {"seconds", std::to_string(StartTimeout() / 1000)}})
        : e.signalled ? Phrase("start.signal", {{"program", name}, {"code", std::to_string(e.code)}, {"signal", strsignal(e.code)}})
                      : Phrase("start.exit", {{"program", name}, {"code", std::to_string(e.code)}});
    // Killed by the harness for the X server's memory, which the sandbox cannot see: its limit.
    const std::string verdict = e.xServer ? XServerVerdict() : ReadFile(VerdictFile(o));
    return verdict.empty() ? why : Phrase("start.sandboxed", {{"start", why}, {"limit", SandboxLimit(verdict)}});
}

// Finding out whether a program starts: its traced run (TracedRunOptions), which several tests
// of the program ask for, watched until its first frame. Within a check the run then goes on
// to its end and is kept for them (Finish), after the answer is given, so that the tests
// waiting for the answer wait for the first frame alone.
class StartProbe {
public:
    explicit StartProbe(const std::string& name)
        : name_(name), o_(TracedRunOptions()), kept_(Program(name), o_, tracedRunSeconds)
    {
        Timed timed(Phase::ProgramStart);
        if (kept_.Take(e_)) {
            ended_ = true;
            return;
        }
        pid_ = Start(Program(name), o_);
        bool running = false;
        e_ = AwaitFirstFrame(pid_, StartTimeout() + 5000, o_.dir + "/frame-0.png", &running);
        ended_ = !running;
    }
    ~StartProbe() { Finish(); }
    StartProbe(const StartProbe&) = delete;
    StartProbe& operator=(const StartProbe&) = delete;

    // Why it showed no first frame, or "".
    std::string Why() const { return e_.frame ? "" : WhyNoFrame(name_, o_, e_); }

    // The rest of the run, kept when it ends by itself within its time limit and soon: the
    // probing test waits for it, so a program that hangs after its first frame costs that
    // test 10 s at most, and its traced run is then made again by the tests that ask for it.
    void Finish()
    {
        if (pid_ <= 0)
            return;
        if (!ended_ && !kept_.Keeping()) {
            // Nothing would keep the rest of it.
            Ending e;
            KillGroup(pid_, e);
        } else if (ended_) {
            kept_.Keep(e_, "", false);
        } else {
            const int left = std::min(10000, tracedRunSeconds * 1000 - static_cast<int>(e_.seconds * 1000));
            Ending rest = Await(pid_, std::max(left, 0));
            if (!rest.hung) {
                rest.frame = true;
                rest.seconds += e_.seconds;
                kept_.Keep(rest, "", false);
            }
        }
        pid_ = -1;
    }

private:
    std::string name_;
    Options o_;
    KeptRun kept_;
    Ending e_;
    pid_t pid_ = -1;
    bool ended_ = false;
};

}  // namespace

std::string StartFailure(const std::string& name)
{
    Timed timed(Phase::StartCheck);
    const std::string stamp = FileStamp(Program(name));
    if (stamp.empty())
        return "";  // said by the test that runs it
    // One answer per build of the program, and per sandbox, which may stop what runs free.
    const char* sandbox = std::getenv("GX42_SANDBOX");
    const std::string id = stamp + '\n' + (sandbox ? sandbox : "");
    static std::map<std::string, std::string> known;
    if (auto k = known.find(id); k != known.end())
        return k->second;
    const std::string dir = StartStateDir(), file = dir + "/" + name + "-" + Hex(std::hash<std::string>{}(id));
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // The processes that need the answer at once wait for the first to find it.
    const int lock = open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock >= 0)
        flock(lock, LOCK_EX);
    // An answer holds for one run of the suite or of a check, not for ever: a start that a
    // machine too busy for a while made too slow is found out again ten minutes on.
    std::string answer;
    std::optional<StartProbe> probe;
    struct stat kept;
    const bool fresh = stat(file.c_str(), &kept) == 0 && std::time(nullptr) - kept.st_mtime < 600;
    if (std::ifstream in(file); fresh && in) {
        std::getline(in, answer);
        answer = answer == "started" ? "" : answer;
    } else {
        probe.emplace(name);
        answer = probe->Why();
        std::ofstream(file + ".part") << (answer.empty() ? "started" : answer) << '\n';
        std::rename((file + ".part").c_str(), file.c_str());
    }
    if (lock >= 0)
        close(lock);
    known[id] = answer;
    if (probe)
        probe->Finish();
    return answer;
}

}  // namespace harness::detail

namespace harness {

using namespace detail;

// ---- Files and programs ------------------------------------------------------------------

std::vector<int> Exercises(const std::string& feature)
{
    std::vector<int> r;
    std::istringstream lines(GX42_EXERCISES);
    for (std::string line; std::getline(lines, line, '|');) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        bool has = feature.empty();
        for (std::string w; words >> w;)
            has = has || w == feature;
        if (has)
            r.push_back(std::stoi(name.substr(3)));
    }
    return r;
}

bool Has(int exo, const std::string& feature)
{
    const std::vector<int> with = Exercises(feature);
    return std::find(with.begin(), with.end(), exo) != with.end();
}

std::vector<int> ExercisesWithout(const std::string& feature)
{
    const std::vector<int> with = Exercises(feature);
    std::vector<int> r;
    for (int n : Exercises())
        if (std::find(with.begin(), with.end(), n) == with.end())
            r.push_back(n);
    return r;
}

std::string ExerciseOf(const std::string& program)
{
    for (int n : Exercises()) {
        const std::string e = ExoName(n);
        if (program.compare(0, e.size(), e) == 0 &&
            (program.size() == e.size() || !std::isdigit(static_cast<unsigned char>(program[e.size()]))))
            return e;
    }
    return "";
}

std::string Program(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    if (ExerciseOf(name) == name) {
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
    return lab::titlePrefix + std::to_string(exo);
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
    return lstat(path.c_str(), &st) == 0;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // Whatever a program left under that name (a link, a FIFO) goes first.
    unlink(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    close(fd);
}

std::string RunFile(const std::string& dir, const std::string& name)
{
    return RunDir(dir) + "/" + name;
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
    Ending e;
    KeptRun kept(Program(name), o, seconds);
    if (!kept.Take(e)) {
        Timed timed(Phase::ProgramStart);
        pid_t pid = Start(Program(name), o);
        e = Await(pid, seconds * 1000, watched ? o.dir + "/frame-0.png" : "");
        kept.Keep(e);
    }
    // Read before the record, which takes the sandbox's verdict.
    r.stopped = e.hung || e.xServer || !ReadFile(VerdictFile(o)).empty();
    RecordRun(name, o, e, watched);
    r.status = e.ExitStatus();
    r.out = ReadFile(RunFile(o.dir, "stdout"));
    r.err = ReadFile(RunFile(o.dir, "stderr"));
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
    std::string t = WindowTitle(exo) + "\n" + lab::helpControls;
    if (Has(exo, "light"))
        t += lab::helpLight;
    if (Has(exo, "texture"))
        t += lab::helpTexture;
    return t;
}

}  // namespace harness
