// The rows that failures leave in a test's record (tests/harness/findings.cpp), the report's
// only source for its sentences: each failed check of the harness writes one with the values it
// compared, the name of the program's value, the relation, the note and the places, and
// GoogleTest's own message is what EXPECT_EQ and the others write; a failure no check of the
// harness made still becomes a row, read from the record a run of this program writes. A test
// that does not run leaves a skip row, which is what the report reads.
// Cost: a few milliseconds, two runs of this program (no X server, no exercise) and one of
// checkreport.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "harness.h"
#include "internal.h"
#include "record.h"
#include "text.h"

using namespace harness;

namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

// Whether every value of `want` is in `row` with that value.
::testing::AssertionResult Has(const record::FindingRow& row, const Values& want)
{
    for (const auto& [k, v] : want)
        if (row.Get(k) != v)
            return ::testing::AssertionFailure() << k << " is \"" << row.Get(k) << "\", not \"" << v << "\"";
    return ::testing::AssertionSuccess();
}

Named<double> pz{5.25, "pz"}, px{0.3, "px"};

}  // namespace

// Each kind of check, failed once: the row it adds and a line of GoogleTest's message.
TEST(Findings, EachFailedCheckIsARowWithWhatItCompared)
{
    GX42_OWN_CODE(Drawn, "pointer", "exo5");
    Result r;
    r.status = 3;
    const std::string text = "a\nb";
    int evaluated = 0;
    auto Count = [&evaluated] { return ++evaluated; };
    const struct {
        const char* what;
        std::function<void()> check;
        const char* gtest;  // in GoogleTest's message
        Values row;
    } cases[] = {
        {"a Named value and a phrase", [] { GX42_EXPECT_EQ(pz, 5) << Phrase("asks.eye-no-turn"); }, "Which is: 5.25",
         {{"prog", "5.25"}, {"lab", "5"}, {"name", "pz"}, {"relation", ""}, {"note", Phrase("asks.eye-no-turn")}}},
        {"an exit status", [&r] { GX42_EXPECT_GT(r.status, 5) << "x"; }, "Expected: (r.status) > (5), actual: 3 vs 5",
         {{"prog", "3"}, {"lab", "5"}, {"name", "@name.status"}, {"relation", "@cmp.gt"}, {"note", "x"}}},
        {"two texts, as their bytes", [&text] { GX42_EXPECT_EQ(text, "a\nc"); }, "Which is: \"a\\nb\"",
         {{"prog", "a\nb"}, {"lab", "a\nc"}, {"text", "1"}, {"name", ""}}},
        {"a predicate's message after the note",
         [] { GX42_EXPECT_TRUE(::testing::AssertionFailure() << "why") << "said"; }, "Actual: false (why)",
         {{"note", "said: why"}, {"prog", ""}}},
        {"a float's rounding", [] { GX42_EXPECT_SAME_NUMBER(px, static_cast<double>(0.3f)); }, "Which is: 0.30000001",
         {{"prog", "0.3"}, {"lab", "0.30000001"}, {"name", "px"}, {"note", Phrase("type.double.then")}}},
        {"a tolerance", [] { GX42_EXPECT_NEAR(pz, 5, 0.1) << "near"; }, "which exceeds 0.1",
         {{"prog", "5.25"}, {"lab", "5"}, {"relation", "near"}, {"tolerance", "0.1"}, {"note", "near"}}},
        {"a failure with no condition", [] { GX42_ADD_FAILURE() << "first line\n\nsecond"; }, "Failed",
         {{"note", "first line second"}}},
    };
    for (const auto& c : cases) {
        const size_t before = Findings().size();
        EXPECT_NONFATAL_FAILURE(c.check(), c.gtest);
        ASSERT_EQ(Findings().size(), before + 1) << c.what;
        const record::FindingRow& row = Findings().back();
        EXPECT_EQ(row.id, record::checkId) << c.what;
        EXPECT_TRUE(Has(row, c.row)) << c.what;
        EXPECT_EQ(row.level, "drawn") << c.what;
        EXPECT_EQ(row.behaviour, "pointer") << c.what;
    }
    // The note is made only when the check fails; each argument is evaluated once.
    GX42_EXPECT_EQ(1, 1) << Count();
    EXPECT_NONFATAL_FAILURE(GX42_EXPECT_SAME_NUMBER(Count(), 0), "Which is: 1");
    EXPECT_EQ(evaluated, 1);
}

