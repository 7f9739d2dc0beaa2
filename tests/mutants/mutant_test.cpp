// Each planted fault of faults.txt, checked the way scripts/check checks someone else's
// programs: the suite's black-box test programs (the tests labelled "programs") run with
// GX42_PROGRAMS naming a folder that holds the faulty build of the exercises the fault
// touches and the project's own build of the others, and GX42_ONLY naming those exercises.
// The tests run are those scripts/check runs for those exercises. The fault must fail some
// check of each behaviour the table names for it, at its level, and pass every check of any
// other behaviour or level of those exercises; a fault whose entry names no behaviour is one
// the table says cannot be seen from outside, and must fail none. Each test program that holds
// some of those tests runs once for all of them, and again test by test only if it ends
// without their results.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "english.h"
#include "faults.h"
#include "record.h"
#include "text.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

using text::ReadFile;

const std::vector<mutants::Fault>& Table()
{
    static const std::vector<mutants::Fault> faults = [] {
        std::string error;
        auto f = mutants::ReadFaults(GX42_FAULTS, &error);
        if (f.empty())
            std::fprintf(stderr, "mutant_test: %s\n", error.c_str());
        return f;
    }();
    return faults;
}

// Runs argv with the environment plus `env`, output to `log`; kills it after `seconds`.
// Returns the exit status, 128 + the signal, or -1 when it was killed for its time.
int RunCommand(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
        const std::string& log, int seconds, const std::string& cwd = "")
{
    std::vector<std::string> vars;
    for (char** e = environ; *e; e++) {
        const std::string v = *e;
        const std::string key = v.substr(0, v.find('='));
        if (env.count(key) == 0 && key != "GX42_REPORT_DIR")
            vars.push_back(v);
    }
    for (const auto& [k, v] : env)
        vars.push_back(k + "=" + v);
    std::vector<char*> a, e;
    for (const auto& s : argv)
        a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const auto& s : vars)
        e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out, 1);
        dup2(out, 2);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        execve(a[0], a.data(), e.data());
        _exit(127);
    }
    if (pid < 0)
        return -2;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The tests labelled "programs" that check one of `exercises` (space-separated) or name no
// exercise, by test program in ctest's order, as scripts/check selects them (TestsOfExercises
// and ProgramsTests of scripts/lib.sh, which keep what each test checks for this build of the
// test programs). The others would only skip themselves as not selected, each in a process
// of its test program.
std::vector<std::pair<std::string, std::vector<std::string>>> SelectedTests(const std::string& exercises,
                                                                           const std::string& work)
{
    const std::string log = work + "/selected.tsv";
    const char* script = "source \"$1/scripts/lib.sh\" && ProgramsTests \"$2\" -R \"$(TestsOfExercises \"$2\" \"$3\")\"";
    RunCommand({"/bin/bash", "-c", script, "selected", GX42_SOURCE_DIR, GX42_BUILD_DIR, exercises}, {}, log, 300);
    std::vector<std::pair<std::string, std::vector<std::string>>> r;
    std::istringstream in(ReadFile(log));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string x; std::getline(fields, x, '\t');)
            f.push_back(x);
        if (f.size() != 5 || f[3].empty())
            continue;
        if (r.empty() || r.back().first != f[1])
            r.push_back({f[1], {}});
        r.back().second.push_back(f[3]);
    }
    return r;
}

// The line of a failure message that says what went wrong: the first, or for a failed
// predicate ("Value of: ...") the line with its explanation.
std::string FirstLine(const std::string& s)
{
    std::istringstream in(s);
    std::string first, line;
    std::getline(in, first);
    // GoogleTest may put the place of the failure first, "file.cpp:123".
    const size_t colon = first.rfind(':');
    if (colon != std::string::npos && colon + 1 < first.size() &&
        first.find_first_not_of("0123456789", colon + 1) == std::string::npos)
        std::getline(in, first);
    if (first.rfind("Value of:", 0) == 0)
        while (std::getline(in, line))
            if (line.find("Actual:") != std::string::npos)
                return line.substr(line.find_first_not_of(' '));
    // "Expected equality of these values:" and the values, on one line.
    if (first.rfind("Expected equality", 0) == 0)
        for (int i = 0; i < 4 && std::getline(in, line); i++)
            if (line.find_first_not_of(' ') != std::string::npos)
                first += " " + line.substr(line.find_first_not_of(' '));
    return first;
}

