// sandbox: runs a command of someone else's (a submission's build or one of its programs) in a
// bubblewrap sandbox, with limits, and tells which limit it broke.
//
//   sandbox [--rw PATH]... [--ro PATH]... [--hide PATH]... [--chdir DIR] [--uid N]
//           [--cpu SECONDS] [--memory MIB] [--procs N] [--file-size MIB] [--disk MIB]
//           [--output MIB] [--time SECONDS] [--verdict FILE] [--setenv NAME VALUE]...
//           -- COMMAND [ARGUMENT]...
//   sandbox --test    says in one sentence why the sandbox cannot start here (status 1), or
//                     nothing (status 0)
//
// Inside: the system's programs, libraries and settings read-only (/usr, /etc and the links
// to /usr at the top), nothing else of the machine's folders (no /srv, /opt, /var, /mnt,
// /media, /home or /root); fresh /tmp, /run, /dev and /proc; no network, no other IPC,
// processes or host name; every --hide PATH (and every folder named, one a line, by
// GX42_SANDBOX_HIDE) empty where it would show; the X socket of $DISPLAY alone. --rw and --ro
// paths are seen at their own place, writable or not. The command runs as user --uid (default
// 65534), never as root: started by root, as that user of the machine; started by anyone else,
// as that user of a user namespace of its own, in which the process limit counts the
// sandbox's processes alone. Its environment names nothing of the caller's: the display, the
// locale, the renderer's settings (LP_*, GALLIUM_*, MESA_*, LIBGL_*), the grabber's (GRAB_*),
// each --setenv, a plain PATH and HOME=/tmp.
//
// A supervisor inside watches the command's processes: together they may hold --memory MiB,
// --procs processes and threads, write --output MiB to each of standard output and error and
// --disk MiB of files into the --rw folders, and run --time seconds; each process has --cpu
// seconds of processor time and files of --file-size MiB. On a breach everything inside is
// killed, FILE (--verdict) gets one line that ends "it ..." ("used more than 1 GiB of memory"),
// and this process ends by SIGKILL. FILE must lie where the command cannot write: it is
// written without following a link, and only if it is a regular file or absent. Otherwise it ends as the command did, by the same exit
// status or signal. SIGUSR1, SIGUSR2, SIGTERM, SIGINT and SIGHUP are passed on to the command.
// GX42_SANDBOX_PRELOAD is the command's LD_PRELOAD, which the sandbox's own processes do not
// take.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <grp.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Limits {
    long cpu = 600;        // seconds of processor time, each process
    long memoryMiB = 1024; // resident memory, all processes together
    long procs = 256;      // processes and threads, together
    long fileMiB = 64;     // largest file
    long diskMiB = 256;    // everything written into the --rw folders
    long outputMiB = 10;   // each of standard output and standard error
    long seconds = 0;      // wall-clock time, 0: none
    uid_t uid = 65534;
    std::vector<std::pair<std::string, std::string>> env;  // --setenv
};

[[noreturn]] void Die(const std::string& what)
{
    std::fprintf(stderr, "sandbox: %s\n", what.c_str());
    std::exit(125);
}

long Number(const char* option, const char* v)
{
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(v, &end, 10);
    if (errno || end == v || *end || n < 0)
        Die(std::string(option) + " needs a number, not '" + v + "'");
    return n;
}

std::string Size(long mib)
{
    if (mib >= 1024 && mib % 1024 == 0)
        return std::to_string(mib / 1024) + " GiB";
    return std::to_string(mib) + " MB";
}

std::string RealPath(const std::string& p)
{
    char* r = realpath(p.c_str(), nullptr);
    if (r == nullptr)
        Die("no such file or folder: " + p);
    std::string s = r;
    free(r);
    return s;
}

