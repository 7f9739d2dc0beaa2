// What a test checks and what it saw, written for the report of scripts/check: the record of
// each test (its runs, probes and call differences) in the folder GX42_REPORT_DIR names.

#include "behaviours.h"
#include "internal.h"
#include "messages.h"
#include "record.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <ctime>

namespace harness::detail {

std::vector<RunOf> runs;
std::vector<CallsOf> callRecords;
bool classified = false;

// ---- Where the time goes -----------------------------------------------------------------

namespace {

using Clock = std::chrono::steady_clock;
static_assert(static_cast<size_t>(Phase::Rest) + 1 == record::phaseCount, "record::phases names every Phase");

struct Span {
    Phase phase;
    Clock::time_point start;
    double inner;  // the time of the spans opened within it
};
struct Spent {
    std::array<double, record::phaseCount> seconds{};
    std::array<long, record::phaseCount> counts{};
    std::vector<Span> open;
    Clock::time_point since;  // the start of what the next test's record accounts for
};

double Since(Clock::time_point t, Clock::time_point now)
{
    return std::chrono::duration<double>(now - t).count();
}

// The process's start, from the kernel's clock of it (in ticks of its boot-time clock): set
// before main, so that the rest of the process is timed from here.
Spent Started()
{
    Spent s;
    s.since = Clock::now();
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    char line[1024] = "";
    const bool read = f != nullptr && std::fgets(line, sizeof line, f) != nullptr;
    if (f != nullptr)
        std::fclose(f);
    const char* after = read ? std::strrchr(line, ')') : nullptr;
    timespec boot{};
    if (after == nullptr || clock_gettime(CLOCK_BOOTTIME, &boot) != 0)
        return s;
    // The fields after the command's name: the start is the 20th of them (22nd of all).
    std::istringstream fields(after + 1);
    std::string field;
    for (int i = 0; i < 20 && fields >> field; i++) {
    }
    const double started = std::atof(field.c_str()) / static_cast<double>(sysconf(_SC_CLK_TCK));
    const double now = static_cast<double>(boot.tv_sec) + static_cast<double>(boot.tv_nsec) / 1e9;
    if (started > 0 && now >= started) {
        s.seconds[static_cast<size_t>(Phase::Process)] = now - started;
        s.counts[static_cast<size_t>(Phase::Process)] = 1;
    }
    return s;
}

Spent spent = Started();

// The top span's time so far, given to its phase, and to its parent as time spent within.
void AddTop(Clock::time_point now)
{
    const Span& s = spent.open.back();
    const double d = Since(s.start, now);
    spent.seconds[static_cast<size_t>(s.phase)] += d - s.inner;
    if (spent.open.size() > 1)
        spent.open[spent.open.size() - 2].inner += d;
}

// The phases since the last test's record as rows, the rest being what no phase holds of the
// time since then; the account starts again.
std::string PhaseRows()
{
    const Clock::time_point now = Clock::now();
    std::string rows;
    double held = 0;
    for (size_t i = 0; i + 1 < record::phaseCount; i++) {
        held += i == static_cast<size_t>(Phase::Process) ? 0 : spent.seconds[i];
        rows += record::PhaseRow{record::phases[i], spent.counts[i], spent.seconds[i]}.Write();
    }
    const double rest = std::max(0.0, Since(spent.since, now) - held);
    rows += record::PhaseRow{record::phases[record::phaseCount - 1], 1, rest}.Write();
    spent.seconds = {};
    spent.counts = {};
    spent.since = now;
    return rows;
}

// The folder a test's phases go to: its record's, or GX42_PHASES_DIR's, or none.
std::string PhaseDir(const ::testing::TestInfo& t)
{
    if (!ReportDir().empty())
        return RecordDir(t);
    const char* d = std::getenv("GX42_PHASES_DIR");
    if (d == nullptr || *d == 0)
        return "";
    std::string id = std::string(t.test_suite_name()) + "." + t.name();
    std::replace(id.begin(), id.end(), '/', '-');
    return std::string(d) + "/" + id;
}

std::string lastPhaseDir;

void WritePhases(const ::testing::TestInfo& t)
{
    const std::string dir = PhaseDir(t);
    if (dir.empty())
        return;
    std::error_code e;
    std::filesystem::create_directories(dir, e);
    std::ofstream(dir + "/" + record::phaseFile, std::ios::app) << PhaseRows();
    lastPhaseDir = dir;
}

}  // namespace

Timed::Timed(Phase p, bool counted)
{
    if (!spent.open.empty() && spent.open.back().phase == p)
        return;
    owner_ = true;
    spent.counts[static_cast<size_t>(p)] += counted ? 1 : 0;
    spent.open.push_back({p, Clock::now(), 0});
}

Timed::~Timed()
{
    if (!owner_ || spent.open.empty())
        return;
    AddTop(Clock::now());
    spent.open.pop_back();
}

void Timed::Switch(Phase p)
{
    if (spent.open.empty() || spent.open.back().phase == p)
        return;
    const Clock::time_point now = Clock::now();
    AddTop(now);
    spent.counts[static_cast<size_t>(p)]++;
    spent.open.back() = {p, now, 0};
}

Phase CurrentPhase()
{
    return spent.open.empty() ? Phase::Rest : spent.open.back().phase;
}

void PhasesAfterLastTest()
{
    if (lastPhaseDir.empty())
        return;
    std::ofstream(lastPhaseDir + "/" + record::phaseFile, std::ios::app) << PhaseRows();
}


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
    Timed timed(Phase::Record);
    namespace fs = std::filesystem;
    const std::string dir = RecordDir(t);
    std::error_code e;
    fs::create_directories(dir, e);
    // The rows are this run's of the test alone: one run again alone, after its process ended
    // without its result (tools/testbatches), replaces what the first wrote, whose runs would
    // otherwise read as made twice.
    // The frames with a failed probe are copied, for the report to show them.
    std::map<std::string, std::string> copies;
    std::ofstream images(dir + "/" + record::imageFile);
    for (const ProbeRecord& p : probes) {
        if (p.passed || copies.count(p.image) || copies.size() >= 12)
            continue;
        const std::string name = std::to_string(copies.size() + 1) + "-" + fs::path(p.image).filename().string();
        copies[p.image] = name;
        WriteFile(dir + "/" + name, ReadFile(p.image));
        Image im;
        try {
            im = LoadPng(p.image);
        } catch (const std::exception&) {
            continue;
        }
        bool uniform = !im.rgb.empty();
        for (size_t i = 3; uniform && i < im.rgb.size(); i++)
            uniform = im.rgb[i] == im.rgb[i % 3];
        images << record::ImageRow{name, im.w, im.h, uniform ? Rgbs({{im.rgb[0], im.rgb[1], im.rgb[2]}}) : "", p.image}
                      .Write();
    }
    std::ofstream out(dir + "/" + record::probeFile);
    for (const ProbeRecord& p : probes) {
        const auto c = copies.find(p.image);
        std::string expected = Rgbs(p.expected);
        if (p.absent)
            expected = "none of " + expected;
        else if (p.expected.size() > 1)
            expected = "one of " + expected;
        out << record::ProbeRow{c != copies.end() ? c->second : fs::path(p.image).filename().string(),
                                p.x,
                                p.y,
                                expected,
                                p.observed.r < 0 ? std::string("outside") : Rgbs({p.observed}),
                                p.tolerance,
                                p.what,
                                p.passed,
                                p.radius}
                   .Write();
    }
    std::ofstream calls(dir + "/" + record::callFile);
    for (const CallsOf& c : callRecords) {
        calls << c.diff.Write();
        for (const record::CallRow& row : c.calls)
            calls << row.Write();
    }
    std::ofstream r(dir + "/" + record::runFile);
    for (const RunOf& run : runs) {
        record::RunRow row = run.row;
        const std::string so = ReadFile(RunFile(run.dir, "stdout")), se = ReadFile(RunFile(run.dir, "stderr"));
        row.outBytes = static_cast<long>(so.size());
        row.errBytes = static_cast<long>(se.size());
        row.out = so.substr(0, 400);
        row.err = se.substr(0, 400);
        r << row.Write();
    }
}

}  // namespace harness::detail

