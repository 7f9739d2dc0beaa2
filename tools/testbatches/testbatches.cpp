// testbatches: runs the tests of scripts/check several to a process of their test program, where
// ctest would start one process a test, and says each test's outcome as ctest does.
//
//   testbatches --jobs N --timeout SECONDS --junit FILE [--batch K] < TESTS
//
// TESTS has a line a test, tab-separated: ctest's number of it, its test program, the folder it
// runs in, its GoogleTest name and its ctest name, in ctest's order. The tests of one program
// are run K at a time (default 8) in one process (--gtest_filter), N processes at a time; a test
// whose process starts its tests costs about 10 ms of processor time less than one of its own
// (the program's loading, GoogleTest's and the harness's set-up, the process's end), and a
// check of nine programs runs about 360 of them.
//
// Each test still ends in a result of its own: a test that crashes its process, or runs more
// than SECONDS, ends that process (its group is killed). A test past its time has then timed out,
// as it would have alone; after a crash, every test of the process is run again in a process of
// its own, as ctest runs it, whose crash is that test's alone. The GoogleTest XML file that such a process wrote (GX42_REPORT_DIR/gtest/PROGRAM-PID.xml,
// tests/harness/main.cpp) is removed: its tests' results come from their own runs.
//
// On standard output, a line as ctest prints it for each test ended ("  3/361 Test  #12: NAME
// ....   Passed    0.17 sec"), the lines of one process once it has ended, then the label
// summary ("programs = S sec*proc (N tests)"). FILE gets the results as ctest's --output-junit
// writes them: a testcase a test, its status ("run", "fail" or "notrun" for a skip), its time
// and its part of the process's output (GoogleTest's note of its filter, then from its
// "[ RUN      ]" line to its end; a test run alone, all of it), at most 1 MiB, as valid UTF-8
// text (a byte that is not, or a control character, as \xNN). Exit status: 0 when no test failed, 8 when some did (as ctest), 2
// on a usage error.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "text.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t largestOutput = 1 << 20;  // of one test, in the JUnit file
constexpr size_t longestLine = 1 << 16;   // a longer line is taken in parts

struct Test {
    int number = 0;
    std::string program, dir, gtestName, ctestName;
    std::string status;  // "run", "fail", "notrun"; empty until it has ended
    std::string said;    // ctest's word for it: "Passed", "***Failed", "***Skipped", ...
    double seconds = 0;
    std::string output;
};

// A test's ending line, as GoogleTest prints it: "[       OK ] NAME (3 ms)", "[  FAILED  ] NAME,
// where GetParam() = 4 (3 ms)", "[  SKIPPED ] NAME (0 ms)".
struct Ending {
    const char* tag;
    const char* status;
    const char* said;
};
const Ending endings[] = {{"[       OK ] ", "run", "Passed"},
                          {"[  FAILED  ] ", "fail", "***Failed"},
                          {"[  SKIPPED ] ", "notrun", "***Skipped"}};
const char* const runTag = "[ RUN      ] ";

struct Running {
    pid_t pid = -1;
    int fd = -1;
    std::vector<size_t> tests;  // indices into the list
    std::map<std::string, size_t> byName;
    std::string partial;        // the line being read
    std::string all;            // the whole output, for a process of one test (bounded)
    long open = -1;             // the test being run (index into `tests`), or -1
    std::string slice;          // its output so far
    Clock::time_point since;    // its start, or the process's before the first
    Clock::time_point started;  // the process's
    std::vector<Test> ended;    // the results read, applied once the process ended well
    bool killed = false;
    bool exited = false;        // reaped, with wait status `ws`
    int ws = 0;
    Clock::time_point exitedAt;
};

// After its process has ended, what still holds its pipe (a process it started that kept it)
// gets this long before the pipe is closed.
constexpr double drainSeconds = 2;

[[noreturn]] void Usage(const std::string& why)
{
    std::fprintf(stderr, "testbatches: %s\nusage: testbatches --jobs N --timeout SECONDS --junit FILE [--batch K] < TESTS\n",
                 why.c_str());
    std::exit(2);
}

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

void Append(std::string& to, const std::string& what)
{
    if (to.size() < largestOutput)
        to += what.substr(0, largestOutput - to.size());
}

std::vector<Test> ReadTests(std::istream& in)
{
    std::vector<Test> tests;
    for (std::string line; std::getline(in, line);) {
        if (line.empty())
            continue;
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string x; std::getline(fields, x, '\t');)
            f.push_back(x);
        if (f.size() != 5 || f[1].empty() || f[3].empty() || f[4].empty())
            Usage("a line of the tests is not \"NUMBER PROGRAM FOLDER NAME CTEST-NAME\": " + line);
        Test t;
        t.number = std::atoi(f[0].c_str());
        t.program = f[1];
        t.dir = f[2];
        t.gtestName = f[3];
        t.ctestName = f[4];
        tests.push_back(t);
    }
    return tests;
}

