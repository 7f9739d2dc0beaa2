// Runs a program and writes to REPORT when its frames were saved and what the run cost, as
// seen from outside:
//   pid N             the program's process (written and flushed at once)
//   frame K SECONDS   each frame-K.png that appears in FOLDER (the frame grabber writes a frame
//                     whole, then renames it into place), seconds after the program's start
//   exit STATUS       its exit status (128 + N for signal N)
//   wall SECONDS      from its start to its end
//   maxrss KB         its peak resident memory (getrusage's ru_maxrss)
// The clock is CLOCK_MONOTONIC, read just before fork() and as each rename is reported.
//
//   timedrun REPORT FOLDER PROGRAM [ARGUMENT...]
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

volatile sig_atomic_t stop = 0;
FILE* report = nullptr;

void OnSignal(int)
{
    stop = 1;
}

double Since(const timespec& t0)
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec - t0.tv_sec) + (t.tv_nsec - t0.tv_nsec) * 1e-9;
}

// Reports every frame file in the events waiting on `fd`.
void Drain(int fd, const timespec& t0)
{
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return;
        const double t = Since(t0);
        for (ssize_t i = 0; i < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + i);
            unsigned long k;
            char tail[8];
            if (e->len > 0 && std::sscanf(e->name, "frame-%lu.%7s", &k, tail) == 2 &&
                std::strcmp(tail, "png") == 0)
                std::fprintf(report, "frame %lu %.6f\n", k, t);
            i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: timedrun REPORT FOLDER PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    report = std::fopen(argv[1], "we");  // not inherited by the program
    if (report == nullptr) {
        std::fprintf(stderr, "timedrun: cannot write %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, argv[2], IN_MOVED_TO) < 0) {
        std::fprintf(stderr, "timedrun: cannot watch %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    timespec t0;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("timedrun: fork");
        return 1;
    }
    if (pid == 0) {
        execvp(argv[3], argv + 3);
        std::fprintf(stderr, "timedrun: cannot run %s: %s\n", argv[3], std::strerror(errno));
        _exit(127);
    }
    // pidfd_open through syscall(): glibc 2.36 declares it without C linkage for C++.
    const int child = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (child < 0) {
        std::perror("timedrun: pidfd_open");
        kill(pid, SIGKILL);
        return 1;
    }
    std::fprintf(report, "pid %d\n", static_cast<int>(pid));
    std::fflush(report);

    pollfd fds[2] = {{watch, POLLIN, 0}, {child, POLLIN, 0}};
    bool killed = false;
    for (;;) {
        if (stop && !killed) {
            kill(pid, SIGTERM);
            killed = true;
        }
        fds[0].revents = fds[1].revents = 0;
        // A timeout, so that a signal arriving just before poll() is not missed for long.
        if (poll(fds, 2, 100) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN)
            Drain(watch, t0);
        if (fds[1].revents & POLLIN)
            break;
    }
    Drain(watch, t0);

    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    const double wall = Since(t0);
    std::fprintf(report, "exit %d\nwall %.6f\nmaxrss %ld\n",
                 WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), wall,
                 usage.ru_maxrss);
    return std::fclose(report) == 0 ? 0 : 1;
}