namespace harness {

std::string RecordFolder()
{
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    return detail::ReportDir().empty() || t == nullptr ? "" : detail::RecordDir(*t);
}

}  // namespace harness

namespace harness::detail {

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
        WritePhases(t);
    }
};

}  // namespace harness::detail

namespace harness {

using namespace detail;

// ---- What a test checks ------------------------------------------------------------------

std::string Classify(Level level, const std::string& behaviour, const std::vector<std::string>& programs,
                     bool ownCode)
{
    std::string exercise = programs.empty() ? "" : ExerciseOf(programs[0]);
    if (exercise.empty())
        exercise = "?";
    const std::string levelName = level == Level::Seen ? "seen" : "drawn";
    if (!behaviours::Known(behaviour))
        GX42_ADD_FAILURE() << "\"" << behaviour << "\" is not one of the behaviours of tests/harness/behaviours.h";
    ::testing::Test::RecordProperty("exercise", exercise);
    ::testing::Test::RecordProperty("level", levelName);
    ::testing::Test::RecordProperty("behaviour", behaviour);
    classified = true;
    Classified(levelName, behaviour);
    bool selected = true;
    if (const char* only = std::getenv("GX42_ONLY"); only != nullptr && *only != 0) {
        std::istringstream list(only);
        selected = false;
        for (std::string e; std::getline(list, e, ',');)
            selected = selected || e == exercise;
    }
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!ReportDir().empty() && t != nullptr) {
        // Written now, so that a test stopped by its time limit is still known; a test not
        // selected has its record too, which says why it did not run.
        const std::string dir = RecordDir(*t);
        std::error_code e;
        std::filesystem::create_directories(dir, e);
        std::string needs;
        for (const std::string& p : programs)
            needs += (needs.empty() ? "" : " ") + p;
        std::ofstream(dir + "/" + record::testFile) << record::TestRow{exercise, levelName, behaviour, needs, ownCode}.Write();
    } else if (selected && t != nullptr && !PhaseDir(*t).empty()) {
        // What the phases are of, for scripts/phase-times.
        const std::string dir = PhaseDir(*t);
        std::error_code e;
        std::filesystem::create_directories(dir, e);
        std::ofstream(dir + "/" + record::testFile) << record::TestRow{exercise, levelName, behaviour, "", ownCode}.Write();
    }
    if (!selected)
        return Skipping(record::unselectedId, {{"exercise", exercise}});