bool IsDir(const std::string& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ---- Inside the sandbox ------------------------------------------------------------------

// The processes in the sandbox's PID namespace, but for bwrap (1) and the supervisor itself:
// /proc's entries alone, a fraction of a millisecond, where the census reads a file for each.
// A fork bomb's few hundred processes, each spinning on fork, leave the supervisor a few
// hundredths of the processor: it must see them before it reads them all.
std::vector<std::string> Processes()
{
    std::vector<std::string> r;
    DIR* d = opendir("/proc");
    if (!d)
        return r;
    const pid_t self = getpid();
    while (dirent* e = readdir(d)) {
        char* end;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (!*end && pid > 1 && pid != self)
            r.push_back(e->d_name);
    }
    closedir(d);
    return r;
}

// The threads of `processes`, and their resident memory.
void Census(const std::vector<std::string>& processes, long& tasks, long& residentKiB)
{
    tasks = 0;
    residentKiB = 0;
    for (const std::string& pid : processes) {
        std::ifstream s("/proc/" + pid + "/status");
        for (std::string line; std::getline(s, line);) {
            if (line.rfind("VmRSS:", 0) == 0)
                residentKiB += std::atol(line.c_str() + 6);
            else if (line.rfind("Threads:", 0) == 0)
                tasks += std::atol(line.c_str() + 8);
        }
    }
}

// Calls f(path, status) for every entry below `dir`, links not followed, 64 levels deep at most.
template <class F>
void Walk(const std::string& dir, const F& f, int depth = 0)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, ".."))
            continue;
        const std::string p = dir + "/" + e->d_name;
        struct stat st;
        if (lstat(p.c_str(), &st) != 0)
            continue;
        f(p, st);
        if (S_ISDIR(st.st_mode) && depth < 64)
            Walk(p, f, depth + 1);
    }
    closedir(d);
}

long DiskKiB(const std::string& dir)
{
    long kib = 0;
    Walk(dir, [&](const std::string&, const struct stat& st) { kib += st.st_blocks / 2; });
    return kib;
}

// The largest file written since `since`: a file the caller put there before is not the
// command's.
long long LargestFile(const std::string& dir, const timespec& since)
{
    long long largest = 0;
    Walk(dir, [&](const std::string&, const struct stat& st) {
        const bool written = st.st_mtim.tv_sec > since.tv_sec ||
                             (st.st_mtim.tv_sec == since.tv_sec && st.st_mtim.tv_nsec >= since.tv_nsec);
        if (S_ISREG(st.st_mode) && written)
            largest = std::max<long long>(largest, st.st_size);
    });
    return largest;
}

// The command's environment: what it needs to draw and speak, nothing that names the caller,
// its folders or the checker.
std::vector<std::string> CommandEnvironment(const Limits& l)
{
    static const char* const kept[] = {"DISPLAY=", "TERM=", "LANG=", "LANGUAGE=", "TZ=", "LC_",
                                       "LP_", "GALLIUM_", "MESA_", "LIBGL_", "GRAB_"};
    std::vector<std::string> env;
    for (char** e = environ; *e; e++)
        for (const char* k : kept)
            if (std::strncmp(*e, k, std::strlen(k)) == 0 && std::strchr(*e, '=')) {
                env.push_back(*e);
                break;
            }
    if (const char* p = std::getenv("GX42_SANDBOX_PRELOAD"))
        env.push_back(std::string("LD_PRELOAD=") + p);
    env.push_back("PATH=/usr/local/bin:/usr/bin:/bin");
    env.push_back("HOME=/tmp");
    for (const auto& [k, v] : l.env)
        env.push_back(k + "=" + v);
    return env;
}

