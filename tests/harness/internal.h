// What the harness's own files share and the tests do not see: the X server, the process's
// root, how programs are started and end, and the test's record as it is gathered.
#pragma once

#include "harness.h"
#include "record.h"

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace harness::detail {

[[noreturn]] void Fail(const std::string& what);
void Sleep(int ms);

// The suite's X server (started on first use) and the harness's own connection to it.
const std::string& DisplayName();
Display* X();
::testing::Environment* NewXvfbEnvironment();
::testing::Environment* NewPhasesEnvironment();
std::string WindowName(Window w);
// The viewable top-level windows whose name ends with `suffix`, bottom of the stack first.
std::vector<Window> WindowsNamed(const std::string& suffix);
void MovePointer(int x, int y);
// The memory the X server may hold for someone else's program, and the most it has held.
constexpr long xServerMiB = 256;
// Whether someone else's programs are checked, each run in the sandbox named by GX42_SANDBOX.
bool InSandbox();
long XServerPeakKiB();

// The folder that holds every temporary folder of the process.
const std::string& Root();
std::string PictureDir();

// How a program ended.
struct Ending {
    bool signalled = false;
    int code = 0;        // exit status or signal number
    bool hung = false;   // killed by the harness for taking too long
    bool frame = false;  // its first frame appeared (when watched)
    double seconds = 0;
    long peakKiB = 0;    // its largest resident size
    bool xServer = false;  // stopped for making the X server hold more than xServerMiB
    int ExitStatus() const { return signalled ? 128 + code : code; }
};

// Starts a program as `o` says, its output in o.dir; its process group's leader.
pid_t Start(const std::string& exe, const Options& o);
bool Reap(pid_t pid, Ending& e);
void KillGroup(pid_t pid, Ending& e);
int StartTimeout();
// Why the program shows no first frame even when started as most tests start it, or "" when it
// does: found out once for every test process and build of it (see processes.cpp).
std::string StartFailure(const std::string& name);
// A file's build, without reading it: its path, device, inode, size and time of change; "" when
// there is none.
std::string FileStamp(const std::string& path);
std::string Hex(size_t h);  // 16 hexadecimal digits, for a file name
// The folder of the harness's own files of a run in folder `dir` (RunFile's), made if need be.
std::string RunDir(const std::string& dir);

// A run with no input kept for the other test processes of one check (keptruns.cpp): made
// for the program `exe` run as `o` says, and for what the caller looks for in it (`also`, when
// the run's end depends on more than its options). Take gives the run another test kept (o.dir
// and its run files then hold what that run left, `e` how it ended; `extra` is given what the
// run's caller kept beside, and may refuse it), or false, and then the caller runs the program
// and Keep keeps it. The tests asking for the same run wait, from the making to the end, for
// the first.
class KeptRun {
public:
    KeptRun(const std::string& exe, const Options& o, int seconds, const std::string& also = "");
    ~KeptRun();
    KeptRun(const KeptRun&) = delete;
    KeptRun& operator=(const KeptRun&) = delete;
    bool Take(Ending& e, const std::function<bool(const std::string&)>& extra = nullptr);
    // Whether Keep would keep the run: false with no GX42_RUNS_DIR or a folder it cannot tell.
    bool Keeping() const { return !key_.empty(); }
    // `ours`: the test's own run, never given back to it; the start check's is not.
    void Keep(Ending e, const std::string& extra = "", bool ours = true);

private:
    const Options& o_;
    std::string key_, file_;
    int lock_ = -1;
};
// Waits up to `ms` for the child, killing it when time runs out. When `firstFrame` is given,
// a program that has not saved it within the start-up time is killed then.
Ending Await(pid_t pid, int ms, const std::string& firstFrame = "");
// The same, but returns as soon as `firstFrame` shows, the program still running (e.frame set,
// e.seconds so far, *running true); *running is false when it returns as Await does.
Ending AwaitFirstFrame(pid_t pid, int ms, const std::string& firstFrame, bool* running);
// The options of the traced run (TracedRun), beside fresh sample pictures, and its time limit.
Options TracedRunOptions(int listsBefore = 0);
constexpr int tracedRunSeconds = 120;
void RecordRun(const std::string& program, const Options& o, const Ending& e, bool watched, bool stopped = false);
// A session's run lasts from its start to its end.
void RecordSession(const std::string& program, const Options& o, std::chrono::steady_clock::time_point start,
                   Ending e, bool frame, bool stopped);
std::string HowItEnded(const Ending& e);
// What a program printed, for a failure message.
std::string Printed(const std::string& dir);

// The frame whose trace line is "grab K".
long GrabbedFrame(const std::vector<Call>& trace, int k);

// The running test's record: its runs (each with the folder of its output, read when the
// record is written) and its call lists around their first difference.
struct RunOf {
    record::RunRow row;
    std::string dir;
};
struct CallsOf {
    record::CallDiffRow diff;
    std::vector<record::CallRow> calls;
};
// What the finding rows of the running test take from the harness (findings.cpp): its
// classification, the subject of the check being made ("probe", "calls"), and the note of a
// failure the harness throws (Fail).
void Classified(const std::string& level, const std::string& behaviour);
void Subject(const char* what);
void Throwing(const std::string& note);

// Where the running test's time goes (records.cpp), in record::phases's order. A phase lasts
// from a Timed's making to its end, and the time of a phase opened within it counts for that
// one only; a Timed of the phase already open adds nothing. A clock read each end: the cost
// stays out of the figures.
enum class Phase { Process, XServer, StartCheck, RunKept, ProgramStart, ProgramRun, FrameWait, Input, Png, Trace, ProgramEnd,
                   Record, XServerStop, Rest };
class Timed {
public:
    explicit Timed(Phase p, bool counted = true);
    ~Timed();
    Timed(const Timed&) = delete;
    Timed& operator=(const Timed&) = delete;
    // The open span goes on as another phase (a program's start, once it shows a frame, goes on
    // as its run).
    void Switch(Phase p);

private:
    bool owner_ = false;
};
Phase CurrentPhase();
// After the process's last test, its X server's end, added to the last test's phases.
void PhasesAfterLastTest();

extern std::vector<ProbeRecord> probes;
extern std::vector<RunOf> runs;
extern std::vector<CallsOf> callRecords;
extern bool classified;
// The folder of scripts/check's report, or "" when no report is asked for.
std::string ReportDir();
std::string RecordDir(const ::testing::TestInfo& t);
// What a program printed, on one line of a TSV file: \n, \t, \\ and \xNN for other bytes.
using record::Escape;

}  // namespace harness::detail