struct Outcome {
    std::string result;   // passed, failed, skipped
    std::string message;  // the first failure, or the skip's reason
    mutants::Blame blame;  // the level and behaviour the test recorded ("?" when it did not)
    std::string skip;      // a skipped test's reason: the message id of its record's skip row
};

// The message id of the skip row in the record of test `name` ("Suite.Name"), or "".
std::string SkipId(const std::string& report, std::string name)
{
    std::replace(name.begin(), name.end(), '/', '-');
    std::istringstream rows(text::ReadFile(report + "/records/" + name + "/" + record::skipFile, 1 << 16));
    std::string line;
    record::SkipRow r;
    return std::getline(rows, line) && record::SkipRow::Read(record::Fields(line), r) ? r.id : "";
}

// A property the test recorded: a child element in recent GoogleTest, an attribute in older.
std::string Property(const pugi::xml_node& c, const std::string& name)
{
    for (const pugi::xml_node p : c.child("properties").children("property"))
        if (name == p.attribute("name").value())
            return p.attribute("value").value();
    const std::string a = c.attribute(name.c_str()).value();
    return a.empty() ? "?" : a;
}

// The tests of a GoogleTest XML file, by full name ("Suite.Name"); none when the file is
// missing or cut short.
std::map<std::string, Outcome> ReadXml(const std::string& path)
{
    std::map<std::string, Outcome> r;
    pugi::xml_document doc;
    if (!doc.load_file(path.c_str()))
        return r;
    for (const pugi::xpath_node& s : doc.select_nodes("//testsuite"))
        for (const pugi::xml_node c : s.node().children("testcase")) {
            Outcome o;
            o.blame = {Property(c, "level"), Property(c, "behaviour")};
            o.result = std::string(c.attribute("result").value()) == "skipped" ||
                               std::string(c.attribute("status").value()) == "notrun"
                           ? "skipped"
                           : "passed";
            if (const pugi::xml_node f = c.child("failure")) {
                o.result = "failed";
                o.message = FirstLine(f.attribute("message").value());
            } else if (const pugi::xml_node k = c.child("skipped")) {
                o.result = "skipped";
                o.message = FirstLine(k.attribute("message").value());
            }
            r[std::string(s.node().attribute("name").value()) + "." + c.attribute("name").value()] = o;
        }
    return r;
}

// The tests `names` of one test program, run once in one process; if it ends without their
// results (a test crashed it), run again test by test, a test whose process gives no result
// failing.
std::map<std::string, Outcome> RunTestProgram(const std::string& program, const std::vector<std::string>& names,
                                              const std::map<std::string, std::string>& env, const std::string& work)
{
    const std::string base = fs::path(program).filename().string();
    const std::string xml = work + "/" + base + ".xml", log = work + "/" + base + ".log";
    std::string filter;
    for (const std::string& n : names)
        filter += (filter.empty() ? "" : ":") + n;
    const int status = RunCommand({program, "--gtest_filter=" + filter, "--gtest_output=xml:" + xml}, env, log, 1500);
    std::map<std::string, Outcome> got = ReadXml(xml);
    if (!got.empty())
        return got;
    std::printf("%s ended with status %d and no results; running its tests one at a time\n", base.c_str(), status);
    for (const std::string& t : names) {
        const std::string one = work + "/" + base + "-one.xml";
        std::remove(one.c_str());
        const int s = RunCommand({program, "--gtest_filter=" + t, "--gtest_output=xml:" + one}, env,
                                 work + "/" + base + "-one.log", 600);
        auto r = ReadXml(one);
        if (r.count(t))
            got[t] = r[t];
        else
            got[t] = {"failed", "the test process ended with status " + std::to_string(s) + " and no result", {"?", "?"}, ""};
    }
    return got;
}

