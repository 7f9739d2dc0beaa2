// The projection, and what a resized window shows. The checks of "projection and reshape".

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "lab.h"

using namespace harness;

namespace {

// Each reshape whole, call by call: what runs between a frame (or the start of the main loop)
// and the next frame's glClear, apart from Draw's own request for the next frame.
std::vector<std::vector<std::string>> ReshapeCalls(const std::vector<Call>& trace)
{
    std::vector<std::vector<std::string>> blocks;
    bool open = false, swapped = false;
    for (const Call& c : trace) {
        if (c.name == "glutMainLoop" || c.name == "swap") {
            open = true;
            swapped = c.name == "swap";
            blocks.emplace_back();
            continue;
        }
        if (c.name == "glClear")
            open = false;
        const bool request = swapped && c.name == "glutPostRedisplay";
        swapped = false;
        // Redisplay requests and callbacks registered between frames are no part of a reshape.
        const bool glut = c.name == "glutPostRedisplay" || (c.name.rfind("glut", 0) == 0 && c.name.size() > 8 &&
                                                              c.name.compare(c.name.size() - 4, 4, "Func") == 0);
        if (!open || request || glut || c.name == "grab" || c.name == "stack" || c.name == "depthbits" ||
            c.name == "clearvalue")
            continue;
        std::string line = c.name;
        for (const std::string& a : c.args)
            line += " " + a;
        blocks.back().push_back(line);
    }
    std::vector<std::vector<std::string>> reshapeCalls;
    for (const auto& b : blocks)
        if (!b.empty())
            reshapeCalls.push_back(b);
    return reshapeCalls;
}

class ReshapeTest : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(ReshapeTest, AspectIsAFloatingQuotientAndProjectionStaysSelected)
{
    const int n = GetParam();
    GX42_CHECKS(Drawn, "projection and reshape", ExoName(n));
    Options o = WithPictures();
    o.trace = true;
    Session s(ExoName(n), o);
    s.Resize(100, 300);
    const Image im = s.Grab();
    GX42_EXPECT_EQ(im.w, 100) << Phrase("asks.frame-size", {{"w", "100"}, {"h", "300"}});
    GX42_EXPECT_EQ(im.h, 300) << Phrase("asks.frame-size", {{"w", "100"}, {"h", "300"}});
    const std::vector<Call> t = s.Trace();

    const auto perspective = Select(t, "gluPerspective");
    GX42_ASSERT_GE(perspective.size(), 2u) << Phrase("asks.reshapes");
    GX42_EXPECT_EQ(perspective.front().Arg(1), lab::aspect)
        << Phrase("asks.aspect", {{"w", std::to_string(lab::width)}, {"h", std::to_string(lab::height)}});
    GX42_EXPECT_EQ(perspective.back().Arg(1), 100.0 / 300.0) << Phrase("asks.aspect", {{"w", "100"}, {"h", "300"}});
    const std::string projection =
        Phrase("asks.perspective", {{"fovy", Num(lab::fovy)}, {"near", Num(lab::zNear)}, {"far", Num(lab::zFar)}});
    for (const Call& p : perspective) {
        GX42_EXPECT_EQ(p.Arg(0), lab::fovy) << projection;
        GX42_EXPECT_EQ(p.Arg(2), lab::zNear) << projection;
        GX42_EXPECT_EQ(p.Arg(3), lab::zFar) << projection;
    }

    // Walk through every reshape: from its glViewport to its gluPerspective.
    int reshapes = 0, enables = 0;
    for (size_t i = 0; i < t.size(); i++) {
        if (t[i].name != "glViewport")
            continue;
        reshapes++;
        GX42_ASSERT_GE(i, 2u) << Phrase("asks.reshape-order");
        GX42_EXPECT_EQ(t[i - 2].name, "glMatrixMode") << Phrase("asks.reshape-order");
        GX42_EXPECT_EQ(t[i - 2].args[0], Enum("GL_MODELVIEW")) << Phrase("asks.reshape-order");  // GL_MODELVIEW, then the identity
        size_t j = i + 1;
        bool depthTest = false;
        std::string mode;
        for (; j < t.size() && t[j].name != "gluPerspective"; j++) {
            if (t[j].name == "glEnable" && t[j].args[0] == Enum("GL_DEPTH_TEST"))
                depthTest = true;
            if (t[j].name == "glDisable")
                GX42_ADD_FAILURE() << Phrase("asks.reshape-no-disable", {{"what", t[j].args[0]}});
            if (t[j].name == "glMatrixMode")
                mode = t[j].args[0];
        }
        GX42_EXPECT_EQ(mode, Enum("GL_PROJECTION")) << Phrase("asks.reshape-projection");
        enables += depthTest;
        if (lab::DepthTestInReshape(n)) {
            GX42_EXPECT_TRUE(depthTest) << Phrase("asks.reshape-depth");
        } else {
            GX42_EXPECT_FALSE(depthTest) << Phrase("asks.reshape-no-depth");
        }
        // Until the next frame clears, GL_PROJECTION stays the current matrix.
        for (j++; j < t.size() && t[j].name != "glClear"; j++)
            GX42_EXPECT_NE(t[j].name, "glMatrixMode") << Phrase("asks.projection-stays");
    }
    GX42_EXPECT_GE(reshapes, 2) << Phrase("asks.reshapes");

