// Tests that each end one way, for the tests of tools/testbatches: each prints its name's
// marker, then passes, fails, skips, crashes its process, outlives any time limit, prints
// bytes that are neither text nor XML, or leaves a process behind that keeps its output open.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

void Mark(const char* name)
{
    std::printf("marker of %s\n", name);
    std::fflush(stdout);
}

}  // namespace

TEST(Fixture, Passes)
{
    Mark("Passes");
}

TEST(Fixture, Fails)
{
    Mark("Fails");
    ADD_FAILURE() << "failed on purpose";
}

TEST(Fixture, Skips)
{
    Mark("Skips");
    GTEST_SKIP() << "skipped on purpose";
}

TEST(Fixture, Crashes)
{
    Mark("Crashes");
    std::raise(SIGSEGV);
}

TEST(Fixture, Hangs)
{
    Mark("Hangs");
    sleep(600);
}

TEST(Fixture, PrintsBytes)
{
    Mark("PrintsBytes");
    std::printf("\xE9t\xE9 <b>&\"\x01 caf\xC3\xA9\n");
}

// Its child, which holds the output, notes its PID in the working folder for the test to end
// it, and ends by itself in two minutes at most.
TEST(Fixture, KeepsItsOutputOpen)
{
    Mark("KeepsItsOutputOpen");
    if (fork() == 0) {
        if (FILE* f = std::fopen("fixture-child.pid", "a")) {
            std::fprintf(f, "%d\n", static_cast<int>(getpid()));
            std::fclose(f);
        }
        sleep(120);
        _exit(0);
    }
}

TEST(Fixture, AfterTheOthers)
{
    Mark("AfterTheOthers");
}