std::string Name(const ::testing::TestParamInfo<mutants::Fault>& i)
{
    std::string n = i.param.id;
    for (char& c : n)
        if (c == '-')
            c = '_';
    return n;
}

class PlantedFault : public ::testing::TestWithParam<mutants::Fault> {};

}  // namespace

namespace mutants {

void PrintTo(const Fault& f, std::ostream* os)
{
    *os << f.id;
}

}  // namespace mutants

namespace {

// The failures as scripts/check's report says them, in French: each in a sentence of its
// own (not the fallback of a check said in no words), and no English word outside the
// quotes of what a program printed. ctest's file, which the report reads, is made from the
// outcomes. About 0.2 s.
void ExpectSaidInFrench(const mutants::Fault& f, const std::map<std::string, Outcome>& outcomes, size_t failedChecks,
                        const std::string& work, const std::string& only)
{
    const std::string report = work + "/report";
    pugi::xml_document junit;
    pugi::xml_node suite = junit.append_child("testsuite");
    for (const auto& [name, o] : outcomes) {
        pugi::xml_node c = suite.append_child("testcase");
        c.append_attribute("name") = name.c_str();
        c.append_attribute("status") = o.result == "failed" ? "fail" : o.result == "passed" ? "run" : "notrun";
        c.append_attribute("time") = "0";
    }
    junit.save_file((report + "/junit.xml").c_str());
    const int status = RunCommand({GX42_CHECKREPORT, "--report", report, "--gtest", work, "--selected", only, "--lang", "fr"},
                                  {}, work + "/checkreport.log", 120);
    EXPECT_EQ(status, failedChecks == 0 ? 0 : 1) << "checkreport: " << ReadFile(work + "/checkreport.log");
    std::istringstream tsv(ReadFile(report + "/results.tsv"));
    std::string line;
    std::getline(tsv, line);
    int said = 0;
    while (std::getline(tsv, line)) {
        std::vector<std::string> row;
        std::istringstream fields(line);
        for (std::string x; std::getline(fields, x, '\t');)
            row.push_back(x);
        if (row.size() < 7 || row[4] != "failed")
            continue;
        said++;
        EXPECT_TRUE(!row[6].empty() && row[6] != "check.plain")
            << "fault " << f.id << ": " << row[3] << " is said in no sentence of its own: " << row[5];
        const std::vector<std::string> english = harness::EnglishWords(row[5]);
        EXPECT_TRUE(english.empty()) << "fault " << f.id << ": " << row[3] << " is said with English words ("
                                     << english.front() << "...) in French: " << row[5];
    }
    EXPECT_EQ(said, static_cast<int>(failedChecks)) << "the report does not list every failed check";
}

}  // namespace

