// tools/testbatches on tests/testbatches/fixture.cpp's tests: each test's result and output are
// its own whatever the others of its process do, and the file is the JUnit file ctest writes.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Outcome {
    std::string status, output;
    double seconds = 0;
};

struct Batches {
    int status = -1;
    std::string said;  // standard output
    std::map<std::string, Outcome> tests;
    bool parsed = false;
};

// Runs the runner on the fixture's tests named, in this order, `batch` of them to a process.
Batches RunBatches(const std::vector<std::string>& names, int batch, const std::string& work)
{
    std::string list;
    int number = 1;
    for (const std::string& n : names)
        list += std::to_string(number++) + "\t" GX42_FIXTURE "\t" + work + "\tFixture." + n + "\tFixture." + n + "\n";
    std::ofstream(work + "/tests.tsv") << list;
    const std::string junit = work + "/junit.xml";
    const std::string command = std::string(GX42_TESTBATCHES) + " --jobs 2 --timeout 2 --batch " +
                                std::to_string(batch) + " --junit " + junit + " <" + work + "/tests.tsv >" +
                                work + "/out.txt 2>&1";
    Batches r;
    const int ws = std::system(command.c_str());
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    r.said = ReadFile(work + "/out.txt");
    pugi::xml_document doc;
    r.parsed = static_cast<bool>(doc.load_file(junit.c_str()));
    for (const pugi::xml_node c : doc.child("testsuite").children("testcase"))
        r.tests[c.attribute("name").value()] = {c.attribute("status").value(), c.child("system-out").text().get(),
                                                c.attribute("time").as_double()};
    return r;
}

class TestBatches : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/gx42-testbatches-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        work = pattern;
    }
    // The children that Fixture.KeepsItsOutputOpen left holding its output, ended.
    void TearDown() override
    {
        std::istringstream pids(ReadFile(work + "/fixture-child.pid"));
        for (int pid = 0; pids >> pid;)
            if (pid > 1 && ReadFile("/proc/" + std::to_string(pid) + "/cmdline").find("testbatches_fixture") != std::string::npos)
                kill(pid, SIGKILL);
        std::error_code e;
        fs::remove_all(work, e);
    }
    std::string work;
};

const std::vector<std::string> all = {"Passes", "Fails", "Skips", "Crashes", "Hangs", "PrintsBytes", "KeepsItsOutputOpen",
                                      "AfterTheOthers"};

const std::map<std::string, std::string> expected = {
    {"Passes", "run"},   {"Fails", "fail"},       {"Skips", "notrun"},             {"Crashes", "fail"},
    {"Hangs", "fail"},   {"PrintsBytes", "run"},  {"KeepsItsOutputOpen", "run"},   {"AfterTheOthers", "run"}};

}  // namespace

// All in one process, and each in its own (as ctest runs them): the same results, each test's
// output its own, a line each on standard output.
TEST_F(TestBatches, EachTestHasItsOwnResultWhateverItsProcessDoes)
{
    for (int batch : {8, 1}) {
        SCOPED_TRACE("batches of " + std::to_string(batch));
        const Batches r = RunBatches(all, batch, work);
        ASSERT_TRUE(r.parsed) << "the JUnit file is not XML: " << ReadFile(work + "/junit.xml");
        EXPECT_EQ(r.status, 8) << r.said;
        ASSERT_EQ(r.tests.size(), all.size()) << r.said;
        for (const auto& [name, status] : expected) {
            const Outcome& o = r.tests.at("Fixture." + name);
            EXPECT_EQ(o.status, status) << name << ": " << o.output;
            EXPECT_NE(o.output.find("marker of " + name + "\n"), std::string::npos) << name << ": " << o.output;
            for (const std::string& other : all) {
                if (other != name) {
                    EXPECT_EQ(o.output.find("marker of " + other + "\n"), std::string::npos)
                        << name << "'s output holds " << other << "'s: " << o.output;
                }
            }
            // The report reads the test's GoogleTest name there.
            EXPECT_NE(o.output.find("Note: Google Test filter = Fixture." + name + "\n"), std::string::npos)
                << name << ": " << o.output;
        }
        // Stopped at its time limit, and said so.
        EXPECT_GE(r.tests.at("Fixture.Hangs").seconds, 2.0);
        EXPECT_NE(r.said.find("Fixture.Hangs ....."), std::string::npos);
        EXPECT_TRUE(std::regex_search(r.said, std::regex(R"(Test +#5: Fixture\.Hangs \.+ +\*\*\*Timeout)"))) << r.said;
        EXPECT_TRUE(std::regex_search(r.said, std::regex(R"(Test +#2: Fixture\.Fails \.+ +\*\*\*Failed)"))) << r.said;
        EXPECT_TRUE(std::regex_search(r.said, std::regex(R"(Test +#3: Fixture\.Skips \.+ +\*\*\*Skipped)"))) << r.said;
        // One line a test ended, counted 1 to 8, whichever process ran it last.
        std::set<int> counts;
        std::set<std::string> named;
        std::istringstream lines(r.said);
        const std::regex line(R"(^ *([0-9]+)/8 Test +#[0-9]+: (\S+) )");
        for (std::string l; std::getline(lines, l);) {
            std::smatch m;
            if (std::regex_search(l, m, line)) {
                EXPECT_TRUE(counts.insert(std::stoi(m[1])).second) << "counted twice: " << l;
                EXPECT_TRUE(named.insert(m[2]).second) << "said twice: " << l;
            }
        }
        EXPECT_EQ(counts.size(), all.size()) << r.said;
        EXPECT_NE(r.said.find("programs    =  "), std::string::npos) << r.said;
        EXPECT_NE(r.said.find(" sec*proc (8 tests)"), std::string::npos) << r.said;
    }
}