// The places of GX42_SCOPED_PLACE, innermost first, in the row and in GoogleTest's trace.
TEST(Findings, PlacesAreThoseInScope)
{
    GX42_SCOPED_PLACE(Phrase("where.frame", {{"n", "2"}}));
    {
        GX42_SCOPED_PLACE("inner");
        EXPECT_NONFATAL_FAILURE(GX42_EXPECT_EQ(1, 2), "inner");
        EXPECT_EQ(Findings().back().where, (std::vector<std::string>{"inner", Phrase("where.frame", {{"n", "2"}})}));
    }
    EXPECT_NONFATAL_FAILURE(GX42_EXPECT_EQ(1, 2), "frame");
    EXPECT_EQ(Findings().back().where, (std::vector<std::string>{Phrase("where.frame", {{"n", "2"}})}));
}

// Failures that no check of the harness made, run by the test below in a process of its own.
TEST(Findings, DISABLED_BareFailures)
{
    EXPECT_EQ(1, 2) << "bare";
    GX42_EXPECT_EQ(3, 4);
    detail::Fail(Phrase("session.ended", {{"program", "exo5"}, {"k", "2"}, {"how", "status 1"}}));
}

// Each failure a row, written as it happens: the bare check's with GoogleTest's message for the
// developers alone, the harness's exception with its message as the note.
TEST(Findings, FailuresNoCheckRecordedAreRowsToo)
{
    const std::string dir = MakeTempDir();
    const std::string command = "GX42_REPORT_DIR=" + dir + " /proc/" + std::to_string(getpid()) +
                                "/exe --gtest_also_run_disabled_tests --gtest_filter=Findings.DISABLED_BareFailures"
                                " >/dev/null 2>&1";
    ASSERT_NE(std::system(command.c_str()), 0);
    std::vector<record::FindingRow> rows;
    for (const std::string& line : text::Split(ReadFile(dir + "/records/Findings.DISABLED_BareFailures/" + record::findingFile), '\n'))
        if (record::FindingRow row; !line.empty() && record::FindingRow::Read(record::Fields(line), row))
            rows.push_back(row);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].values.empty());
    EXPECT_NE(rows[0].dev.find("bare"), std::string::npos) << rows[0].dev;
    EXPECT_TRUE(Has(rows[1], {{"prog", "3"}, {"lab", "4"}}));
    EXPECT_TRUE(Has(rows[2], {{"note", Phrase("session.ended", {{"program", "exo5"}, {"k", "2"}, {"how", "status 1"}})},
                              {"stopped", "1"}}));
    for (const record::FindingRow& row : rows)
        EXPECT_EQ(row.id, record::checkId);
}

// Tests that do not run, run by the test below in a process of its own, each skipped as the
// harness skips them: by Classify (with GX42_ONLY=exo1,exo5 and an empty GX42_PROGRAMS), by
// GX42_SKIP, and one whose skip row and GoogleTest's message disagree.
TEST(Skips, DISABLED_Unselected) { GX42_CHECKS(Seen, "window", "exo4"); }
TEST(Skips, DISABLED_Missing) { GX42_CHECKS(Seen, "window", "exo1"); }
TEST(Skips, DISABLED_OwnBuild) { GX42_CHECKS(Seen, "input storm", "exo5_sanitized"); }
TEST(Skips, DISABLED_OwnSources) { GX42_OWN_CODE(Drawn, "pointer", "exo5"); }
TEST(Skips, DISABLED_ItsOwnReason) { GX42_SKIP("skip.needs-heading", {{"theta", "3"}}); }
TEST(Skips, DISABLED_RowAndTextDisagree)
{
    Skipping(record::missingId, {{"program", "exo3"}, {"folder", "/nowhere"}});
    GTEST_SKIP() << "not selected: exo4";
}

