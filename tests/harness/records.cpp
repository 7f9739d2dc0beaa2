// What a test checks and what it saw, written for the report of scripts/check: the record of
// each test (its runs, probes and call differences) in the folder GX42_REPORT_DIR names.

#include "behaviours.h"
#include "internal.h"
#include "record.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace harness::detail {

std::vector<RunOf> runs;
std::vector<CallsOf> callRecords;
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
    std::ofstream images(dir + "/" + record::imageFile, std::ios::app);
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
    std::ofstream out(dir + "/" + record::probeFile, std::ios::app);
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
    std::ofstream calls(dir + "/" + record::callFile, std::ios::app);
    for (const CallsOf& c : callRecords) {
        calls << c.diff.Write();
        for (const record::CallRow& row : c.calls)
            calls << row.Write();
    }
    std::ofstream r(dir + "/" + record::runFile, std::ios::app);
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
        std::ofstream(dir + "/" + record::testFile) << record::TestRow{exercise, levelName, behaviour, needs, ownCode}.Write();
    }

    if (const char* dir = std::getenv("GX42_PROGRAMS"); dir != nullptr) {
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
    }
    // A program that never shows a frame fails the test of its start and is not run by the
    // others, which would each fail for that alone and hide what it is. The test of its start
    // waits for the answer too, so that its own run does not share the submission's limits
    // (its processes, in the sandbox) with the one that finds it out.
    if (!ownCode)
        for (const std::string& p : programs)
            if (ExerciseOf(p) == p)
                if (const std::string why = StartFailure(p); !why.empty() && behaviour != record::startBehaviour)
                    return std::string(record::notStarted) + why;
    return "";
}

void Install()
{
    ::testing::AddGlobalTestEnvironment(NewXvfbEnvironment());
    ::testing::UnitTest::GetInstance()->listeners().Append(new RecordListener);
}

}  // namespace harness
