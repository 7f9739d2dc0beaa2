// The fixed-view programs exo1 to exo4, seen from their fixed eye: exo1's quad and axes, the
// coloured cube of exo2 and exo3, and exo4's three animated cubes. Each test runs the real
// program under the suite's Xvfb with the frame grabber preloaded.

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "lab.h"

using namespace harness;

namespace {

const std::vector<Rgb> faceColours = {red, green, blue, yellow, cyan, magenta};

std::string Where(Vec v)
{
    std::ostringstream s;
    s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return s.str();
}

::testing::AssertionResult InWindow(Pixel p, int w = lab::width, int h = lab::height)
{
    if (p.x >= 2 && p.y >= 2 && p.x < w - 2 && p.y < h - 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "set-up: pixel (" << p.x << ", " << p.y
                                         << ") is not inside the window";
}

}  // namespace

// ---- exo1 --------------------------------------------------------------------------------

TEST(Exo1, QuadCornersBlendAndAxesStayWhite)
{
    GX42_CHECKS(Seen, "quad and axes", "exo1");
    const FrameRun f = RunFrames("exo1", {"0", "5"}, 6);
    GX42_ASSERT_EQ(f.result.status, 0) << Phrase("asks.ends-0");
    GX42_EXPECT_EQ(f.result.out, "") << Phrase("asks.exo1-silent");
    const Mat mv = FixedEye();
    // Seen from the negative-Z side, the quad's corners swap left and right.
    GX42_ASSERT_GT(Project(mv, {-1, 1, 0}).x, Project(mv, {1, 1, 0}).x)
        << "set-up: from the fixed eye, the corner (-1, 1) must lie right of (1, 1)";
    GX42_ASSERT_LT(Project(mv, {-1, 1, 0}).y, Project(mv, {-1, -1, 0}).y)
        << "set-up: from the fixed eye, the corner (-1, 1) must lie above (-1, -1)";

    for (long n : {0L, 5L}) {
        GX42_SCOPED_PLACE(Phrase("where.frame", {{"n", std::to_string(n)}}));
        const Image im = f[n];
        struct {
            Vec p;
            Rgb c;
            const char *corner, *colour;
        } corners[] = {
            {{-0.85, 0.85, 0}, red, "@corner.upper-right", "@col.red"},
            {{0.85, 0.85, 0}, green, "@corner.upper-left", "@col.green"},
            {{0.85, -0.85, 0}, blue, "@corner.lower-left", "@col.blue"},
            {{-0.85, -0.85, 0}, white, "@corner.lower-right", "@col.white"},
        };
        for (const auto& c : corners) {
            const Pixel p = Project(mv, c.p);
            GX42_ASSERT_TRUE(InWindow(p));
            GX42_EXPECT_TRUE(ProbePixel(im, p, c.c, 70, Phrase("point.quad-corner", {{"corner", c.corner}, {"colour", c.colour}})));
        }
        // The middle is a blend, none of the four colours.
        const Pixel m = Project(mv, {0, 0, 0});
        GX42_EXPECT_TRUE(ProbePixelNoneOf(im, {m.x + 3, m.y + 3}, {red, green, blue, white}, 70,
                                     Phrase("point.quad-middle")));
        // Axes are white where the quad does not cover them: no colour is set for them, and the
        // last corner's colour is white.
        for (Vec a : {Vec{2, 0, 0}, Vec{-1.5, 0, 0}, Vec{0, 1.5, 0}, Vec{0, -1.5, 0}, Vec{0, 0, -2}}) {
            const Pixel p = Project(mv, a);
            GX42_ASSERT_TRUE(InWindow(p));
            GX42_EXPECT_TRUE(ProbeNeighbourhood(im, p, 1, white, 10, Phrase("point.axis-white", {{"at", Where(a)}})));
        }
        // With no depth test the quad, drawn last, covers the axis even where the axis is
        // nearer the eye: (0, 0, -0.5) lies in front of the quad.
        GX42_EXPECT_TRUE(ProbeNeighbourhoodNoneOf(im, Project(mv, {0, 0, -0.5}), 1, {white}, 60,
                                             Phrase("point.axis-covered")));
    }
}

// The axes run from -10 to 10. Walk out along each half-axis from the quad to where it leaves
// the window: white all the way; the +Z half-axis, whose end lies in the window, stops at 10.
TEST(Exo1, AxesRunWhiteToTheirEnds)
{
    GX42_CHECKS(Seen, "quad and axes", "exo1");
    const FrameRun f = RunFrames("exo1", {"0", "5"}, 6);
    GX42_ASSERT_EQ(f.result.status, 0) << Phrase("asks.ends-0");
    const Mat mv = FixedEye();
    // What the quad covers, and a few pixels around it: the quad is drawn last.
    std::vector<Pixel> quad;
    for (Vec c : {Vec{-1, 1, 0}, Vec{1, 1, 0}, Vec{1, -1, 0}, Vec{-1, -1, 0}})
        quad.push_back(Project(mv, c));
    auto NearQuad = [&](Pixel p) {
        double area = 0;
        for (size_t i = 0; i < 4; i++)
            area += quad[i].x * quad[(i + 1) % 4].y - quad[(i + 1) % 4].x * quad[i].y;
        for (size_t i = 0; i < 4; i++) {
            const Pixel a = quad[i], b = quad[(i + 1) % 4];
            const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
            if ((area > 0 ? cross : -cross) / std::hypot(b.x - a.x, b.y - a.y) < -4)
                return false;
        }
        return true;
    };
    const Vec halfAxes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (long n : {0L, 5L}) {
        GX42_SCOPED_PLACE(Phrase("where.frame", {{"n", std::to_string(n)}}));
        const Image im = f[n];
        for (const Vec& a : halfAxes) {
            double lastWhite = 0, leaves = 12;
            int probed = 0;
            bool gap = false;
            for (double t = 1.05; t < 12; t += 0.05) {
                const Vec v{a.x * t, a.y * t, a.z * t};
                const Pixel p = Project(mv, v);
                if (p.x < 3 || p.y < 3 || p.x >= 637 || p.y >= 477) {
                    leaves = t;
                    break;
                }
                if (NearQuad(p))
                    continue;
                probed++;
                const bool lit = NearAround(im, p, 1, white, 10);
                if (lit)
                    lastWhite = t;
                // A pixel or two short of the end and beyond it, rasterisers may differ.
                if (!lit && t <= 9.8 && !gap) {
                    gap = true;
                    GX42_EXPECT_TRUE(ProbeNeighbourhood(im, p, 1, white, 10, Phrase("point.axis-to-end", {{"at", Where(v)}})));
                }
                if (lit && t >= 10.5) {
                    GX42_EXPECT_TRUE(ProbeNeighbourhoodNoneOf(im, p, 1, {white}, 10,
                                                         Phrase("point.axis-beyond", {{"at", Where(v)}})));
                    break;
                }
            }
            GX42_ASSERT_GT(probed, 10) << "set-up: the half-axis along " << Where(a) << " must show in the window";
            if (leaves > 10.5) {
                GX42_EXPECT_NEAR(lastWhite, 10, 0.3) << Phrase("asks.axis-ends", {{"along", Where(a)}});
            }
        }
    }
}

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
        GX42_EXPECT_NE(c.args[0], Enum("GL_DEPTH_TEST")) << Phrase("asks.exo1-no-depth");
}

// ---- exo2 and exo3: the coloured cube ----------------------------------------------------

struct CubeCase {
    int exo;
    double reach;  // how far the axes reach
};

class CubeTest : public ::testing::TestWithParam<CubeCase> {};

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
    for (double t = 1.2; t < 12; t += 0.05) {
        const Pixel p = Project(mv, {0, 0, t});
        GX42_ASSERT_TRUE(InWindow(p));
        if (NearAround(im, p, 1, white, 10))
            last = t;
    }
    if (c.reach == 10) {
        GX42_EXPECT_NEAR(last, 10, 0.3) << Phrase("asks.axes-10");
    } else {
        GX42_EXPECT_EQ(last, 0) << Phrase("asks.axes-5");
    }
}

INSTANTIATE_TEST_SUITE_P(ImmediateAndLists, CubeTest,
                         ::testing::Values(CubeCase{2, 10}, CubeCase{3, 5}),
                         [](const auto& i) { return ExoName(i.param.exo); });

// ---- exo4 --------------------------------------------------------------------------------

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