// Why a test did not run travels as its record's skip row, which the report reads: its result
// (not selected, missing, skipped) and its sentence come from the row's id and values, never
// from GoogleTest's message, which is said as it is only for a test with no record at all.
// Cost: one run of this program (no X server, no exercise) and one of checkreport, well under
// a second.
TEST(Skips, TheReportReadsTheSkipRow)
{
    const std::string dir = MakeTempDir(), programs = MakeTempDir();
    const std::string command = "GX42_REPORT_DIR=" + dir + " GX42_ONLY=exo1,exo5 GX42_PROGRAMS=" + programs +
                                " /proc/" + std::to_string(getpid()) +
                                "/exe --gtest_also_run_disabled_tests --gtest_filter='Skips.DISABLED_*' >/dev/null 2>&1";
    GX42_ASSERT_EQ(std::system(command.c_str()), 0);
    const struct {
        const char* test;
        record::SkipRow row;
        std::string result;   // in results.tsv ("": not listed)
        std::string message;  // in results.tsv, in English
        bool classified;      // by Classify, whose test row the record has
    } cases[] = {
        {"Unselected", {"skip.unselected", {{"exercise", "exo4"}}}, "", "", true},
        {"Missing", {"skip.missing", {{"program", "exo1"}, {"folder", programs}}}, "missing",
         "missing program: exo1 is not in " + programs, true},
        {"OwnBuild", {"skip.own-build", {{"program", "exo5_sanitized"}}}, "skipped",
         "needs the project's own build: exo5_sanitized is made from the project's sources", true},
        {"OwnSources", {"skip.own-sources", {}}, "skipped", "needs the project's own sources: it tests their routines directly",
         true},
        {"ItsOwnReason", {"skip.needs-heading", {{"theta", "3"}}}, "skipped",
         "needs the pointer to turn the heading to 90 degrees; it turned it to 3 (see the pointer's checks)", false},
        {"RowAndTextDisagree", {"skip.missing", {{"program", "exo3"}, {"folder", "/nowhere"}}}, "missing",
         "missing program: exo3 is not in /nowhere", false},
    };
    // ctest's results: the tests above, and one that left nothing but its console output.
    std::string junit = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuite name=\"x\" tests=\"7\">\n";
    for (const auto& c : cases)
        junit += "<testcase name=\"Skips.DISABLED_" + std::string(c.test) + "\" classname=\"x\" time=\"0.1\" status=\"notrun\"/>\n";
    junit += "<testcase name=\"Skips.Unrecorded\" classname=\"x\" time=\"0.1\" status=\"notrun\"><system-out>"
             "x.cpp:1: Skipped\nmissing program: exo3 is not in /x\n\n[  SKIPPED ] Skips.Unrecorded</system-out></testcase>\n"
             "</testsuite>\n";
    WriteFile(dir + "/junit.xml", junit);
    const std::string report = std::string(GX42_CHECKREPORT) + " --report " + dir +
                               " --selected exo1,exo5 --lang en >/dev/null 2>&1";
    GX42_EXPECT_EQ(std::system(report.c_str()) & 0xff, 0) << "checkreport did not end normally";
    std::map<std::string, std::vector<std::string>> rows;
    for (const std::string& line : text::Split(ReadFile(dir + "/results.tsv"), '\n'))
        if (const std::vector<std::string> f = text::Split(line, '\t'); f.size() >= 7)
            rows[f[3]] = f;
    for (const auto& c : cases) {
        GX42_SCOPED_PLACE(c.test);
        const std::string name = std::string("Skips.DISABLED_") + c.test;
        record::SkipRow row;
        const std::string file = ReadFile(dir + "/records/" + name + "/" + record::skipFile);
        GX42_EXPECT_TRUE(record::SkipRow::Read(record::Fields(file.substr(0, file.find('\n'))), row)) << "no skip row";
        GX42_EXPECT_EQ(row.id, c.row.id);
        GX42_EXPECT_TRUE(row.values == c.row.values) << row.Write();
        // A test not selected has a record of its own, its test row too.
        if (c.classified) {
            GX42_EXPECT_NE(ReadFile(dir + "/records/" + name + "/" + record::testFile).find("exercise\t"), std::string::npos);
        }
        const auto r = rows.find(name);
        if (c.result.empty()) {
            GX42_EXPECT_TRUE(r == rows.end()) << "listed in results.tsv";
            continue;
        }
        GX42_ASSERT_TRUE(r != rows.end()) << "not in results.tsv";
        GX42_EXPECT_EQ(r->second[4], c.result);
        GX42_EXPECT_EQ(r->second[6], c.row.id);
        GX42_EXPECT_EQ(r->second[5], c.message);
    }
    // No record: GoogleTest's message said as it is, a skip like any other.
    const auto r = rows.find("Skips.Unrecorded");
    GX42_ASSERT_TRUE(r != rows.end()) << "the test with no record is not in results.tsv";
    GX42_EXPECT_EQ(r->second[4], "skipped");
    GX42_EXPECT_EQ(r->second[5], "missing program: exo3 is not in /x");
    GX42_EXPECT_EQ(r->second[6], "skip.text");
}
