// The window: its title, size, place, buffers and clear colour. The checks of "window".

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "lab.h"

using namespace harness;

namespace {

class WindowTest : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(WindowTest, TitleSizePositionAndBackground)
{
    const int n = GetParam();
    GX42_CHECKS(Seen, "window", ExoName(n));
    const Options o = WithPictures();
    Session s(ExoName(n), o);

    const std::string title = WindowTitle(n);
    GX42_ASSERT_EQ(title.size(), 40u) << "set-up: the expected title is 40 Latin-1 bytes, one for the accent";
    GX42_EXPECT_EQ(s.Title(), title) << Phrase("asks.title");
    const Session::Box b = s.Geometry();
    const std::string place = Phrase("asks.window-place", {{"w", std::to_string(lab::width)}, {"h", std::to_string(lab::height)},
                                                           {"x", std::to_string(lab::windowX)}, {"y", std::to_string(lab::windowY)}});
    GX42_EXPECT_EQ(b.x, lab::windowX) << place;
    GX42_EXPECT_EQ(b.y, lab::windowY) << place;
    GX42_EXPECT_EQ(b.w, lab::width) << place;
    GX42_EXPECT_EQ(b.h, lab::height) << place;
    // The corners of the window show the black background, on the first frame: a later one
    // may show a scene that has left its place (a Draw that forgets glLoadIdentity), which is
    // the frame's fault, not the window's.
    const Image im = LoadFrame(o.dir, 0);
    for (Pixel p : {Pixel{1, 1}, Pixel{lab::width - 2, 1}, Pixel{1, lab::height - 2}, Pixel{lab::width - 2, lab::height - 2}})
        GX42_EXPECT_TRUE(ProbePixel(im, p, black, 0, Phrase("point.window-corner")));
}

TEST_P(WindowTest, BuffersAndClearColour)
{
    const int n = GetParam();
    GX42_CHECKS(Drawn, "window", ExoName(n));
    const std::vector<Call> t = TracedRun(ExoName(n)).trace;
    const bool depth = Has(n, "depth");
    const std::string mode = Phrase("asks.display-mode", {{"depth", depth ? "1" : ""}});
    GX42_ASSERT_EQ(Select(t, "glutInitDisplayMode").size(), 1u) << mode;
    // GLUT_RGB | GLUT_DOUBLE, plus GLUT_DEPTH from exo2 on.
    GX42_EXPECT_EQ(Select(t, "glutInitDisplayMode")[0].args[0], depth ? "18" : "2") << mode;
    // The grabber's own lines: a window it saw drawn into, and its clear colour.
    GX42_ASSERT_EQ(Select(t, "depthbits").size(), 1u) << Phrase("asks.a-frame");
    if (!depth) {
        GX42_EXPECT_EQ(Select(t, "depthbits")[0].args[0], "0") << Phrase("asks.no-depth-buffer", {{"program", ExoName(n)}});
    } else {
        GX42_EXPECT_GT(Select(t, "depthbits")[0].Arg(0), 0) << Phrase("asks.depth-buffer");
    }
    const auto clear = Select(t, "clearvalue");
    const std::string cleared = Phrase("asks.clear-colour", {{"alpha", depth ? "1" : "0"}});
    GX42_ASSERT_EQ(clear.size(), 1u) << cleared;
    GX42_EXPECT_EQ(clear[0].Arg(0), 0) << cleared;
    GX42_EXPECT_EQ(clear[0].Arg(1), 0) << cleared;
    GX42_EXPECT_EQ(clear[0].Arg(2), 0) << cleared;
    GX42_EXPECT_EQ(clear[0].Arg(3), depth ? 1 : 0) << cleared;
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, WindowTest, ::testing::ValuesIn(Exercises()));