    if (const char* dir = std::getenv("GX42_PROGRAMS"); dir != nullptr) {
        if (ownCode)
            return Skipping("skip.own-sources");
        for (const std::string& p : programs)
            if (p.find("_sanitized") != std::string::npos)
                return Skipping("skip.own-build", {{"program", p}});
        for (const std::string& p : programs) {
            const std::string path = Program(p);
            struct stat st;
            if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0)
                return Skipping(record::missingId, {{"program", p}, {"folder", dir}});
        }
    }
    // A program that never shows a frame fails the test of its start and is not run by the
    // others, which would each fail for that alone and hide what it is. The test of its start
    // waits for the answer too, so that its own run does not share the submission's limits
    // (its processes, in the sandbox) with the one that finds it out.
    if (!ownCode)
        for (const std::string& p : programs)
            if (ExerciseOf(p) == p)
                if (const std::string why = StartFailure(p); !why.empty() && behaviour != record::startBehaviour)
                    return Skipping(record::notStartedId, {{"why", why}});
    return "";
}

std::string Skipping(const std::string& id, const std::vector<std::pair<std::string, std::string>>& values)
{
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!ReportDir().empty() && t != nullptr) {
        const std::string dir = RecordDir(*t);
        std::error_code e;
        std::filesystem::create_directories(dir, e);
        std::ofstream(dir + "/" + record::skipFile) << record::SkipRow{id, values}.Write();
    }
    return messages::Say(id, values, messages::Lang::En);
}

void Install()
{
    ::testing::AddGlobalTestEnvironment(NewPhasesEnvironment());
    ::testing::AddGlobalTestEnvironment(NewXvfbEnvironment());
    ::testing::UnitTest::GetInstance()->listeners().Append(new RecordListener);
}

}  // namespace harness