    const std::vector<std::vector<std::string>> reshapeCalls = ReshapeCalls(t);
    GX42_ASSERT_EQ(reshapeCalls.size(), 2u) << Phrase("asks.two-reshapes");
    const std::string sizes[2][2] = {{std::to_string(lab::width), std::to_string(lab::height)}, {"100", "300"}};
    for (int k = 0; k < 2; k++) {
        std::vector<std::string> expected = {"glMatrixMode " + Enum("GL_MODELVIEW"), "glLoadIdentity",
                                             "glViewport 0 0 " + sizes[k][0] + " " + sizes[k][1]};
        if (Has(n, "depth"))
            expected.push_back("glClearDepth 1");
        if (lab::DepthTestInReshape(n))
            expected.push_back("glEnable " + Enum("GL_DEPTH_TEST"));
        expected.insert(expected.end(), {"glMatrixMode " + Enum("GL_PROJECTION"), "glLoadIdentity"});
        // The aspect's digits are checked above; here, that the call is the last one.
        const std::string& last = reshapeCalls[k].back();
        const std::string perspective = "gluPerspective " + Num(lab::fovy) + " ";
        expected.push_back(last.rfind(perspective, 0) == 0 ? last : perspective + "...");
        GX42_EXPECT_TRUE(SameCalls(expected, reshapeCalls[k], Phrase(k == 0 ? "calls.reshape-start" : "calls.reshape-resize")));
    }
    // From exo6 on, the depth test is enabled once, at start-up.
    const std::vector<int> reshaping = lab::ExercisesWith("depth", "light");
    int total = 0;
    for (const Call& c : Select(t, "glEnable"))
        total += c.args[0] == Enum("GL_DEPTH_TEST");
    const int once = !Has(n, "depth") ? 0 : lab::DepthTestInReshape(n) ? enables : 1;
    GX42_EXPECT_EQ(total, once) << Phrase("asks.depth-enables", {{"n", std::to_string(once)},
                                                                 {"lit", lab::FirstWith("light")},
                                                                 {"first", ExoName(reshaping.front())},
                                                                 {"last", ExoName(reshaping.back())}});
}

namespace {

struct Place {
    double x, y;
};

// The mean place of the pixels that show something, in pixels from the top left.
Place CentreOfWhatShows(const Image& im)
{
    double x = 0, y = 0;
    long n = 0;
    for (int j = 0; j < im.h; j++)
        for (int i = 0; i < im.w; i++) {
            const Rgb c = im.At(i, j);
            if (std::max({c.r, c.g, c.b}) > 24) {
                x += i;
                y += j;
                n++;
            }
        }
    return n == 0 ? Place{-1, -1} : Place{x / n, y / n};
}

}  // namespace

// Resized to half its size, the window shows the same picture half as large: the centre of
// what it shows lies at half its place at 640 x 480, in the program's own two frames, within
// 20 pixels: the axes, one pixel wide at both sizes, weigh twice as much in the smaller
// frame, the nearest texels differ and the cubes move between the frames (up to 9 pixels in
// all, exo8's pictures). A reshape that forgets glViewport draws the 640 x 480 picture into
// the window's lower-left corner, cropped, which moves that centre by 60 pixels or more.
// Costs one session of two grabs, under 1 s.
TEST_P(ReshapeTest, HalfTheWindowShowsTheSamePictureHalfAsLarge)
{
    const int n = GetParam();
    GX42_CHECKS(Seen, "projection and reshape", ExoName(n));
    const Options o = WithPictures();
    Session s(ExoName(n), o);
    // The first frame beside a later one at 640 x 480, to know that the picture stays in
    // place on its own (a Draw that forgets glLoadIdentity moves it after the first frame).
    const Image before = LoadFrame(o.dir, 0);
    const Image full = s.Grab();
    const int hw = lab::width / 2, hh = lab::height / 2;
    const std::vector<std::pair<std::string, std::string>> halfSize = {{"w", std::to_string(hw)}, {"h", std::to_string(hh)}};
    const std::vector<std::pair<std::string, std::string>> resized = {
        {"w", std::to_string(hw)}, {"h", std::to_string(hh)}, {"fw", std::to_string(lab::width)}, {"fh", std::to_string(lab::height)}};
    s.Resize(hw, hh);
    const Image half = s.Grab();
    GX42_ASSERT_EQ(half.w, hw) << Phrase("asks.frame-size", halfSize);
    GX42_ASSERT_EQ(half.h, hh) << Phrase("asks.frame-size", halfSize);
    const Place a = CentreOfWhatShows(full), b = CentreOfWhatShows(half), c = CentreOfWhatShows(before);
    // An empty picture, or one that moves, is the frame's fault, which the animation's checks tell.
    if (a.x < 0 || c.x < 0 || std::abs(c.x - a.x) > 20 || std::abs(c.y - a.y) > 20)
        GX42_SKIP("skip.picture-moves");
    const std::string asks = Phrase("asks.resized-picture", resized);
    GX42_EXPECT_NEAR(b.x, a.x / 2, 20) << asks;
    GX42_EXPECT_NEAR(b.y, a.y / 2, 20) << asks;
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, ReshapeTest, ::testing::ValuesIn(Exercises()));
