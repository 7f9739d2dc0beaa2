// Cubes A, B and C: their angles as the frame counter grows, and cube C's orbit. The checks of "animation".

#include <algorithm>
#include <climits>
#include <cmath>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "lab.h"
#include "motions.h"
#include "viewer.h"
#include "fixed_view.h"
#include "seen.h"

using namespace harness;

namespace {

// A turn that is not the lab's, said as a rate (the program turns it by another angle a
// frame) or as a phase (the right rate, some frames ahead or behind), from its angles at
// frames 1 and 1800; `n` is the frame said, `got` its angle.
std::string SayTurn(const char* cube, const char* axis, double rate, double at1, double at1800, long n, double got)
{
    const double progRate = (at1800 - at1) / 1799;
    const double ahead = (at1 - rate) / rate;
    const std::vector<std::pair<std::string, std::string>> common = {
        {"cube", cube}, {"axis", axis}, {"lab", Num(rate)}, {"frame", std::to_string(n)},
        {"got", Num(got)}, {"want", Num(static_cast<double>(n) * rate)}};
    if (std::abs(progRate - rate) <= 1e-9 * std::abs(rate) && std::abs(ahead - std::round(ahead)) < 1e-6 &&
        std::round(ahead) != 0) {
        const long k = std::lround(ahead);
        auto v = common;
        v.push_back({"by", std::abs(k) == 1 ? Phrase("frames.one") : Phrase("frames.n", {{"n", std::to_string(std::abs(k))}})});
        v.push_back({"dir", k > 0 ? "@dir.ahead" : "@dir.behind"});
        return Say("rate.phase", v);
    }
    auto v = common;
    v.push_back({"prog", Num(progRate)});
    return Say("rate", v);
}

}  // namespace

TEST(Exo4, AnglesStartAtZeroAndGrowWithTheFrameCounter)
{
    GX42_CHECKS(Drawn, "animation", "exo4");
    const FrameRun f = RunFrames("exo4", {}, 1801);
    GX42_ASSERT_EQ(f.result.status, 0) << Phrase("asks.ends-0");
    const auto zero = Select(Frame(f.trace, 0), "glRotated");
    GX42_ASSERT_EQ(zero.size(), 6u) << Phrase("asks.six-turns");
    for (const Call& c : zero)
        GX42_EXPECT_EQ(c.Arg(0), 0.0) << Phrase("asks.turns-zero");
    // Cube A, cube B, then cube C's orbit and its three tumbles.
    const double rates[6] = {lab::cubeARate, lab::cubeBRate, lab::orbitRate,
                             lab::tumbleRates[0], lab::tumbleRates[1], lab::tumbleRates[2]};
    const struct {
        const char* cube;
        std::string axis;
    } turns[6] = {{"@cube.a", "Y"}, {"@cube.b", "Y"}, {"@cube.c.orbit", lab::At(lab::orbitAxis)},
                  {"@cube.c", "@axis.x"}, {"@cube.c", "@axis.y"}, {"@cube.c", "@axis.z"}};
    // Two frames tell a rate from a phase: a counter advanced before the frame is drawn turns
    // at the right rate, a frame ahead.
    const auto first = Select(Frame(f.trace, 1), "glRotated"), last = Select(Frame(f.trace, 1800), "glRotated");
    GX42_ASSERT_EQ(first.size(), 6u) << Phrase("asks.six-turns");
    GX42_ASSERT_EQ(last.size(), 6u) << Phrase("asks.six-turns");
    for (long n : {1L, 1800L}) {
        const auto& r = n == 1 ? first : last;
        for (int i = 0; i < 6; i++)
            GX42_EXPECT_EQ(r[i].Arg(0), static_cast<double>(n) * rates[i])
                << SayTurn(turns[i].cube, turns[i].axis.c_str(), rates[i], first[i].Arg(0), last[i].Arg(0), n, r[i].Arg(0));
        const std::string axis = Phrase("asks.orbit-axis", {{"axis", lab::At(lab::orbitAxis)}});
        GX42_EXPECT_EQ(r[2].args[1], Num(lab::orbitAxis.x)) << axis;
        GX42_EXPECT_EQ(r[2].args[3], Num(lab::orbitAxis.z)) << axis;
    }
    // The two saves are matched by two restores: the stack is as deep at every swap.
    int depth = 0;
    for (const Call& c : f.trace) {
        if (c.name == "glPushMatrix")
            depth++;
        if (c.name == "glPopMatrix")
            depth--;
        if (c.name == "stack") {
            GX42_ASSERT_EQ(c.args[0], "1") << Phrase("asks.stack", {{"frame", std::to_string(c.frame)}});
        }
    }
    GX42_EXPECT_EQ(depth, 0) << Phrase("asks.stack-end");
}

