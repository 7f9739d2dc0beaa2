// exo2 and exo3's cube: its faces' colours and the axes beside it. The checks of "coloured cube".

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "lab.h"
#include "fixed_view.h"

using namespace harness;

namespace {

struct CubeCase {
    int exo;
    double reach;  // how far the axes reach
};

class CubeTest : public ::testing::TestWithParam<CubeCase> {};

}  // namespace

TEST_P(CubeTest, ThreeFacesShowAndAxesReachTheirLength)
{
    const CubeCase c = GetParam();
    GX42_CHECKS(Seen, "coloured cube", ExoName(c.exo));
    const FrameRun f = RunFrames(ExoName(c.exo), {"3"}, 4);
    GX42_ASSERT_EQ(f.result.status, 0) << Phrase("asks.ends-0");
    const Image im = f[3];
    const Mat mv = FixedEye();

    // From (2, 2, -5) only the +X, +Y and -Z faces face the eye.
    const std::string eye = lab::At(lab::fixedEye);
    GX42_EXPECT_EQ(Count(im, green, 60), 0) << Phrase("asks.hidden-faces", {{"colour", "@col.green"}, {"eye", eye}});
    GX42_EXPECT_EQ(Count(im, blue, 60), 0) << Phrase("asks.hidden-faces", {{"colour", "@col.blue"}, {"eye", eye}});
    GX42_EXPECT_EQ(Count(im, magenta, 60), 0) << Phrase("asks.hidden-faces", {{"colour", "@col.magenta"}, {"eye", eye}});
    struct {
        Vec p;
        Rgb c;
        const char* face;
    } points[] = {
        {{1, 0.5, -0.5}, red, "+X"},  {{1, -0.5, -0.6}, red, "+X"},    {{0.5, 1, -0.5}, cyan, "+Y"},
        {{-0.5, 1, 0.5}, cyan, "+Y"}, {{0.5, 0.5, -1}, yellow, "-Z"}, {{-0.5, 0.5, -1}, yellow, "-Z"},
    };
    for (const auto& p : points)
        GX42_EXPECT_TRUE(ProbePixel(im, Project(mv, p.p), p.c, 10,
                               Phrase("point.cube-face", {{"face", p.face}, {"at", Where(p.p)}})));
    // The parts of the axes inside the cube are hidden by its faces.
    for (Vec v : {Vec{0.5, 0, 0}, Vec{0, 0.5, 0}, Vec{0, 0, 0.5}, Vec{0, 0, -0.5}, Vec{0, 0, 0}})
        GX42_EXPECT_TRUE(ProbePixelOneOf(im, Project(mv, v), faceColours, 40,
                                    Phrase("point.axis-hidden", {{"at", Where(v)}})));
    // The axes stick out and end at their length, white.
    // The +Z half-axis is the one whose end lies in the window, behind the cube from the
    // eye: walk out along it to the last point that shows white. The long axes show beyond
    // the cube up to 10; the short ones end at 5, still hidden by the cube.
    double last = 0;
    for (double t = 1.2; t < lab::axes + 2; t += 0.05) {
        const Pixel p = Project(mv, {0, 0, t});
        GX42_ASSERT_TRUE(InWindow(p));
        if (NearAround(im, p, 1, white, 10))
            last = t;
    }
    if (c.reach == lab::axes) {
        GX42_EXPECT_NEAR(last, lab::axes, 0.3) << Phrase("asks.axes-10", {{"reach", Num(c.reach)}});
    } else {
        GX42_EXPECT_EQ(last, 0) << Phrase("asks.axes-5", {{"reach", Num(c.reach)}});
    }
}

INSTANTIATE_TEST_SUITE_P(ImmediateAndLists, CubeTest,
                         ::testing::Values(CubeCase{2, lab::AxesReach(2)}, CubeCase{3, lab::AxesReach(3)}),
                         [](const auto& i) { return ExoName(i.param.exo); });
