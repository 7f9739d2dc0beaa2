// exo9's pictures, one a face, each the right way round. The checks of "pictures on the faces".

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
#include "textured.h"

using namespace harness;

namespace {

// Light times texel: with a white light the lit colour is a grey k, so the pixel is k times the
// texel, for one k per pixel. The probe records k times the texel as the expected colour.
::testing::AssertionResult ProbeModulated(const Image& im, Pixel at, const unsigned char* t,
                                          const std::string& what)
{
    const Rgb p = im.At(at.x, at.y);
    ProbeRecord r;
    r.image = im.path;
    r.x = at.x;
    r.y = at.y;
    r.observed = p;
    r.what = Phrase("point.texel", {{"at", what}, {"texel", Str({t[0], t[1], t[2]})}});
    const double tr = t[0], tg = t[1], tb = t[2];
    const double largest = std::max(tr, std::max(tg, tb));
    if (largest < 30) {
        r.expected = {black};
        r.tolerance = 12;
        r.passed = std::max(p.r, std::max(p.g, p.b)) <= 12;
        return RecordProbe(std::move(r));
    }
    const double k = (p.r * tr + p.g * tg + p.b * tb) / (tr * tr + tg * tg + tb * tb);
    const double shown = std::clamp(k, 0.12, 1.1);
    const double tol = 5 + 0.08 * shown * largest;
    r.expected = {{static_cast<int>(std::lround(shown * tr)), static_cast<int>(std::lround(shown * tg)),
                   static_cast<int>(std::lround(shown * tb))}};
    r.tolerance = static_cast<int>(tol);
    r.passed = k >= 0.12 && k <= 1.1 && std::abs(p.r - k * tr) <= tol && std::abs(p.g - k * tg) <= tol &&
               std::abs(p.b - k * tb) <= tol;
    return RecordProbe(std::move(r));
}

// A texel whose neighbours look alike: a probe there does not depend on the last texel.
bool Flat(const Decoded& d, int row, int column)
{
    const unsigned char* c = &d.pixels[(row * 256 + column) * 3];
    for (int dr = -4; dr <= 4; dr++)
        for (int dc = -4; dc <= 4; dc++) {
            const int r = std::clamp(row + dr, 0, 255), k = std::clamp(column + dc, 0, 255);
            const unsigned char* v = &d.pixels[(r * 256 + k) * 3];
            for (int i = 0; i < 3; i++)
                if (std::abs(v[i] - c[i]) > 20)
                    return false;
        }
    return true;
}

class PictureTest : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(PictureTest, EachFaceShowsItsPictureTheRightWayRound)
{
    const int exo = GetParam();
    GX42_CHECKS(Seen, "pictures on the faces", ExoName(exo));
    Options o = WithPictures();
    o.frames = tumbleFrames;
    o.exitAfter = 19201;
    std::vector<Decoded> pictures;
    for (int k = 1; k <= 6; k++) {
        const std::string name = Has(exo, "faces") ? "face" + std::to_string(k) + ".jpg" : std::string("texture.jpg");
        pictures.push_back(DecodeJpeg(ReadFile(o.dir + "/" + name)));
        GX42_ASSERT_TRUE(pictures.back().w == 256 && pictures.back().h == 256 && pictures.back().components == 3)
            << "set-up: " << name << " must be a 256 x 256 colour picture";
    }
    std::vector<std::pair<double, double>> st;
    for (double s : {0.06, 0.3, 0.5, 0.7, 0.94})
        for (double t : {0.06, 0.3, 0.5, 0.7, 0.94})
            st.push_back({s, t});
    // The points to probe, on flat parts of the pictures.
    std::vector<FacePoint> points;
    std::set<int> marks;
    for (const std::string& n : tumbleFrames)
        for (const FacePoint& q : VisiblePoints(std::stol(n), st)) {
            // Row 0, the picture's top, lies along t = 0; column 0, its left edge, along s = 0.
            if (!Flat(pictures[q.face], static_cast<int>(q.t * 256), static_cast<int>(q.s * 256)))
                continue;
            points.push_back(q);
            if (q.s < 0.1 && q.t < 0.1)
                marks.insert(q.face);
        }
    GX42_ASSERT_TRUE(CoverEveryFace(points, 200));
    // The mark of each picture's top-left corner is probed where (0, 0) lies, on face 1 at
    // corner (0.25, 0.25, 0.25) among others.
    GX42_ASSERT_TRUE(marks.count(0)) << "set-up: face 1's top-left corner must be probed";
    GX42_ASSERT_GE(marks.size(), 4u) << "set-up: the top-left corners of four faces must be probed";