// The command's half of the fork: its output into the pipes, its limits and user, then the
// command itself.
[[noreturn]] void RunCommand(const Limits& l, bool switchUser, int out, int err, char** command, char** envp)
{
    dup2(out, 1);
    dup2(err, 2);
    const auto limit = [](int what, rlim_t v) {
        rlimit r{v, v};
        setrlimit(what, &r);
    };
    // The soft limit sends SIGXCPU, the hard one, a little later, SIGKILL.
    rlimit cpu{static_cast<rlim_t>(l.cpu), static_cast<rlim_t>(l.cpu + 2)};
    setrlimit(RLIMIT_CPU, &cpu);
    limit(RLIMIT_FSIZE, static_cast<rlim_t>(l.fileMiB) << 20);
    // The census below reports a breach at --procs; the kernel's limit, which counts every
    // process of the user, lies a little above it, so that the census can always see it.
    limit(RLIMIT_NPROC, l.procs + 32);
    limit(RLIMIT_CORE, 0);
    // A backstop for what the census may see too late: four times the memory, as address
    // space (GL drivers reserve far more than they use).
    limit(RLIMIT_AS, static_cast<rlim_t>(l.memoryMiB) << 22);
    if (switchUser && (setgroups(0, nullptr) != 0 || setgid(l.uid) != 0 || setuid(l.uid) != 0))
        _exit(125);
    if (getuid() != l.uid || getuid() == 0)
        _exit(125);
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    execvpe(command[0], command, envp);
    std::fprintf(stderr, "sandbox: cannot run %s: %s\n", command[0], std::strerror(errno));
    _exit(127);
}

// What the --rw folders and /tmp hold.
long DiskKiB(const std::vector<std::string>& rw)
{
    long kib = DiskKiB("/tmp");
    for (const std::string& d : rw)
        kib += DiskKiB(d);
    return kib;
}

// One of the command's output pipes, copied to the sandbox's own standard output (1) or error
// (2) up to the limit; the pipe is no longer read once it ends or breaks the limit.
struct Output {
    int from, to;
    long written = 0;
    bool open = true;

    // Passes on what the pipe holds now; says in `breach`, when still empty, a breach of `l`.
    void Pass(const Limits& l, std::string& breach)
    {
        char buffer[65536];
        const ssize_t n = read(from, buffer, sizeof buffer);
        if (n <= 0) {
            open = false;
            return;
        }
        const long outputLimit = l.outputMiB << 20;
        const long room = outputLimit - written;
        if (n > room) {
            if (room > 0 && write(to, buffer, room) < 0) {
            }
            written = outputLimit;
            if (breach.empty())
                breach = std::string("wrote more than ") + Size(l.outputMiB) + " to standard " +
                         (to == 1 ? "output" : "error");
            open = false;
        } else {
            written += n;
            if (write(to, buffer, n) < 0) {
            }
        }
    }
};

// The limit that the running command breaks now, or "": its memory and processes, on every
// tenth tick the files it added, and its time.
std::string Breach(const Limits& l, int tick, const std::vector<std::string>& rw, long diskBefore,
                   std::chrono::steady_clock::time_point start)
{
    // Each process is a task at least, so that the census would say the same.
    const std::vector<std::string> processes = Processes();
    if (static_cast<long>(processes.size()) >= l.procs)
        return "started more than " + std::to_string(l.procs - 1) + " processes and threads";
    long tasks, kib;
    Census(processes, tasks, kib);
    if (kib > l.memoryMiB * 1024)
        return "used more than " + Size(l.memoryMiB) + " of memory";
    if (tasks >= l.procs)
        return "started more than " + std::to_string(l.procs - 1) + " processes and threads";
    if (tick % 10 == 0 && DiskKiB(rw) - diskBefore > l.diskMiB * 1024)
        return "wrote more than " + Size(l.diskMiB) + " of files";
    if (l.seconds > 0 && std::chrono::steady_clock::now() - start > std::chrono::seconds(l.seconds))
        return "ran for more than " + std::to_string(l.seconds) + " s";
    return "";
}

// The limit that the ended command broke, or "": its own processor time, or a file of the
// largest size (where a write stopped by the limit leaves it), whichever process of the
// command met the limit.
std::string BreachSeenAfter(const Limits& l, const rusage& usage, int wstatus, const std::vector<std::string>& rw,
                            const timespec& startedAt)
{
    const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (cpu >= l.cpu || (WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGXCPU))
        return "used more than " + std::to_string(l.cpu) + " s of processor time";
    std::vector<std::string> places = rw;
    places.push_back("/tmp");
    std::string breach;
    for (const std::string& d : places)
        if (LargestFile(d, startedAt) >= (l.fileMiB << 20))
            breach = "wrote a file larger than " + Size(l.fileMiB);
    return breach;
}

