// The help text on the console: its bytes, its stream, when each line is written. The checks of "help text".

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

using namespace harness;

namespace {

struct Case {
    int exo;
    size_t bytes;  // the help text's length
};

class ConsoleTest : public ::testing::TestWithParam<Case> {};

Options Quick(bool pipe)
{
    Options o = WithPictures();
    o.exitAfter = 3;
    o.pipe = pipe;
    return o;
}

}  // namespace

TEST_P(ConsoleTest, ExactBytesToAFileAndToAPipe)
{
    const Case c = GetParam();
    GX42_CHECKS(Seen, "help text", ExoName(c.exo));
    for (bool pipe : {false, true}) {
        GX42_SCOPED_PLACE(Phrase(pipe ? "where.pipe" : "where.file"));
        // Into a file, the traced run's: the help is printed before the first frame, however
        // long the run and whatever the grabber logs.
        const Result r = pipe ? RunProgram(ExoName(c.exo), Quick(true)) : TracedRun(ExoName(c.exo)).result;
        GX42_EXPECT_EQ(r.status, 0) << Phrase("asks.ends-0");
        GX42_EXPECT_EQ(r.out.size(), c.bytes) << Phrase("asks.help-length", {{"n", std::to_string(c.bytes)}});
        GX42_EXPECT_EQ(r.out, HelpText(c.exo)) << HelpDiffers(ExoName(c.exo), HelpText(c.exo), r.out);
        GX42_EXPECT_EQ(r.err.find("Erreur"), std::string::npos) << Phrase("asks.no-error");
    }
}

// A user who reads the text through a pipe (`| iconv ...`) sees it while the window is open,
// not once it closes: a text held in the program's buffer (a '\n' with no flush, standard
// output being no terminal) arrives only at exit, which the runs above wait for. Costs one
// session to its first frame, under 1 s.
TEST_P(ConsoleTest, WholeThroughAPipeWhileTheWindowIsOpen)
{
    const Case c = GetParam();
    GX42_CHECKS(Seen, "help text", ExoName(c.exo));
    Options o = WithPictures();
    o.pipe = true;
    Session s(ExoName(c.exo), o);
    s.Grab();
    // Written before the window opened, so already in the pipe: the harness's reader copies
    // it within moments; the bound only keeps a short text from hanging the test.
    std::string out = s.Out();
    for (int t = 0; out.size() < c.bytes && t < 2000; t += 20) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        out = s.Out();
    }
    GX42_EXPECT_EQ(out, HelpText(c.exo)) << Phrase("asks.help-while-open", {{"n", std::to_string(out.size())}});
}

TEST_P(ConsoleTest, PrintedInFullWhenGlutCannotOpenADisplay)
{
    const Case c = GetParam();
    GX42_CHECKS(Seen, "help text", ExoName(c.exo));
    Options o = Quick(true);
    o.display = false;
    const Result r = RunProgram(ExoName(c.exo), o);
    GX42_EXPECT_NE(r.status, 0) << Phrase("asks.no-display");
    GX42_EXPECT_NE(r.err.find("display"), std::string::npos) << Phrase("asks.no-display-said");
    GX42_EXPECT_EQ(r.out, HelpText(c.exo)) << Phrase("asks.help-full");
}

// strace shows each write(2): one per line, all of them before the window is created.
// How the bytes are written, not which arrive: a text written at once, flushed, shows the
// same, so this is a check of how the program does it. With --seccomp-bpf the program stops
// for strace only at the calls it logs: its start costs a quarter less (102 ms against 136).
TEST_P(ConsoleTest, EachLineIsWrittenAtItsNewline)
{
    const Case c = GetParam();
    GX42_CHECKS(Drawn, "help text", ExoName(c.exo));
    Options o = Quick(true);
    o.wrapper = {"strace", "-f", "--seccomp-bpf", "-qq", "-e", "trace=write,connect", "-e", "signal=none",
                 "-o", o.dir + "/strace.txt"};
    const Result r = RunProgram(ExoName(c.exo), o);
    GX42_ASSERT_EQ(r.status, 0) << Phrase("asks.ends-0");
    std::istringstream in(ReadFile(o.dir + "/strace.txt"));
    std::string line;
    std::vector<std::string> written;
    bool connected = false;
    while (std::getline(in, line)) {
        if (line.find("connect(") != std::string::npos && line.find("X11") != std::string::npos)
            connected = true;
        if (line.find("write(1, ") == std::string::npos)
            continue;
        GX42_EXPECT_FALSE(connected) << Phrase("asks.help-before-x");
        const size_t result = line.rfind("= ");
        GX42_ASSERT_NE(result, std::string::npos) << "a write without its result: " << line;
        written.push_back(line.substr(result + 2));
    }
    GX42_EXPECT_TRUE(connected) << Phrase("asks.x-connect");
    // The lines of the program's own text, not the lab's: a line that differs is the seen
    // check's to tell; here, whether each line went out whole in one write.
    std::istringstream expected(r.out);
    std::vector<std::string> lengths;
    while (std::getline(expected, line))
        lengths.push_back(std::to_string(line.size() + 1));
    GX42_EXPECT_FALSE(lengths.empty()) << Phrase("asks.help-full");
    GX42_EXPECT_EQ(written, lengths) << WritesDiffer(ExoName(c.exo), r.out, written);
}

INSTANTIATE_TEST_SUITE_P(Programs, ConsoleTest,
                         ::testing::Values(Case{5, 261}, Case{6, 301}, Case{7, 314}, Case{8, 314},
                                           Case{9, 314}),
                         [](const auto& i) { return ExoName(i.param.exo); });

namespace {

class SilentTest : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(SilentTest, FixedViewProgramPrintsNothing)
{
    const int n = GetParam();
    GX42_CHECKS(Seen, "help text", ExoName(n));
    const Result r = RunProgram(ExoName(n), Quick(true));
    GX42_EXPECT_EQ(r.status, 0) << Phrase("asks.ends-0");
    GX42_EXPECT_EQ(r.out, "") << Phrase("asks.silent", {{"program", ExoName(n)}});
}

INSTANTIATE_TEST_SUITE_P(Console, SilentTest, ::testing::ValuesIn(ExercisesWithout("input")),
                         [](const auto& i) { return ExoName(i.param); });

TEST(Console, TitleLineIsTheWindowTitle)
{
    GX42_CHECKS(Seen, "help text", "exo7");
    Options o = Quick(false);
    o.exitAfter = 0;
    Session s("exo7", o);
    const std::string out = s.Out();
    GX42_EXPECT_EQ(out.substr(0, out.find('\n')), s.Title()) << Phrase("asks.title-line");
}
