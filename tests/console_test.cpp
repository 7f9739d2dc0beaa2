// The help text of exo5 to exo9: its exact Latin-1 bytes, written line by line before the
// window opens, whatever standard output leads to.

#include <sys/stat.h>

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "harness.h"

using namespace harness;

namespace {

struct Case {
    int exo;
    // The exact length of the help text in bytes. The run's output must match both this number and
    // HelpText, so the two have to be changed together.
    size_t octets;
};

class ConsoleTest : public ::testing::TestWithParam<Case> {};

Options Quick(bool tube)
{
    Options o = WithPictures();
    o.fin = 3;
    o.tube = tube;
    return o;
}

}  // namespace

TEST_P(ConsoleTest, ExactBytesToAFileAndToAPipe)
{
    const Case c = GetParam();
    const std::string nom = "exo" + std::to_string(c.exo);
    // C stdio buffers a file or a pipe in blocks by default, unlike a terminal, so both are tried.
    for (bool tube : {false, true}) {
        SCOPED_TRACE(tube ? "pipe" : "file");
        const Result r = RunProgram(nom, Quick(tube));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.size(), c.octets);
        EXPECT_EQ(r.out, HelpText(c.exo));
        EXPECT_EQ(r.err.find("Erreur"), std::string::npos);
    }
}

TEST_P(ConsoleTest, PrintedInFullWhenGlutCannotOpenADisplay)
{
    const Case c = GetParam();
    Options o = Quick(true);
    // Text that waited for GLUT to open the display would be missing from this run's output.
    o.display = false;
    const Result r = RunProgram("exo" + std::to_string(c.exo), o);
    EXPECT_NE(r.status, 0) << "GLUT should have failed with no display";
    EXPECT_NE(r.err.find("display"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, HelpText(c.exo));
}

// strace shows each write(2): one per line, all of them before the window is created.
TEST_P(ConsoleTest, EachLineIsWrittenAtItsNewline)
{
    const Case c = GetParam();
    Options o = Quick(true);
    // Only write and connect calls are logged, without signal lines, and into a file of their own,
    // so that r.err keeps only the run's messages.
    o.avant = {"strace", "-f", "-qq", "-e", "trace=write,connect", "-e", "signal=none",
               "-o", o.dossier + "/strace.txt"};
    const Result r = RunProgram("exo" + std::to_string(c.exo), o);
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream in(ReadFile(o.dossier + "/strace.txt"));
    std::string ligne;
    std::vector<std::string> ecrits;
    bool connecte = false;
    while (std::getline(in, ligne)) {
        // Once set, the flag stays set, so a help line written after the first X connection fails
        // below.
        if (ligne.find("connect(") != std::string::npos && ligne.find("X11") != std::string::npos)
            connecte = true;
        const size_t w = ligne.find("write(1, ");
        if (w == std::string::npos)
            continue;
        EXPECT_FALSE(connecte) << "help text written after connecting to X: " << ligne;
        // A logged call ends with its result: 'write(1, "...", 27) = 27' gives "27". The search
        // runs from the end because the text itself may hold "= ".
        const size_t fin = ligne.rfind("= ");
        ecrits.push_back(ligne.substr(fin + 2));
    }
    // Without this, a log in which no connection was recognised would pass the order check above.
    EXPECT_TRUE(connecte) << "the connection to the X server was not seen";
    std::istringstream attendu(HelpText(c.exo));
    std::vector<std::string> longueurs;
    // getline drops the newline, which the program writes too: a line of 26 bytes gives "27", an
    // empty one "1".
    while (std::getline(attendu, ligne))
        longueurs.push_back(std::to_string(ligne.size() + 1));
    // Count and order matter as well: exo5's text sent in one block would give the single entry
    // "261".
    EXPECT_EQ(ecrits, longueurs) << "one write per line, of the line's length";
}

INSTANTIATE_TEST_SUITE_P(Programs, ConsoleTest,
                         ::testing::Values(Case{5, 261}, Case{6, 301}, Case{7, 314}, Case{8, 314},
                                           Case{9, 314}),
                         [](const auto& i) { return "exo" + std::to_string(i.param.exo); });

TEST(Console, FixedViewProgramsPrintNothing)
{
    for (int n = 1; n <= 4; n++) {
        const Result r = RunProgram("exo" + std::to_string(n), Quick(true));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "") << "exo" << n;
    }
}

TEST(Console, TitleLineIsTheWindowTitle)
{
    Options o = Quick(false);
    o.fin = 0;
    Session s("exo7", o);
    const std::string sortie = s.Out();
    EXPECT_EQ(sortie.substr(0, sortie.find('\n')), s.Title());
}
