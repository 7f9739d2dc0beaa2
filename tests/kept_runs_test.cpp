// Runs kept for the other tests of a check (tests/harness/keptruns.cpp): the same run asked
// for by two tests is made once and the second gets all of it; anything that could differ
// makes a run of its own. The program is a shell script that counts its starts in a file
// outside its folder, so no X server and no exercise is needed.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "text.h"

using namespace harness;

namespace {

const char* Env(const char* name)
{
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

// What a run gave its test, one line each: status, output, and the folder's files with their
// modes and contents, as the helper tests below write it to KEPT_OUT/NAME.
std::string Seen(const Result& r, const std::string& dir)
{
    std::string s = "status " + std::to_string(r.status) + "\nout " + r.out + "err " + r.err;
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        struct stat st;
        lstat(e.path().c_str(), &st);
        const std::string name = e.path().filename().string();
        files.push_back(name + " " + std::to_string(st.st_mode & 0777) + " " +
                        (name == "made.txt" ? ReadFile(e.path().string()) : std::to_string(st.st_size)));
    }
    std::sort(files.begin(), files.end());
    for (const std::string& f : files)
        s += "file " + f + "\n";
    return s;
}

// One run of the script KEPT_PROGRAM, beside the sample pictures and `extra` when given, asking
// for `frames` (which the script, run without the grabber, never draws).
void RunAndSay(const std::string& name, const std::string& extra = "",
               const std::vector<std::string>& frames = {"0", "300"})
{
    Options o = WithPictures();
    o.frames = frames;
    o.grab = false;
    o.display = false;
    o.env = {{"COUNT", Env("KEPT_COUNT")}, {"LEAVE", Env("KEPT_LEAVE")}};
    if (!extra.empty())
        WriteFile(o.dir + "/extra.txt", extra);
    const Result r = RunProgram(Env("KEPT_PROGRAM"), o, 20);
    WriteFile(std::string(Env("KEPT_OUT")) + "/" + name, Seen(r, o.dir));
}

}  // namespace

// The tests that ask for the runs, run by the test below in processes of their own.
TEST(KeptRuns, DISABLED_Run) { RunAndSay("Run"); }
TEST(KeptRuns, DISABLED_RunAlike) { RunAndSay("RunAlike"); }
TEST(KeptRuns, DISABLED_RunWithAnotherFile) { RunAndSay("RunWithAnotherFile", "other"); }
TEST(KeptRuns, DISABLED_RunFramesInAnotherOrder) { RunAndSay("RunFramesInAnotherOrder", "", {"300", "0"}); }
TEST(KeptRuns, DISABLED_RunOtherFrames) { RunAndSay("RunOtherFrames", "", {"0", "301"}); }
TEST(KeptRuns, DISABLED_RunTwice)
{
    RunAndSay("RunTwice-1");
    RunAndSay("RunTwice-2");
}

// Cost: a dozen runs of a shell script and of this program, well under a second.
TEST(KeptRuns, ARunAskedForAlikeIsMadeOnceAndTakenWhole)
{
    const std::string work = MakeTempDir(), program = work + "/program";
    // It prints, removes a file it was given, makes one with its own mode, and may leave a FIFO
    // or more files than are kept.
    WriteFile(program,
              "#!/bin/sh\n"
              "echo start >>\"$COUNT\"\n"
              "echo out; echo err >&2\n"
              "rm texture.jpg; echo made >made.txt; chmod 600 made.txt\n"
              "[ \"$LEAVE\" != fifo ] || mkfifo fifo\n"
              "[ \"$LEAVE\" != many ] || for i in $(seq 300); do : >many-$i; done\n"
              "exit 3\n");
    chmod(program.c_str(), 0755);
    const struct {
        const char* what;
        std::vector<std::string> processes;  // each a --gtest_filter, run one after the other
        bool kept;                           // GX42_RUNS_DIR set
        std::string leave;  // "fifo", "many" or ""
        int starts;
        std::vector<std::string> alike;  // the runs that must have given the same
    } cases[] = {
        {"two tests asking alike", {"Run", "RunAlike"}, true, "", 1, {"Run", "RunAlike"}},
        {"two tests in one process", {"Run:KeptRuns.DISABLED_RunAlike"}, true, "", 1, {"Run", "RunAlike"}},
        {"no folder for kept runs", {"Run", "RunAlike"}, false, "", 2, {"Run", "RunAlike"}},
        {"another file in its folder", {"Run", "RunWithAnotherFile"}, true, "", 2, {}},
        {"the same frames in another order", {"Run", "RunFramesInAnotherOrder"}, true, "", 1, {"Run", "RunFramesInAnotherOrder"}},
        {"other frames", {"Run", "RunOtherFrames"}, true, "", 2, {}},
        {"a FIFO left in its folder", {"Run", "RunAlike"}, true, "fifo", 2, {"Run", "RunAlike"}},
        {"more files left than are kept", {"Run", "RunAlike"}, true, "many", 2, {"Run", "RunAlike"}},
        {"one test asking twice", {"RunTwice"}, true, "", 2, {"RunTwice-1", "RunTwice-2"}},
    };
    for (const auto& c : cases) {
        GX42_SCOPED_PLACE(c.what);
        const std::string out = MakeTempDir(), runs = MakeTempDir(), count = MakeTempDir() + "/count";
        for (const std::string& filter : c.processes) {
            const std::string command = std::string(c.kept ? "GX42_RUNS_DIR=" + runs : "env -u GX42_RUNS_DIR") +
                                        " KEPT_PROGRAM=" + program + " KEPT_OUT=" + out + " KEPT_COUNT=" + count +
                                        " KEPT_LEAVE=" + c.leave + " /proc/" + std::to_string(getpid()) +
                                        "/exe --gtest_also_run_disabled_tests --gtest_filter=KeptRuns.DISABLED_" +
                                        filter + " >/dev/null 2>&1";
            GX42_ASSERT_EQ(std::system(command.c_str()), 0) << command;
        }
        const std::vector<std::string> starts = text::Split(text::Trim(ReadFile(count)), '\n');
        GX42_EXPECT_EQ(static_cast<int>(starts.size()), c.starts) << "starts of the program";
        // What the first run gave is what the script did: its status, both outputs, the
        // picture it removed gone and the file it made with its mode.
        const std::string first = ReadFile(out + "/" + c.processes[0].substr(0, c.processes[0].find(':')) +
                                           (c.processes[0] == "RunTwice" ? "-1" : ""));
        for (const char* part : {"status 3\n", "out out\n", "err err\n", "file made.txt 384 made\n"})
            GX42_EXPECT_NE(first.find(part), std::string::npos) << part << " in " << first;
        GX42_EXPECT_EQ(first.find("file texture.jpg"), std::string::npos) << first;
        GX42_EXPECT_EQ(first.find("file fifo") != std::string::npos, c.leave == "fifo") << first;
        GX42_EXPECT_EQ(first.find("file many-300 ") != std::string::npos, c.leave == "many") << first;
        for (const std::string& name : c.alike)
            GX42_EXPECT_EQ(ReadFile(out + "/" + name), ReadFile(out + "/" + c.alike[0])) << name;
    }
}