TEST_P(PlantedFault, FailsItsBehavioursAndNoOther)
{
    const mutants::Fault& f = GetParam();
    char pattern[] = "/tmp/gx42-mutant-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string work = pattern;
    const bool keep = std::getenv("GX42_KEEP") != nullptr;

    // The folder checked: the faulty programs, and the project's own build of the others.
    const std::string programs = work + "/programs";
    fs::create_directories(programs);
    std::string only;
    for (int n = 1; n <= 9; n++) {
        const std::string e = "exo" + std::to_string(n);
        const bool faulty = std::find(f.exercises.begin(), f.exercises.end(), e) != f.exercises.end();
        const std::string target = faulty ? std::string(GX42_MUTANTS_DIR) + "/" + f.id + "/programs/" + e
                                          : std::string(GX42_BUILD_DIR) + "/" + e + "/" + e;
        ASSERT_TRUE(fs::exists(target)) << "set-up: no program " << target;
        fs::create_symlink(target, programs + "/" + e);
        if (faulty)
            only += (only.empty() ? "" : ",") + e;
    }
    // The records of scripts/check's report, for the fault's failures to be read as a user
    // reads them (below).
    const std::string report = work + "/report";
    fs::create_directories(report);
    const std::map<std::string, std::string> env = {{"GX42_PROGRAMS", programs}, {"GX42_ONLY", only}, {"GX42_REPORT_DIR", report}};

    std::string exercises = only;
    std::replace(exercises.begin(), exercises.end(), ',', ' ');
    const auto tests = SelectedTests(exercises, work);
    ASSERT_FALSE(tests.empty()) << "set-up: no test labelled programs in " << GX42_BUILD_DIR << " checks " << only
                                << ": " << ReadFile(work + "/selected.tsv");
    std::map<std::string, Outcome> outcomes;
    for (const auto& [program, names] : tests)
        for (auto& [name, o] : RunTestProgram(program, names, env, work))
            outcomes[name] = o;

    // Why each skipped test did not run, from the skip row of its record.
    for (auto& [name, o] : outcomes)
        if (o.result == "skipped")
            o.skip = SkipId(report, name);
    // The tests of the fault's exercises, and what the fault did to them.
    std::vector<std::string> failed, passed, skipped;
    for (const auto& [name, o] : outcomes) {
        if (o.result == "skipped" && o.skip == record::unselectedId)
            continue;
        if (o.result == "failed")
            failed.push_back(name);
        else if (o.result == "passed")
            passed.push_back(name);
        else
            skipped.push_back(name);
    }
    std::printf("fault %s (%s) in %s: \"%s\" -> \"%s\"\n", f.id.c_str(), f.behaviour.c_str(), f.file.c_str(),
                f.original.c_str(), f.replacement.c_str());
    std::printf("checks of %s: %zu failed, %zu passed, %zu skipped\n", only.c_str(), failed.size(), passed.size(),
                skipped.size());
    for (const std::string& n : failed)
        std::printf("  failed   %s (%s %s): %s\n", n.c_str(), outcomes[n].blame.level.c_str(),
                    outcomes[n].blame.behaviour.c_str(), outcomes[n].message.c_str());
    for (const std::string& n : skipped)
        std::printf("  skipped  %s: %s\n", n.c_str(), outcomes[n].message.c_str());
    if (!f.reason.empty())
        std::printf("note: %s\n", f.reason.c_str());

    ASSERT_FALSE(passed.empty() && failed.empty()) << "set-up: no check of " << only << " ran";
    for (const std::string& n : skipped) {
        EXPECT_FALSE(outcomes[n].skip.empty()) << "set-up: " << n << " skipped with no reason in its record: "
                                               << outcomes[n].message;
        EXPECT_NE(outcomes[n].skip, record::missingId) << "set-up: " << n << " found no program: " << outcomes[n].message;
    }
    // The fault must fail some check of each behaviour it names, at its level, and no check of
    // any other: a check counts for the behaviour it records, whatever its name.
    for (const std::string& n : failed) {
        const mutants::Blame& b = outcomes[n].blame;
        EXPECT_TRUE(std::find(f.fails.begin(), f.fails.end(), b) != f.fails.end())
            << "fault " << f.id << " also fails " << n << ", a check of " << b.level << " \"" << b.behaviour
            << "\", which the table does not name: " << outcomes[n].message;
    }
    for (const mutants::Blame& b : f.fails) {
        bool hit = false;
        for (const std::string& n : failed)
            hit = hit || outcomes[n].blame == b;
        EXPECT_TRUE(hit) << "fault " << f.id << " goes unnoticed by the " << b.level << " checks of \""
                         << b.behaviour << "\"";
    }
    ExpectSaidInFrench(f, outcomes, failed.size(), work, only);
    if (!keep && !HasFailure()) {
        std::error_code e;
        fs::remove_all(work, e);
    } else {
        std::printf("logs kept in %s\n", work.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, PlantedFault, ::testing::ValuesIn(Table()), Name);
