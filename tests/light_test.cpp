// Light 0 on its orbit, the shading it gives and the l key. The checks of "light".

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "lab.h"
#include "text.h"
#include "seen.h"
#include "viewer_state.h"

using namespace harness;

namespace {

class LightKeyTest : public ::testing::TestWithParam<int> {};

}  // namespace

// Textured or not, as the program starts: lit, some surfaces are brighter than the light
// model's ambient alone (0.2 times the material, at most 51 in any channel); with the light
// off, none is, and the scene is still drawn; on again, lit again. Costs one run and three
// frames, 1 to 2 s.
TEST_P(LightKeyTest, LSwitchesTheLightOffAndOn)
{
    const int exo = GetParam();
    GX42_CHECKS(Seen, "light", ExoName(exo));
    Session s(ExoName(exo), WithPictures());
    auto Count = [](const Image& im, int above) {
        int n = 0;
        for (int y = 0; y < im.h; y++)
            for (int x = 0; x < im.w; x++) {
                const Rgb c = im.At(x, y);
                n += std::max({c.r, c.g, c.b}) > above;
            }
        return n;
    };
    // The brightest the ambient light alone makes a channel: white's.
    const int top = lab::ambientWhite.r;
    GX42_EXPECT_GT(Count(s.Grab(), top + 9), 200) << Phrase("asks.lit-start");
    s.Key("l");
    const Image off = s.Grab();
    GX42_EXPECT_EQ(Count(off, top + 4), 0) << Phrase("asks.off-ambient");
    GX42_EXPECT_GT(Count(off, 8), 2000) << Phrase("asks.unlit-drawn");
    s.Key("l");
    GX42_EXPECT_GT(Count(s.Grab(), top + 9), 200) << Phrase("asks.lit-again");
}

// On its orbit, light 0 starts at (0, 1.5, 0) and passes behind the user cube for its first
// half turn (9000 frames): the cube's front face, which faces the eye, turns away from it and
// shows the ambient light alone (at most 51 in any channel, 0.2 times the material and the
// texture), while other surfaces are lit. A light left where GL puts it by default, shining
// from the eye, lights that face fully. Costs one run of 301 frames, under 2 s.
TEST_P(LightKeyTest, OnItsOrbitTheLightStartsAboveTheUserCube)
{
    const int exo = GetParam();
    GX42_CHECKS(Seen, "light", ExoName(exo));
    Options o = WithPictures();
    o.frames = {"300"};
    o.exitAfter = 301;
    const Result r = RunProgram(ExoName(exo), o);
    GX42_ASSERT_EQ(r.status, 0) << Phrase("asks.ends-0");
    const Image im = LoadFrame(o.dir, 300);
    const Mat view = Translate({-lab::eye.x, -lab::eye.y, -lab::eye.z});
    const int top = lab::ambientWhite.r;  // the brightest the ambient light alone makes a channel
    int bright = 0, points = 0;
    Pixel first{-1, -1};
    for (double u = -0.22; u <= 0.22; u += 0.02)
        for (double v = -0.22; v <= 0.22; v += 0.02) {
            const Pixel p = Project(view, {u, v, half});
            const Rgb c = im.At(p.x, p.y);
            points++;
            if (std::max({c.r, c.g, c.b}) > top + 4 && bright++ == 0)
                first = p;
        }
    ProbeRecord rec;
    rec.image = im.path;
    rec.x = first.x < 0 ? lab::centreX : first.x;
    rec.y = first.x < 0 ? lab::centreY : first.y;
    rec.expected = {lab::Ambient(lab::Material(exo))};
    rec.tolerance = 4;
    rec.observed = im.At(rec.x, rec.y);
    rec.what = Phrase("point.front-ambient", {{"n", std::to_string(bright)}, {"all", std::to_string(points)}});
    rec.passed = bright == 0;
    GX42_EXPECT_TRUE(RecordProbe(rec));
    int lit = 0;
    for (int y = 0; y < im.h; y++)
        for (int x = 0; x < im.w; x++) {
            const Rgb c = im.At(x, y);
            lit += std::max({c.r, c.g, c.b}) > top + 9;
        }
    GX42_EXPECT_GT(lit, 200) << Phrase("asks.other-lit");
}