TEST(Exo4, CubeBStaysInPlaceAndCubeCStaysOnItsCircle)
{
    GX42_CHECKS(Seen, "animation", "exo4");
    const FrameRun f = RunFrames("exo4", {"0", "1800", "7200"}, 7201);
    GX42_ASSERT_EQ(f.result.status, 0) << Phrase("asks.ends-0");
    const Mat mv = FixedEye();
    const Pixel start = Project(mv, lab::cubeCStart);
    for (long n : {0L, 1800L, 7200L}) {
        GX42_SCOPED_PLACE(Phrase("where.frame", {{"n", std::to_string(n)}}));
        const Image im = f[n];
        GX42_EXPECT_TRUE(ProbePixelOneOf(im, Project(mv, lab::cubeB), faceColours, 40, Phrase("point.cube-b", {{"at", lab::At(lab::cubeB)}})));
        // Cube C's centre: (0, 1.5, 0) turned by n x 0.03 degrees about (-0.5, 0, 0.5).
        const Vec c = Apply(lab::CubeCAt(n), {0, 0, 0});
        const Pixel pc = Project(mv, c);
        GX42_ASSERT_TRUE(InWindow(pc));
        GX42_EXPECT_TRUE(ProbePixelOneOf(im, pc, faceColours, 40, Phrase("point.cube-c-circle")));
        if (n != 0) {
            GX42_EXPECT_TRUE(ProbePixelNoneOf(im, start, faceColours, 40,
                                         Phrase("point.cube-c-start")));
        }
        GX42_EXPECT_TRUE(ProbePixelOneOf(im, Project(mv, {0, 0, 0}), faceColours, 40, Phrase("point.cube-a")));
    }
    // On frame 0 nothing is turned: cube B shows its -Z face (yellow) square to the eye's side.
    GX42_EXPECT_TRUE(ProbePixel(f[0], Project(mv, {2.1, 0.1, -0.25}), yellow, 10, Phrase("point.cube-b-unturned")));
}

TEST(AsSigned, ReadsTheCounterBitsAsTwosComplement)
{
    GX42_OWN_CODE(Drawn, "animation", "exo4");
    struct {
        GLuint n;
        GLint expected;
    } cases[] = {
        {0u, 0},
        {1u, 1},
        {7200u, 7200},
        {0x7FFFFFFFu, INT_MAX},
        {0x80000000u, INT_MIN},  // after 2^31 frames the angles jump to large negative values
        {0x80000001u, INT_MIN + 1},
        {0xFFFFFFFFu, -1},
    };
    for (const auto& c : cases)
        GX42_EXPECT_EQ(AsSigned(c.n), c.expected) << c.n;
}

TEST(AsSigned, UnsignedCounterWrapsToZero)
{
    GX42_OWN_CODE(Drawn, "animation", "exo4");
    GLuint counter = 0xFFFFFFFFu;
    counter++;
    GX42_ASSERT_EQ(counter, 0u) << "set-up: a 32-bit unsigned counter wraps to 0";
    GX42_EXPECT_EQ(AsSigned(counter), 0);
}

namespace {

class AnimationTest : public ::testing::TestWithParam<int> {};

}  // namespace

// Cube A (exo4) or the untouched user cube, cube B and cube C, where and how far turned their
// rates put them at two far frames: each fills its outline and nothing shows elsewhere but
// the axes; in exo4 and exo5, whose faces keep their colours, each face in sight shows its
// own where it shows with or without the depth test (that is the depth test's own check).
// Costs one run of 4001 frames, 3 to 6 s.
TEST_P(AnimationTest, CubesStandWhereTheirRatesPutThemAtFarFrames)
{
    const int exo = GetParam();
    GX42_CHECKS(Seen, "animation", ExoName(exo));
    Options o = WithPictures();
    o.frames = {"1125", "4000"};
    o.exitAfter = 4001;
    const Result r = RunProgram(ExoName(exo), o, 240);
    GX42_ASSERT_EQ(r.status, 0) << Phrase("asks.ends-0");
    for (long n : {1125L, 4000L}) {
        const Image im = LoadFrame(o.dir, n);
        Layout l;
        l.view = EyeOf(exo);
        l.cubes = CubesAt(exo, n);
        const std::string what = Phrase("where.frame", {{"n", std::to_string(n)}});
        ExpectLayout(im, l, what);
        if (!Has(exo, "light"))
            ExpectFaceColours(im, l, Has(exo, "input") ? lab::eye : lab::fixedEye, what, Probe::anyDepth);
    }
}

INSTANTIATE_TEST_SUITE_P(Animated, AnimationTest, ::testing::ValuesIn(Exercises("animation")),
                         [](const auto& i) { return ExoName(i.param); });
