// The depth test: off in exo1, and near faces hiding far ones from exo2 on. The checks of "depth test".

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "lab.h"
#include "seen.h"

using namespace harness;

TEST(Exo1, NeverEnablesTheDepthTest)
{
    GX42_CHECKS(Drawn, "depth test", "exo1");
    Options o;
    o.trace = true;
    Session s("exo1", o);
    s.Resize(300, 200);
    s.Grab();
    s.Resize(lab::width, lab::height);
    s.Grab();
    const std::vector<Call> t = s.Trace();
    GX42_EXPECT_EQ(Select(t, "gluPerspective").size(), 3u) << Phrase("asks.reshapes");
    for (const Call& c : Select(t, "glEnable"))
        GX42_EXPECT_NE(c.args[0], Enum("GL_DEPTH_TEST")) << Phrase("asks.exo1-no-depth", {{"program", "exo1"}});
}

namespace {

class DepthTest : public ::testing::TestWithParam<int> {};

}  // namespace

// On the first frame, nothing turned yet, the faces that turn to the eye hide those behind
// them, which are drawn later: in exo4, seen from (2, 2, -5), cube A shows +X, +Y and -Z; in
// exo5, seen from (0, 0, 5), the user cube shows +Z. Costs one run of 2 frames, under 1 s.
TEST_P(DepthTest, NearFacesHideFarOnesOnTheFirstFrame)
{
    const int exo = GetParam();
    GX42_CHECKS(Seen, "depth test", ExoName(exo));
    Options o;
    o.dir = MakeTempDir();
    o.frames = {"0"};
    o.exitAfter = 2;
    const Result r = RunProgram(ExoName(exo), o);
    GX42_ASSERT_EQ(r.status, 0) << Phrase("asks.ends-0");
    const Image im = LoadFrame(o.dir, 0);
    Layout l;
    l.view = EyeOf(exo);
    l.cubes = {CubesAt(exo, 0)[0]};
    ExpectFaceColours(im, l, Has(exo, "input") ? lab::eye : lab::fixedEye, Phrase("where.frame", {{"n", "0"}}), Probe::middle);
}

INSTANTIATE_TEST_SUITE_P(Animated, DepthTest, ::testing::ValuesIn(lab::ExercisesWith("animation", "light")),
                         [](const auto& i) { return ExoName(i.param); });
