// The grabber's call log itself, on a program of its own: each entry point of the table in
// grabber_calls.h appears once, in the order made, with exactly its arguments as the log
// writes them, and nothing else between (neither GLU's nor GLUT's own GL calls).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grabber_calls.h"
#include "harness.h"

using namespace harness;

// One run of a program of one 64 x 64 frame, about 0.2 s. The parameter vectors of one and
// three values lie at the end of a readable page, so a log that reads four values of them ends
// the program with SIGSEGV (status 139).
TEST(GrabberLog, LogsEachEntryPointOnceInOrderWithItsArguments)
{
    Options o;
    o.dir = MakeTempDir();
    o.trace = true;
    o.exitAfter = 1;
    const Result r = RunProgram(GX42_GRABBER_CALLS, o, 30);
    GX42_ASSERT_EQ(r.status, 0) << "the test program ended with status " << r.status << ": " << r.err;
    const std::vector<Call> trace = ReadTrace(o.dir + "/trace.log");
    // The titles "begin" and "end", as the log writes them (hex bytes).
    const std::string begin = "glutSetWindowTitle 626567696e", end = "glutSetWindowTitle 656e64";
    std::vector<std::string> lines;
    bool inside = false, ended = false;
    for (const Call& c : trace) {
        std::string line = c.name;
        for (const std::string& a : c.args)
            line += " " + a;
        if (line == end && inside) {
            ended = true;
            break;
        }
        if (inside)
            lines.push_back(line);
        inside = inside || line == begin;
    }
    GX42_ASSERT_TRUE(ended) << "set-up: the log holds no \"" << begin << "\" then \"" << end << "\"";
    std::vector<std::string> expected;
    for (const auto& c : grabbercalls::loggedCalls)
        expected.push_back(c.line);
    GX42_EXPECT_TRUE(SameCalls(expected, lines, "the calls logged"));
}

// The grabber hides itself from the program it watches: from main, getenv finds neither
// LD_PRELOAD nor GRAB_DIR, and the environment holds no GRAB_* variable, while the grabber still
// does what they asked (saves frame 0, logs, ends the program after one frame). Started
// directly, and through a wrapper (env, as strace is one) that the grabber is preloaded into as
// well and that must pass the settings on. Two runs of a 64 x 64 frame, about 0.2 s each.
TEST(GrabberEnvironment, HiddenFromTheProgramWhichIsStillWatched)
{
    for (const bool wrapped : {false, true}) {
        GX42_SCOPED_PLACE(wrapped ? "under /usr/bin/env" : "started directly");
        Options o;
        o.dir = MakeTempDir();
        o.frames = {"0"};
        o.trace = true;
        o.exitAfter = 1;
        if (wrapped)
            o.wrapper = {"/usr/bin/env"};
        const Result r = RunProgram(GX42_GRABBER_ENVIRONMENT, o, 30);
        GX42_ASSERT_EQ(r.status, 0) << "the test program ended with status " << r.status << ": " << r.err;
        GX42_EXPECT_EQ(r.out, "getenv LD_PRELOAD: (none)\ngetenv GRAB_DIR: (none)\n");
        GX42_EXPECT_TRUE(Exists(o.dir + "/frame-0.png")) << "the grabber saved no frame 0";
        GX42_EXPECT_FALSE(Select(ReadTrace(o.dir + "/trace.log"), "swap").empty()) << "the grabber logged no swap";
    }
}