    const Result r = RunProgram(ExoName(exo), o, 240);
    GX42_ASSERT_EQ(r.status, 0) << Phrase("asks.ends-0");
    SavedFrames frames(o.dir);
    for (const FacePoint& q : points) {
        const Image& im = frames[q.frame];
        const int row = static_cast<int>(q.t * 256), column = static_cast<int>(q.s * 256);
        GX42_EXPECT_TRUE(ProbeModulated(im, q.p, &pictures[q.face].pixels[(row * 256 + column) * 3], Describe(q)))
            << TexelSeen(ExoName(exo), q.face, pictures, row, column, im, q.p);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, PictureTest, ::testing::ValuesIn(Exercises("jpeg")),
                         [](const auto& i) { return ExoName(i.param); });

// Each face of exo9's cube list binds its own texture; the frame adds two binds that the list
// overrides.
TEST(PerFace, ListBindsBeforeEveryFaceAndFrameBindsTwice)
{
    GX42_CHECKS(Drawn, "pictures on the faces", "exo9");
    const FrameRun run = TracedRun("exo9");
    GX42_ASSERT_EQ(run.result.status, 0) << Phrase("asks.ends-0");
    const std::vector<Call>& t = run.trace;
    const auto gen = Select(t, "glGenTextures");
    GX42_ASSERT_EQ(gen.size(), 1u) << Phrase("asks.gen-textures", {{"program", "exo9"}});
    GX42_ASSERT_EQ(gen[0].args.size(), 7u) << Phrase("asks.gen-textures", {{"program", "exo9"}});
    const std::vector<std::string> names(gen[0].args.begin() + 1, gen[0].args.end());
    const auto lists = Select(t, "glGenLists");
    GX42_ASSERT_FALSE(lists.empty()) << Phrase("asks.gen-lists");
    const unsigned axes = std::stoul(lists[0].args[1]);

    // Every list but the axis list, with the calls that are not coordinates or vertices.
    std::vector<std::string> compiled;
    for (const auto& [list, calls] : ListContents(t)) {
        if (list == axes)
            continue;
        for (const Call& c : calls)
            if (c.name != "glTexCoord2i" && c.name != "glVertex3f")
                compiled.push_back(c.name + (c.name == "glBindTexture" ? " " + c.args[1] : ""));
    }
    std::vector<std::string> expected;
    for (const std::string& n : names)
        expected.insert(expected.end(), {"glBindTexture " + n, "glBegin", "glEnd"});
    GX42_EXPECT_TRUE(SameCalls(expected, compiled, Phrase("calls.binds")));

    // In the frame: bind name[0] before cube B's translation, name[5] before cube C's orbit.
    const std::vector<Call> f = Frame(t, 1);
    std::vector<std::string> binds;
    for (size_t i = 0; i + 1 < f.size(); i++)
        if (f[i].name == "glBindTexture")
            binds.push_back("glBindTexture " + f[i].args[1] + ", " + f[i + 1].name +
                            (f[i + 1].args.empty() ? "" : " " + f[i + 1].args[0]));
    GX42_EXPECT_TRUE(SameCalls({"glBindTexture " + names[0] + ", glTranslated 2",
                           "glBindTexture " + names[5] + ", glRotated 0.029999999999999999"},
                          binds, Phrase("calls.frame-binds")));
}
