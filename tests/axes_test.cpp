// The axes of the animated scenes. The checks of "axes".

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

// exo4's axes are white on every frame, whatever colour the cube list leaves current.
// Costs one run of 3 frames, under 1 s.
TEST(Axes, WhiteInTheAnimatedScene)
{
    GX42_CHECKS(Seen, "axes", "exo4");
    Options o;
    o.dir = MakeTempDir();
    o.frames = {"2"};
    o.exitAfter = 3;
    const Result r = RunProgram("exo4", o);
    GX42_ASSERT_EQ(r.status, 0) << Phrase("asks.ends-0");
    const Image im = LoadFrame(o.dir, 2);
    Layout l;
    l.view = FixedEye();
    l.cubes = CubesAt(4, 2);
    const std::vector<Pixel> axis = AxisPixels(l, im.w, im.h);
    GX42_ASSERT_GT(axis.size(), 300u) << "set-up: the axes must show away from the cubes";
    int white_ = 0;
    Pixel wrong{-1, -1};
    for (const Pixel& p : axis) {
        if (NearAround(im, p, 1, white, 12))
            white_++;
        else if (wrong.x < 0)
            wrong = p;
    }
    ProbeRecord rec;
    rec.image = im.path;
    rec.x = wrong.x < 0 ? axis[0].x : wrong.x;
    rec.y = wrong.x < 0 ? axis[0].y : wrong.y;
    rec.radius = 1;
    rec.expected = {white};
    rec.tolerance = 12;
    rec.observed = im.At(rec.x, rec.y);
    rec.what = Phrase("point.axes-white", {{"frame", "2"}, {"white", std::to_string(white_)}, {"n", std::to_string(axis.size())}});
    rec.passed = white_ == static_cast<int>(axis.size());
    GX42_EXPECT_TRUE(RecordProbe(rec));
}
