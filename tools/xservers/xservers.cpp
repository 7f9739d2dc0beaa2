// xservers: X servers that the test processes of one run share, each taking one at a time.
//
//   xservers N -- COMMAND [ARGUMENT]...
//
// Starts N Xvfb servers with the harness's own options, each in the background, and in a fresh
// private folder (mode 0700) writes, once a server has given its display:
//   slot-K        "DISPLAY PID\n" of server K (K from 0)
//   slot-K.lock   empty: a test process holds flock(LOCK_EX) on it while it uses server K
//   slots         how many slots there are
// then runs COMMAND with GX42_XSERVERS naming the folder (tests/harness/session.cpp takes a
// slot from it; the first taker also writes slot-K.baseline there). When COMMAND ends, or this
// process gets SIGINT, SIGTERM or SIGHUP (passed on to COMMAND), the servers are stopped by
// their PIDs (SIGTERM, SIGKILL after a bound), the folder is removed, and the status is
// COMMAND's (128 + its signal when killed). A server that does not give its display within a
// bound is left out, with a line on standard error; with no slot at all, COMMAND still runs
// and each test process starts a server of its own.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int maxServers = 64;
constexpr int startMs = 30000;  // what the harness waits for its own server
constexpr int stopMs = 5000;    // a server stuck in its shutdown is then killed

struct Server {
    pid_t pid = -1;
    int fd = -1;  // the read end of its -displayfd pipe, until it has given its display
    std::string display;
};

volatile sig_atomic_t pending = 0;

void Note(int sig)
{
    pending = sig;
}

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Server Launch()
{
    Server s;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return s;
    const pid_t parent = getpid();
    s.pid = fork();
    if (s.pid == 0) {
        // A server outlives no tool: killed by SIGKILL, this process still takes its servers.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        fcntl(ends[1], F_SETFD, 0);  // its own pipe alone stays open across exec
        const std::string fd = std::to_string(ends[1]);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[1]);
    if (s.pid < 0)
        close(ends[0]);
    else
        s.fd = ends[0];
    return s;
}