// Where the light's orbit puts it, from the shading of the user cube's front face: on frame
// 300 the light is behind the face, which shows the ambient light alone (0.2 x the material,
// times the texel where there is a texture); on frames 11000 (220 degrees round, below and in
// front) and 13500 (270 degrees, to the right and in front) each corner takes
// min(1, m (0.2 + N.L)) with N = (0, 0, 1), GL's initial normal, and L towards the light. A
// pixel's lit colour is then its ambient colour times the ratio at its place, whatever texel
// it shows: relative to the program's own frame 300, not to a texture or material of the lab's.
// GL may split the quad along either diagonal, so either interpolation is accepted. A light
// turning at another rate, or placed elsewhere, lights the face otherwise on at least one of
// the two frames. Costs one run of 13501 frames, 2 to 4 s.
TEST_P(LightKeyTest, TheFrontFaceShadesAsTheOrbitPutsTheLight)
{
    const int exo = GetParam();
    GX42_CHECKS(Seen, "light", ExoName(exo));
    const long reference = 300, lit[2] = {11000, 13500};
    Options o = WithPictures();
    o.frames = {std::to_string(reference), std::to_string(lit[0]), std::to_string(lit[1])};
    o.exitAfter = lit[1] + 1;
    const Result r = RunProgram(ExoName(exo), o, 240);
    GX42_ASSERT_EQ(r.status, 0) << Phrase("asks.ends-0");
    const Image ambient = LoadFrame(o.dir, reference);
    const Mat view = Translate({-lab::eye.x, -lab::eye.y, -lab::eye.z});
    const double* m = lab::Material(exo);
    // The face's corners in the face's own coordinates (s, t), each from -1 to 1.
    const double corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // The five points of the face brightest on frame 300, of a grid of 81: a dark texel has
    // too few levels to scale. A face dark all over there is the pictures' or the frame's
    // fault, which their own checks tell.
    std::vector<std::pair<int, std::pair<double, double>>> bright;
    for (int i = -4; i <= 4; i++)
        for (int j = -4; j <= 4; j++) {
            const Pixel p = Project(view, {half * i / 5, half * j / 5, half});
            const Rgb a = ambient.At(p.x, p.y);
            if (std::max({a.r, a.g, a.b}) >= 8)
                bright.push_back({std::max({a.r, a.g, a.b}), {i / 5.0, j / 5.0}});
        }
    std::stable_sort(bright.begin(), bright.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (bright.empty())
        GX42_SKIP("skip.front-face-dark", {{"frame", std::to_string(reference)}});
    std::vector<std::pair<double, double>> points;
    for (size_t k = 0; k < bright.size() && k < 5; k++)
        points.push_back(bright[k].second);
    for (long n : lit) {
        const Image im = LoadFrame(o.dir, n);
        const Vec light = Apply(view, Apply(Rotate(static_cast<double>(n) * lab::lightRate, lab::orbitAxis),
                                            lab::cubeCStart));
        double ratio[4][3];
        for (int k = 0; k < 4; k++) {
            const Vec v = Apply(view, {half * corner[k][0], half * corner[k][1], half});
            const Vec l{light.x - v.x, light.y - v.y, light.z - v.z};
            const double d = std::max(0.0, l.z / std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z));
            for (int c = 0; c < 3; c++)
                ratio[k][c] = std::min(1.0, m[c] * (lab::ambient + d)) / (lab::ambient * m[c]);
        }
        // The ratio at (s, t) in the triangle (a, b, c) of the face's corners.
        auto Within = [&](double s, double t, int a, int b, int c, int ch) {
            const double* A = corner[a];
            const double* B = corner[b];
            const double* C = corner[c];
            const double det = (B[1] - C[1]) * (A[0] - C[0]) + (C[0] - B[0]) * (A[1] - C[1]);
            const double wa = ((B[1] - C[1]) * (s - C[0]) + (C[0] - B[0]) * (t - C[1])) / det;
            const double wb = ((C[1] - A[1]) * (s - C[0]) + (A[0] - C[0]) * (t - C[1])) / det;
            return wa * ratio[a][ch] + wb * ratio[b][ch] + (1 - wa - wb) * ratio[c][ch];
        };
        for (const auto& [s, t] : points) {
            const Pixel p = Project(view, {half * s, half * t, half});
            const Rgb a = ambient.At(p.x, p.y);
            Rgb expected[2];
            for (int split = 0; split < 2; split++) {
                double q[3];
                for (int ch = 0; ch < 3; ch++)
                    q[ch] = split == 0 ? (s >= t ? Within(s, t, 0, 1, 2, ch) : Within(s, t, 0, 2, 3, ch))
                                       : (s + t <= 0 ? Within(s, t, 0, 1, 3, ch) : Within(s, t, 1, 2, 3, ch));
                expected[split] = {std::min(255, static_cast<int>(std::lround(a.r * q[0]))),
                                   std::min(255, static_cast<int>(std::lround(a.g * q[1]))),
                                   std::min(255, static_cast<int>(std::lround(a.b * q[2])))};
            }
            GX42_EXPECT_TRUE(ProbePixelOneOf(im, p, {expected[0], expected[1]}, 8,
                                        Phrase("point.front-lit", {{"frame", std::to_string(n)},
                                                                   {"ambient", std::to_string(reference)}})));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lit, LightKeyTest, ::testing::ValuesIn(Exercises("light")),
                         [](const auto& i) { return ExoName(i.param); });

TEST(Light, OnAtStartOnCubeCsPathAndSwitchedByL)
{
    GX42_CHECKS(Drawn, "light", "exo6");
    Session s("exo6", Traced());
    long n;
    s.Grab(&n);
    std::vector<Call> f = Frame(s.Trace(), n);
    const std::string orbit = Phrase("asks.light-orbit", {{"rotation", lab::Numbers({lab::lightRate, lab::orbitAxis.x, lab::orbitAxis.y, lab::orbitAxis.z})},
                                                          {"start", lab::Numbers({lab::cubeCStart.x, lab::cubeCStart.y, lab::cubeCStart.z})}});
    GX42_ASSERT_EQ(Select(f, "glLightfv").size(), 1u) << Phrase("asks.light-on-start");
    GX42_EXPECT_EQ(Select(f, "glLightfv")[0].args, (std::vector<std::string>{Enum("GL_LIGHT0"), Enum("GL_POSITION"), Num(lab::lightPosition[0]), Num(lab::lightPosition[1]),
                                        Num(lab::lightPosition[2]), Num(lab::lightPosition[3])}))
        << Phrase("asks.light-position", {{"position", lab::Numbers({lab::lightPosition[0], lab::lightPosition[1], lab::lightPosition[2], lab::lightPosition[3]})}});
    GX42_ASSERT_GE(Select(f, "glRotated").size(), 3u) << orbit;
    GX42_ASSERT_GE(Select(f, "glTranslated").size(), 2u) << orbit;
    GX42_EXPECT_EQ(Select(f, "glRotated")[2].Arg(0), n * lab::lightRate) << orbit;
    GX42_EXPECT_EQ(Select(f, "glRotated")[2].args[1], Num(lab::orbitAxis.x)) << orbit;
    GX42_EXPECT_EQ(Select(f, "glTranslated")[1].args,
              (std::vector<std::string>{Num(lab::cubeCStart.x), Num(lab::cubeCStart.y), Num(lab::cubeCStart.z)}))
        << orbit;

    s.Key("l");
    s.Grab(&n);
    f = Frame(s.Trace(), n);
    GX42_EXPECT_TRUE(Select(f, "glLightfv").empty()) << Phrase("asks.light-off");

    // Back on many frames later: the light keeps time through the frame counter.
    s.Key("l");
    s.Grab(&n);
    f = Frame(s.Trace(), n);
    GX42_ASSERT_EQ(Select(f, "glLightfv").size(), 1u) << Phrase("asks.lit-again");
    GX42_ASSERT_GE(Select(f, "glRotated").size(), 3u) << orbit;
    GX42_EXPECT_EQ(Select(f, "glRotated")[2].Arg(0), n * lab::lightRate) << orbit;
    ExpectCallbacksDrawNothing(s.Trace());
}

TEST(Light, LitAtStartAndSwitchedByL)
{
    GX42_CHECKS(Seen, "light", "exo6");
    Session s("exo6", Options{});
    Image im = s.Grab();
    GX42_EXPECT_GT(CountOther(im, {{black, 0}, {lab::ambientPink, 2}}), 100)
        << Phrase("asks.lit");

    s.Key("l");
    im = s.Grab();
    // Lighting stays on: every surface, axes included, shows 0.2 x the material.
    GX42_EXPECT_GT(CountOther(im, {{black, 0}}), 2000) << Phrase("asks.unlit-drawn");
    GX42_EXPECT_EQ(CountOther(im, {{black, 0}, {lab::ambientPink, 2}}), 0)
        << Phrase("asks.unlit-ambient", {{"ambient", Num(lab::ambient)}});

    // Back on many frames later.
    s.Key("l");
    im = s.Grab();
    GX42_EXPECT_GT(CountOther(im, {{black, 0}, {lab::ambientPink, 2}}), 100) << Phrase("asks.lit-again");
}

TEST(Light, TwoPressesBetweenFramesLeaveNoTrace)
{
    GX42_CHECKS(Drawn, "light", "exo6");
    Session s("exo6", Traced());
    s.Key("l", 2);
    s.Key("L");
    long n;
    s.Grab(&n);
    const std::vector<Call> t = s.Trace();
    GX42_EXPECT_EQ(Select(Frame(t, n), "glLightfv").size(), 1u) << Phrase("asks.two-presses-on");
    int off = 0, on = 0;
    for (const Call& c : t) {
        off += c.name == "glDisable" && c.args[0] == Enum("GL_LIGHT0");
        on += c.name == "glEnable" && c.args[0] == Enum("GL_LIGHT0");
    }
    GX42_EXPECT_EQ(off, 1) << Phrase("asks.one-disable");
    GX42_EXPECT_EQ(on, 2) << Phrase("asks.two-enables");
}

TEST(Light, TwoPressesBetweenFramesLeaveItOn)
{
    GX42_CHECKS(Seen, "light", "exo6");
    Session s("exo6", Options{});
    s.Key("l", 2);
    s.Key("L");
    GX42_EXPECT_GT(CountOther(s.Grab(), {{black, 0}, {lab::ambientPink, 2}}), 100) << Phrase("asks.two-presses-lit");
}

TEST(Light, ExoFiveHasNoLight)
{
    GX42_CHECKS(Drawn, "light", "exo5");
    Session s("exo5", Traced());
    s.Key("l");
    s.Grab();
    for (const Call& c : s.Trace()) {
        GX42_EXPECT_NE(c.name, "glLightfv") << Phrase("asks.exo5-no-light", {{"program", "exo5"}});
        GX42_EXPECT_NE(c.name, "glIsEnabled") << Phrase("asks.exo5-no-light", {{"program", "exo5"}});
        GX42_EXPECT_FALSE(c.name == "glEnable" && c.args[0] == Enum("GL_LIGHTING")) << Phrase("asks.exo5-no-light", {{"program", "exo5"}});
    }
}

TEST(Light, ResizingKeepsDepthTestAndLighting)
{
    GX42_CHECKS(Drawn, "light", "exo6");
    Session s("exo6", Traced());
    s.Resize(400, 300);
    const Image im = s.Grab();
    GX42_ASSERT_EQ(im.w, 400) << Phrase("asks.frame-size", {{"w", "400"}, {"h", "300"}});
    for (const Call& c : s.Trace()) {
        if (c.frame > 0) {
            GX42_EXPECT_TRUE(c.name != "glDisable" && c.name != "glEnable")
                << Phrase("asks.resize-keeps", {{"call", c.name}, {"arg", c.args.empty() ? "" : c.args[0]},
                                             {"lit", lab::FirstWith("light")}});
        }
    }
}

TEST(Light, ResizedSceneStaysLit)
{
    GX42_CHECKS(Seen, "light", "exo6");
    Session s("exo6", Options{});
    // Larger, so that the lit cubes stay in the window even where the reshape is wrong (a
    // forgotten glViewport keeps the picture 640 x 480 in a corner): that is the reshape's
    // own check, not the light's.
    s.Resize(800, 600);
    const Image im = s.Grab();
    GX42_ASSERT_EQ(im.w, 800) << Phrase("asks.frame-size", {{"w", "800"}, {"h", "600"}});
    GX42_EXPECT_GT(CountOther(im, {{black, 0}, {lab::ambientPink, 2}}), 100) << Phrase("asks.resized-lit");
}
