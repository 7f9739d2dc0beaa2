// A long run and a closed window: a clean end, nothing on standard error. The checks of "runs and closes".

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "lab.h"

using namespace harness;

namespace {

class RunTest : public ::testing::TestWithParam<int> {};

// A program that ended at once may have opened pictures of other names than the lab's
// ("face0.jpg"): said, with what it printed last, from a short run of its calls logged (the
// grabber logs each picture file a program opens). "" when it opened only the lab's. One
// short run, only after a failure.
std::string OpenedOthers(const std::string& program)
{
    Options o = WithPictures();
    o.trace = true;
    o.exitAfter = 1;
    const Result r = RunProgram(program, o, 60);
    std::vector<std::string> lab;
    if (program == "exo8")
        lab = {"texture.jpg"};
    if (program == "exo9")
        for (int k = 1; k <= 6; k++)
            lab.push_back("face" + std::to_string(k) + ".jpg");
    std::string opened, labNames;
    bool other = false;
    for (const Call& c : ReadTrace(o.dir + "/trace.log"))
        if (c.name == "open") {
            std::string name;
            for (const std::string& a : c.args)
                name += (name.empty() ? "" : " ") + a;
            other = other || std::find(lab.begin(), lab.end(), name) == lab.end();
            if (opened.find(name) == std::string::npos)
                opened += (opened.empty() ? "" : ", ") + name;
        }
    for (const std::string& n : lab)
        labNames += (labNames.empty() ? "" : ", ") + n;
    if (!other || r.status == 0)
        return "";
    // Its last line, where a program says why it stops.
    std::string printed = r.err.empty() ? r.out : r.err;
    while (!printed.empty() && printed.back() == '\n')
        printed.pop_back();
    printed = printed.substr(printed.rfind('\n') == std::string::npos ? 0 : printed.rfind('\n') + 1);
    return Say("start.opened", {{"program", program}, {"code", std::to_string(r.status)}, {"opened_bytes", opened},
                                {"lab", labNames.empty() ? "@start.no-pictures" : labNames}, {"printed_bytes", printed.substr(0, 200)}});
}

}  // namespace

// A long run, with the controls pressed where the program has them, ends well and writes
// nothing to standard error; closing the window ends the program with status 0. Costs one run
// of 3000 frames and one short one, 3 to 6 s. A program stopped in its long run (hung, or by
// the sandbox), which has failed already, is not started again: one that hangs before its
// first frame would cost the start-up time once more for each run.
TEST_P(RunTest, LongRunAndCloseEndCleanlyWithNothingOnStandardError)
{
    const int exo = GetParam();
    GX42_CHECKS(Seen, "runs and closes", ExoName(exo));
    {
        Options o = WithPictures();
        o.exitAfter = 3000;
        const Result r = RunProgram(ExoName(exo), o, 240);
        // What else a program that ended at once opened; one that was stopped ended at nothing.
        GX42_EXPECT_EQ(r.status, 0) << (r.status == 0 || r.stopped ? "" : OpenedOthers(ExoName(exo)))
                                    << Phrase("asks.long-run");
        GX42_EXPECT_EQ(r.err, "") << Phrase("asks.long-run-quiet");
        if (r.stopped)
            return;
    }
    Session s(ExoName(exo), WithPictures());
    s.Grab();
    if (Has(exo, "input")) {
        for (const char* k : {"z", "q", "plus", "Right", "Prior", "Home", "l", "t", "s", "d", "minus", "Left"})
            s.Key(k);
        s.PointerTo(400, 300);
        s.Grab();
    }
    GX42_EXPECT_EQ(s.Close(), 0) << Phrase("asks.close");
    GX42_EXPECT_EQ(s.Err(), "") << Phrase("asks.close-quiet");
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, RunTest, ::testing::ValuesIn(Exercises()),
                         [](const auto& i) { return ExoName(i.param); });
