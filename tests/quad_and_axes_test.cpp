// exo1's scene: the quad's corner colours and the three axes. The checks of "quad and axes".

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "lab.h"
#include "fixed_view.h"

using namespace harness;

TEST(Exo1, QuadCornersBlendAndAxesStayWhite)
{
    GX42_CHECKS(Seen, "quad and axes", "exo1");
    const FrameRun f = RunFrames("exo1", {"0", "5"}, 6);
    GX42_ASSERT_EQ(f.result.status, 0) << Phrase("asks.ends-0");
    GX42_EXPECT_EQ(f.result.out, "") << Phrase("asks.exo1-silent", {{"program", "exo1"}});
    const Mat mv = FixedEye();
    // Seen from the negative-Z side, the quad's corners swap left and right.
    const double q = lab::quadHalf;
    GX42_ASSERT_GT(Project(mv, {-q, q, 0}).x, Project(mv, {q, q, 0}).x)
        << "set-up: from the fixed eye, the corner (-1, 1) must lie right of (1, 1)";
    GX42_ASSERT_LT(Project(mv, {-q, q, 0}).y, Project(mv, {-q, -q, 0}).y)
        << "set-up: from the fixed eye, the corner (-1, 1) must lie above (-1, -1)";

    for (long n : {0L, 5L}) {
        GX42_SCOPED_PLACE(Phrase("where.frame", {{"n", std::to_string(n)}}));
        const Image im = f[n];
        const double k = 0.85 * lab::quadHalf;  // a little inside each corner
        struct {
            Vec p;
            Rgb c;
            const char *corner, *colour;
        } corners[] = {
            {{-k, k, 0}, red, "@corner.upper-right", "@col.red"},
            {{k, k, 0}, green, "@corner.upper-left", "@col.green"},
            {{k, -k, 0}, blue, "@corner.lower-left", "@col.blue"},
            {{-k, -k, 0}, white, "@corner.lower-right", "@col.white"},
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
    const double q = lab::quadHalf, end = lab::axes;
    std::vector<Pixel> quad;
    for (Vec c : {Vec{-q, q, 0}, Vec{q, q, 0}, Vec{q, -q, 0}, Vec{-q, -q, 0}})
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
            double lastWhite = 0, leaves = end + 2;
            int probed = 0;
            bool gap = false;
            for (double t = 1.05; t < end + 2; t += 0.05) {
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
                if (!lit && t <= end - 0.2 && !gap) {
                    gap = true;
                    GX42_EXPECT_TRUE(ProbeNeighbourhood(im, p, 1, white, 10, Phrase("point.axis-to-end", {{"at", Where(v)}, {"end", Num(end)}})));
                }
                if (lit && t >= end + 0.5) {
                    GX42_EXPECT_TRUE(ProbeNeighbourhoodNoneOf(im, p, 1, {white}, 10,
                                                         Phrase("point.axis-beyond", {{"at", Where(v)}, {"end", Num(end)}})));
                    break;
                }
            }
            GX42_ASSERT_GT(probed, 10) << "set-up: the half-axis along " << Where(a) << " must show in the window";
            if (leaves > end + 0.5) {
                GX42_EXPECT_NEAR(lastWhite, end, 0.3) << Phrase("asks.axis-ends", {{"along", Where(a)}, {"end", Num(end)}});
            }
        }
    }
}