// Runs the command as the sandbox's user and watches it; reports to `status` (one line "exit N"
// or "signal N", then "limit TEXT" on a breach) and takes signals to pass on from `control`.
int Supervise(const Limits& l, int status, int control, const std::vector<std::string>& rw,
              char** command)
{
    // The command must not reach the pipes to the outer half, where it could forge the report.
    fcntl(status, F_SETFD, FD_CLOEXEC);
    fcntl(control, F_SETFD, FD_CLOEXEC);
    // In a user namespace the command runs as the supervisor's own user: not dumpable, the
    // supervisor cannot be traced nor its descriptors opened through /proc. Should the command
    // kill it, the outer half sees the report begun and never ended.
    const bool switchUser = getuid() == 0;
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    if (write(status, "started\n", 8) != 8)
        Die("status pipe");
    std::vector<std::string> envStrings = CommandEnvironment(l);
    std::vector<char*> envp;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        Die("pipe");
    const pid_t child = fork();
    if (child < 0)
        Die("fork");
    if (child == 0)
        RunCommand(l, switchUser, out[1], err[1], command, envp.data());
    close(out[1]);
    close(err[1]);
    // Readable once the command has ended, so that its end is seen at once rather than at the
    // next tick: its pipes close a moment before it can be waited for. Where the kernel has no
    // pidfd (before 5.3), the tick sees it.
    const int ending = static_cast<int>(syscall(SYS_pidfd_open, child, 0));

    const auto start = std::chrono::steady_clock::now();
    // On the clock the kernel stamps files with, which lags the precise one by up to a tick: a
    // file written in the command's first milliseconds would otherwise seem older than it.
    timespec startedAt;
    clock_gettime(CLOCK_REALTIME_COARSE, &startedAt);
    // What the folders held before: the limit is on what the command adds.
    const long diskBefore = DiskKiB(rw);
    Output output[2] = {{out[0], 1}, {err[0], 2}};
    std::string breach;
    int wstatus = 0;
    rusage usage{};
    bool ended = false;
    for (int tick = 0;; tick++) {
        pollfd p[4] = {{output[0].open ? output[0].from : -1, POLLIN, 0},
                       {output[1].open ? output[1].from : -1, POLLIN, 0}, {control, POLLIN, 0},
                       {ended ? -1 : ending, POLLIN, 0}};
        poll(p, 4, 20);
        for (int i = 0; i < 2; i++)
            if (output[i].open && (p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                output[i].Pass(l, breach);
        if (p[2].revents & POLLIN) {
            unsigned char s;
            if (read(control, &s, 1) == 1)
                kill(child, s);
            else
                control = -1;
        }
        if (!ended && wait4(child, &wstatus, WNOHANG, &usage) == child)
            ended = true;
        if (breach.empty() && !ended)
            breach = Breach(l, tick, rw, diskBefore, start);
        if (!breach.empty() || (ended && !output[0].open && !output[1].open))
            break;
        // Once the command has ended, what it left running still holds the pipes open: it
        // goes with it.
        if (ended)
            kill(-1, SIGKILL);
    }
    if (ending >= 0)
        close(ending);
    kill(-1, SIGKILL);
    if (!ended)
        wait4(child, &wstatus, 0, &usage);
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    if (breach.empty())
        breach = BreachSeenAfter(l, usage, wstatus, rw, startedAt);
    std::string report = WIFSIGNALED(wstatus) ? "signal " + std::to_string(WTERMSIG(wstatus))
                                              : "exit " + std::to_string(WEXITSTATUS(wstatus));
    report += "\n";
    if (!breach.empty())
        report += "limit " + breach + "\n";
    if (write(status, report.data(), report.size()) < 0) {
    }
    return 0;
}

// ---- Outside ----------------------------------------------------------------------------

int controlWrite = -1;
void Forward(int s)
{
    const unsigned char b = static_cast<unsigned char>(s);
    if (controlWrite >= 0 && write(controlWrite, &b, 1) < 0) {
    }
}

void Usage()
{
    Die("usage: sandbox [--rw PATH] [--ro PATH] [--hide PATH] [--chdir DIR] [--uid N] [--cpu S] "
        "[--memory MIB] [--procs N] [--file-size MIB] [--disk MIB] [--output MIB] [--time S] "
        "[--verdict FILE] [--setenv NAME VALUE] -- COMMAND..., or sandbox --test");
}

// Writes the verdict, never through a link nor into anything but a regular file: the caller
// names a file of its own, but a mistake there must not let the command choose it.
void WriteVerdict(const std::string& file, const std::string& limit)
{
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ftruncate(fd, 0) != 0) {
        std::fprintf(stderr, "sandbox: the command %s (not written to %s: not a regular file)\n",
                     limit.c_str(), file.c_str());
        if (fd >= 0)
            close(fd);
        return;
    }
    const std::string line = limit + "\n";
    if (write(fd, line.data(), line.size()) < 0) {
    }
    close(fd);
}

// What a pipe holds until its writers close it, 4 KiB at most.
std::string ReadAll(int fd)
{
    std::string s;
    char buffer[512];
    for (ssize_t n; s.size() < 4096 && (n = read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        s.append(buffer, n);
    }
    return s;
}

std::string ReadSetting(const char* path)
{
    std::ifstream f(path);
    std::string v;
    std::getline(f, v);
    return v;
}

// Why bwrap could not set the sandbox up, in one sentence with what fixes it; `said` is
// what bwrap printed.
std::string WhyNoSandbox(const std::string& said)
{
    if (said.find("cannot run bwrap") != std::string::npos)
        return "bubblewrap (bwrap) is not installed: 'scripts/setup --test' installs it, or ask an "
               "administrator for 'apt-get install bubblewrap'";
    if (geteuid() != 0) {
        if (ReadSetting("/proc/sys/kernel/unprivileged_userns_clone") == "0")
            return "this system does not let ordinary users create user namespaces "
                   "(kernel.unprivileged_userns_clone is 0); an administrator allows them with "
                   "'sysctl -w kernel.unprivileged_userns_clone=1', or run the check as root";
        if (ReadSetting("/proc/sys/user/max_user_namespaces") == "0")
            return "user namespaces are turned off (user.max_user_namespaces is 0); an administrator "
                   "allows them with 'sysctl -w user.max_user_namespaces=15000', or run the check as root";
        if (ReadSetting("/proc/sys/kernel/apparmor_restrict_unprivileged_userns") == "1")
            return "AppArmor forbids ordinary users' user namespaces "
                   "(kernel.apparmor_restrict_unprivileged_userns is 1); an administrator allows bwrap "
                   "with an AppArmor profile for /usr/bin/bwrap that grants 'userns,' (Ubuntu ships one, "
                   "bwrap-userns-restrict), or sets the setting to 0, or run the check as root";
    }
    std::string line = said.substr(0, said.find('\n'));
    if (line.empty())
        line = "it ended without saying why";
    return "bwrap could not set the sandbox up: " + line;
}

// What the command line asks for.
struct Arguments {
    Limits l;
    std::vector<std::string> rw, ro, hide;
    std::string chdirTo, verdict;
    int statusFd = -1, controlFd = -1;
    bool inside = false, test = false;
    std::vector<char*> command;  // the command and its arguments, then nullptr
};

Arguments Parse(int argc, char** argv)
{
    Arguments a;
    Limits& l = a.l;
    int i = 1;
    for (; i < argc; i++) {
        const std::string o = argv[i];
        if (o == "--") {
            i++;
            break;
        }
        if (o == "--test") {
            a.test = true;
            continue;
        }
        if (i + 1 >= argc)
            Usage();
        const char* v = argv[++i];
        if (o == "--rw")
            a.rw.push_back(v);
        else if (o == "--ro")
            a.ro.push_back(v);
        else if (o == "--hide")
            a.hide.push_back(v);
        else if (o == "--chdir")
            a.chdirTo = v;
        else if (o == "--verdict")
            a.verdict = v;
        else if (o == "--uid")
            l.uid = Number("--uid", v);
        else if (o == "--cpu")
            l.cpu = Number("--cpu", v);
        else if (o == "--memory")
            l.memoryMiB = Number("--memory", v);
        else if (o == "--procs")
            l.procs = Number("--procs", v);
        else if (o == "--file-size")
            l.fileMiB = Number("--file-size", v);
        else if (o == "--disk")
            l.diskMiB = Number("--disk", v);
        else if (o == "--output")
            l.outputMiB = Number("--output", v);
        else if (o == "--time")
            l.seconds = Number("--time", v);
        else if (o == "--setenv") {
            if (i + 1 >= argc || !*v || std::strchr(v, '='))
                Usage();
            l.env.emplace_back(v, argv[++i]);
        }
        else if (o == "--inside") {  // status and control pipes, from the outer half
            a.inside = true;
            a.statusFd = Number("--inside", v);
            if (i + 1 >= argc)
                Usage();
            a.controlFd = Number("--inside", argv[++i]);
        } else
            Usage();
    }
    // --test: a plain command, whose setup failure is caught and explained.
    static char* trueCommand[] = {const_cast<char*>("true"), nullptr};
    if (a.test && i >= argc) {
        argv = trueCommand;
        argc = 1;
        i = 0;
    }
    if (i >= argc)
        Usage();
    if (l.uid == 0)
        Die("--uid 0: the command never runs as root");
    a.command.assign(argv + i, argv + argc);
    a.command.push_back(nullptr);
    return a;
}

// The folders bwrap is to show and hide, in the order it takes them.
struct Mounts {
    std::vector<std::string> b;       // bwrap's arguments so far
    std::vector<std::string> system;  // the system's folders, shown read-only
    std::vector<std::string> tmpfs;   // the empty folders put over what is hidden
    std::vector<std::string> made;    // folders made on the way to a path bound

    // The system's programs, libraries and settings, and no other folder of the machine's:
    // the root is bwrap's own, empty, made read-only once everything is in place.
    void System(long diskMiB)
    {
        for (const char* top : {"/usr", "/etc", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"}) {
            struct stat st;
            if (lstat(top, &st) != 0)
                continue;
            if (S_ISLNK(st.st_mode)) {
                char to[PATH_MAX];
                const ssize_t n = readlink(top, to, sizeof to - 1);
                if (n > 0)
                    b.insert(b.end(), {"--symlink", std::string(to, n), top});
            } else if (S_ISDIR(st.st_mode)) {
                b.insert(b.end(), {"--ro-bind", top, top});
                system.push_back(top);
            }
        }
        b.insert(b.end(), {"--dev", "/dev", "--proc", "/proc", "--perms", "1777", "--size",
                           std::to_string((diskMiB + 16) << 20), "--tmpfs", "/tmp", "--tmpfs", "/run",
                           "--tmpfs", "/var/tmp"});
        tmpfs = {"/tmp", "/run", "/var/tmp"};
    }

    bool Shown(const std::string& p) const
    {
        for (const std::string& r : system)
            if (p == r || p.rfind(r + "/", 0) == 0)
                return true;
        return false;
    }

    // What must not show even where the system does (a tree or a report kept below /usr, say).
    void Hide(const std::vector<std::string>& hide)
    {
        std::vector<std::string> hidden;
        if (const char* h = std::getenv("HOME"); h && *h && IsDir(h) && RealPath(h) != "/")
            hidden.push_back(RealPath(h));
        if (const char* h = std::getenv("GX42_SANDBOX_HIDE")) {
            std::istringstream lines(h);
            for (std::string p; std::getline(lines, p);)
                if (!p.empty() && IsDir(p))
                    hidden.push_back(RealPath(p));
        }
        for (const std::string& p : hide)
            if (IsDir(p))
                hidden.push_back(RealPath(p));
        for (const std::string& p : hidden)
            if (Shown(p) && std::find(system.begin(), system.end(), p) == system.end()) {
                b.insert(b.end(), {"--tmpfs", p});
                tmpfs.push_back(p);
            }
    }

    // The folders on the way to a path bound below are made, open to the command's user:
    // bwrap would make them for root alone. Below the system's folders they exist already.
    void Parents(const std::string& p)
    {
        for (size_t k = p.find('/', 1); k != std::string::npos; k = p.find('/', k + 1)) {
            const std::string a = p.substr(0, k);
            bool under = !Shown(a);
            for (const std::string& r : tmpfs)
                under = under || a.rfind(r + "/", 0) == 0;
            if (under && std::find(made.begin(), made.end(), a) == made.end()) {
                made.push_back(a);
                b.insert(b.end(), {"--perms", "0755", "--dir", a});
            }
        }
    }

    // `real` shown at `p`, read-only or writable, the folders on the way made.
    void Bind(const char* how, const std::string& real, const std::string& p)
    {
        Parents(p);
        b.insert(b.end(), {how, real, p});
    }
};

// bwrap's command line: the folders shown, the namespaces, then this program again as the
// supervisor inside (--inside, with the ends of the pipes it reports on and listens to).
std::vector<std::string> BwrapCommand(const Arguments& a, bool root, int statusWrite, int controlRead)
{
    const Limits& l = a.l;
    const std::string self = RealPath("/proc/self/exe");
    Mounts m;
    m.b = {"bwrap"};
    m.System(l.diskMiB);
    m.Hide(a.hide);
    // The one X server the command is meant to reach.
    if (const char* d = std::getenv("DISPLAY"); d && d[0] == ':') {
        const std::string socket = "/tmp/.X11-unix/X" + std::string(d + 1).substr(0, std::strcspn(d + 1, "."));
        struct stat st;
        if (stat(socket.c_str(), &st) == 0)
            m.Bind("--bind", socket, socket);
    }
    for (const std::string& p : a.ro)
        m.Bind("--ro-bind", RealPath(p), p);
    for (const std::string& p : a.rw)
        m.Bind("--bind", RealPath(p), p);
    std::vector<std::string>& b = m.b;
    // The sandbox's own binary, where it gives nothing of the caller's tree away.
    const std::string inner = "/run/gx42-sandbox";
    b.insert(b.end(), {"--ro-bind", self, inner, "--remount-ro", "/"});
    // Root runs the command as another user of the machine, whose processes are the sandbox's
    // alone; anyone else, in a user namespace of its own, where the supervisor and the command
    // share the caller's user but the process limit counts the namespace's processes only.
    if (!root)
        b.insert(b.end(), {"--unshare-user", "--disable-userns", "--uid", std::to_string(l.uid), "--gid",
                           std::to_string(l.uid)});
    b.insert(b.end(), {"--unshare-ipc", "--unshare-pid", "--unshare-net", "--unshare-uts",
                       "--unshare-cgroup-try", "--die-with-parent", "--new-session"});
    if (!a.chdirTo.empty())
        b.insert(b.end(), {"--chdir", a.chdirTo});
    b.insert(b.end(), {"--", inner, "--inside", std::to_string(statusWrite), std::to_string(controlRead),
                       "--uid", std::to_string(l.uid), "--cpu", std::to_string(l.cpu), "--memory",
                       std::to_string(l.memoryMiB), "--procs", std::to_string(l.procs), "--file-size",
                       std::to_string(l.fileMiB), "--disk", std::to_string(l.diskMiB), "--output",
                       std::to_string(l.outputMiB), "--time", std::to_string(l.seconds)});
    for (const std::string& p : a.rw)
        b.insert(b.end(), {"--rw", p});
    for (const auto& [k, v] : l.env)
        b.insert(b.end(), {"--setenv", k, v});
    b.push_back("--");
    for (char* const* c = a.command.data(); *c != nullptr; c++)
        b.push_back(*c);
    return b;
}

// Starts bwrap with `b`; with `said` >= 0, its standard error goes there.
pid_t StartBwrap(std::vector<std::string>& b, int said, int saidRead)
{
    std::vector<char*> args;
    for (std::string& s : b)
        args.push_back(s.data());
    args.push_back(nullptr);
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const pid_t bwrap = fork();
    if (bwrap < 0)
        Die("fork");
    if (bwrap == 0) {
        if (said >= 0) {
            dup2(said, 2);
            close(saidRead);
            close(said);
        }
        execvp("bwrap", args.data());
        std::fprintf(stderr, "sandbox: cannot run bwrap (the bubblewrap package): %s\n", std::strerror(errno));
        _exit(125);
    }
    return bwrap;
}

// Ends as the command did, from the supervisor's report (bwrap's status `ws` when there is
// none); a breach is written to the verdict file, or said, and ends as SIGKILL.
int EndAsTheCommand(const std::string& report, int ws, const std::string& verdict)
{
    if (report.empty())  // bwrap could not set the sandbox up, and said why
        return WIFEXITED(ws) ? WEXITSTATUS(ws) : 125;
    std::istringstream lines(report);
    std::string how, limit;
    int code = SIGKILL;
    lines >> how;  // "started"
    if (!(lines >> how >> code)) {
        // The supervisor was stopped before it could tell how the command ended: only the
        // command could have done that.
        how = "signal";
        code = SIGKILL;
        limit = "stopped the sandbox's watch of its processes";
    }
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("limit ", 0) == 0)
            limit = line.substr(6);
    if (!limit.empty()) {
        if (!verdict.empty())
            WriteVerdict(verdict, limit);
        else
            std::fprintf(stderr, "sandbox: the command %s\n", limit.c_str());
        code = SIGKILL;
        how = "signal";
    }
    if (how == "signal") {
        signal(code, SIG_DFL);
        sigset_t all;
        sigemptyset(&all);
        sigaddset(&all, code);
        sigprocmask(SIG_UNBLOCK, &all, nullptr);
        raise(code);
        return 128 + code;
    }
    return code;
}

}  // namespace

int main(int argc, char** argv)
{
    Arguments a = Parse(argc, argv);
    if (a.inside)
        return Supervise(a.l, a.statusFd, a.controlFd, a.rw, a.command.data());

    int status[2], control[2], said[2] = {-1, -1};
    if (pipe(status) != 0 || pipe(control) != 0 || (a.test && pipe(said) != 0))
        Die("pipe");
    fcntl(status[0], F_SETFD, FD_CLOEXEC);
    fcntl(control[1], F_SETFD, FD_CLOEXEC);
    std::vector<std::string> b = BwrapCommand(a, geteuid() == 0, status[1], control[0]);
    const pid_t bwrap = StartBwrap(b, said[1], said[0]);
    close(status[1]);
    close(control[0]);
    controlWrite = control[1];
    struct sigaction forward {};
    forward.sa_handler = Forward;
    forward.sa_flags = SA_RESTART;
    for (int s : {SIGUSR1, SIGUSR2, SIGTERM, SIGINT, SIGHUP})
        sigaction(s, &forward, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::string bwrapSaid;
    if (a.test) {
        close(said[1]);
        bwrapSaid = ReadAll(said[0]);
    }
    int ws = 0;
    while (waitpid(bwrap, &ws, 0) < 0 && errno == EINTR) {
    }
    const std::string report = ReadAll(status[0]);
    if (a.test) {
        if (report.rfind("started\n", 0) == 0 && report.find("\nexit 0\n") != std::string::npos)
            return 0;
        std::printf("%s\n", WhyNoSandbox(bwrapSaid).c_str());
        return 1;
    }
    return EndAsTheCommand(report, ws, a.verdict);
}
