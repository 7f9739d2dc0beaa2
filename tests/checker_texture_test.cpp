// exo7's checker: its squares on every face, sharp near and far. The checks of "checker texture".

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "lab.h"
#include "jpegfiles.h"
#include "seen.h"
#include "textured.h"

using namespace harness;

// exo7 textures the axes with texel (0, 0) of the checker, which is black: they do not show,
// on the first frame (texture coordinate (0, 0)) or later ((1, 0) left by the cube list,
// which the repeat wrap brings back to column 0). Costs one run of 301 frames, under 2 s.
TEST(Axes, VanishInTheCheckeredScene)
{
    GX42_CHECKS(Seen, "checker texture", "exo7");
    Options o;
    o.dir = MakeTempDir();
    o.frames = {"0", "300"};
    o.exitAfter = 301;
    const Result r = RunProgram("exo7", o);
    GX42_ASSERT_EQ(r.status, 0) << Phrase("asks.ends-0");
    for (long n : {0L, 300L}) {
        const Image im = LoadFrame(o.dir, n);
        Layout l;
        l.view = Translate({0, 0, -5});
        l.cubes = {CubesAt(7, n)[0]};
        RoomForCubesBAndC(l, im.w, im.h);
        const std::vector<Pixel> axis = AxisPixels(l, im.w, im.h);
        GX42_ASSERT_GT(axis.size(), 150u) << "set-up: the axes must pass away from the cubes";
        int shown = 0;
        Pixel first{-1, -1};
        for (const Pixel& p : axis)
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++)
                    if (!Dark(im.At(p.x + dx, p.y + dy)) && shown++ == 0)
                        first = {p.x + dx, p.y + dy};
        ProbeRecord rec;
        rec.image = im.path;
        rec.x = first.x < 0 ? axis[0].x : first.x;
        rec.y = first.x < 0 ? axis[0].y : first.y;
        rec.expected = {black};
        rec.tolerance = 8;
        rec.observed = im.At(rec.x, rec.y);
        rec.what = Phrase("point.no-axis", {{"frame", std::to_string(n)}, {"n", std::to_string(shown)}});
        rec.passed = shown == 0;
        GX42_EXPECT_TRUE(RecordProbe(rec));
    }
}

TEST(Checker, BlackSquaresAtTheFirstAndThirdCornerOfEveryFace)
{
    GX42_CHECKS(Seen, "checker texture", "exo7");
    std::vector<FacePoint> points;
    for (const std::string& n : tumbleFrames)
        for (const FacePoint& q : VisiblePoints(std::stol(n), {{0.25, 0.25}, {0.25, 0.75}, {0.75, 0.25}, {0.75, 0.75}}))
            points.push_back(q);
    GX42_ASSERT_TRUE(CoverEveryFace(points, 100));

    Options o;
    o.dir = MakeTempDir();
    o.frames = tumbleFrames;
    o.exitAfter = 19201;
    const Result r = RunProgram("exo7", o, 240);
    GX42_ASSERT_EQ(r.status, 0) << Phrase("asks.ends-0");
    SavedFrames frames(o.dir);
    for (const FacePoint& q : points) {
        const Image& im = frames[q.frame];
        // Black at texture coordinates (0, 0) and (1, 1); at the others, lit.
        if ((q.s < 0.5) == (q.t < 0.5))
            GX42_EXPECT_TRUE(ProbePixel(im, q.p, black, 4, Phrase("point.black-square", {{"at", Describe(q)}})));
        else
            GX42_EXPECT_TRUE(ProbePixelNoneOf(im, q.p, {black}, 4, Phrase("point.white-square", {{"at", Describe(q)}})));
    }
}

TEST(Checker, SharpUpCloseAndFarAway)
{
    GX42_CHECKS(Seen, "checker texture", "exo7");
    Session s("exo7");
    s.Key("z", 12);  // the eye at z = 1.4, 1.15 in front of the user cube's face
    // The light as the program has it: a texel is black or white, and the light gives every
    // surface at least 0.2 of the material's red (51), so a red between black and that is
    // a blend of two texels.
    auto Blended = [](const Image& im) {
        int n = 0;
        for (int y = 0; y < im.h; y++)
            for (int x = 0; x < im.w; x++)
                n += im.At(x, y).r > 8 && im.At(x, y).r < 46;
        return n;
    };
    // The walking keys bring the eye there; their own checks say whether they walk right, so
    // a view they did not bring is skipped here, not failed.
    Image im = s.Grab();
    if (im.w * im.h - Count(im, black, 8) < 20000)
        GX42_SKIP("skip.needs-near");
    GX42_EXPECT_EQ(Blended(im), 0) << Phrase("asks.sharp-near");
    GX42_EXPECT_GT(Count(im, black, 0), 20000) << Phrase("asks.black-near");
    s.Key("s", 112);  // 30 away
    im = s.Grab();
    if (im.w * im.h - Count(im, black, 8) < 10)
        GX42_SKIP("skip.needs-far");
    GX42_EXPECT_EQ(Blended(im), 0) << Phrase("asks.sharp-far");
}