// Stops the servers by their PIDs: SIGTERM to all, then SIGKILL to those still there after stopMs.
void Stop(std::vector<Server>& servers)
{
    for (const Server& s : servers)
        if (s.pid > 0)
            kill(s.pid, SIGTERM);
    const int64_t deadline = NowMs() + stopMs;
    for (Server& s : servers) {
        while (s.pid > 0) {
            const pid_t r = waitpid(s.pid, nullptr, WNOHANG);
            if (r == s.pid || (r < 0 && errno != EINTR))
                s.pid = -1;
            else if (NowMs() > deadline) {
                kill(s.pid, SIGKILL);
                waitpid(s.pid, nullptr, 0);
                s.pid = -1;
            } else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (s.fd >= 0)
            close(s.fd);
        s.fd = -1;
    }
}

// The folder holds only the plain files written by this tool and by the test processes.
void RemoveFolder(const std::string& dir)
{
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        if (DIR* d = fdopendir(fd)) {
            std::vector<std::string> names;
            while (const dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    names.push_back(e->d_name);
            for (const std::string& n : names)
                unlinkat(dirfd(d), n.c_str(), 0);
            closedir(d);
        } else
            close(fd);
    }
    rmdir(dir.c_str());
}

bool WriteFile(const std::string& path, const std::string& text)
{
    const std::string partial = path + ".new";
    const int fd = open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written && rename(partial.c_str(), path.c_str()) == 0;
}

int Usage(const char* why)
{
    std::fprintf(stderr, "xservers: %s\nusage: xservers N -- COMMAND [ARGUMENT]...\n", why);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || std::strcmp(argv[2], "--") != 0)
        return Usage("a number of servers, --, and a command");
    char* end = nullptr;
    const long n = std::strtol(argv[1], &end, 10);
    if (end == argv[1] || *end != 0 || n < 0 || n > maxServers)
        return Usage("the number of servers must lie between 0 and 64");

    // Signals are noted from here on and acted upon between the steps, never inside one.
    struct sigaction a {};
    a.sa_handler = Note;
    sigemptyset(&a.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &a, nullptr);

    char pattern[] = "/tmp/gx42-xservers-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("xservers: mkdtemp");
        return 1;
    }
    const std::string dir = pattern;

    std::vector<Server> servers;
    for (long i = 0; i < n; i++) {
        Server s = Launch();
        if (s.pid > 0)
            servers.push_back(s);
        else
            std::fprintf(stderr, "xservers: cannot start Xvfb: %s\n", std::strerror(errno));
    }
    // Each server writes its display number and a newline when it is ready.
    const int64_t deadline = NowMs() + startMs;
    for (;;) {
        std::vector<pollfd> waiting;
        for (const Server& s : servers)
            if (s.fd >= 0)
                waiting.push_back({s.fd, POLLIN, 0});
        const int64_t left = deadline - NowMs();
        if (waiting.empty() || left <= 0 || pending)
            break;
        if (poll(waiting.data(), waiting.size(), static_cast<int>(left)) < 0 && errno != EINTR)
            break;
        for (const pollfd& p : waiting) {
            if (p.revents == 0)
                continue;
            for (Server& s : servers) {
                if (s.fd != p.fd)
                    continue;
                char c;
                const ssize_t r = read(s.fd, &c, 1);
                if (r == 1 && c != '\n' && s.display.size() < 8)
                    s.display += c;
                else if (r != 1 || c == '\n') {
                    close(s.fd);
                    s.fd = -1;
                    if (r != 1)
                        s.display.clear();  // ended before it gave a whole line
                }
            }
        }
    }
    // Those that gave no display are left out, and stopped.
    std::vector<Server> ready, failed;
    for (Server& s : servers) {
        if (s.fd < 0 && !s.display.empty())
            ready.push_back(s);
        else {
            if (!pending)
                std::fprintf(stderr, "xservers: Xvfb (PID %d) gave no display (it ended, or took over %d s): left out\n",
                             static_cast<int>(s.pid), startMs / 1000);
            failed.push_back(s);
        }
    }
    Stop(failed);
    servers = ready;
    bool written = true;
    for (size_t k = 0; k < servers.size() && written; k++) {
        const std::string slot = dir + "/slot-" + std::to_string(k);
        written = WriteFile(slot + ".lock", "") &&
                  WriteFile(slot, servers[k].display + " " + std::to_string(servers[k].pid) + "\n");
    }
    written = written && WriteFile(dir + "/slots", std::to_string(servers.size()) + "\n");
    if (!written) {
        std::fprintf(stderr, "xservers: cannot write the slots into %s\n", dir.c_str());
        Stop(servers);
        RemoveFolder(dir);
        return 1;
    }

    int status = 0;
    pid_t command = -1;
    if (!pending) {
        setenv("GX42_XSERVERS", dir.c_str(), 1);
        command = fork();
        if (command == 0) {
            struct sigaction d {};
            d.sa_handler = SIG_DFL;
            for (int sig : {SIGINT, SIGTERM, SIGHUP})
                sigaction(sig, &d, nullptr);
            execvp(argv[3], argv + 3);
            std::fprintf(stderr, "xservers: cannot run %s: %s\n", argv[3], std::strerror(errno));
            _exit(127);
        }
        if (command < 0) {
            std::perror("xservers: fork");
            status = 1;
        }
    }
    // A signal noted before COMMAND started ends the run with it; one noted after is passed on
    // (polled, so that none is missed between a check and a wait).
    int passed = 0;
    while (command > 0) {
        if (pending && pending != passed) {
            passed = pending;
            kill(command, passed);
        }
        int ws;
        const pid_t r = waitpid(command, &ws, WNOHANG);
        if (r == command) {
            status = WIFSIGNALED(ws) ? 128 + WTERMSIG(ws) : WEXITSTATUS(ws);
            break;
        }
        if (r < 0 && errno != EINTR) {
            status = 1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (command <= 0 && pending)
        status = 128 + pending;
    Stop(servers);
    RemoveFolder(dir);
    return status;
}