// Two tests that end well in one process: each has its part of the output, which goes into the
// file as valid UTF-8 text and escaped markup.
TEST_F(TestBatches, OutputIsEachTestsOwnAndWrittenAsText)
{
    const Batches r = RunBatches({"PrintsBytes", "Passes"}, 8, work);
    ASSERT_TRUE(r.parsed);
    EXPECT_EQ(r.tests.at("Fixture.PrintsBytes").output.find("marker of Passes"), std::string::npos)
        << r.tests.at("Fixture.PrintsBytes").output;
    EXPECT_EQ(r.tests.at("Fixture.Passes").output.find("marker of PrintsBytes"), std::string::npos)
        << r.tests.at("Fixture.Passes").output;
    EXPECT_EQ(r.tests.at("Fixture.Passes").output.find("Running main()"), std::string::npos) << "run alone";
    const std::string& o = r.tests.at("Fixture.PrintsBytes").output;
    EXPECT_NE(o.find("\\xE9t\\xE9 <b>&\"\\x01 caf\xC3\xA9\n"), std::string::npos) << o;
    const std::string file = ReadFile(work + "/junit.xml");
    EXPECT_NE(file.find("\\xE9t\\xE9 &lt;b&gt;&amp;&quot;\\x01 caf\xC3\xA9"), std::string::npos);
    EXPECT_EQ(r.status, 0) << r.said;
}

// A test past its time in a process of several: it has timed out there, once; the others run
// again in processes of their own (their process wrote no GoogleTest file for the report).
TEST_F(TestBatches, ATestPastItsTimeEndsItsProcessAndTheRestRunAgain)
{
    const Batches r = RunBatches({"Passes", "Hangs", "AfterTheOthers"}, 8, work);
    ASSERT_TRUE(r.parsed) << r.said;
    EXPECT_EQ(r.tests.at("Fixture.Passes").status, "run");
    EXPECT_EQ(r.tests.at("Fixture.Hangs").status, "fail");
    EXPECT_GE(r.tests.at("Fixture.Hangs").seconds, 2.0);
    EXPECT_EQ(r.tests.at("Fixture.AfterTheOthers").status, "run");
    // A process of one test keeps all its output, which begins with GoogleTest's own main's
    // line; one of several, each test's part of it.
    EXPECT_EQ(r.tests.at("Fixture.Hangs").output.find("Running main()"), std::string::npos) << r.tests.at("Fixture.Hangs").output;
    for (const char* alone : {"Fixture.Passes", "Fixture.AfterTheOthers"})
        EXPECT_NE(r.tests.at(alone).output.find("Running main()"), std::string::npos) << alone << ": " << r.tests.at(alone).output;
    EXPECT_TRUE(std::regex_search(r.said, std::regex(R"(Test +#2: Fixture\.Hangs \.+ +\*\*\*Timeout)"))) << r.said;
}