// The batches: each program's tests K at a time, in their order; the programs' first batches
// first (the program with the most tests first), then their second ones, and so on, so that the
// processes running at one time are of several programs.
std::deque<std::vector<size_t>> Batches(const std::vector<Test>& tests, size_t k)
{
    std::vector<std::string> programs;
    std::map<std::string, std::vector<size_t>> of;
    for (size_t i = 0; i < tests.size(); i++) {
        if (!of.count(tests[i].program))
            programs.push_back(tests[i].program);
        of[tests[i].program].push_back(i);
    }
    std::stable_sort(programs.begin(), programs.end(),
                     [&](const std::string& a, const std::string& b) { return of[a].size() > of[b].size(); });
    std::deque<std::vector<size_t>> batches;
    for (size_t round = 0;; round++) {
        bool any = false;
        for (const std::string& p : programs) {
            const std::vector<size_t>& t = of[p];
            if (round * k >= t.size())
                continue;
            batches.emplace_back(t.begin() + round * k, t.begin() + std::min(t.size(), (round + 1) * k));
            any = true;
        }
        if (!any)
            return batches;
    }
}

Running Start(const std::vector<Test>& tests, const std::vector<size_t>& batch)
{
    Running r;
    r.tests = batch;
    std::string filter;
    for (size_t i : batch) {
        filter += (filter.empty() ? "" : ":") + tests[i].gtestName;
        r.byName[tests[i].gtestName] = i;
    }
    const Test& first = tests[batch.front()];
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        std::perror("testbatches: pipe");
        std::exit(1);
    }
    const std::string filterArgument = "--gtest_filter=" + filter;
    const pid_t parent = getpid();
    r.pid = fork();
    if (r.pid < 0) {
        std::perror("testbatches: fork");
        std::exit(1);
    }
    if (r.pid == 0) {
        // A group of its own, killed whole on a time-out; killed too if this process dies.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(ends[1], 1);
        dup2(ends[1], 2);
        if (!first.dir.empty() && chdir(first.dir.c_str()) != 0)
            _exit(127);
        char* argv[] = {const_cast<char*>(first.program.c_str()), const_cast<char*>(filterArgument.c_str()),
                        const_cast<char*>("--gtest_also_run_disabled_tests"), nullptr};
        execv(argv[0], argv);
        std::fprintf(stderr, "testbatches: cannot run %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    close(ends[1]);
    r.fd = ends[0];
    r.since = r.started = Clock::now();
    return r;
}

// One line of a process's output (without its newline).
void Line(Running& r, const std::vector<Test>& tests, const std::string& line)
{
    const std::string withNewline = line + "\n";
    if (r.tests.size() == 1)
        Append(r.all, withNewline);
    if (r.open < 0) {
        if (line.rfind(runTag, 0) == 0) {
            auto t = r.byName.find(line.substr(std::strlen(runTag)));
            if (t != r.byName.end()) {
                r.open = static_cast<long>(std::find(r.tests.begin(), r.tests.end(), t->second) - r.tests.begin());
                // As the test's own process would begin it: the report finds the test's
                // GoogleTest name there (a typed test's ctest name differs from it).
                r.slice = "Note: Google Test filter = " + line.substr(std::strlen(runTag)) + "\n" + withNewline;
                r.since = Clock::now();
            }
        }
        return;
    }
    Append(r.slice, withNewline);
    const Test& t = tests[r.tests[r.open]];
    for (const Ending& e : endings) {
        const size_t n = std::strlen(e.tag);
        if (line.compare(0, n, e.tag) != 0 || line.compare(n, t.gtestName.size(), t.gtestName) != 0)
            continue;
        const char next = line.size() > n + t.gtestName.size() ? line[n + t.gtestName.size()] : ' ';
        if (next != ' ' && next != ',')
            continue;
        Test done = t;
        done.status = e.status;
        done.said = e.said;
        done.seconds = Seconds(r.since, Clock::now());
        done.output = r.slice;
        r.ended.push_back(done);
        r.open = -1;
        r.since = Clock::now();
        return;
    }
}

void Read(Running& r, const std::vector<Test>& tests)
{
    char buffer[65536];
    const ssize_t n = read(r.fd, buffer, sizeof buffer);
    if (n <= 0) {
        close(r.fd);
        r.fd = -1;
        if (!r.partial.empty())
            Line(r, tests, r.partial);
        r.partial.clear();
        return;
    }
    for (ssize_t i = 0; i < n; i++) {
        if (buffer[i] == '\n') {
            Line(r, tests, r.partial);
            r.partial.clear();
        } else if (r.partial.size() >= longestLine) {
            Line(r, tests, r.partial);
            r.partial.assign(1, buffer[i]);
        } else {
            r.partial += buffer[i];
        }
    }
}

struct Totals {
    int done = 0;
    size_t all = 0;
    double seconds = 0;
};

void Say(Test& t, Totals& totals)
{
    totals.done++;
    totals.seconds += t.seconds;
    std::string name = t.ctestName + " ";
    const size_t width = std::max<size_t>(name.size() + 3, 60);
    name.append(width - name.size(), '.');
    char line[64];
    std::snprintf(line, sizeof line, "%8.2f sec", t.seconds);
    const std::string all = std::to_string(totals.all), number = std::to_string(t.number);
    const std::string pad(all.size() + 1 - std::min(all.size(), number.size()), ' ');
    std::printf("%*d/%s Test%s#%s: %s %11s %s\n", static_cast<int>(all.size()), totals.done, all.c_str(), pad.c_str(),
                number.c_str(), name.c_str(), t.said.c_str(), line);
    std::fflush(stdout);
}

// The GoogleTest file that the harness's main wrote for process `pid` of `program`.
void RemoveGtestFile(const std::string& program, pid_t pid)
{
    const char* report = std::getenv("GX42_REPORT_DIR");
    if (report == nullptr || *report == 0)
        return;
    const std::string base = program.substr(program.find_last_of('/') + 1);
    std::remove((std::string(report) + "/gtest/" + base + "-" + std::to_string(pid) + ".xml").c_str());
}

// A process has ended with wait status `ws`: its tests' results are kept, or its tests are run
// again one a process (added to the front of `queue`).
void Ended(Running& r, int ws, std::vector<Test>& tests, std::deque<std::vector<size_t>>& queue, Totals& totals)
{
    bool failed = false;
    for (const Test& t : r.ended)
        failed = failed || t.status == "fail";
    // GoogleTest ends with status 1 when a test failed, 0 otherwise: any other end is the
    // process's, which no test's result tells.
    const bool well = !r.killed && WIFEXITED(ws) && WEXITSTATUS(ws) == (failed ? 1 : 0) && r.ended.size() == r.tests.size();
    if (well) {
        for (Test& t : r.ended) {
            if (r.tests.size() == 1)
                t.output = r.all;  // alone, all of its process's output, as ctest keeps it
            tests[r.byName.at(t.gtestName)] = t;
            Say(t, totals);
        }
        return;
    }
    if (r.tests.size() > 1) {
        RemoveGtestFile(tests[r.tests.front()].program, r.pid);
        std::vector<size_t> again;
        for (size_t k = 0; k < r.tests.size(); k++) {
            Test& t = tests[r.tests[k]];
            if (r.killed && static_cast<long>(k) == r.open) {
                // Timed out: alone, it would have again.
                t.status = "fail";
                t.said = "***Timeout";
                t.seconds = Seconds(r.since, Clock::now());
                t.output = r.slice;
                Say(t, totals);
            } else {
                again.push_back(r.tests[k]);
            }
        }
        for (auto i = again.rbegin(); i != again.rend(); ++i)
            queue.push_front({*i});
        return;
    }
    // A test of its own: its process's end is its result, as ctest gives it.
    Test& t = tests[r.tests.front()];
    if (r.ended.size() == 1 && !r.killed) {
        t = r.ended.front();
        if (t.status != "fail" && !(WIFEXITED(ws) && WEXITSTATUS(ws) == 0)) {
            t.status = "fail";
            t.said = "***Failed";
        }
    } else {
        t.status = "fail";
        t.said = r.killed ? "***Timeout" : WIFSIGNALED(ws) ? "***Exception" : "***Failed";
        t.seconds = Seconds(r.open >= 0 ? r.since : r.started, Clock::now());
    }
    t.output = r.all;
    Say(t, totals);
}

void WriteJunit(const std::string& file, const std::vector<Test>& tests, double seconds)
{
    int failures = 0, skipped = 0;
    for (const Test& t : tests) {
        failures += t.status == "fail";
        skipped += t.status == "notrun";
    }
    char when[32] = "";
    const std::time_t now = std::time(nullptr);
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", std::localtime(&now));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuite name=\"(empty)\"\n\ttests=\"" << tests.size()
        << "\"\n\tfailures=\"" << failures << "\"\n\tdisabled=\"0\"\n\tskipped=\"" << skipped
        << "\"\n\thostname=\"\"\n\ttime=\"" << static_cast<long>(seconds) << "\"\n\ttimestamp=\"" << when << "\"\n\t>\n";
    for (const Test& t : tests) {
        const std::string name = text::Html(t.ctestName);
        out << "\t<testcase name=\"" << name << "\" classname=\"" << name << "\" time=\"" << t.seconds
            << "\" status=\"" << t.status << "\">\n";
        if (t.status == "fail")
            out << "\t\t<failure message=\"" << text::Html(t.said.substr(t.said.find_first_not_of('*'))) << "\"/>\n";
        else if (t.status == "notrun")
            out << "\t\t<skipped message=\"Skipped\"/>\n";
        out << "\t\t<system-out>" << text::Html(t.output) << "</system-out>\n\t</testcase>\n";
    }
    out << "</testsuite>\n";
    if (!out)
        std::fprintf(stderr, "testbatches: cannot write %s\n", file.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    long jobs = 0, batch = 8;
    double timeout = 0;
    std::string junit;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            Usage("no value for " + a);
        const char* v = argv[++i];
        if (a == "--jobs")
            jobs = std::atol(v);
        else if (a == "--timeout")
            timeout = std::atof(v);
        else if (a == "--junit")
            junit = v;
        else if (a == "--batch")
            batch = std::atol(v);
        else
            Usage("unknown option " + a);
    }
    if (jobs < 1 || timeout <= 0 || junit.empty() || batch < 1)
        Usage("--jobs, --timeout and --junit are needed");
    signal(SIGPIPE, SIG_IGN);

    const Clock::time_point began = Clock::now();
    std::vector<Test> tests = ReadTests(std::cin);
    std::deque<std::vector<size_t>> queue = Batches(tests, static_cast<size_t>(batch));
    Totals totals;
    totals.all = tests.size();
    std::vector<Running> running;
    while (!queue.empty() || !running.empty()) {
        while (!queue.empty() && running.size() < static_cast<size_t>(jobs)) {
            running.push_back(Start(tests, queue.front()));
            queue.pop_front();
        }
        // Read what the processes print until one ends; a test past its time is stopped.
        std::vector<pollfd> fds;
        double wait = 1;
        const Clock::time_point now = Clock::now();
        for (Running& r : running) {
            if (r.fd >= 0)
                fds.push_back({r.fd, POLLIN, 0});
            if (!r.killed)
                wait = std::min(wait, timeout - Seconds(r.since, now));
            // Its output has ended and its end not been seen yet, or the other way round.
            if (r.fd < 0 || r.exited)
                wait = std::min(wait, 0.005);
        }
        wait = std::max(wait, 0.0);
        poll(fds.data(), fds.size(), static_cast<int>(wait * 1000) + 1);
        for (const pollfd& p : fds)
            if (p.revents != 0)
                for (Running& r : running)
                    if (r.fd == p.fd)
                        Read(r, tests);
        for (size_t k = 0; k < running.size();) {
            Running& r = running[k];
            if (!r.exited && !r.killed && Seconds(r.since, Clock::now()) > timeout) {
                kill(-r.pid, SIGKILL);
                kill(r.pid, SIGKILL);
                r.killed = true;
            }
            if (!r.exited && waitpid(r.pid, &r.ws, WNOHANG) == r.pid) {
                r.exited = true;
                r.exitedAt = Clock::now();
            }
            if (r.exited && r.fd >= 0 && Seconds(r.exitedAt, Clock::now()) > drainSeconds) {
                close(r.fd);
                r.fd = -1;
            }
            if (r.exited && r.fd < 0) {
                Ended(r, r.ws, tests, queue, totals);
                running.erase(running.begin() + static_cast<long>(k));
                continue;
            }
            k++;
        }
    }
    const double seconds = Seconds(began, Clock::now());
    WriteJunit(junit, tests, seconds);
    int failed = 0;
    for (const Test& t : tests)
        failed += t.status == "fail";
    const int passed = static_cast<int>(tests.size()) - failed;
    std::printf("\n%d%% tests passed, %d tests failed out of %zu\n\nLabel Time Summary:\nprograms    = %8.2f sec*proc (%zu tests)\n\nTotal Test time (real) = %8.2f sec\n",
                tests.empty() ? 100 : passed * 100 / static_cast<int>(tests.size()), failed, tests.size(), totals.seconds,
                tests.size(), seconds);
    return failed == 0 ? 0 : 8;
}
